import { Archive } from "lucide-react";
import { formatSeconds } from "../durations.js";

export function ReviewedSessionArchive({ sessions, selectedSessionId, openSession }) {
  return (
    <section className="reviewed-session-archive">
      <header className="reviewed-session-archive__header">
        <span>
          <span className="eyebrow">History</span>
          <h2 className="review-block__heading">Reviewed sessions</h2>
        </span>
        <Archive size={18} aria-hidden="true" className="reviewed-session-archive__icon" />
      </header>
      {sessions.length === 0 ? (
        <p className="muted-text">Reviewed sessions will appear here.</p>
      ) : (
        <div className="reviewed-session-archive__list">
          {sessions.map((session) => (
            <button
              key={session.id}
              type="button"
              className={session.id === selectedSessionId ? "is-active" : undefined}
              onClick={() => openSession(session.id)}
            >
              <span className="reviewed-session-archive__copy">
                <strong>{session.localDate}</strong>
                <span className="reviewed-session-archive__detail">
                  {formatSeconds(session.activeSecs)} · {session.status}
                </span>
              </span>
              <span className="reviewed-session-archive__view">View</span>
            </button>
          ))}
        </div>
      )}
    </section>
  );
}
