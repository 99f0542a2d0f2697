// Two active hours make a full session; the ring measures against this,
// not against the tracking status's target.
export const sessionTargetSecs = 7200;

// The running session's time moves with every tracking status; any other
// session shows what was stored for it.
export function sessionActiveSecs(session, tracking) {
  const isCurrent = session.status === "active" && tracking?.currentSessionId === session.id;
  return isCurrent ? tracking.currentSessionActiveSecs : session.activeSecs;
}

export function progressPercent(activeSecs) {
  return Math.min(100, (activeSecs / sessionTargetSecs) * 100);
}
