import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { installFakeHost, removeFakeHost } from "../../../test-support/fake-host.js";
import { runtimeSnapshot, timerSnapshot } from "../../../test-support/runtime-snapshots.js";
import { trackingStatus } from "../../../test-support/tracking-status.js";
import { QuickPanelView } from "./QuickPanelView.jsx";

const settle = (fn = () => {}) =>
  act(async () => {
    fn();
    await new Promise((resolve) => setTimeout(resolve, 0));
  });

// Role queries walk the whole page and are slow in jsdom on a busy machine;
// a hang still fails, only later.
vi.setConfig({ testTimeout: 30_000 });

const commandsSent = (host) => host.calls.map(({ command }) => command);

describe("QuickPanelView", () => {
  let host;

  beforeEach(() => {
    host = installFakeHost({ label: "quick" });
    vi.spyOn(console, "error").mockImplementation(() => {});
  });
  afterEach(() => {
    cleanup();
    removeFakeHost();
  });

  async function mountWith(snapshot, tracking) {
    const view = render(<QuickPanelView />);
    await settle(() => {
      host.acceptListen("state_changed");
      host.acceptListen("tracking_status_changed");
    });
    if (snapshot) await settle(() => host.answer("get_state", snapshot));
    if (tracking) await settle(() => host.answer("get_tracking_status", tracking));
    return view;
  }

  test("shows only the title bar and the large brand mark until the first snapshot", async () => {
    const { container } = await mountWith(null, trackingStatus());
    expect(screen.getAllByRole("button").map((button) => button.getAttribute("aria-label"))).toEqual(["Hide to system tray"]);
    expect(container.querySelector(".surface-loading .brand-mark--large")).not.toBeNull();
    expect(container.querySelector(".quick-content")).toBeNull();

    // A failed first read keeps the waiting surface until an event brings one.
    await settle(() => host.fail("get_state", "poisoned lock: another task failed inside"));
    expect(container.querySelector(".quick-content")).toBeNull();
    await settle(() => host.emit("state_changed", runtimeSnapshot()));
    expect(container.querySelector(".quick-content")).not.toBeNull();
  });

  test("renders the whole panel from the snapshot and the tracking status", async () => {
    const snapshot = runtimeSnapshot({
      timers: [
        timerSnapshot({ id: "blink", name: "Blink", remainingSecs: 125, progress: 0.58 }),
        timerSnapshot({ id: "lookaway", name: "Look Away", accent: "sky", remainingSecs: 40, bundledInto: "walk" }),
        timerSnapshot({ id: "walk", name: "Walk Away", accent: "sun", intervalSecs: 2700, remainingSecs: 2525 }),
      ],
    });
    const { container } = await mountWith(snapshot, trackingStatus({ currentSessionActiveSecs: 3600, pendingReviews: 3 }));

    expect(container.querySelector(".quick-status").textContent).toBe("Protecting your focus");
    expect(container.querySelector(".status-dot").className).toBe("status-dot");

    const card = screen.getByRole("region", { name: "Next break" });
    expect(card.className).toBe("next-break accent-mint");
    expect(card.textContent).toBe("Next breakBlink2m 5s");

    const rows = within(screen.getByRole("list", { name: "Break schedule" })).getAllByRole("listitem");
    expect(
      rows.map((row) => [
        row.className,
        row.querySelector(".timer-row__sub").textContent,
        row.querySelector(".timer-row__side").textContent,
      ]),
    ).toEqual([
      ["timer-row accent-mint", "Every 5m", "2m 5s"],
      ["timer-row accent-sky", "Bundled into Walk Away in 42m", "Bundled"],
      ["timer-row accent-sun", "Every 45m", "42m"],
    ]);
    expect(rows[0].querySelector(".timer-row__fill").style.width).toBe("58%");

    const activity = screen.getByRole("region", { name: "Activity session" });
    expect(activity.querySelector(".activity-quick__pending").textContent).toBe("3 pending");
    expect(activity.querySelector(".activity-quick__fill").style.width).toBe("50%");
    expect(activity.querySelector(".activity-quick__meta").textContent).toBe("Tracking activity1h 0m / 2h");

    expect(screen.getByRole("combobox", { name: "Pause breaks" }).value).toBe("");
    expect(container.querySelector(".quick-footer").textContent).toBe("Active time pauses while you are away");
  });

  test("keeps the activity block on its loading texts until a tracking status arrives", async () => {
    const { container } = await mountWith(runtimeSnapshot(), null);
    expect(container.querySelector(".activity-quick__meta").textContent).toBe("Loading activity status0s / 2h");
    expect(container.querySelector(".activity-quick__pending")).toBeNull();
    await settle(() =>
      host.emit("tracking_status_changed", trackingStatus({ status: "Tracking paused", currentSessionActiveSecs: 0 })),
    );
    expect(container.querySelector(".activity-quick__meta").textContent).toBe("Tracking paused0s / 2h");
  });

  test("a choice pauses under the busy flag and the menu returns to its placeholder at once", async () => {
    await mountWith(runtimeSnapshot(), trackingStatus());
    const menu = screen.getByRole("combobox", { name: "Pause breaks" });
    expect([...menu.options].map((option) => [option.value, option.textContent, option.disabled])).toEqual([
      ["", "Pause breaks", true],
      ["15m", "For 15 minutes", false],
      ["1h", "For 1 hour", false],
      ["today", "For the rest of today", false],
      ["indefinite", "Until I resume", false],
    ]);

    await settle(() => fireEvent.change(menu, { target: { value: "1h" } }));
    expect(host.calls.at(-1)).toEqual({ command: "pause", args: { mode: "1h" } });
    expect(menu.value).toBe("");
    expect(menu.disabled).toBe(true);

    // The answer clears the busy flag; the snapshot decides what shows.
    await settle(() => host.answer("pause", null));
    expect(menu.disabled).toBe(false);
    await settle(() =>
      host.emit("state_changed", runtimeSnapshot({ paused: true, status: "Paused", pauseLabel: "Paused until 18:30" })),
    );
    expect(screen.queryByRole("combobox")).toBeNull();
    expect(screen.getByText("Paused until 18:30")).toBeTruthy();
    expect(document.querySelector(".status-dot").className).toBe("status-dot is-paused");
  });

  test("a refused pause shows nothing and leaves the menu usable", async () => {
    const { container } = await mountWith(runtimeSnapshot(), trackingStatus());
    const menu = screen.getByRole("combobox", { name: "Pause breaks" });
    await settle(() => fireEvent.change(menu, { target: { value: "today" } }));
    const before = container.textContent;
    await settle(() => host.fail("pause", "poisoned lock: another task failed inside"));
    expect(menu.disabled).toBe(false);
    expect(container.textContent).toBe(before);
  });

  test("Resume breaks replaces the menu while paused and resumes under the busy flag", async () => {
    await mountWith(runtimeSnapshot({ paused: true, status: "Paused", pauseLabel: null }), trackingStatus());
    expect(screen.getByText("Paused")).toBeTruthy();
    const resume = screen.getByRole("button", { name: "Resume breaks" });
    await settle(() => fireEvent.click(resume));
    expect(commandsSent(host).at(-1)).toBe("resume");
    expect(resume.disabled).toBe(true);
    await settle(() => host.fail("resume", "poisoned lock: another task failed inside"));
    expect(resume.disabled).toBe(false);
  });

  test("the dashboard and settings buttons send their command at every click, even while busy", async () => {
    await mountWith(runtimeSnapshot(), trackingStatus());
    await settle(() => fireEvent.change(screen.getByRole("combobox"), { target: { value: "15m" } }));
    const dashboard = screen.getByRole("button", { name: "Open Dashboard" });
    const settings = screen.getByRole("button", { name: "Open Settings" });
    expect([dashboard.title, settings.title]).toEqual(["Dashboard", "Settings"]);
    await settle(() => {
      fireEvent.click(dashboard);
      fireEvent.click(dashboard);
      fireEvent.click(settings);
    });
    expect(commandsSent(host).slice(-3)).toEqual(["show_dashboard", "show_dashboard", "show_settings"]);
    await settle(() => host.fail("show_dashboard", "Dashboard window is unavailable"));
    expect(screen.queryByText("Dashboard window is unavailable")).toBeNull();
  });
});
