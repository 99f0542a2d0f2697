import "./session-state-badge.css";

// The session's status in a small badge; unknown statuses keep the muted look.
export function SessionStateBadge({ status }) {
  return <span className={`session-state session-state--${status}`}>{status}</span>;
}
