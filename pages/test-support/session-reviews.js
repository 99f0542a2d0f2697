// SessionReview records and their timeline segments, as the host sends them.
import { activitySession } from "./activity-sessions.js";

let nextSegment = 1;

export function timelineSegment(overrides = {}) {
  const n = nextSegment++;
  return {
    id: n,
    sessionId: "session",
    sourceId: 1,
    startedAtEpochMs: 0,
    endedAtEpochMs: 60_000,
    durationSecs: 60,
    creditedSecs: 60,
    bucket: "activity",
    category: null,
    ...overrides,
  };
}

export function sessionReview(overrides = {}) {
  return {
    session: activitySession(),
    activities: [],
    timeline: [],
    categoryTotals: {},
    shortActivitySecs: 0,
    shortSwitchCount: 0,
    pendingCount: 0,
    ...overrides,
  };
}
