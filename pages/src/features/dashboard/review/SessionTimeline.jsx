import { categoryClass } from "../categories.js";
import { timelinePlacements } from "./timeline-layout.js";

export function SessionTimeline({ review }) {
  return (
    <div className="session-timeline" title="Foreground timeline">
      {timelinePlacements(review.timeline).map(({ segment, left, width, categoryKey }) => (
        <span
          key={segment.id}
          className={`timeline-segment ${categoryClass(categoryKey)}`}
          style={{ left: `${left}%`, width: `${width}%` }}
        />
      ))}
    </div>
  );
}
