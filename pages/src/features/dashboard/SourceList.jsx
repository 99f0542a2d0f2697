import { formatSeconds } from "./durations.js";
import { sourceDisplayName } from "./source-names.js";

// Bars are relative to the first (longest) row.
export function SourceList({ activities }) {
  if (activities.length === 0) return <p className="muted-text">No meaningful activity yet</p>;
  const reference = Math.max(1, activities[0].durationSecs);
  return (
    <ul className="source-list">
      {activities.map((activity) => {
        const name = sourceDisplayName(activity.source);
        return (
          <li key={activity.source.id} className="source-list__row">
            <span className="source-list__copy">
              <span className="source-list__name" title={name}>
                {name}
              </span>
              <span className="source-list__duration">{formatSeconds(activity.durationSecs)}</span>
            </span>
            <span className="source-list__track" aria-hidden="true">
              <span className="source-list__fill" style={{ width: `${(activity.durationSecs / reference) * 100}%` }} />
            </span>
          </li>
        );
      })}
    </ul>
  );
}
