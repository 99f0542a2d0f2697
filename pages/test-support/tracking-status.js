// TrackingStatus records as the host sends them.
export function trackingStatus(changes = {}) {
  return {
    consented: true,
    enabled: true,
    paused: false,
    status: "Tracking activity",
    currentSessionId: "5f0c2a9e-3d4b-4c1a-9e7f-2b6d8a1c0e55",
    currentSessionActiveSecs: 1830.0,
    sessionTargetSecs: 7200.0,
    pendingReviews: 0,
    ...changes,
  };
}
