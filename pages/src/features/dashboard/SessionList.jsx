import { formatSeconds } from "./durations.js";
import { SessionStateBadge } from "./SessionStateBadge.jsx";

// Start times follow the user's locale, always with two-digit hours and minutes.
function startTime(epochMs) {
  return new Date(epochMs).toLocaleTimeString([], { hour: "2-digit", minute: "2-digit" });
}

export function SessionList({ sessions }) {
  if (sessions.length === 0) return <p className="muted-text">No sessions today</p>;
  return (
    <ul className="session-list">
      {sessions.map((session) => (
        <li key={session.id} className="session-list__row">
          <SessionStateBadge status={session.status} />
          <span className="session-list__times">
            <span>{startTime(session.startedAtEpochMs)}</span>
            <span className="session-list__active">{formatSeconds(session.activeSecs)}</span>
          </span>
          <span className="session-list__review">{session.reviewStatus}</span>
        </li>
      ))}
    </ul>
  );
}
