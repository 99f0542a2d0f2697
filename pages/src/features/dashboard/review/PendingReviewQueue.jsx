import { formatSeconds } from "../durations.js";

// Sessions waiting for context; nothing at all when none wait.
export function PendingReviewQueue({ sessions, selectedSessionId, openSession }) {
  if (sessions.length === 0) return null;
  return (
    <section className="pending-review-queue">
      <header className="review-block__header">
        <span>
          <span className="eyebrow">Needs your context</span>
          <h2 className="review-block__heading">Pending sessions</h2>
        </span>
        <span className="review-block__aside">{sessions.length} waiting</span>
      </header>
      <ul className="pending-review-queue__list">
        {sessions.map((session) => (
          <li key={session.id} className="pending-review-queue__row">
            <span className="pending-review-queue__copy">
              <strong>{session.localDate}</strong>
              <span className="pending-review-queue__detail">
                {session.status} · {formatSeconds(session.activeSecs)}
              </span>
            </span>
            <button type="button" className="button button--quiet" onClick={() => openSession(session.id)}>
              {session.id === selectedSessionId ? "Continue review" : "Review session"}
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}
