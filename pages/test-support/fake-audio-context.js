// A stand-in for the web audio interface that records what a page schedules:
// every context made, its nodes, their connections, parameter automation and
// start/stop times. Tests end tones with `endAll()` and read `contexts`.

class FakeParam {
  constructor(value = 0) {
    this.value = value;
    this.events = [];
  }
  setValueAtTime(value, time) {
    this.events.push(["set", value, time]);
    return this;
  }
  exponentialRampToValueAtTime(value, time) {
    this.events.push(["exponentialRamp", value, time]);
    return this;
  }
  linearRampToValueAtTime(value, time) {
    this.events.push(["linearRamp", value, time]);
    return this;
  }
}

class FakeNode {
  constructor(context, kind) {
    this.context = context;
    this.kind = kind;
    this.connections = [];
  }
  connect(target) {
    this.connections.push(target);
    return target;
  }
  disconnect() {
    this.connections = [];
    this.disconnected = true;
  }
}

class FakeOscillator extends FakeNode {
  constructor(context) {
    super(context, "oscillator");
    this.type = "sine";
    this.frequency = new FakeParam(440);
    this.startAt = null;
    this.stopAt = null;
    this.onended = null;
  }
  start(time = 0) {
    this.startAt = time;
  }
  stop(time = 0) {
    this.stopAt = time;
  }
}

export function installFakeAudioContext({ currentTime = 12.5, state = "running", resume = "resolve", failOn = null } = {}) {
  const contexts = [];

  class FakeAudioContext {
    constructor() {
      if (failOn === "construct") throw new Error("audio device unavailable");
      this.currentTime = currentTime;
      this.state = state;
      this.destination = { kind: "destination" };
      this.nodes = [];
      this.closeCalls = 0;
      this.resumeCalls = 0;
      this.suspendCalls = 0;
      contexts.push(this);
    }
    createGain() {
      const node = new FakeNode(this, "gain");
      node.gain = new FakeParam(1);
      this.nodes.push(node);
      return node;
    }
    createOscillator() {
      if (failOn === "oscillator") throw new Error("no oscillator");
      const node = new FakeOscillator(this);
      this.nodes.push(node);
      return node;
    }
    resume() {
      this.resumeCalls += 1;
      if (resume === "reject") return Promise.reject(new Error("not allowed to start"));
      if (resume === "stay-suspended") return Promise.resolve();
      if (resume === "never") return new Promise(() => {});
      this.state = "running";
      return Promise.resolve();
    }
    suspend() {
      this.suspendCalls += 1;
      this.state = "suspended";
      return Promise.resolve();
    }
    close() {
      this.closeCalls += 1;
      this.state = "closed";
      return Promise.resolve();
    }
    get oscillators() {
      return this.nodes.filter((node) => node.kind === "oscillator");
    }
    get gains() {
      return this.nodes.filter((node) => node.kind === "gain");
    }
    // Ends every tone as the audio clock would at their stop time.
    endAll() {
      for (const oscillator of this.oscillators) oscillator.onended?.();
    }
  }

  const previous = globalThis.AudioContext;
  globalThis.AudioContext = FakeAudioContext;
  return {
    contexts,
    restore() {
      if (previous === undefined) delete globalThis.AudioContext;
      else globalThis.AudioContext = previous;
    },
  };
}
