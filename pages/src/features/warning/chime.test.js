import { afterEach, describe, expect, test, vi } from "vitest";
import { installFakeAudioContext } from "../../../test-support/fake-audio-context.js";
import { createHeadsUpChime } from "./chime.js";

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("createHeadsUpChime", () => {
  let audio;
  afterEach(() => audio?.restore());

  test("plays C5 then E5 under one envelope, on the audio clock from now", () => {
    audio = installFakeAudioContext({ currentTime: 12.5 });
    createHeadsUpChime().play();
    const [context] = audio.contexts;
    const [envelope] = context.gains;
    expect(context.gains).toHaveLength(1);
    expect(envelope.gain.events).toEqual([
      ["set", 0.0001, 12.5],
      ["exponentialRamp", 0.08, 12.52],
      ["exponentialRamp", 0.0001, 13.2],
    ]);
    expect(envelope.connections).toEqual([context.destination]);

    const tones = context.oscillators.map((o) => ({
      type: o.type,
      hz: o.frequency.value,
      start: o.startAt,
      stop: o.stopAt,
      into: o.connections,
    }));
    expect(tones).toEqual([
      { type: "sine", hz: 523.25, start: 12.5, stop: 13.22, into: [envelope] },
      { type: "sine", hz: 659.25, start: 12.62, stop: 13.22, into: [envelope] },
    ]);
  });

  test("keeps one context for all its chimes: suspended once silent, resumed for the next", async () => {
    audio = installFakeAudioContext();
    const chime = createHeadsUpChime();
    chime.play();
    const [context] = audio.contexts;
    context.oscillators[0].onended();
    expect(context.suspendCalls).toBe(0);
    context.oscillators[1].onended();
    expect(context.suspendCalls).toBe(1);
    // The ended tones and their envelope are let go.
    expect(context.nodes.every((node) => node.disconnected)).toBe(true);

    chime.play();
    await flush();
    expect(audio.contexts).toHaveLength(1);
    expect(context.resumeCalls).toBe(1);
    expect(context.state).toBe("running");
    expect(context.oscillators).toHaveLength(4);
    expect(context.closeCalls).toBe(0);
  });

  test("a chime still sounding keeps the context running when another one ends", () => {
    audio = installFakeAudioContext();
    const chime = createHeadsUpChime();
    chime.play();
    chime.play();
    const [context] = audio.contexts;
    const [a1, a2, b1, b2] = context.oscillators;
    a1.onended();
    a2.onended();
    expect(context.suspendCalls).toBe(0);
    b1.onended();
    b2.onended();
    expect(context.suspendCalls).toBe(1);
  });

  test.each(["reject", "stay-suspended", "never"])(
    "a context that cannot start (resume: %s) is asked again at the next chime, not replaced",
    async (resume) => {
      audio = installFakeAudioContext({ state: "suspended", resume });
      const chime = createHeadsUpChime();
      chime.play();
      await flush();
      chime.play();
      await flush();
      expect(audio.contexts).toHaveLength(1);
      expect(audio.contexts[0].resumeCalls).toBe(2);
      expect(audio.contexts[0].closeCalls).toBe(0);
    },
  );

  test.each(["construct", "oscillator"])("a failure at %s goes to the console", (failOn) => {
    audio = installFakeAudioContext({ failOn });
    vi.spyOn(console, "error").mockImplementation(() => {});
    createHeadsUpChime().play();
    expect(console.error).toHaveBeenCalledTimes(1);
    expect(console.error.mock.calls[0][0]).toBe("Unable to play the heads-up chime");
  });

  test("closing lets the context go; a later chime makes a new one", () => {
    audio = installFakeAudioContext();
    const chime = createHeadsUpChime();
    chime.play();
    chime.close();
    expect(audio.contexts[0].closeCalls).toBe(1);
    chime.play();
    expect(audio.contexts).toHaveLength(2);
  });
});
