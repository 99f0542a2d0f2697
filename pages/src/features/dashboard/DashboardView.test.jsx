import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { activityDashboard } from "../../../test-support/activity-dashboards.js";
import { activitySession, reviewedSession, runningSession } from "../../../test-support/activity-sessions.js";
import { installFakeHost, removeFakeHost } from "../../../test-support/fake-host.js";
import { sessionReview } from "../../../test-support/session-reviews.js";
import { trackingStatus } from "../../../test-support/tracking-status.js";
import { DashboardView } from "./DashboardView.jsx";

// Lets answered host promises run through the page's awaits. Microtasks only,
// so it works under fake timers too.
const settle = (fn = () => {}) =>
  act(async () => {
    fn();
    for (let i = 0; i < 20; i += 1) await Promise.resolve();
  });

let host;

beforeEach(() => {
  host = installFakeHost({ label: "dashboard" });
  Element.prototype.scrollIntoView = vi.fn();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  removeFakeHost();
  delete Element.prototype.scrollIntoView;
});

const commandsOf = (calls) => calls.map(({ command, args }) => [command, args]);

// The calls made from now on, as [command, args] pairs.
function track() {
  const start = host.calls.length;
  return () => commandsOf(host.calls.slice(start));
}

// Answers the reads of one reload: the main dashboard read (and Today's
// 90-day list read), the tracking status and the current session, then the
// review read when the reload makes one.
async function answerReload({ main, list, status = trackingStatus(), current = null, review }) {
  await settle(() => {
    host.answer("query_activity_dashboard", main);
    if (list) host.answer("query_activity_dashboard", list);
    host.answer("get_tracking_status", status);
    host.answer("get_current_session", current);
  });
  if (review !== undefined) await settle(() => host.answer("get_session_review", review));
}

const loadingLine = () => screen.queryByText("Loading activity...");
const tabButton = (name) => within(screen.getByRole("navigation", { name: "Dashboard views" })).getByRole("button", { name });
const trackingButton = () => screen.getByRole("button", { name: /tracking$/ });

async function mountWithSession() {
  const session = activitySession({ id: "older", localDate: "2026-03-12" });
  const review = sessionReview({ session });
  render(<DashboardView />);
  await answerReload({ main: activityDashboard({ sessions: [session] }), review });
  return { session, review };
}

// Each test drives several rounds of host answers through the page, which
// can outlast the default five seconds on a busy machine.
describe("DashboardView: reloads", { timeout: 15_000 }, () => {
  test("before the first answer only the frame, the active Session tab and the loading line show", () => {
    render(<DashboardView />);
    expect(screen.getByText("Your time, in context")).toBeTruthy();
    expect(screen.getByText("BETA")).toBeTruthy();
    expect(tabButton("Session").className).toBe("is-active");
    expect(loadingLine()).toBeTruthy();
    expect(trackingButton().textContent).toBe("Pause tracking");
    expect(trackingButton().disabled).toBe(true);
    expect(document.querySelector(".dashboard-content")).toBeNull();
  });

  test("Session reads 90 days, Today reads 1 day and 90 days for its lists", async () => {
    const calls = track();
    render(<DashboardView />);
    expect(calls()).toEqual([
      ["query_activity_dashboard", { days: 90 }],
      ["get_tracking_status", {}],
      ["get_current_session", {}],
    ]);
    await answerReload({ main: activityDashboard() });

    const today = track();
    fireEvent.click(tabButton("Today"));
    expect(today()).toEqual([
      ["query_activity_dashboard", { days: 1 }],
      ["get_tracking_status", {}],
      ["get_current_session", {}],
      ["query_activity_dashboard", { days: 90 }],
    ]);
  });

  async function showTrends() {
    render(<DashboardView />);
    await answerReload({ main: activityDashboard() });
    const trends = track();
    fireEvent.click(tabButton("Trends"));
    expect(trends()[0]).toEqual(["query_activity_dashboard", { days: 7 }]);
    await answerReload({ main: activityDashboard() });
  }

  test("Trends reads its range; the range or tab already shown reads nothing", async () => {
    await showTrends();
    const thirty = track();
    fireEvent.click(screen.getByRole("button", { name: "30 days" }));
    expect(thirty()[0]).toEqual(["query_activity_dashboard", { days: 30 }]);
    await answerReload({ main: activityDashboard({ rangeDays: 30 }) });
    const again = track();
    fireEvent.click(screen.getByRole("button", { name: "30 days" }));
    fireEvent.click(tabButton("Trends"));
    expect(again()).toEqual([]);
  });

  test("the range outlives a visit to another tab", async () => {
    await showTrends();
    fireEvent.click(screen.getByRole("button", { name: "90 days" }));
    await answerReload({ main: activityDashboard({ rangeDays: 90 }) });
    fireEvent.click(tabButton("Session"));
    await answerReload({ main: activityDashboard() });
    const back = track();
    fireEvent.click(tabButton("Trends"));
    expect(back()[0]).toEqual(["query_activity_dashboard", { days: 90 }]);
  });

  test("Today lists the pending sessions of the 90-day read, the running one among them", async () => {
    render(<DashboardView />);
    await answerReload({ main: activityDashboard() });
    fireEvent.click(tabButton("Today"));
    const running = runningSession({ localDate: "2026-03-14" });
    const waiting = activitySession({ localDate: "2026-02-01" });
    await answerReload({
      main: activityDashboard({ rangeDays: 1, sessions: [running], pendingReviews: 5 }),
      list: activityDashboard({ sessions: [running, reviewedSession(), waiting] }),
      current: running,
      review: sessionReview({ session: running }),
    });
    const queue = document.querySelector(".pending-review-queue");
    expect(within(queue).getByText("2 waiting")).toBeTruthy();
    expect(
      within(queue)
        .getAllByRole("button")
        .map((b) => b.textContent),
    ).toEqual(["Review session", "Review session"]);
    expect(screen.getByText("Pending reviews").nextSibling.textContent).toBe("5");
  });

  test("the session review of the rule's choice is read after the other reads", async () => {
    const calls = track();
    render(<DashboardView />);
    const current = runningSession();
    await answerReload({
      main: activityDashboard({ sessions: [current] }),
      current,
      status: trackingStatus({ currentSessionId: current.id }),
    });
    expect(calls().at(-1)).toEqual(["get_session_review", { sessionId: current.id }]);
    await settle(() => host.answer("get_session_review", sessionReview({ session: current })));
    expect(screen.getByText("Current session")).toBeTruthy();
    expect(loadingLine()).toBeNull();
  });

  test("with no session at all nothing is selected and no review is read", async () => {
    const calls = track();
    render(<DashboardView />);
    await answerReload({ main: activityDashboard() });
    expect(calls().map(([command]) => command)).not.toContain("get_session_review");
    expect(screen.getByText("No activity session yet")).toBeTruthy();
  });

  test("a remembered session older than the Trends range gives way to the rule's new choice", async () => {
    const old = activitySession({ id: "old", localDate: "2026-01-10" });
    const recent = activitySession({ id: "recent" });
    render(<DashboardView />);
    await answerReload({ main: activityDashboard({ sessions: [old] }), review: sessionReview({ session: old }) });

    fireEvent.click(tabButton("Trends"));
    const calls = track();
    await answerReload({ main: activityDashboard({ sessions: [recent] }), review: sessionReview({ session: recent }) });
    expect(calls()).toEqual([["get_session_review", { sessionId: "recent" }]]);

    fireEvent.click(tabButton("Session"));
    const session = track();
    await answerReload({ main: activityDashboard({ sessions: [old, recent] }), review: sessionReview({ session: recent }) });
    expect(session().at(-1)).toEqual(["get_session_review", { sessionId: "recent" }]);
  });

  test("a failed read shows the host's text, keeps the data on show and ends loading", async () => {
    await mountWithSession();
    fireEvent.click(screen.getByRole("button", { name: "Refresh dashboard" }));
    expect(loadingLine()).toBeTruthy();
    await settle(() => {
      host.answer("query_activity_dashboard", activityDashboard());
      host.fail("get_tracking_status", "Activity database error: database is locked");
    });
    // The failed reload's last read answers late and changes nothing.
    await settle(() => host.answer("get_current_session", null));
    expect(screen.getByText("Activity database error: database is locked").className).toBe("dashboard-message");
    expect(loadingLine()).toBeNull();
    expect(screen.getByText("Session on 2026-03-12")).toBeTruthy();

    // The next good reload clears the message.
    fireEvent.click(screen.getByRole("button", { name: "Refresh dashboard" }));
    await answerReload({ main: activityDashboard({ sessions: [activitySession({ id: "older" })] }), review: sessionReview() });
    expect(document.querySelector(".dashboard-message")).toBeNull();
  });

  test("a failed review read keeps the new selection and the review on show", async () => {
    await mountWithSession();
    const newer = activitySession({ id: "newer" });
    fireEvent.click(screen.getByRole("button", { name: "Refresh dashboard" }));
    await answerReload({ main: activityDashboard({ sessions: [newer] }) });
    await settle(() => host.fail("get_session_review", "Activity data error: Activity session not found"));
    expect(screen.getByText("Activity data error: Activity session not found")).toBeTruthy();
    expect(screen.getByText("Session on 2026-03-12")).toBeTruthy();
  });

  test("a first reload that fails leaves the Session tab without a tracking status", async () => {
    render(<DashboardView />);
    await settle(() => host.fail("query_activity_dashboard", "Activity database error: unable to open database file"));
    expect(screen.getByText("Activity database error: unable to open database file")).toBeTruthy();
    expect(screen.getByText("Activity tracking is off")).toBeTruthy();
    fireEvent.click(tabButton("Today"));
    await settle(() => host.fail("query_activity_dashboard", "still failing"));
    expect(document.querySelector(".dashboard-content").children).toHaveLength(0);
  });

  test("an older reload that answers last cannot replace a newer one", async () => {
    render(<DashboardView />);
    const stale = activitySession({ id: "stale", localDate: "2026-03-01" });
    const fresh = activitySession({ id: "fresh", localDate: "2026-03-13" });
    // The first reload is still waiting when the user refreshes.
    fireEvent.click(screen.getByRole("button", { name: "Refresh dashboard" }));
    await settle(() => {
      host.answerNewest("query_activity_dashboard", activityDashboard({ sessions: [fresh] }));
      host.answerNewest("get_tracking_status", trackingStatus());
      host.answerNewest("get_current_session", null);
    });
    await settle(() => host.answer("get_session_review", sessionReview({ session: fresh })));
    expect(screen.getByText("Session on 2026-03-13")).toBeTruthy();
    expect(loadingLine()).toBeNull();

    const calls = track();
    await settle(() => {
      host.answer("query_activity_dashboard", activityDashboard({ sessions: [stale] }));
      host.answer("get_tracking_status", trackingStatus({ consented: false }));
      host.answer("get_current_session", stale);
    });
    expect(calls()).toEqual([]);
    expect(screen.getByText("Session on 2026-03-13")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Mark session reviewed" })).toBeTruthy();
  });

  test("an older reload's late failure neither shows nor ends the newer reload's loading", async () => {
    render(<DashboardView />);
    fireEvent.click(screen.getByRole("button", { name: "Refresh dashboard" }));
    await settle(() => host.fail("query_activity_dashboard", "old failure"));
    expect(screen.queryByText("old failure")).toBeNull();
    expect(loadingLine()).toBeTruthy();
  });
});

describe("DashboardView: the view on show", { timeout: 15_000 }, () => {
  const metrics = () => [...document.querySelectorAll(".metric")].map((tile) => tile.textContent);

  // A toggle or a review save that answers after the user changed the tab
  // reloads the tab on show, not the one it was started from.
  test.each([
    [
      "the tracking toggle",
      async () => {
        render(<DashboardView />);
        await answerReload({ main: activityDashboard({ rangeDays: 90 }) });
        fireEvent.click(trackingButton());
      },
      () => host.answer("pause_tracking", null),
    ],
    [
      "a review save",
      async () => {
        const session = activitySession({ id: "s" });
        render(<DashboardView />);
        await answerReload({
          main: activityDashboard({ rangeDays: 90, sessions: [session] }),
          review: sessionReview({ session }),
        });
        fireEvent.click(screen.getByRole("button", { name: "Mark session reviewed" }));
      },
      () => host.answer("complete_session_review", null),
    ],
  ])("%s answered after a change to Today reloads Today", async (_, start, answer) => {
    await start();
    fireEvent.click(tabButton("Today"));
    await answerReload({
      main: activityDashboard({ rangeDays: 1, activeSecs: 600 }),
      list: activityDashboard({ rangeDays: 90 }),
    });
    const calls = track();
    await settle(answer);
    expect(calls().filter(([command]) => command === "query_activity_dashboard")).toEqual([
      ["query_activity_dashboard", { days: 1 }],
      ["query_activity_dashboard", { days: 90 }],
    ]);
    await answerReload({
      main: activityDashboard({ rangeDays: 1, activeSecs: 1200 }),
      list: activityDashboard({ rangeDays: 90 }),
    });
    expect(metrics()[0]).toBe("Active time20m");
  });

  // A read of another view, failed or not yet made, leaves no figures of the
  // view before under the labels of the new one.
  test.each([
    ["Today after Session", [], () => fireEvent.click(tabButton("Today"))],
    ["Trends after Today", ["Today"], () => fireEvent.click(tabButton("Trends"))],
    ["30 days after 7", ["Trends"], () => fireEvent.click(screen.getByRole("button", { name: "30 days" }))],
  ])("%s: a failed read shows its text and no figures", async (_, before, change) => {
    render(<DashboardView />);
    await answerReload({ main: activityDashboard({ rangeDays: 90, activeSecs: 5400 }) });
    for (const tab of before) {
      fireEvent.click(tabButton(tab));
      const days = tab === "Today" ? 1 : 7;
      await answerReload({
        main: activityDashboard({ rangeDays: days, activeSecs: 5400 }),
        list: tab === "Today" ? activityDashboard({ rangeDays: 90 }) : undefined,
      });
      expect(metrics()[0]).toBe("Active time1h 30m");
    }
    change();
    // The frame before the new read starts draws nothing of the old view.
    expect(document.querySelector(".metric-strip")).toBeNull();
    await settle(() => host.fail("query_activity_dashboard", "Activity database error: database is locked"));
    expect(screen.getByText("Activity database error: database is locked").className).toBe("dashboard-message");
    expect(loadingLine()).toBeNull();
    expect(document.querySelector(".dashboard-content").children).toHaveLength(0);
  });

  test("a failed refresh of the same view keeps its figures", async () => {
    render(<DashboardView />);
    await answerReload({ main: activityDashboard({ rangeDays: 90 }) });
    fireEvent.click(tabButton("Trends"));
    await answerReload({ main: activityDashboard({ rangeDays: 7, activeSecs: 5400 }) });
    fireEvent.click(screen.getByRole("button", { name: "Refresh dashboard" }));
    await settle(() => host.fail("query_activity_dashboard", "Activity database error: database is locked"));
    expect(screen.getByText("Activity database error: database is locked")).toBeTruthy();
    expect(metrics()[0]).toBe("Active time1h 30m");
  });
});

describe("DashboardView: showing the window", { timeout: 15_000 }, () => {
  // jsdom's document is always visible; these tests decide when it is hidden.
  let hidden;
  const setHidden = (value) =>
    act(async () => {
      hidden = value;
      document.dispatchEvent(new Event("visibilitychange"));
    });
  const reads = (calls) => calls().filter(([command]) => command === "query_activity_dashboard");

  beforeEach(() => {
    hidden = true;
    Object.defineProperty(document, "hidden", { configurable: true, get: () => hidden });
  });
  afterEach(() => {
    delete document.hidden;
  });

  test("reloads once each time the hidden page is shown, and not when it is hidden", async () => {
    render(<DashboardView />);
    await answerReload({ main: activityDashboard({ rangeDays: 90 }) });
    const calls = track();
    await setHidden(true);
    expect(calls()).toEqual([]);

    await setHidden(false);
    await setHidden(false); // told again without having been hidden
    expect(reads(calls)).toEqual([["query_activity_dashboard", { days: 90 }]]);
    const session = activitySession({ localDate: "2026-03-11" });
    await answerReload({ main: activityDashboard({ rangeDays: 90, sessions: [session] }), review: sessionReview({ session }) });
    expect(screen.getByText("Session on 2026-03-11")).toBeTruthy();

    await setHidden(true);
    await setHidden(false);
    expect(reads(calls)).toHaveLength(2);
  });
});

describe("DashboardView: opening a session", { timeout: 15_000 }, () => {
  test("from the Session tab: the review shows and is scrolled into view 50 ms later", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const waiting = activitySession({ id: "waiting", localDate: "2026-03-10" });
    const current = runningSession({ id: "current" });
    render(<DashboardView />);
    await answerReload({
      main: activityDashboard({ sessions: [current, waiting] }),
      current,
      review: sessionReview({ session: current }),
    });
    const rows = document.querySelectorAll(".pending-review-queue__row");
    expect([...rows].map((row) => row.querySelector("button").textContent)).toEqual(["Continue review", "Review session"]);

    const calls = track();
    fireEvent.click(within(rows[1]).getByRole("button"));
    expect(calls()).toEqual([["get_session_review", { sessionId: "waiting" }]]);
    expect(loadingLine()).toBeTruthy();
    await settle(() => host.answer("get_session_review", sessionReview({ session: waiting })));
    expect(screen.getByText("Session on 2026-03-10")).toBeTruthy();
    expect(calls()).toHaveLength(1);

    await act(async () => vi.advanceTimersByTime(49));
    expect(Element.prototype.scrollIntoView).not.toHaveBeenCalled();
    await act(async () => vi.advanceTimersByTime(1));
    expect(Element.prototype.scrollIntoView).toHaveBeenCalledTimes(1);
    expect(Element.prototype.scrollIntoView).toHaveBeenCalledWith({ behavior: "smooth", block: "start" });
    expect(Element.prototype.scrollIntoView.mock.contexts[0].id).toBe("session-review");

    // The reload keeps the opened session: it is remembered.
    const reload = track();
    fireEvent.click(screen.getByRole("button", { name: "Refresh dashboard" }));
    await answerReload({ main: activityDashboard({ sessions: [current, waiting] }), current });
    expect(reload().at(-1)).toEqual(["get_session_review", { sessionId: "waiting" }]);
  });

  test("from Today: the tab turns to Session and its reload keeps the opened session", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const waiting = activitySession({ id: "waiting", localDate: "2026-03-10" });
    const current = runningSession({ id: "current" });
    render(<DashboardView />);
    await answerReload({ main: activityDashboard(), current, review: sessionReview({ session: current }) });
    fireEvent.click(tabButton("Today"));
    await answerReload({
      main: activityDashboard({ rangeDays: 1 }),
      list: activityDashboard({ sessions: [current, waiting] }),
      current,
      review: sessionReview({ session: current }),
    });

    const calls = track();
    fireEvent.click(screen.getAllByRole("button", { name: "Review session" })[1]);
    await settle(() => host.answer("get_session_review", sessionReview({ session: waiting })));
    // The Session tab's reload is still reading when the delay runs out, so
    // there is no review on the page to scroll to.
    await act(async () => vi.advanceTimersByTime(50));
    expect(Element.prototype.scrollIntoView).not.toHaveBeenCalled();
    expect(tabButton("Session").className).toBe("is-active");
    expect(calls()).toEqual([
      ["get_session_review", { sessionId: "waiting" }],
      ["query_activity_dashboard", { days: 90 }],
      ["get_tracking_status", {}],
      ["get_current_session", {}],
    ]);
    await answerReload({
      main: activityDashboard({ sessions: [current, waiting] }),
      current,
      review: sessionReview({ session: waiting }),
    });
    expect(calls().at(-1)).toEqual(["get_session_review", { sessionId: "waiting" }]);
    expect(screen.getByText("Session on 2026-03-10")).toBeTruthy();
  });

  test("a failed opening shows the text, keeps the tab and the review, and selects the new id", async () => {
    const waiting = activitySession({ id: "waiting", localDate: "2026-03-10" });
    const shown = activitySession({ id: "shown", localDate: "2026-03-11" });
    render(<DashboardView />);
    await answerReload({ main: activityDashboard({ sessions: [shown, waiting] }), review: sessionReview({ session: shown }) });
    fireEvent.click(screen.getAllByRole("button", { name: "Review session" })[0]);
    await settle(() => host.fail("get_session_review", "Activity data error: Activity session not found"));
    expect(screen.getByText("Activity data error: Activity session not found")).toBeTruthy();
    expect(screen.getByText("Session on 2026-03-11")).toBeTruthy();
    expect(screen.getAllByRole("button", { name: "Review session" }).map((b) => b.closest("li").textContent)).toEqual([
      expect.stringContaining("2026-03-11"),
    ]);
  });

  test("a reload started while a session opens wins over the opening", async () => {
    const waiting = activitySession({ id: "waiting", localDate: "2026-03-10" });
    const shown = activitySession({ id: "shown", localDate: "2026-03-11" });
    render(<DashboardView />);
    await answerReload({ main: activityDashboard({ sessions: [shown, waiting] }), review: sessionReview({ session: shown }) });
    fireEvent.click(screen.getByRole("button", { name: "Review session" }));
    fireEvent.click(screen.getByRole("button", { name: "Refresh dashboard" }));
    await answerReload({ main: activityDashboard({ sessions: [shown, waiting] }) });
    // Both review reads ask for the opened session; the reload's answer counts.
    await settle(() => host.answerNewest("get_session_review", sessionReview({ session: waiting })));
    await settle(() => host.answer("get_session_review", sessionReview({ session: shown })));
    expect(screen.getByText("Session on 2026-03-10")).toBeTruthy();
    expect(loadingLine()).toBeNull();
  });
});

describe("DashboardView: tracking", { timeout: 15_000 }, () => {
  test("the button follows the status: disabled when off, Resume while paused, and events apply at once", async () => {
    render(<DashboardView />);
    await settle(() => host.acceptListen("tracking_status_changed"));
    await answerReload({ main: activityDashboard(), status: trackingStatus({ enabled: false }) });
    expect(trackingButton().disabled).toBe(true);

    await settle(() => host.emit("tracking_status_changed", trackingStatus({ paused: true })));
    expect(trackingButton().textContent).toBe("Resume tracking");
    expect(trackingButton().disabled).toBe(false);

    const calls = track();
    fireEvent.click(trackingButton());
    expect(calls()).toEqual([["resume_tracking", {}]]);
    await settle(() => host.answer("resume_tracking", null));
    expect(calls().slice(1, 2)).toEqual([["query_activity_dashboard", { days: 90 }]]);
  });

  test("pausing calls pause_tracking, and a refused toggle shows its text without reloading", async () => {
    render(<DashboardView />);
    await answerReload({ main: activityDashboard() });
    const calls = track();
    fireEvent.click(trackingButton());
    expect(calls()).toEqual([["pause_tracking", {}]]);
    await settle(() => host.fail("pause_tracking", "poisoned lock: another task failed inside"));
    expect(screen.getByText("poisoned lock: another task failed inside").className).toBe("dashboard-message");
    expect(calls()).toHaveLength(1);
  });

  test("a status without consent turns the Session tab off at once and the next one brings it back", async () => {
    render(<DashboardView />);
    await settle(() => host.acceptListen("tracking_status_changed"));
    const session = activitySession({ localDate: "2026-03-09" });
    await answerReload({ main: activityDashboard({ sessions: [session] }), review: sessionReview({ session }) });
    await settle(() => host.emit("tracking_status_changed", trackingStatus({ consented: false })));
    expect(screen.getByText("Activity tracking is off")).toBeTruthy();
    await settle(() => host.emit("tracking_status_changed", trackingStatus()));
    expect(screen.getByText("Session on 2026-03-09")).toBeTruthy();
  });

  test("the subscription ends with the page", async () => {
    const { unmount } = render(<DashboardView />);
    await settle(() => host.acceptListen("tracking_status_changed"));
    expect(host.listenerCount("tracking_status_changed")).toBe(1);
    unmount();
    await settle();
    expect(host.listenerCount("tracking_status_changed")).toBe(0);
  });
});

describe("DashboardView: unsaved review choices", { timeout: 15_000 }, () => {
  const activity = (id, name, category = null) => ({
    source: { id, kind: "application", executable: `${name}.exe`, name, domain: null, title: null },
    durationSecs: 900,
    category,
    qualifying: true,
  });

  async function mountReview() {
    const session = activitySession({ id: "s", localDate: "2026-03-08" });
    const review = sessionReview({ session, activities: [activity(1, "Editor"), activity(2, "Mail", "neutral")] });
    render(<DashboardView />);
    await answerReload({ main: activityDashboard({ sessions: [session] }), review });
    return { session, review };
  }

  test("a refresh keeps a Session tab holding unsaved choices, and the fresh review keeps them", async () => {
    const { session, review } = await mountReview();
    fireEvent.change(screen.getByLabelText("Classify Editor"), { target: { value: "productive" } });
    fireEvent.click(screen.getAllByLabelText("Use this next time")[1]);

    fireEvent.click(screen.getByRole("button", { name: "Refresh dashboard" }));
    expect(loadingLine()).toBeNull();
    expect(screen.getByLabelText("Classify Editor").value).toBe("productive");
    const fresh = { ...review, activities: [...review.activities, activity(3, "Shell")] };
    await answerReload({ main: activityDashboard({ sessions: [session] }), review: fresh });

    expect(screen.getByLabelText("Classify Editor").value).toBe("productive");
    expect(screen.getAllByLabelText("Use this next time").map((box) => box.checked)).toEqual([false, true, false]);
    expect(screen.getByLabelText("Classify Shell").value).toBe("");
  });

  test("showing the window again keeps a Session tab holding unsaved choices", async () => {
    let hidden = true;
    Object.defineProperty(document, "hidden", { configurable: true, get: () => hidden });
    try {
      const { session, review } = await mountReview();
      fireEvent.change(screen.getByLabelText("Classify Editor"), { target: { value: "productive" } });
      await act(async () => {
        hidden = false;
        document.dispatchEvent(new Event("visibilitychange"));
      });
      expect(host.pendingCallCount("query_activity_dashboard")).toBe(1);
      expect(loadingLine()).toBeNull();
      await answerReload({ main: activityDashboard({ sessions: [session] }), review });
      expect(screen.getByLabelText("Classify Editor").value).toBe("productive");
    } finally {
      delete document.hidden;
    }
  });

  test("without unsaved choices a refresh rebuilds the tab from the host's data", async () => {
    const { session, review } = await mountReview();
    fireEvent.change(screen.getByLabelText("Classify Editor"), { target: { value: "productive" } });
    fireEvent.change(screen.getByLabelText("Classify Editor"), { target: { value: "" } });
    fireEvent.click(screen.getByRole("button", { name: "Refresh dashboard" }));
    expect(loadingLine()).toBeTruthy();
    const stored = { ...review, activities: [activity(1, "Editor", "distraction"), activity(2, "Mail", "neutral")] };
    await answerReload({ main: activityDashboard({ sessions: [session] }), review: stored });
    expect(screen.getByLabelText("Classify Editor").value).toBe("distraction");
  });

  test("a saved review lets the reload rebuild the tab with the stored categories", async () => {
    const { session, review } = await mountReview();
    fireEvent.change(screen.getByLabelText("Classify Editor"), { target: { value: "productive" } });
    fireEvent.click(screen.getAllByLabelText("Use this next time")[0]);
    fireEvent.click(screen.getByRole("button", { name: "Mark session reviewed" }));
    await settle(() => host.answer("complete_session_review", null));
    expect(loadingLine()).toBeTruthy();

    const reviewed = { ...session, reviewStatus: "reviewed" };
    const stored = {
      session: reviewed,
      ...{ ...review, session: reviewed, activities: [activity(1, "Editor", "productive"), activity(2, "Mail", "neutral")] },
    };
    await answerReload({ main: activityDashboard({ sessions: [reviewed] }), review: stored });
    expect(screen.getByRole("button", { name: "Save session changes" })).toBeTruthy();
    expect(screen.getByText("Review details")).toBeTruthy();
    expect(screen.getAllByLabelText("Use this next time").map((box) => box.checked)).toEqual([false, false]);
    expect(document.querySelector(".reviewed-session-archive__list button").className).toBe("is-active");
  });
});
