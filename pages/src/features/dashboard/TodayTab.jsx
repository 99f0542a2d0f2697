import { CategoryTotals } from "./CategoryTotals.jsx";
import { DashboardSection } from "./DashboardSection.jsx";
import { formatSeconds } from "./durations.js";
import { MetricTile } from "./MetricTile.jsx";
import { PendingReviewQueue } from "./review/PendingReviewQueue.jsx";
import { SessionList } from "./SessionList.jsx";
import { SourceList } from "./SourceList.jsx";

// The figures of the current local date. The queue lists the pending
// sessions of the last 90 days, which need not match the host's count of
// finished sessions awaiting review.
export function TodayTab({ dashboard, pendingSessions, openSession }) {
  return (
    <>
      <div className="metric-strip">
        <MetricTile label="Active time" value={formatSeconds(dashboard.activeSecs)} />
        <MetricTile label="Sessions" value={String(dashboard.sessions.length)} />
        <MetricTile label="Pending reviews" value={String(dashboard.pendingReviews)} />
        <MetricTile label="Break time" value={formatSeconds(dashboard.breakSecs)} />
      </div>
      <div className="dashboard-columns">
        <DashboardSection eyebrow="Today" heading="Sessions">
          <SessionList sessions={dashboard.sessions} />
        </DashboardSection>
        <DashboardSection eyebrow="Sources" heading="Top activity">
          <SourceList activities={dashboard.activities} />
        </DashboardSection>
      </div>
      <DashboardSection eyebrow="Categories" heading="Time distribution">
        <CategoryTotals totals={dashboard.categoryTotals} />
      </DashboardSection>
      <PendingReviewQueue sessions={pendingSessions} selectedSessionId={null} openSession={openSession} />
    </>
  );
}
