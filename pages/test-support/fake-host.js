// A scriptable stand-in for the desktop host's `window.__ZEMBO__`. Every
// command call and event registration stays pending until the test settles it,
// so tests decide the order in which answers and events arrive.

function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

function takeFirst(list, predicate, what) {
  const index = list.findIndex(predicate);
  if (index < 0) throw new Error(`fake host: nothing pending for ${what}`);
  return list.splice(index, 1)[0];
}

function takeLast(list, predicate, what) {
  const index = list.findLastIndex(predicate);
  if (index < 0) throw new Error(`fake host: nothing pending for ${what}`);
  return list.splice(index, 1)[0];
}

export function installFakeHost({ label = "quick" } = {}) {
  const calls = [];
  const pendingCalls = [];
  const pendingListens = [];
  const handlers = new Map();
  const windowActions = [];

  const zembo = {
    label,
    invoke(command, args) {
      calls.push({ command, args });
      const call = { command, ...deferred() };
      pendingCalls.push(call);
      return call.promise;
    },
    listen(event, handler) {
      const registration = { event, handler, ...deferred() };
      pendingListens.push(registration);
      return registration.promise;
    },
    hideWindow() {
      windowActions.push("hide");
      return Promise.resolve();
    },
    minimizeWindow() {
      windowActions.push("minimize");
      return Promise.resolve();
    },
  };
  window.__ZEMBO__ = zembo;

  const host = {
    zembo,
    calls,
    windowActions,
    answer(command, value) {
      takeFirst(pendingCalls, (call) => call.command === command, command).resolve(value);
    },
    fail(command, text) {
      takeFirst(pendingCalls, (call) => call.command === command, command).reject(text);
    },

    // Out-of-order answers: settle the most recent pending call of a command,
    // so a test can let a newer call finish before an older one.
    answerNewest(command, value) {
      takeLast(pendingCalls, (call) => call.command === command, command).resolve(value);
    },
    failNewest(command, text) {
      takeLast(pendingCalls, (call) => call.command === command, command).reject(text);
    },
    pendingCallCount: (command) => pendingCalls.filter((call) => call.command === command).length,

    acceptListen(event) {
      const { handler, resolve } = takeFirst(pendingListens, (r) => r.event === event, event);
      const set = handlers.get(event) ?? new Set();
      handlers.set(event, set);
      // Each registration gets its own entry, so a handler registered twice
      // is counted twice, as the real host would.
      const entry = { handler };
      set.add(entry);
      resolve(() => {
        set.delete(entry);
        return Promise.resolve();
      });
    },
    refuseListen(event, text) {
      takeFirst(pendingListens, (r) => r.event === event, event).reject(text);
    },
    pendingListenCount: (event) => pendingListens.filter((r) => r.event === event).length,
    listenerCount: (event) => handlers.get(event)?.size ?? 0,
    emit(event, payload) {
      for (const { handler } of [...(handlers.get(event) ?? [])]) handler(payload);
    },
  };
  return host;
}

export function removeFakeHost() {
  delete window.__ZEMBO__;
}
