import { EyeOff, TimerReset } from "lucide-react";
import { EmptyState } from "../EmptyState.jsx";
import { PendingReviewQueue } from "./PendingReviewQueue.jsx";
import { ReviewedSessionArchive } from "./ReviewedSessionArchive.jsx";
import { SessionReviewSection } from "./SessionReviewSection.jsx";
import { SessionSummary } from "./SessionSummary.jsx";
import { SessionTimeline } from "./SessionTimeline.jsx";
import "./session-review.css";

// One session and its review. Everything comes from the dashboard; the only
// host call of the tab is the review's submit.
export function SessionTab({
  review,
  tracking,
  pendingSessions,
  reviewedSessions,
  selectedSessionId,
  openSession,
  reload,
  onUnsavedChoicesChange,
}) {
  if (!tracking?.consented) {
    return (
      <EmptyState
        icon={<EyeOff size={28} />}
        title="Activity tracking is off"
        text="Review the local-data explanation in Activity Tracking settings to begin."
      />
    );
  }
  if (!review) {
    return (
      <EmptyState
        icon={<TimerReset size={28} />}
        title="No activity session yet"
        text="Your first session starts with the next credited foreground activity."
      />
    );
  }
  return (
    <div className="session-tab">
      <SessionSummary review={review} tracking={tracking} />
      <section className="timeline-band">
        <header className="review-block__header">
          <span>
            <span className="eyebrow">Chronology</span>
            <h2 className="review-block__heading">Session timeline</h2>
          </span>
          <span className="review-block__aside">{review.shortSwitchCount} short switches</span>
        </header>
        <SessionTimeline review={review} />
      </section>
      <PendingReviewQueue sessions={pendingSessions} selectedSessionId={selectedSessionId} openSession={openSession} />
      <SessionReviewSection review={review} reload={reload} onUnsavedChoicesChange={onUnsavedChoicesChange} />
      <ReviewedSessionArchive sessions={reviewedSessions} selectedSessionId={selectedSessionId} openSession={openSession} />
    </div>
  );
}
