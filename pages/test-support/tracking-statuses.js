// TrackingStatus records as the host sends them: consented and tracking
// unless told otherwise.
export function trackingStatus(overrides = {}) {
  return {
    consented: true,
    enabled: true,
    paused: false,
    status: "Tracking activity",
    currentSessionId: null,
    currentSessionActiveSecs: 0,
    sessionTargetSecs: 7200,
    pendingReviews: 0,
    ...overrides,
  };
}
