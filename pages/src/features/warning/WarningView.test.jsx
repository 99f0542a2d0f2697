import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { installFakeAudioContext } from "../../../test-support/fake-audio-context.js";
import { installFakeHost, removeFakeHost } from "../../../test-support/fake-host.js";
import { FIXTURE_NOW, breakWarningRecord, runtimeSnapshot, settingsRecord } from "../../../test-support/fixtures/runtime.js";
import { WarningView, secondsLeft } from "./WarningView.jsx";

const settle = (fn = () => {}) =>
  act(async () => {
    fn();
    await new Promise((resolve) => setTimeout(resolve, 0));
  });

let host;
let audio;

beforeEach(() => {
  host = installFakeHost({ label: "warning" });
  audio = installFakeAudioContext();
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  removeFakeHost();
  audio.restore();
});

async function showPage({ strict = false } = {}) {
  render(
    strict ? (
      <StrictMode>
        <WarningView />
      </StrictMode>
    ) : (
      <WarningView />
    ),
  );
  await settle(() => {
    const stateReads = host.calls.filter((call) => call.command === "get_state");
    stateReads.forEach(() => host.answer("get_state", runtimeSnapshot()));
    while (host.pendingListenCount("state_changed") > 0) host.acceptListen("state_changed");
  });
}

const showSnapshot = (snapshot) => settle(() => host.emit("state_changed", snapshot));
const showWarning = (warning, nowEpochMs = FIXTURE_NOW) => showSnapshot(runtimeSnapshot({ nowEpochMs, warning }));
const sent = (command) => host.calls.filter((call) => call.command === command);
const buttons = () => screen.queryAllByRole("button");
const errorLine = () => screen.queryByRole("alert");
const answerSettings = (experience = {}) => settle(() => host.answer("get_settings", settingsRecord({ experience })));

describe("WarningView", () => {
  test("shows only the brand mark before the first snapshot and while no warning is pending", async () => {
    render(<WarningView />);
    const onlyBrand = () => {
      const main = document.querySelector("main");
      expect(main.className).toBe("warning-shell warning-shell--idle");
      expect([...main.children].map((child) => child.className)).toEqual(["brand-mark brand-mark--medium"]);
      expect(main.textContent).toBe("");
    };
    onlyBrand();
    await settle(() => host.answer("get_state", runtimeSnapshot()));
    onlyBrand();
  });

  test.each([
    [5000, 5, "5s"],
    [4001, 5, "5s"],
    [1, 1, "1s"],
    [0, 0, "0s"],
    [-2500, 0, "0s"],
    [60000, 60, "1m"],
  ])("a warning ending %i ms after now has %i seconds left, read as %s", async (ahead, seconds, text) => {
    const warning = breakWarningRecord("blink", { endsAtEpochMs: FIXTURE_NOW + ahead });
    expect(secondsLeft(warning, FIXTURE_NOW)).toBe(seconds);
    await showPage();
    await showWarning(warning);
    expect(document.querySelector(".warning-header strong").textContent).toBe(`Blink in ${text}`);
  });

  test("announces the break with its accent, guidance and the four buttons in order", async () => {
    await showPage();
    const warning = breakWarningRecord("blink");
    await showWarning(warning);
    const main = document.querySelector("main");
    expect(main.className).toBe("warning-shell accent-mint");
    expect(main.querySelector(".eyebrow").textContent).toBe("Almost time");
    expect(main.querySelector(".warning-icon svg")).not.toBeNull();
    expect(main.querySelector(".warning-guidance").textContent).toBe(warning.guidance);
    expect(buttons().map((b) => [b.className, b.textContent])).toEqual([
      ["button button--primary", "Start now "],
      ["button button--quiet button--compact", "+1m"],
      ["button button--quiet button--compact", "+5m"],
      ["button button--quiet button--compact", "+10m"],
    ]);
    expect(buttons()[0].querySelector("svg")).not.toBeNull();
    expect(errorLine()).toBeNull();
  });

  test.each([
    [[], null],
    [["Look Away"], "Also covers Look Away"],
    [["Blink", "Look Away", "Correct Posture"], "Also covers Blink, Look Away, Correct Posture"],
  ])("covering %j shows %j", async (coveredBreakNames, line) => {
    await showPage();
    await showWarning(breakWarningRecord("walk", { coveredBreakNames }));
    expect(document.querySelector(".break-coverage")?.textContent ?? null).toBe(line);
  });
});

describe("WarningView buttons", () => {
  test.each([
    ["Start now", "start_break", { breakId: "lookaway" }],
    ["+1m", "snooze_break", { breakId: "lookaway", minutes: 1 }],
    ["+5m", "snooze_break", { breakId: "lookaway", minutes: 5 }],
    ["+10m", "snooze_break", { breakId: "lookaway", minutes: 10 }],
  ])("%s sends %s for the warning shown", async (name, command, args) => {
    await showPage();
    await showWarning(breakWarningRecord("lookaway"));
    fireEvent.click(screen.getByRole("button", { name }));
    expect(sent(command)).toEqual([{ command, args }]);
  });

  test("a press disables all four until the answer and a second press sends nothing", async () => {
    await showPage();
    await showWarning(breakWarningRecord("blink"));
    fireEvent.click(screen.getByRole("button", { name: "+5m" }));
    fireEvent.click(screen.getByRole("button", { name: "Start now" }));
    fireEvent.click(screen.getByRole("button", { name: "+1m" }));
    expect(buttons().map((b) => b.disabled)).toEqual([true, true, true, true]);
    expect(sent("snooze_break")).toHaveLength(1);
    expect(sent("start_break")).toHaveLength(0);

    await settle(() => host.answer("snooze_break", null));
    expect(buttons().map((b) => b.disabled)).toEqual([false, false, false, false]);
  });

  test("error line: set by a failure, kept by Start now while it runs, cleared at once by a snooze", async () => {
    await showPage();
    await showWarning(breakWarningRecord("blink"));

    fireEvent.click(screen.getByRole("button", { name: "Start now" }));
    await settle(() => host.fail("start_break", "Break blink is not due"));
    expect(errorLine().textContent).toBe("Could not apply that action. Try again.");
    expect(document.body.textContent).not.toContain("not due");
    expect(buttons().map((b) => b.disabled)).toEqual([false, false, false, false]);

    fireEvent.click(screen.getByRole("button", { name: "Start now" }));
    expect(errorLine()).not.toBeNull();
    await settle(() => host.fail("start_break", "Break blink is not due"));

    fireEvent.click(screen.getByRole("button", { name: "+5m" }));
    expect(errorLine()).toBeNull();
    expect(sent("snooze_break")).toEqual([{ command: "snooze_break", args: { breakId: "blink", minutes: 5 } }]);
    await settle(() => host.fail("snooze_break", "poisoned lock: another task failed inside"));
    expect(errorLine()).not.toBeNull();
  });

  test("the error line of one warning is gone when the kept window shows the next", async () => {
    await showPage();
    await showWarning(breakWarningRecord("blink"));
    fireEvent.click(screen.getByRole("button", { name: "Start now" }));
    await settle(() => host.fail("start_break", "Break blink is not due"));
    expect(errorLine()).not.toBeNull();

    await showSnapshot(runtimeSnapshot());
    const later = FIXTURE_NOW + 300_000;
    await showWarning(breakWarningRecord("lookaway", { now: later }), later);
    expect(errorLine()).toBeNull();
  });

  test("after a successful snooze the next warning starts with all four buttons enabled", async () => {
    await showPage();
    await showWarning(breakWarningRecord("blink"));
    fireEvent.click(screen.getByRole("button", { name: "+5m" }));
    await settle(() => host.answer("snooze_break", null));
    await showSnapshot(runtimeSnapshot());
    await showWarning(breakWarningRecord("blink", { now: FIXTURE_NOW + 300_000 }), FIXTURE_NOW + 300_000);
    expect(buttons().map((b) => b.disabled)).toEqual([false, false, false, false]);
  });
});

describe("WarningView chime", () => {
  const later = (secs) => FIXTURE_NOW + secs * 1000;
  // Two tones a chime, whichever context they were played on.
  const chimes = () => audio.contexts.flatMap((context) => context.oscillators).length / 2;

  test("reads the settings for a warning and, with the sound off, makes no audio context", async () => {
    await showPage();
    expect(sent("get_settings")).toHaveLength(0);
    await showWarning(breakWarningRecord("blink"));
    expect(sent("get_settings")).toHaveLength(1);
    await answerSettings({ soundEnabled: false });
    expect(audio.contexts).toHaveLength(0);
  });

  test("chimes once per new warning, re-reading the sound setting each time", async () => {
    await showPage({ strict: true });
    const first = breakWarningRecord("blink");
    await showWarning(first);
    await answerSettings();
    expect(chimes()).toBe(1);

    // The same warning again, and the same warning after a flicker: no chime.
    await showWarning(first, later(1));
    await showSnapshot(runtimeSnapshot({ nowEpochMs: later(1) }));
    await showWarning(first, later(2));
    expect(sent("get_settings")).toHaveLength(1);

    // The same break with a new end time is a new warning; so is another break.
    await showWarning(breakWarningRecord("blink", { now: later(300) }), later(300));
    await answerSettings({ soundEnabled: false });
    await showWarning(breakWarningRecord("lookaway", { now: later(600) }), later(600));
    await answerSettings({ soundEnabled: true });
    expect(sent("get_settings")).toHaveLength(3);
    expect(chimes()).toBe(2);
    // Both on the one context the page keeps.
    expect(audio.contexts).toHaveLength(1);
  });

  test("a failed settings read goes to the console and nothing sounds", async () => {
    await showPage();
    await showWarning(breakWarningRecord("blink"));
    await settle(() => host.fail("get_settings", "poisoned lock: another task failed inside"));
    expect(console.error).toHaveBeenCalledWith("Unable to read settings", "poisoned lock: another task failed inside");
    expect(audio.contexts).toHaveLength(0);
    expect(buttons()).toHaveLength(4);
  });
});
