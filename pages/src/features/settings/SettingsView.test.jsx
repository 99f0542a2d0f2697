import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { installFakeHost, removeFakeHost } from "../../../test-support/fake-host.js";
import { classificationRule, factorySettings, trackingSettings } from "../../../test-support/settings-records.js";
import { trackingStatus } from "../../../test-support/tracking-status.js";
import { SettingsView } from "./SettingsView.jsx";

const settle = (fn = () => {}) =>
  act(async () => {
    fn();
    await new Promise((resolve) => setTimeout(resolve, 0));
  });

// Role queries walk the whole page and are slow in jsdom on a busy machine;
// a hang still fails, only later.
vi.setConfig({ testTimeout: 30_000 });

let host;

beforeEach(() => {
  host = installFakeHost({ label: "settings" });
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  removeFakeHost();
});

async function mountSettings({ settings = factorySettings(), tracking = trackingStatus(), rules = [] } = {}) {
  const view = render(<SettingsView />);
  await settle(() => host.acceptListen("tracking_status_changed"));
  await settle(() => {
    host.answer("get_settings", settings);
    host.answer("get_tracking_status", tracking);
    host.answer("get_classification_rules", rules);
  });
  return view;
}

const openTab = (name) => settle(() => fireEvent.click(screen.getByRole("button", { name })));
const type = (input, text) => settle(() => fireEvent.change(input, { target: { value: text } }));
const press = (name) => settle(() => fireEvent.click(screen.getByRole("button", { name })));
const commandsSent = () => host.calls.map(({ command }) => command);
const lastSaved = () => host.calls.findLast(({ command }) => command === "save_settings").args.settings;
const footerMessage = () => document.querySelector(".settings-footer__message");
const shownMessage = () => [footerMessage().textContent, footerMessage().classList.contains("is-success")];

describe("loading", () => {
  test("reads settings, tracking status and rules together, then shows the Breaks tab", async () => {
    const { container } = render(<SettingsView />);
    expect(commandsSent()).toEqual(["get_settings", "get_tracking_status", "get_classification_rules"]);
    expect(screen.getByText("Loading settings...")).toBeTruthy();
    expect(container.firstElementChild.className).toBe("settings-shell");

    await settle(() => {
      host.answer("get_settings", factorySettings());
      host.answer("get_tracking_status", trackingStatus());
    });
    expect(screen.getByText("Loading settings...")).toBeTruthy();
    await settle(() => host.answer("get_classification_rules", []));

    expect(container.firstElementChild.className).toBe("settings-shell theme-system");
    expect(
      within(screen.getByRole("navigation", { name: "Settings sections" }))
        .getAllByRole("button")
        .map((tab) => tab.textContent),
    ).toEqual(["Breaks", "Active Hours", "Experience", "Activity Tracking", "General"]);
    expect(screen.getByRole("button", { name: "Breaks" }).className).toContain("is-active");
    expect(screen.getByRole("heading", { name: "Four reminders, one calm hierarchy" })).toBeTruthy();
    const cards = [...container.querySelectorAll(".break-setting")];
    expect(
      cards.map((card) => [
        card.querySelector(".break-setting__name").textContent,
        card.querySelector(".break-setting__summary").textContent,
      ]),
    ).toEqual([
      ["Blink", "5m / 5s"],
      ["Look Away", "10m / 10s"],
      ["Correct Posture", "30m / 20s"],
      ["Walk Away", "45m / 5m"],
    ]);
    expect(cards[3].className).toBe("break-setting accent-sun");
    expect(screen.getByRole("switch", { name: "Enable Walk Away" }).getAttribute("aria-checked")).toBe("true");
    expect(screen.getByRole("button", { name: "Save changes" }).disabled).toBe(false);
    expect(footerMessage().textContent).toBe("");
  });

  test("a failed read keeps the loading view with its text and no section", async () => {
    const { container } = render(<SettingsView />);
    await settle(() => {
      host.answer("get_settings", factorySettings());
      host.answer("get_tracking_status", trackingStatus());
      host.fail("get_classification_rules", "Activity database error: disk I/O error");
    });
    expect(screen.getByText("Activity database error: disk I/O error")).toBeTruthy();
    expect(container.querySelector(".settings-layout")).toBeNull();
    expect(screen.getAllByRole("button").map((button) => button.getAttribute("aria-label"))).toEqual([
      "Minimize",
      "Hide to system tray",
    ]);
  });
});

describe("editing the local copy", () => {
  test.each([
    ["Every", 0, "25", "breaks", (s) => s.breaks[0].intervalSecs, 1500, "25"],
    ["Every", 1, "4.1", "breaks", (s) => s.breaks[1].intervalSecs, 246, "4"],
    ["Every", 2, "", "breaks", (s) => s.breaks[2].intervalSecs, 0, "0"],
    ["For", 3, "240", "breaks", (s) => s.breaks[3].durationSecs, 240, "240"],
    ["For", 0, "4.5", "breaks", (s) => s.breaks[0].durationSecs, 5, "5"],
    ["Heads-up duration", 0, "500", "Experience", (s) => s.experience.warningSecs, 500, "500"],
    ["Idle threshold", 0, "120", "Experience", (s) => s.experience.idleThresholdSecs, 120, "120"],
    ["Idle cutoff", 0, "2.5", "Activity Tracking", (s) => s.activity.idleCutoffSecs, 150, "3"],
    ["Detailed-history retention", 0, "30", "Activity Tracking", (s) => s.activity.retentionDays, 30, "30"],
  ])(
    "%s #%i typed %j stores whole units, keeps the typed text while typing, then shows what is stored",
    async (label, index, text, tab, read, stored, shown) => {
      await mountSettings({ settings: trackingSettings() });
      if (tab !== "breaks") await openTab(tab);
      const input = screen.getAllByRole("spinbutton", { name: label })[index];
      await type(input, text);
      expect(input.value).toBe(text);
      await settle(() => fireEvent.blur(input));
      expect(input.value).toBe(shown);
      await press("Save changes");
      expect(read(lastSaved())).toBe(stored);
    },
  );

  test("after a save the host answered, a field still being typed in shows what is stored", async () => {
    await mountSettings();
    const input = screen.getAllByRole("spinbutton", { name: "For" })[0];
    await type(input, "4.5");
    await press("Save changes");
    expect(input.value).toBe("4.5");
    await settle(() => host.answer("save_settings", lastSaved()));
    expect(input.value).toBe("5");
    expect(lastSaved().breaks[0].durationSecs).toBe(5);
  });

  test("minute fields show whole minutes while the summary keeps the seconds", async () => {
    const settings = factorySettings();
    settings.breaks[0].intervalSecs = 90;
    const { container } = await mountSettings({ settings });
    expect(screen.getAllByRole("spinbutton", { name: "Every" })[0].value).toBe("2");
    expect(container.querySelector(".break-setting__summary").textContent).toBe("1m 30s / 5s");
    expect(screen.getAllByRole("spinbutton", { name: "Every" }).map((input) => [input.min, input.max])[0]).toEqual(["1", "240"]);
  });

  test("every edit changes only its own field; everything else goes back as it came", async () => {
    const settings = { ...factorySettings(), futureKey: "kept" };
    await mountSettings({ settings });
    await settle(() => fireEvent.click(screen.getByRole("switch", { name: "Enable Blink" })));
    await openTab("Experience");
    await settle(() => fireEvent.click(screen.getByRole("switch", { name: "Reduced motion" })));
    await openTab("General");
    await settle(() => fireEvent.click(screen.getByRole("switch", { name: "Start with Windows" })));
    await press("Save changes");

    const expected = factorySettings({ experience: { reducedMotion: true, startWithWindows: false } });
    expected.breaks[0].enabled = false;
    expect(lastSaved()).toEqual({ ...expected, futureKey: "kept" });
  });

  test("active days toggle in ascending order and are disabled with the schedule off", async () => {
    const { container } = await mountSettings({ settings: factorySettings({ schedule: { enabled: true, activeDays: [] } }) });
    await openTab("Active Hours");
    await press("Wed");
    await press("Mon");
    await press("Save changes");
    expect(lastSaved().schedule.activeDays).toEqual([0, 2]);
    expect(screen.getByRole("button", { name: "Mon" }).className).toContain("is-active");
    await settle(() => host.answer("save_settings", lastSaved()));
    await press("Mon");
    await press("Save changes");
    expect(lastSaved().schedule.activeDays).toEqual([2]);

    await settle(() => fireEvent.click(screen.getByRole("switch", { name: "Use active hours" })));
    expect(container.querySelector(".schedule-controls").className).toBe("schedule-controls is-disabled");
    const group = screen.getByRole("group", { name: "Active days" });
    expect(
      within(group)
        .getAllByRole("button")
        .every((day) => day.disabled),
    ).toBe(true);
    expect([...container.querySelectorAll("input[type=time]")].map((input) => input.disabled)).toEqual([true, true]);
  });

  test("time fields store the input's text as given, the empty text included", async () => {
    const { container } = await mountSettings({ settings: factorySettings({ schedule: { enabled: true } }) });
    await openTab("Active Hours");
    const [start, end] = container.querySelectorAll("input[type=time]");
    await type(start, "07:30");
    await type(end, "");
    await press("Save changes");
    expect(lastSaved().schedule).toEqual({ enabled: true, activeDays: [0, 1, 2, 3, 4], startTime: "07:30", endTime: "" });
  });

  test("a theme applies to the page at once, before any save", async () => {
    const { container } = await mountSettings();
    await openTab("Experience");
    await press("Dark");
    expect(container.firstElementChild.className).toBe("settings-shell theme-dark");
    expect(screen.getByRole("button", { name: "Dark" }).className).toContain("is-active");
    expect(commandsSent()).not.toContain("save_settings");
  });

  test("the application list keeps its text as typed and stores the parsed list", async () => {
    await mountSettings({ settings: trackingSettings({ excludedApps: ["bank.exe", "Notes"] }) });
    await openTab("Activity Tracking");
    const field = screen.getByRole("textbox", { name: "Applications" });
    expect(field.value).toBe("bank.exe, Notes");
    await type(field, "example.exe, Banking App, ");
    await openTab("General");
    await openTab("Activity Tracking");
    expect(screen.getByRole("textbox", { name: "Applications" }).value).toBe("example.exe, Banking App, ");
    await press("Save changes");
    expect(lastSaved().activity.excludedApps).toEqual(["example.exe", "Banking App"]);
  });
});

describe("saving", () => {
  test("a successful save adopts the host's answer and confirms in mint", async () => {
    await mountSettings();
    await press("Save changes");
    const saveButton = screen.getByRole("button", { name: "Saving..." });
    expect(saveButton.disabled).toBe(true);
    const stored = factorySettings({ experience: { warningSecs: 7 } });
    await settle(() => host.answer("save_settings", stored));
    expect(screen.getByRole("button", { name: "Save changes" }).disabled).toBe(false);
    expect(shownMessage()).toEqual(["Settings saved", true]);
    await openTab("Experience");
    expect(screen.getByRole("spinbutton", { name: "Heads-up duration" }).value).toBe("7");
  });

  test("a refused save shows the host's text in the danger colour and keeps the edits", async () => {
    await mountSettings();
    await openTab("Experience");
    await type(screen.getByRole("spinbutton", { name: "Heads-up duration" }), "500");
    await press("Save changes");
    await settle(() => host.fail("save_settings", "Heads-up time must be between 3 and 60 seconds"));
    expect(shownMessage()).toEqual(["Heads-up time must be between 3 and 60 seconds", false]);
    expect(screen.getByRole("spinbutton", { name: "Heads-up duration" }).value).toBe("500");
    await press("Save changes");
    expect(lastSaved().experience.warningSecs).toBe(500);
    expect(footerMessage().textContent).toBe("");
  });

  test("an edit made while a save is under way survives the save's answer", async () => {
    await mountSettings();
    await openTab("Experience");
    await press("Save changes");
    const sent = lastSaved();
    await type(screen.getByRole("spinbutton", { name: "Idle threshold" }), "90");
    await settle(() => host.answer("save_settings", sent));
    expect(shownMessage()).toEqual(["Settings saved", true]);
    expect(screen.getByRole("spinbutton", { name: "Idle threshold" }).value).toBe("90");
    await press("Save changes");
    expect(lastSaved().experience.idleThresholdSecs).toBe(90);
  });
});

describe("activity tracking", () => {
  test("consent replaces the panel with the tracking controls; the button follows the local switch", async () => {
    await mountSettings({ tracking: trackingStatus({ consented: false, enabled: false, status: "Consent required" }) });
    await openTab("Activity Tracking");
    expect(screen.getByText("Data stays on this Windows account")).toBeTruthy();
    await press("Accept local tracking");
    expect(screen.queryByText("Data stays on this Windows account")).toBeNull();
    expect(screen.getByText("Consent required")).toBeTruthy();
    const pause = screen.getByRole("button", { name: "Pause" });
    expect(pause.disabled).toBe(true);
    await settle(() => fireEvent.click(screen.getByRole("switch", { name: "Activity tracking" })));
    expect(pause.disabled).toBe(false);
    expect(screen.getByText("No rules saved yet")).toBeTruthy();
    await press("Save changes");
    expect(lastSaved().activity).toEqual({ ...factorySettings().activity, consented: true, enabled: true });
  });

  test("Pause sends pause_tracking, then shows the status it reads back", async () => {
    await mountSettings({ settings: trackingSettings() });
    await openTab("Activity Tracking");
    await press("Pause");
    await settle(() => host.answer("pause_tracking", null));
    expect(commandsSent().at(-1)).toBe("get_tracking_status");
    await settle(() => host.answer("get_tracking_status", trackingStatus({ paused: true, status: "Tracking paused" })));
    expect(screen.getByText("Tracking paused")).toBeTruthy();
    await press("Resume");
    expect(commandsSent().at(-1)).toBe("resume_tracking");
  });

  test("follows tracking_status_changed, and a read that an event overtook is not taken", async () => {
    await mountSettings({ settings: trackingSettings() });
    await openTab("Activity Tracking");
    await settle(() => host.emit("tracking_status_changed", trackingStatus({ paused: true, status: "Tracking paused" })));
    expect(screen.getByRole("button", { name: "Resume" })).toBeTruthy();

    await press("Resume");
    await settle(() => host.answer("resume_tracking", null));
    await settle(() => host.emit("tracking_status_changed", trackingStatus({ status: "Tracking activity" })));
    await settle(() => host.answer("get_tracking_status", trackingStatus({ paused: true, status: "Tracking paused" })));
    expect(screen.getByText("Tracking activity")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Pause" })).toBeTruthy();
  });

  test("an event that comes before the first reads answer is kept", async () => {
    render(<SettingsView />);
    await settle(() => host.acceptListen("tracking_status_changed"));
    await settle(() => host.emit("tracking_status_changed", trackingStatus({ paused: true, status: "Tracking paused" })));
    await settle(() => {
      host.answer("get_settings", trackingSettings());
      host.answer("get_tracking_status", trackingStatus({ status: "Tracking activity" }));
      host.answer("get_classification_rules", []);
    });
    await openTab("Activity Tracking");
    expect(screen.getByText("Tracking paused")).toBeTruthy();
  });

  test("rules list their source, and a delete reads the list again", async () => {
    const domainRule = classificationRule({
      displayName: "docs.example.org",
      sourceKind: "browser",
      domainWide: true,
      category: "neutral",
    });
    const appRule = classificationRule({ displayName: "Editor", category: "distraction" });
    const { container } = await mountSettings({ settings: trackingSettings(), rules: [domainRule, appRule] });
    await openTab("Activity Tracking");
    const rows = [...container.querySelectorAll(".rule-row")];
    expect(rows.map((row) => [row.querySelector(".category-chip").className, row.textContent])).toEqual([
      ["category-chip category-neutral", "neutraldocs.example.orgEntire domain"],
      ["category-chip category-distraction", "distractionEditorapplication"],
    ]);
    await settle(() => fireEvent.click(within(rows[1]).getByRole("button", { name: "Delete rule" })));
    expect(host.calls.at(-1)).toEqual({ command: "delete_classification_rule", args: { id: appRule.id } });
    await settle(() => host.answer("delete_classification_rule", null));
    await settle(() => host.answer("get_classification_rules", [domainRule]));
    expect(container.querySelectorAll(".rule-row")).toHaveLength(1);
  });
});

describe("actions and the message line", () => {
  // Each action, what its success shows, and its failure text shown instead
  // of an older confirmation.
  test.each([
    [
      "Export CSV",
      "Activity Tracking",
      "export_activity",
      "/home/u/.local/share/Zembo/exports/zembo-activity-20261217-091500.csv",
      "Exported to /home/u/.local/share/Zembo/exports/zembo-activity-20261217-091500.csv",
    ],
    ["Copy diagnostics", "General", "copy_diagnostics", null, "Diagnostics copied"],
    ["Open logs folder", "General", "open_logs", null, ""],
  ])("%s", async (button, tab, command, answer, confirmationText) => {
    await mountSettings({ settings: trackingSettings() });
    await openTab(tab);
    await press(button);
    await settle(() => host.answer(command, answer));
    expect(shownMessage()).toEqual([confirmationText, confirmationText !== ""]);

    await press("Save changes");
    await settle(() => host.answer("save_settings", lastSaved()));
    await press(button);
    await settle(() => host.fail(command, "xdg-open could not be started"));
    expect(shownMessage()).toEqual(["xdg-open could not be started", false]);
  });

  test.each([
    ["pause_tracking", "Pause", () => host.fail("pause_tracking", "Activity storage error: read-only")],
    [
      "the read after a pause",
      "Pause",
      () => {
        host.answer("pause_tracking", null);
        return Promise.resolve().then(() => host.fail("get_tracking_status", "Activity storage error: read-only"));
      },
    ],
    [
      "delete_classification_rule",
      "Delete rule",
      () => host.fail("delete_classification_rule", "Activity storage error: read-only"),
    ],
    [
      "delete_activity_history",
      "Delete history",
      () => host.fail("delete_activity_history", "Activity storage error: read-only"),
    ],
    ["export_activity", "Export JSON", () => host.fail("export_activity", "Activity storage error: read-only")],
  ])("a failed %s replaces an older confirmation", async (_case, button, failIt) => {
    vi.spyOn(window, "confirm").mockReturnValue(true);
    await mountSettings({ settings: trackingSettings(), rules: [classificationRule()] });
    await openTab("General");
    await press("Copy diagnostics");
    await settle(() => host.answer("copy_diagnostics", null));
    expect(shownMessage()).toEqual(["Diagnostics copied", true]);

    await openTab("Activity Tracking");
    await press(button);
    await act(async () => {
      await failIt();
      await new Promise((resolve) => setTimeout(resolve, 0));
    });
    expect(shownMessage()).toEqual(["Activity storage error: read-only", false]);
    expect(document.querySelectorAll(".rule-row")).toHaveLength(1);
  });

  test("Delete history asks first; Cancel sends nothing, OK empties the rules", async () => {
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    const { container } = await mountSettings({ settings: trackingSettings(), rules: [classificationRule()] });
    await openTab("Activity Tracking");
    const sentBefore = host.calls.length;
    await press("Delete history");
    expect(confirm).toHaveBeenCalledWith("Delete all Zembo activity history and learned rules? Break settings will remain.");
    expect(host.calls.length).toBe(sentBefore);
    expect(footerMessage().textContent).toBe("");

    confirm.mockReturnValue(true);
    await press("Delete history");
    expect(commandsSent().at(-1)).toBe("delete_activity_history");
    await settle(() => host.answer("delete_activity_history", null));
    expect(shownMessage()).toEqual(["Activity history deleted", true]);
    expect(container.querySelectorAll(".rule-row")).toHaveLength(0);
    expect(screen.getByText("No rules saved yet")).toBeTruthy();
  });
});
