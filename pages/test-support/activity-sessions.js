// ActivitySession records as the host sends them. Every session gets a new
// id unless one is given; the newest session starts at the base time.
let nextSession = 1;
const baseEpochMs = Date.UTC(2026, 2, 14, 9, 0, 0);

export function activitySession(overrides = {}) {
  const n = nextSession++;
  return {
    id: `session-${n}`,
    localDate: "2026-03-14",
    startedAtEpochMs: baseEpochMs - n * 7_200_000,
    endedAtEpochMs: baseEpochMs - n * 7_200_000 + 7_200_000,
    activeSecs: 7200,
    status: "complete",
    reviewStatus: "pending",
    ...overrides,
  };
}

export function runningSession(overrides = {}) {
  return activitySession({ endedAtEpochMs: null, activeSecs: 1800, status: "active", ...overrides });
}

export function reviewedSession(overrides = {}) {
  return activitySession({ reviewStatus: "reviewed", ...overrides });
}
