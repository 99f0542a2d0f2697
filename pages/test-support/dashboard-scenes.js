// Whole sets of host answers for driving the dashboard page in a browser: a
// believable working fortnight, and the same answers built around a real
// record of the sample history. Plain JSON, so they can cross into the page.
import { activityAggregate, activityDashboard, dailySummary } from "./activity-dashboards.js";
import { activitySession } from "./activity-sessions.js";
import { sessionReview, timelineSegment } from "./session-reviews.js";
import { trackingStatus } from "./tracking-status.js";

// A small deterministic sequence, so every run draws the same pictures.
function sequence(seed) {
  let state = seed;
  return () => {
    state = (state * 1_103_515_245 + 12_345) % 2 ** 31;
    return state / 2 ** 31;
  };
}

const dayMs = 86_400_000;
const todayStartMs = Date.UTC(2026, 2, 14, 8, 0, 0);
const localDate = (daysAgo) => new Date(todayStartMs - daysAgo * dayMs).toISOString().slice(0, 10);

const sources = [
  { name: "Code editor", executable: "code.exe", durationSecs: 9200, category: "productive" },
  { name: "Google Chrome", executable: "chrome.exe", kind: "browser", durationSecs: 5400, category: null },
  { name: "Terminal", executable: "wt.exe", durationSecs: 3100, category: "productive" },
  { name: "Mail", executable: "outlook.exe", durationSecs: 1900, category: "neutral" },
  { name: "Team chat with a rather long display name", executable: "chat.exe", durationSecs: 1200, category: "distraction" },
  { name: "Music", executable: "music.exe", durationSecs: 640, category: null },
];

function activities(scale = 1) {
  return sources.map(({ name, executable, kind = "application", durationSecs, category }, index) =>
    activityAggregate({
      source: { id: index + 1, name, executable, kind },
      durationSecs: durationSecs * scale,
      category,
    }),
  );
}

function dayTotals(random) {
  const hours = 2 + random() * 5;
  const share = (part) => Math.round(hours * 3600 * part);
  return {
    productive: share(0.45 + random() * 0.2),
    neutral: share(0.1),
    distraction: share(0.05 + random() * 0.1),
    break: share(0.06),
    unclassified: share(random() * 0.12),
    shortActivity: share(0.08),
    away: share(0.05),
  };
}

function rangeDashboard(days, sessions, random) {
  const daily = [];
  for (let ago = days - 1; ago >= 0; ago -= 1) {
    // Weekends stay empty: no sessions, no entry.
    if ([0, 6].includes(new Date(todayStartMs - ago * dayMs).getUTCDay())) continue;
    daily.push(dailySummary(localDate(ago), dayTotals(random)));
  }
  const categoryTotals = {};
  for (const day of daily) {
    for (const [key, secs] of Object.entries(day.categoryTotals)) categoryTotals[key] = (categoryTotals[key] ?? 0) + secs;
  }
  return activityDashboard({
    rangeDays: days,
    sessions,
    activities: activities(days / 7),
    categoryTotals,
    daily,
    pendingReviews: 2,
    activeSecs: sessions.reduce((sum, session) => sum + session.activeSecs, 0),
    breakSecs: categoryTotals.break ?? 0,
  });
}

function reviewTimeline(session, random) {
  const segments = [];
  let at = session.startedAtEpochMs;
  const buckets = ["activity", "activity", "activity", "activity", "activity", "away", "break"];
  for (let i = 0; i < 70; i += 1) {
    const bucket = buckets[Math.floor(random() * buckets.length)];
    const sourceIndex = Math.floor(random() * sources.length);
    const secs = bucket === "activity" ? 20 + random() * 300 : 60 + random() * 240;
    segments.push(
      timelineSegment({
        sessionId: session.id,
        sourceId: bucket === "activity" ? sourceIndex + 1 : null,
        startedAtEpochMs: Math.round(at),
        endedAtEpochMs: Math.round(at + secs * 1000),
        durationSecs: secs,
        creditedSecs: secs,
        bucket,
        category: bucket === "break" ? "break" : bucket === "activity" ? sources[sourceIndex].category : null,
      }),
    );
    at += secs * 1000;
  }
  return segments;
}

// The answers the bridge gives, by command; dashboards by their days and
// reviews by session id.
export function workdayScene() {
  const random = sequence(20260314);
  const running = activitySession({
    id: "running",
    localDate: localDate(0),
    startedAtEpochMs: todayStartMs + 2 * 3_600_000,
    endedAtEpochMs: null,
    activeSecs: 5400,
    status: "active",
  });
  const morning = activitySession({ id: "morning", localDate: localDate(0), startedAtEpochMs: todayStartMs, activeSecs: 7200 });
  const friday = activitySession({ id: "friday", localDate: localDate(1), status: "partial", activeSecs: 4380 });
  const reviewed = [2, 3, 4, 7, 8].map((ago) =>
    activitySession({ id: `reviewed-${ago}`, localDate: localDate(ago), activeSecs: 7200, reviewStatus: "reviewed" }),
  );
  const ninetyDaySessions = [running, morning, friday, ...reviewed];
  const reviewOf = (session, pendingCount) =>
    sessionReview({
      session,
      activities: activities(0.2).slice(0, 5),
      timeline: reviewTimeline(session, random),
      categoryTotals: {
        productive: 2460,
        unclassified: 1080,
        neutral: 380,
        distraction: 240,
        break: 432,
        shortActivity: 512,
        away: 300,
      },
      shortActivitySecs: 512,
      shortSwitchCount: 23,
      pendingCount,
    });
  return {
    tracking: trackingStatus({ currentSessionId: "running", currentSessionActiveSecs: 5400, pendingReviews: 2 }),
    currentSession: running,
    dashboards: {
      1: activityDashboard({
        rangeDays: 1,
        sessions: [running, morning],
        activities: activities(0.3),
        categoryTotals: { productive: 5100, neutral: 900, distraction: 620, break: 720, unclassified: 1500, shortActivity: 800 },
        pendingReviews: 2,
        activeSecs: 12_600,
        breakSecs: 720,
      }),
      7: rangeDashboard(7, ninetyDaySessions.slice(0, 6), random),
      30: rangeDashboard(30, ninetyDaySessions, random),
      90: rangeDashboard(90, ninetyDaySessions, random),
    },
    reviews: {
      running: reviewOf(running, 2),
      morning: reviewOf(morning, 2),
      friday: reviewOf(friday, 0),
      ...Object.fromEntries(reviewed.map((session) => [session.id, reviewOf(session, 0)])),
    },
  };
}

// The sample history's real 90-day dashboard and one of its reviews; the
// shorter ranges are cut from the 90 days, and the reviewed session stands
// for every session that is opened.
export function sampleHistoryScene(dashboard, review) {
  const cut = (days) => {
    const dates = new Set(dashboard.daily.slice(-days).map((day) => day.localDate));
    return {
      ...dashboard,
      rangeDays: days,
      daily: dashboard.daily.slice(-days),
      sessions: dashboard.sessions.filter((s) => dates.has(s.localDate)),
    };
  };
  return {
    tracking: trackingStatus({ pendingReviews: dashboard.pendingReviews }),
    currentSession: null,
    dashboards: { 1: cut(1), 7: cut(7), 30: cut(30), 90: dashboard },
    reviews: { [review.session.id]: review },
    defaultReview: review,
  };
}

// A scene as the answer table of the browser tests' answering bridge.
export function sceneAnswers(scene) {
  const ok = (records) => Object.fromEntries(Object.entries(records).map(([key, value]) => [key, { ok: value }]));
  return {
    get_tracking_status: { ok: scene.tracking },
    get_current_session: { ok: scene.currentSession },
    query_activity_dashboard: { byArg: "days", answers: ok(scene.dashboards) },
    get_session_review: {
      byArg: "sessionId",
      answers: ok(scene.reviews),
      ...(scene.defaultReview ? { otherwise: { ok: scene.defaultReview } } : {}),
    },
    complete_session_review: { ok: null },
    pause_tracking: { ok: null },
    resume_tracking: { ok: null },
  };
}
