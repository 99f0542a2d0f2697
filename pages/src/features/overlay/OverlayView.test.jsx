import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { installFakeHost, removeFakeHost } from "../../../test-support/fake-host.js";
import { FIXTURE_NOW, activeBreakRecord, runtimeSnapshot, settingsRecord } from "../../../test-support/fixtures/runtime.js";
import { OverlayView } from "./OverlayView.jsx";

const settle = (fn = () => {}) =>
  act(async () => {
    fn();
    await new Promise((resolve) => setTimeout(resolve, 0));
  });

let host;

beforeEach(() => {
  host = installFakeHost({ label: "overlay-0" });
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  removeFakeHost();
});

// Mounts the overlay with its feed in place and answers the settings read.
async function showOverlay({ settings = settingsRecord(), strict = false } = {}) {
  const view = render(
    strict ? (
      <StrictMode>
        <OverlayView />
      </StrictMode>
    ) : (
      <OverlayView />
    ),
  );
  await settle(() => {
    const stateReads = host.calls.filter((call) => call.command === "get_state");
    stateReads.forEach(() => host.answer("get_state", runtimeSnapshot()));
    while (host.pendingListenCount("state_changed") > 0) host.acceptListen("state_changed");
  });
  if (settings) await settle(() => host.answer("get_settings", settings));
  return view;
}

const showSnapshot = (snapshot) => settle(() => host.emit("state_changed", snapshot));
const showBreak = (activeBreak, nowEpochMs = FIXTURE_NOW) => showSnapshot(runtimeSnapshot({ nowEpochMs, activeBreak }));
const root = () => document.querySelector("main");
const button = (name) => screen.getByRole("button", { name });
const sent = (command) => host.calls.filter((call) => call.command === command);

describe("OverlayView without a break", () => {
  test("is one empty sheet before the first snapshot and whenever no break runs", async () => {
    render(<OverlayView />);
    expect(root().className).toBe("overlay-shell overlay-shell--empty");
    expect(root().childNodes).toHaveLength(0);

    await settle(() => host.answer("get_state", runtimeSnapshot()));
    expect(root().className).toBe("overlay-shell overlay-shell--empty");
    expect(root().childNodes).toHaveLength(0);
  });

  test("turns back into the empty sheet when the break ends", async () => {
    await showOverlay();
    await showBreak(activeBreakRecord("posture"));
    expect(screen.getByRole("heading", { level: 1 })).toBeTruthy();
    await showSnapshot(runtimeSnapshot());
    expect(root().className).toBe("overlay-shell overlay-shell--empty");
    expect(root().childNodes).toHaveLength(0);
  });
});

describe("OverlayView with a running break", () => {
  test.each([
    ["blink", "Blink", "mint", "01 / 04", "01", "scene-blink"],
    ["lookaway", "Look Away", "sky", "02 / 04", "02", "scene-lookaway"],
    ["posture", "Correct Posture", "coral", "03 / 04", "03", "scene-posture"],
    ["walk", "Walk Away", "sun", "04 / 04", "04", "scene-walk"],
    ["stretch", "Stretch", "mint", "Break", "04", null],
  ])("%s shows its name, place, scene and guidance", async (breakId, name, accent, label, counter, sceneClass) => {
    await showOverlay();
    const activeBreak = activeBreakRecord(breakId);
    await showBreak(activeBreak);

    expect(root().className).toBe(`overlay-shell overlay-shell--${breakId} accent-${accent}`);
    expect(document.querySelector(".overlay-kicker").textContent).toBe(name);
    expect(document.querySelector(".overlay-duration").textContent).toBe(label);
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe(activeBreak.guidance);
    expect(document.querySelector(".overlay-brand").textContent).toBe("Zembo");
    expect(document.querySelector(".overlay-signature").textContent).toBe("Pause with purpose");

    const scene = document.querySelector(".break-scene");
    expect(scene.getAttribute("aria-hidden")).toBe("true");
    expect(scene.querySelector(".break-scene__counter").textContent).toBe(counter);
    expect(scene.querySelectorAll(".scene-art")).toHaveLength(sceneClass ? 1 : 0);
    if (sceneClass) expect(scene.querySelector(".scene-art").classList.contains(sceneClass)).toBe(true);
  });

  test("an unknown accent puts its token in the class list and nothing else", async () => {
    await showOverlay();
    await showBreak(activeBreakRecord("blink", { accent: "teal" }));
    expect(root().className).toBe("overlay-shell overlay-shell--blink accent-teal");
  });

  test.each([
    [["Blink", "Look Away"], "Also covers Blink, Look Away"],
    [["Blink"], "Also covers Blink"],
    [[], null],
  ])("covering %j shows %j", async (coveredBreakNames, line) => {
    await showOverlay();
    await showBreak(activeBreakRecord("posture", { coveredBreakNames }));
    expect(document.querySelector(".overlay-coverage")?.textContent ?? null).toBe(line);
  });

  test.each([
    // durationSecs, remainingSecs, clock, progress
    [20, 20, "0:20", "1"],
    [20, 25, "0:25", "1"],
    [20, 5, "0:05", "0.25"],
    [20, 0, "0:00", "0"],
    [3600, 3600, "1:00:00", "1"],
    [0, 0, "0:00", "0"],
  ])("a %is break with %is left shows %s and a bar at %s", async (durationSecs, remainingSecs, clock, progress) => {
    await showOverlay();
    await showBreak(activeBreakRecord("walk", { durationSecs, remainingSecs }));
    expect(document.querySelector(".countdown__time time").textContent).toBe(clock);
    expect(document.querySelector(".countdown__time").textContent).toBe(`${clock}remaining`);
    expect(document.querySelector(".countdown").style.getPropertyValue("--countdown-progress")).toBe(progress);
    expect(document.querySelector(".countdown__track").getAttribute("aria-hidden")).toBe("true");
  });

  test("End early opens exactly when the snapshot reaches the end-early time", async () => {
    await showOverlay();
    const activeBreak = activeBreakRecord("posture");
    await showBreak(activeBreak, activeBreak.endEarlyAtEpochMs - 1);
    expect(button("End early").disabled).toBe(true);
    expect(button("End early").title).toBe("Available near the end of the break");
    expect(button("Snooze 5m").disabled).toBe(false);
    expect(button("Skip").disabled).toBe(false);

    await showBreak(activeBreak, activeBreak.endEarlyAtEpochMs);
    expect(button("End early").disabled).toBe(false);
    expect(button("End early").title).toBe("Finish this break");
  });

  test("the controls are one labelled group in the order End early, Snooze 5m, Skip", async () => {
    await showOverlay();
    await showBreak(activeBreakRecord("blink"));
    const group = screen.getByRole("group", { name: "Break controls" });
    expect([...group.querySelectorAll("button")].map((b) => [b.className, b.textContent])).toEqual([
      ["button button--overlay-primary", " End early"],
      ["button button--overlay", " Snooze 5m"],
      ["button button--overlay", " Skip"],
    ]);
  });
});

describe("OverlayView controls", () => {
  async function atEndEarly(breakId = "posture") {
    await showOverlay();
    const activeBreak = activeBreakRecord(breakId);
    await showBreak(activeBreak, activeBreak.endEarlyAtEpochMs);
    return activeBreak;
  }

  test.each([
    ["End early", "complete_break", { breakId: "posture" }],
    ["Snooze 5m", "snooze_break", { breakId: "posture", minutes: 5 }],
    ["Skip", "skip_break", { breakId: "posture" }],
  ])("%s sends %s for the break shown", async (name, command, args) => {
    await atEndEarly();
    fireEvent.click(button(name));
    expect(sent(command)).toEqual([{ command, args }]);
  });

  test("a press disables all three and a second press sends nothing until the answer", async () => {
    await atEndEarly();
    fireEvent.click(button("Skip"));
    fireEvent.click(button("Skip"));
    fireEvent.click(button("Snooze 5m"));
    expect(["End early", "Snooze 5m", "Skip"].map((name) => button(name).disabled)).toEqual([true, true, true]);
    expect(host.calls.filter((call) => call.command.endsWith("_break"))).toHaveLength(1);

    await settle(() => host.answer("skip_break", null));
    expect(["End early", "Snooze 5m", "Skip"].map((name) => button(name).disabled)).toEqual([false, false, false]);
  });

  test("a failure goes to the console with the action, shows nothing and re-enables the buttons", async () => {
    await atEndEarly();
    fireEvent.click(button("End early"));
    await settle(() => host.fail("complete_break", "Break blink is not the active break"));
    expect(console.error).toHaveBeenCalledWith("Unable to complete break", "Break blink is not the active break");
    expect(document.body.textContent).not.toContain("not the active break");
    expect(button("End early").disabled).toBe(false);

    fireEvent.click(button("Snooze 5m"));
    await settle(() => host.fail("snooze_break", "poisoned lock: another task failed inside"));
    expect(console.error).toHaveBeenLastCalledWith("Unable to snooze break", "poisoned lock: another task failed inside");
  });

  test("after a snooze succeeded, the next break in the same window starts with all controls", async () => {
    await atEndEarly("walk");
    fireEvent.click(button("Snooze 5m"));
    await settle(() => host.answer("snooze_break", null));
    await showSnapshot(runtimeSnapshot());
    const next = activeBreakRecord("blink", { now: FIXTURE_NOW + 60_000 });
    await showBreak(next, next.endEarlyAtEpochMs);
    expect(["End early", "Snooze 5m", "Skip"].map((name) => button(name).disabled)).toEqual([false, false, false]);
  });
});

describe("OverlayView motion", () => {
  const isStill = () => document.querySelector(".break-scene").classList.contains("is-still");

  test("the scene moves until the settings answer, then follows Reduced motion", async () => {
    await showOverlay({ settings: null });
    await showBreak(activeBreakRecord("blink"));
    expect(isStill()).toBe(false);
    // The load's read and the break's read are both out: only the later counts.
    expect(sent("get_settings")).toHaveLength(2);
    await settle(() => host.answer("get_settings", settingsRecord({ experience: { reducedMotion: true } })));
    expect(isStill()).toBe(false);
    await settle(() => host.answer("get_settings", settingsRecord({ experience: { reducedMotion: true } })));
    expect(isStill()).toBe(true);
  });

  test("reads the settings once at load, also under strict mode", async () => {
    await showOverlay({ strict: true });
    expect(sent("get_settings")).toHaveLength(1);
  });

  test("each new break reads the settings again, so a changed choice reaches the kept window", async () => {
    await showOverlay();
    const first = activeBreakRecord("blink");
    await showBreak(first);
    await settle(() => host.answer("get_settings", settingsRecord()));
    expect(isStill()).toBe(false);
    // Further snapshots of the same break read nothing.
    await showBreak({ ...first, remainingSecs: 3 }, FIXTURE_NOW + 2000);
    expect(sent("get_settings")).toHaveLength(2);

    await showSnapshot(runtimeSnapshot());
    await showBreak(activeBreakRecord("lookaway", { now: FIXTURE_NOW + 300_000 }), FIXTURE_NOW + 300_000);
    expect(sent("get_settings")).toHaveLength(3);
    await settle(() => host.answer("get_settings", settingsRecord({ experience: { reducedMotion: true } })));
    expect(isStill()).toBe(true);
  });

  test("a failed settings read goes to the console and leaves the scene moving", async () => {
    await showOverlay({ settings: null });
    await settle(() => host.fail("get_settings", "poisoned lock: another task failed inside"));
    await showBreak(activeBreakRecord("walk"));
    expect(console.error).toHaveBeenCalledWith("Unable to read settings", "poisoned lock: another task failed inside");
    await settle(() => host.fail("get_settings", "still failing"));
    expect(isStill()).toBe(false);
  });
});
