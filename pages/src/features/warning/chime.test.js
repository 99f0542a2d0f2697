import { afterEach, describe, expect, test, vi } from "vitest";
import { installFakeAudioContext } from "../../../test-support/fake-audio-context.js";
import { playHeadsUpChime } from "./chime.js";

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("playHeadsUpChime", () => {
  let audio;
  afterEach(() => audio?.restore());

  test("plays C5 then E5 under one envelope, on the audio clock from now", () => {
    audio = installFakeAudioContext({ currentTime: 12.5 });
    playHeadsUpChime();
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

  test("closes its context when the last tone has ended", () => {
    audio = installFakeAudioContext();
    playHeadsUpChime();
    const [context] = audio.contexts;
    context.oscillators[0].onended();
    expect(context.closeCalls).toBe(0);
    context.oscillators[1].onended();
    expect(context.closeCalls).toBe(1);
  });

  test.each([
    ["refuses to resume", "reject"],
    ["stays suspended after resuming", "stay-suspended"],
  ])("closes a suspended context at once when it %s", async (_, resume) => {
    audio = installFakeAudioContext({ state: "suspended", resume });
    playHeadsUpChime();
    await flush();
    expect(audio.contexts[0].resumeCalls).toBe(1);
    expect(audio.contexts[0].closeCalls).toBe(1);
  });

  test("a suspended context that resumes plays on and closes when done", async () => {
    audio = installFakeAudioContext({ state: "suspended", resume: "resolve" });
    playHeadsUpChime();
    await flush();
    const [context] = audio.contexts;
    expect(context.closeCalls).toBe(0);
    context.endAll();
    expect(context.closeCalls).toBe(1);
  });

  test("a context still waiting to start is closed by the next chime", () => {
    audio = installFakeAudioContext({ state: "suspended", resume: "never" });
    playHeadsUpChime();
    playHeadsUpChime();
    expect(audio.contexts.map((context) => context.closeCalls)).toEqual([1, 0]);
  });

  test.each(["construct", "oscillator"])("a failure at %s goes to the console and leaves nothing open", (failOn) => {
    audio = installFakeAudioContext({ failOn });
    vi.spyOn(console, "error").mockImplementation(() => {});
    playHeadsUpChime();
    expect(console.error).toHaveBeenCalledTimes(1);
    expect(console.error.mock.calls[0][0]).toBe("Unable to play the heads-up chime");
    expect(audio.contexts.every((context) => context.closeCalls === 1)).toBe(true);
  });
});
