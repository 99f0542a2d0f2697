// Which reads a reload makes for a tab: the main dashboard read, and on
// Today a second, 90-day read that supplies the session lists.
export function dashboardDays(tab, range) {
  if (tab === "trends") return range;
  return tab === "today" ? 1 : 90;
}

export function splitByReview(sessions) {
  return {
    pendingSessions: sessions.filter((session) => session.reviewStatus === "pending"),
    reviewedSessions: sessions.filter((session) => session.reviewStatus === "reviewed"),
  };
}

// The session the Session tab shows: the one remembered from before while
// the list still holds it, else the running session, else the newest
// pending one, else the newest of the main read, else none.
export function chooseSession({ listSessions, rememberedSessionId, currentSession, pendingSessions, mainSessions }) {
  const remembered = rememberedSessionId == null ? undefined : listSessions.find((session) => session.id === rememberedSessionId);
  return remembered ?? currentSession ?? pendingSessions[0] ?? mainSessions[0] ?? null;
}
