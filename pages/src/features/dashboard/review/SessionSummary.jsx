import { CategoryTotals } from "../CategoryTotals.jsx";
import { formatSeconds } from "../durations.js";
import { SessionStateBadge } from "../SessionStateBadge.jsx";
import { progressPercent, sessionActiveSecs } from "./session-progress.js";

export function SessionSummary({ review, tracking }) {
  const { session } = review;
  const activeSecs = sessionActiveSecs(session, tracking);
  return (
    <section className="session-summary">
      <div className="session-summary__progress" style={{ "--session-progress": `${progressPercent(activeSecs)}%` }}>
        <span className="session-summary__time">{formatSeconds(activeSecs)}</span>
        <span className="session-summary__target">of 2 active hours</span>
      </div>
      <div className="session-summary__copy">
        <SessionStateBadge status={session.status} />
        <h2 className="session-summary__heading">
          {session.status === "active" ? "Current session" : `Session on ${session.localDate}`}
        </h2>
        <p className="session-summary__open">
          {review.pendingCount !== 0
            ? `${review.pendingCount} meaningful activities still need context.`
            : "Every qualifying activity has context."}
        </p>
      </div>
      <CategoryTotals totals={review.categoryTotals} />
    </section>
  );
}
