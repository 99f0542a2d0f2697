import { describe, expect, test } from "vitest";
import { runtimeSnapshot, timerSnapshot } from "../../../test-support/runtime-snapshots.js";
import { trackingStatus } from "../../../test-support/tracking-status.js";
import { activityBlock, bundleText, nextBreak, statusText, timerRowTexts } from "./quick-panel-texts.js";

describe("statusText", () => {
  test.each([
    ["paused with a label", { paused: true, pauseLabel: "Paused until resumed", status: "Paused" }, "Paused until resumed"],
    ["paused without a label", { paused: true, pauseLabel: null, status: "Paused" }, "Paused"],
    ["paused while quiet", { paused: true, pauseLabel: "Paused until 18:30", quietRemainingSecs: 45 }, "Paused until 18:30"],
    ["quiet", { quietRemainingSecs: 45 }, "Reminders quiet for 45s active time"],
    ["quiet for minutes", { quietRemainingSecs: 125 }, "Reminders quiet for 2m 5s active time"],
    ["not quiet", { quietRemainingSecs: 0, status: "Outside active hours" }, "Outside active hours"],
  ])("%s", (_case, changes, text) => {
    expect(statusText(runtimeSnapshot(changes))).toBe(text);
  });
});

describe("nextBreak", () => {
  const timers = (...list) => runtimeSnapshot({ timers: list.map(timerSnapshot) });

  test.each([
    [
      "the soonest enabled timer",
      timers({ id: "a", remainingSecs: 300 }, { id: "b", remainingSecs: 90, accent: "sky" }),
      { name: "b", time: "1m 30s", accent: "sky" },
    ],
    [
      "a tie goes to the timer listed first",
      timers({ id: "a", remainingSecs: 60 }, { id: "b", remainingSecs: 60 }, { id: "c", remainingSecs: 60 }),
      { name: "a", time: "1m", accent: "mint" },
    ],
    [
      "a bundled timer is skipped even when it is due first",
      timers({ id: "a", remainingSecs: 5, bundledInto: "b" }, { id: "b", remainingSecs: 600, accent: "coral" }),
      { name: "b", time: "10m", accent: "coral" },
    ],
    [
      "a disabled timer is skipped",
      timers({ id: "a", enabled: false, remainingSecs: 5 }, { id: "b", remainingSecs: 50 }),
      { name: "b", time: "50s", accent: "mint" },
    ],
    [
      "an empty bundle id counts as not bundled",
      timers({ id: "a", remainingSecs: 5, bundledInto: "" }),
      { name: "a", time: "5s", accent: "mint" },
    ],
    [
      "all disabled",
      timers({ id: "a", enabled: false, accent: "sun" }, { id: "b", enabled: false }),
      { name: "All breaks disabled", time: "--", accent: "mint" },
    ],
    [
      "every enabled timer bundled",
      timers({ id: "a", bundledInto: "b", accent: "sun" }, { id: "b", enabled: false, accent: "sun" }),
      { name: "All breaks disabled", time: "--", accent: "mint" },
    ],
  ])("%s", (_case, snapshot, next) => {
    expect(nextBreak(snapshot)).toEqual(next);
  });
});

describe("schedule rows", () => {
  const walk = timerSnapshot({ id: "walk", name: "Walk Away", remainingSecs: 2400, snoozed: false });
  const snapshotWith = (timer, changes = {}) => runtimeSnapshot({ timers: [timer, walk], ...changes });

  test.each([
    ["a running timer", timerSnapshot({ intervalSecs: 300, remainingSecs: 61 }), {}, "Every 5m", "1m 1s"],
    ["a disabled timer", timerSnapshot({ enabled: false }), {}, "Disabled", "Off"],
    [
      "disabled beats bundled and snoozed",
      timerSnapshot({ enabled: false, bundledInto: "walk", snoozed: true }),
      {},
      "Disabled",
      "Off",
    ],
    ["a snoozed timer", timerSnapshot({ snoozed: true, remainingSecs: 300 }), {}, "Snoozed - lower breaks covered", "5m"],
    [
      "bundled beats snoozed",
      timerSnapshot({ snoozed: true, bundledInto: "walk" }),
      {},
      "Bundled into Walk Away in 40m",
      "Bundled",
    ],
    ["bundled into an unknown break", timerSnapshot({ bundledInto: "gone" }), {}, "Bundled into superior break in 0s", "Bundled"],
    [
      "bundled into the break whose heads-up is pending",
      timerSnapshot({ bundledInto: "walk" }),
      { warning: { breakId: "walk" } },
      "Covered by Walk Away",
      "Bundled",
    ],
    [
      "bundled into the running break",
      timerSnapshot({ bundledInto: "walk" }),
      { activeBreak: { breakId: "walk" } },
      "Covered by Walk Away",
      "Bundled",
    ],
  ])("%s", (_case, timer, changes, subLine, side) => {
    const texts = timerRowTexts(timer, snapshotWith(timer, changes));
    expect([texts.subLine, texts.side]).toEqual([subLine, side]);
  });

  test("a timer bundled into a snoozed break reads as covered by it", () => {
    const timer = timerSnapshot({ bundledInto: "walk" });
    const snapshot = runtimeSnapshot({ timers: [timer, { ...walk, snoozed: true }] });
    expect(bundleText(timer, snapshot)).toBe("Covered by Walk Away");
    expect(bundleText(timerSnapshot(), snapshot)).toBeNull();
  });

  test.each([
    [0.456, "46%"],
    [0, "0%"],
    [1, "100%"],
    [1.7, "100%"],
    [null, "0%"],
  ])("progress %s fills %s of the track, disabled rows too", (progress, fill) => {
    const timer = timerSnapshot({ progress, enabled: false });
    expect(timerRowTexts(timer, snapshotWith(timer)).fill).toBe(fill);
  });
});

describe("activityBlock", () => {
  test.each([
    ["no status yet", null, { fill: "0%", duration: "0s / 2h", status: "Loading activity status", pending: null }],
    [
      "part of a session",
      trackingStatus({ currentSessionActiveSecs: 1800, pendingReviews: 2 }),
      { fill: "25%", duration: "30m / 2h", status: "Tracking activity", pending: "2 pending" },
    ],
    [
      "past the target",
      trackingStatus({ currentSessionActiveSecs: 9000 }),
      { fill: "100%", duration: "2h 30m / 2h", status: "Tracking activity", pending: null },
    ],
    [
      "a target of 0 counts as two hours",
      trackingStatus({ currentSessionActiveSecs: 720, sessionTargetSecs: 0 }),
      { fill: "10%", duration: "12m / 2h", status: "Tracking activity", pending: null },
    ],
    [
      "the label stays two hours whatever the target; the fill is not rounded",
      trackingStatus({ currentSessionActiveSecs: 100.4, sessionTargetSecs: 3000, status: "Tracking paused" }),
      { fill: `${(100.4 / 3000) * 100}%`, duration: "1m 40s / 2h", status: "Tracking paused", pending: null },
    ],
  ])("%s", (_case, tracking, block) => {
    expect(activityBlock(tracking)).toEqual(block);
  });
});
