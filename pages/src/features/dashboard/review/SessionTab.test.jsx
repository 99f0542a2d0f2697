import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { activitySession, reviewedSession, runningSession } from "../../../../test-support/activity-sessions.js";
import { installFakeHost, removeFakeHost } from "../../../../test-support/fake-host.js";
import { sessionReview, timelineSegment } from "../../../../test-support/session-reviews.js";
import { trackingStatus } from "../../../../test-support/tracking-status.js";
import { SessionTab } from "./SessionTab.jsx";

const settle = (fn = () => {}) =>
  act(async () => {
    fn();
    for (let i = 0; i < 20; i += 1) await Promise.resolve();
  });

let host;
beforeEach(() => {
  host = installFakeHost({ label: "dashboard" });
});
afterEach(() => {
  cleanup();
  removeFakeHost();
});

function reviewActivity(id, fields = {}) {
  const { source, ...rest } = fields;
  return {
    source: { id, kind: "application", executable: `app${id}.exe`, name: `App ${id}`, domain: null, title: null, ...source },
    durationSecs: 600,
    category: null,
    qualifying: true,
    ...rest,
  };
}

function renderTab(props = {}) {
  const all = {
    review: sessionReview(),
    tracking: trackingStatus(),
    pendingSessions: [],
    reviewedSessions: [],
    selectedSessionId: null,
    openSession: vi.fn(),
    reload: vi.fn(() => Promise.resolve()),
    ...props,
  };
  const view = render(<SessionTab {...all} />);
  return { ...all, rerender: (next) => view.rerender(<SessionTab {...all} {...next} />) };
}

const saveButton = () => document.querySelector(".session-review-footer button");
const footerTexts = () => [...document.querySelectorAll(".session-review-footer__messages > span")].map((s) => s.textContent);

describe("what the tab shows", () => {
  test.each([
    ["no tracking status", null, "Activity tracking is off"],
    ["no consent", trackingStatus({ consented: false }), "Activity tracking is off"],
    ["consent, tracking switched off", trackingStatus({ enabled: false }), "Session on 2026-03-14"],
  ])("%s", (_, tracking, text) => {
    renderTab({ tracking, pendingSessions: [activitySession()], reviewedSessions: [reviewedSession()] });
    expect(screen.getByText(text)).toBeTruthy();
  });

  test("consent and no review: the no-session state", () => {
    renderTab({ review: null });
    expect(screen.getByText("No activity session yet")).toBeTruthy();
    expect(screen.getByText("Your first session starts with the next credited foreground activity.")).toBeTruthy();
  });
});

describe("summary", () => {
  const ring = () => document.querySelector(".session-summary__progress");

  test.each([
    [5400, "75%", "1h 30m"],
    [7200, "100%", "2h 0m"],
    [9000, "100%", "2h 30m"],
    [59.5, `${(59.5 / 7200) * 100}%`, "1m"],
    [0, "0%", "0s"],
  ])("%f active seconds fill %s of the ring and read %s", (activeSecs, progress, text) => {
    renderTab({ review: sessionReview({ session: activitySession({ activeSecs }) }) });
    expect(ring().style.getPropertyValue("--session-progress")).toBe(progress);
    expect(document.querySelector(".session-summary__time").textContent).toBe(text);
  });

  test("the running current session follows the tracking status; another active session shows its own time", () => {
    const running = runningSession({ id: "now", activeSecs: 60 });
    const view = renderTab({
      review: sessionReview({ session: running }),
      tracking: trackingStatus({ currentSessionId: "now", currentSessionActiveSecs: 3600 }),
    });
    expect(screen.getByText("Current session")).toBeTruthy();
    expect(document.querySelector(".session-summary__time").textContent).toBe("1h 0m");
    view.rerender({ tracking: trackingStatus({ currentSessionId: "now", currentSessionActiveSecs: 3660 }) });
    expect(document.querySelector(".session-summary__time").textContent).toBe("1h 1m");
    view.rerender({ tracking: trackingStatus({ currentSessionId: "other", currentSessionActiveSecs: 3660 }) });
    expect(document.querySelector(".session-summary__time").textContent).toBe("1m");
  });

  test.each([
    [1, "1 meaningful activities still need context."],
    [0, "Every qualifying activity has context."],
  ])("pendingCount %i reads %j", (pendingCount, text) => {
    renderTab({ review: sessionReview({ pendingCount }) });
    expect(screen.getByText(text)).toBeTruthy();
  });
});

describe("timeline", () => {
  test("segments carry their placement and category class; unreviewed activity is coloured as unclassified", () => {
    renderTab({
      review: sessionReview({
        shortSwitchCount: 4,
        timeline: [
          timelineSegment({ startedAtEpochMs: 0, endedAtEpochMs: 30_000, bucket: "activity", category: null }),
          timelineSegment({ startedAtEpochMs: 30_000, endedAtEpochMs: 120_000, bucket: "tracking-paused" }),
        ],
      }),
    });
    const segments = [...document.querySelectorAll(".timeline-segment")];
    expect(segments.map((s) => [s.className, s.style.left, s.style.width])).toEqual([
      ["timeline-segment category-activity", "0%", "25%"],
      ["timeline-segment category-trackingpaused", "25%", "75%"],
    ]);
    expect(screen.getByText("4 short switches")).toBeTruthy();
    expect(document.querySelector(".session-timeline").title).toBe("Foreground timeline");
  });
});

describe("queue and archive", () => {
  test("rows give status then time, buttons name the selected session, and open what is pressed", () => {
    const a = activitySession({ id: "a", localDate: "2026-03-13", status: "partial", activeSecs: 1800 });
    const b = activitySession({ id: "b", localDate: "2026-03-12" });
    const openSession = vi.fn();
    renderTab({ pendingSessions: [a, b], selectedSessionId: "b", openSession });
    const queue = document.querySelector(".pending-review-queue");
    expect(within(queue).getByText("2 waiting")).toBeTruthy();
    const rows = [...queue.querySelectorAll(".pending-review-queue__row")];
    expect(rows.map((row) => row.querySelector(".pending-review-queue__detail").textContent)).toEqual([
      "partial · 30m",
      "complete · 2h 0m",
    ]);
    expect(rows.map((row) => row.querySelector("button").textContent)).toEqual(["Review session", "Continue review"]);
    fireEvent.click(rows[0].querySelector("button"));
    expect(openSession).toHaveBeenCalledWith("a");
  });

  test("archive buttons give time then status, mark the selected one, and say so when empty", () => {
    const r = reviewedSession({ id: "r", activeSecs: 7200 });
    const openSession = vi.fn();
    const view = renderTab({ reviewedSessions: [r, reviewedSession()], selectedSessionId: "r", openSession });
    expect(document.querySelector(".pending-review-queue")).toBeNull();
    const buttons = document.querySelectorAll(".reviewed-session-archive__list button");
    expect(buttons[0].className).toBe("is-active");
    expect(buttons[0].querySelector(".reviewed-session-archive__detail").textContent).toBe("2h 0m · complete");
    fireEvent.click(buttons[0]);
    expect(openSession).toHaveBeenCalledWith("r");
    view.rerender({ reviewedSessions: [] });
    expect(screen.getByText("Reviewed sessions will appear here.")).toBeTruthy();
  });
});

describe("review form", () => {
  test("choices start from the host's categories with every tick off", () => {
    renderTab({
      review: sessionReview({
        activities: [reviewActivity(1, { category: "distraction" }), reviewActivity(2)],
      }),
    });
    expect(screen.getByLabelText("Classify App 1").value).toBe("distraction");
    expect(screen.getByLabelText("Classify App 2").value).toBe("");
    expect(screen.getAllByLabelText("Use this next time").map((box) => box.checked)).toEqual([false, false]);
    expect(document.querySelectorAll(".activity-review-card")[1].className).toBe("activity-review-card category-unclassified");
    expect([...screen.getByLabelText("Classify App 2").options].map((o) => [o.textContent, o.disabled])).toEqual([
      ["Choose category", true],
      ["Productive", false],
      ["Neutral", false],
      ["Distraction", false],
      ["Break", false],
    ]);
  });

  test("a missing choice, or a running session, keeps the button disabled with its message", () => {
    const view = renderTab({ review: sessionReview({ activities: [reviewActivity(1)] }) });
    expect(saveButton().disabled).toBe(true);
    expect(footerTexts()).toEqual(["Choose a category for every activity."]);
    fireEvent.change(screen.getByLabelText("Classify App 1"), { target: { value: "neutral" } });
    expect(saveButton().disabled).toBe(false);
    expect(footerTexts()).toEqual([]);

    view.rerender({
      review: sessionReview({ session: runningSession(), activities: [reviewActivity(1, { category: "productive" })] }),
    });
    expect(saveButton().disabled).toBe(true);
    expect(footerTexts()).toEqual(["This session can be reviewed when it ends."]);
  });

  test("a choice held for a source that left the list does not count for one that is missing", () => {
    const session = activitySession({ id: "same" });
    const view = renderTab({ review: sessionReview({ session, activities: [reviewActivity(1)] }) });
    fireEvent.change(screen.getByLabelText("Classify App 1"), { target: { value: "neutral" } });
    view.rerender({ review: sessionReview({ session, activities: [reviewActivity(2)] }) });
    expect(saveButton().disabled).toBe(true);
    expect(footerTexts()).toEqual(["Choose a category for every activity."]);
  });

  test("Chrome sources read Google Chrome over chrome.exe; a source without executable has an empty line", () => {
    renderTab({
      review: sessionReview({
        activities: [
          reviewActivity(1, { source: { executable: "CHROME.EXE", name: "Something" } }),
          reviewActivity(2, { source: { kind: "browser", executable: null, name: "Docs" } }),
          reviewActivity(3, { source: { executable: null, name: "System" } }),
        ],
      }),
    });
    const names = [...document.querySelectorAll(".activity-review-card__identity")].map((identity) => [
      identity.querySelector(".activity-review-card__name").textContent,
      identity.querySelector(".activity-review-card__detail").textContent,
    ]);
    expect(names).toEqual([
      ["Google Chrome", "chrome.exe"],
      ["Google Chrome", "chrome.exe"],
      ["System", ""],
    ]);
    expect(screen.getAllByLabelText("Classify Google Chrome")).toHaveLength(2);
  });

  test("the classifications go out in the activities' order, then the dashboard reloads", async () => {
    const session = activitySession({ id: "done" });
    const { reload } = renderTab({
      review: sessionReview({
        session,
        activities: [reviewActivity(7, { category: "break" }), reviewActivity(3)],
      }),
    });
    fireEvent.change(screen.getByLabelText("Classify App 3"), { target: { value: "productive" } });
    fireEvent.click(screen.getAllByLabelText("Use this next time")[1]);
    expect(saveButton().textContent).toBe("Mark session reviewed");
    fireEvent.click(saveButton());
    expect(host.calls).toEqual([
      {
        command: "complete_session_review",
        args: {
          sessionId: "done",
          classifications: [
            { sourceId: 7, category: "break", useNextTime: false, domainWide: false },
            { sourceId: 3, category: "productive", useNextTime: true, domainWide: false },
          ],
        },
      },
    ]);
    expect(saveButton().textContent).toBe("Saving...");
    expect(saveButton().disabled).toBe(true);
    expect(reload).not.toHaveBeenCalled();
    await settle(() => host.answer("complete_session_review", null));
    expect(reload).toHaveBeenCalledTimes(1);
    expect(screen.getByRole("status").className).toBe("session-review-footer__status");
    expect(screen.getByRole("status").textContent).toBe("Session reviewed and moved to history.");
  });

  test("a review without activities can be marked reviewed with an empty list once the session ended", () => {
    renderTab({ review: sessionReview({ session: activitySession({ id: "empty" }), shortActivitySecs: 0 }) });
    expect(
      screen.getByText("No activity reached three aggregate minutes. You can still mark this session reviewed."),
    ).toBeTruthy();
    expect(document.querySelector(".short-activity-summary").textContent).toBe("Short activity0s");
    fireEvent.click(saveButton());
    expect(host.calls).toEqual([{ command: "complete_session_review", args: { sessionId: "empty", classifications: [] } }]);
  });

  test("a refused save shows the host's text, keeps the choices and enables the button; the next save clears it", async () => {
    const { reload } = renderTab({ review: sessionReview({ activities: [reviewActivity(1)] }) });
    fireEvent.change(screen.getByLabelText("Classify App 1"), { target: { value: "neutral" } });
    fireEvent.click(saveButton());
    await settle(() =>
      host.fail("complete_session_review", "Activity data error: The current session can be reviewed after it is complete"),
    );
    expect(footerTexts()).toEqual(["Activity data error: The current session can be reviewed after it is complete"]);
    // In the danger colour, not in the mint of a stored review.
    expect(screen.getByRole("status").className).toBe("session-review-footer__status is-failure");
    expect(screen.getByLabelText("Classify App 1").value).toBe("neutral");
    expect(saveButton().disabled).toBe(false);
    expect(reload).not.toHaveBeenCalled();

    fireEvent.click(saveButton());
    expect(footerTexts()).toEqual([]);
  });

  test("while saving, the choices cannot change and a second press sends nothing", () => {
    renderTab({ review: sessionReview({ activities: [reviewActivity(1, { category: "neutral" })] }) });
    fireEvent.click(saveButton());
    expect(screen.getByLabelText("Classify App 1").disabled).toBe(true);
    expect(screen.getByLabelText("Use this next time").disabled).toBe(true);
    fireEvent.click(saveButton());
    expect(host.calls).toHaveLength(1);
  });

  test("a reviewed session offers its details and Save session changes", () => {
    renderTab({
      review: sessionReview({
        session: reviewedSession(),
        activities: [reviewActivity(1, { category: "productive" })],
      }),
    });
    expect(screen.getByText("Review details")).toBeTruthy();
    expect(saveButton().textContent).toBe("Save session changes");
    expect(saveButton().disabled).toBe(false);
  });

  test("another session starts the form afresh", () => {
    const view = renderTab({ review: sessionReview({ activities: [reviewActivity(1)] }) });
    fireEvent.change(screen.getByLabelText("Classify App 1"), { target: { value: "neutral" } });
    view.rerender({ review: sessionReview({ activities: [reviewActivity(1)] }) });
    expect(screen.getByLabelText("Classify App 1").value).toBe("");
  });
});
