// ActivityDashboard records and their parts, as the host sends them.
let nextSource = 1;

export function activitySource(overrides = {}) {
  const n = nextSource++;
  return {
    id: n,
    kind: "application",
    executable: `program${n}.exe`,
    name: `Program ${n}`,
    domain: null,
    title: null,
    ...overrides,
  };
}

export function activityAggregate({ source = {}, ...overrides } = {}) {
  return { source: activitySource(source), durationSecs: 600, category: null, qualifying: true, ...overrides };
}

export function dailySummary(localDate, categoryTotals = {}, overrides = {}) {
  return { localDate, categoryTotals, completedSessions: 1, partialSessions: 0, ...overrides };
}

export function activityDashboard(overrides = {}) {
  return {
    rangeDays: 7,
    sessions: [],
    activities: [],
    categoryTotals: {},
    daily: [],
    pendingReviews: 0,
    activeSecs: 0,
    breakSecs: 0,
    ...overrides,
  };
}
