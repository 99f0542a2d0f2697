import { CategoryTotals } from "./CategoryTotals.jsx";
import { formatSeconds } from "./durations.js";
import { MetricTile } from "./MetricTile.jsx";
import { SourceList } from "./SourceList.jsx";
import { TrendChart } from "./TrendChart.jsx";
import { DashboardSection } from "./DashboardSection.jsx";

export const trendRanges = Object.freeze([7, 30, 90]);

export function TrendsTab({ dashboard, range, setRange }) {
  const completed = dashboard.sessions.filter((session) => session.status === "complete").length;
  return (
    <>
      <div className="trend-toolbar">
        <div className="segmented" role="group" aria-label="Trend range">
          {trendRanges.map((days) => (
            <button
              key={days}
              type="button"
              className={days === range ? "is-active" : undefined}
              aria-pressed={days === range}
              onClick={() => setRange(days)}
            >
              {days} days
            </button>
          ))}
        </div>
      </div>
      <div className="metric-strip">
        <MetricTile label="Active time" value={formatSeconds(dashboard.activeSecs)} />
        <MetricTile label="Completed sessions" value={String(completed)} />
        <MetricTile label="Distraction" value={formatSeconds(dashboard.categoryTotals.distraction ?? 0)} />
        <MetricTile label="Break time" value={formatSeconds(dashboard.breakSecs)} />
      </div>
      <TrendChart daily={dashboard.daily} range={range} />
      <div className="dashboard-columns">
        <DashboardSection eyebrow="Categories" heading="Totals">
          <CategoryTotals totals={dashboard.categoryTotals} />
        </DashboardSection>
        <DashboardSection eyebrow="Sources" heading="Top activity">
          <SourceList activities={dashboard.activities.slice(0, 8)} />
        </DashboardSection>
      </div>
    </>
  );
}
