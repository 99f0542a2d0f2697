import { afterEach, beforeEach, describe, expect, test } from "vitest";
import { installFakeHost, removeFakeHost } from "../../test-support/fake-host.js";
import { DRAG_REGION_ATTRIBUTE, hideWindow, invoke, listen, minimizeWindow, windowLabel } from "./bridge.js";
import { HostApi } from "./host-api.js";

const settings = { schemaVersion: 3, breaks: [] };
const classifications = [{ sourceId: 7, category: "productive", useNextTime: true, domainWide: false }];

// Every page command: the HostApi key, the parameters it is called with, and
// the command and argument object the host must receive.
const commands = [
  ["state", [], "get_state", {}],
  ["settings", [], "get_settings", {}],
  ["saveSettings", [settings], "save_settings", { settings }],
  ["pause", ["15m"], "pause", { mode: "15m" }],
  ["resume", [], "resume", {}],
  ["startBreak", ["blink"], "start_break", { breakId: "blink" }],
  ["completeBreak", ["walk"], "complete_break", { breakId: "walk" }],
  ["skipBreak", ["posture"], "skip_break", { breakId: "posture" }],
  ["snoozeBreak", ["lookaway", 5], "snooze_break", { breakId: "lookaway", minutes: 5 }],
  ["showSettings", [], "show_settings", {}],
  ["showDashboard", [], "show_dashboard", {}],
  ["openLogs", [], "open_logs", {}],
  ["copyDiagnostics", [], "copy_diagnostics", {}],
  ["trackingStatus", [], "get_tracking_status", {}],
  ["setTrackingEnabled", [true], "set_tracking_enabled", { enabled: true }],
  ["pauseTracking", [], "pause_tracking", {}],
  ["resumeTracking", [], "resume_tracking", {}],
  ["currentSession", [], "get_current_session", {}],
  ["sessionReview", ["s-1"], "get_session_review", { sessionId: "s-1" }],
  ["activityDashboard", [7], "query_activity_dashboard", { days: 7 }],
  [
    "classifyActivity",
    ["s-1", 7, "distraction", false, true],
    "classify_activity",
    { sessionId: "s-1", sourceId: 7, category: "distraction", useNextTime: false, domainWide: true },
  ],
  ["completeSessionReview", ["s-1", classifications], "complete_session_review", { sessionId: "s-1", classifications }],
  [
    "saveClassificationRule",
    [7, "neutral", true],
    "save_classification_rule",
    { sourceId: 7, category: "neutral", domainWide: true },
  ],
  ["classificationRules", [], "get_classification_rules", {}],
  ["deleteClassificationRule", [3], "delete_classification_rule", { id: 3 }],
  ["exportActivity", ["csv"], "export_activity", { format: "csv" }],
  ["deleteActivityHistory", [], "delete_activity_history", {}],
  ["quit", [], "quit", {}],
];

describe("HostApi", () => {
  let host;
  beforeEach(() => {
    host = installFakeHost();
  });
  afterEach(removeFakeHost);

  test("has one wrapper per page command and the two subscriptions", () => {
    expect(Object.keys(HostApi)).toEqual([...commands.map(([key]) => key), "onState", "onTrackingStatus"]);
    expect(new Set(commands.map(([, , command]) => command)).size).toBe(28);
  });

  test.each(commands)("%s sends its command and arguments", async (key, params, command, args) => {
    const answer = HostApi[key](...params);
    expect(host.calls).toEqual([{ command, args }]);
    host.answer(command, { answered: command });
    await expect(answer).resolves.toEqual({ answered: command });
  });

  test("passes values through without checking or converting them", () => {
    HostApi.snoozeBreak(undefined, "5");
    HostApi.activityDashboard(-1.5);
    expect(host.calls).toEqual([
      { command: "snooze_break", args: { breakId: undefined, minutes: "5" } },
      { command: "query_activity_dashboard", args: { days: -1.5 } },
    ]);
  });

  test("rejects with the host's error text unchanged", async () => {
    const answer = HostApi.snoozeBreak("blink", 3);
    host.fail("snooze_break", "Snooze must be 1, 5, or 10 minutes");
    await expect(answer).rejects.toBe("Snooze must be 1, 5, or 10 minutes");
  });

  test.each([
    ["onState", "state_changed"],
    ["onTrackingStatus", "tracking_status_changed"],
  ])("%s follows %s until unsubscribed", async (key, event) => {
    const payloads = [];
    const subscription = HostApi[key]((payload) => payloads.push(payload));
    host.acceptListen(event);
    const unsubscribe = await subscription;
    host.emit(event, { n: 1 });
    await unsubscribe();
    host.emit(event, { n: 2 });
    expect(payloads).toEqual([{ n: 1 }]);
    expect(host.listenerCount(event)).toBe(0);
  });
});

describe("bridge", () => {
  afterEach(removeFakeHost);

  test("without a host, commands and window actions reject and listening does nothing", async () => {
    removeFakeHost();
    await expect(invoke("get_state", {})).rejects.toBe("Zembo host is not available");
    await expect(hideWindow()).rejects.toBe("Zembo host is not available");
    await expect(minimizeWindow()).rejects.toBe("Zembo host is not available");
    const unlisten = await listen("state_changed", () => {});
    await expect(unlisten()).resolves.toBeUndefined();
    expect(windowLabel()).toBeNull();
  });

  test("a host that throws instead of rejecting still gives a rejected promise", async () => {
    window.__ZEMBO__ = {
      invoke() {
        throw "bad arguments";
      },
    };
    await expect(invoke("get_state", {})).rejects.toBe("bad arguments");
  });

  test("reports the window label the host gave and names the drag attribute", async () => {
    const host = installFakeHost({ label: "overlay-1" });
    expect(windowLabel()).toBe("overlay-1");
    await hideWindow();
    await minimizeWindow();
    expect(host.windowActions).toEqual(["hide", "minimize"]);
    expect(DRAG_REGION_ATTRIBUTE).toBe("data-zembo-drag-region");
  });
});
