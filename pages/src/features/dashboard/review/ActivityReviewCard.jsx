import { activityCategories, categoryClass, categoryLabels } from "../categories.js";
import { formatSeconds } from "../durations.js";
import { isChromeSource, sourceDisplayName } from "../source-names.js";

function secondLine(source) {
  return isChromeSource(source) ? "chrome.exe" : (source.executable ?? "");
}

// One activity of the session with its category choice and the tick that
// turns the choice into a rule.
export function ActivityReviewCard({ activity, value, onChange, disabled = false }) {
  const name = sourceDisplayName(activity.source);
  return (
    <article className={`activity-review-card ${categoryClass(value.category || "unclassified")}`}>
      <div className="activity-review-card__identity">
        <span className="source-mark">APP</span>
        <span className="activity-review-card__names">
          <strong className="activity-review-card__name" title={name}>
            {name}
          </strong>
          <span className="activity-review-card__detail">{secondLine(activity.source)}</span>
        </span>
      </div>
      <span className="activity-review-card__time">{formatSeconds(activity.durationSecs)}</span>
      <select
        className="activity-review-card__category"
        aria-label={`Classify ${name}`}
        value={value.category}
        disabled={disabled}
        onChange={(event) => onChange({ ...value, category: event.target.value })}
      >
        <option value="" disabled>
          Choose category
        </option>
        {activityCategories.map((category) => (
          <option key={category} value={category}>
            {categoryLabels[category]}
          </option>
        ))}
      </select>
      <label className="compact-check">
        <input
          type="checkbox"
          checked={value.useNextTime}
          disabled={disabled}
          onChange={(event) => onChange({ ...value, useNextTime: event.target.checked })}
        />
        Use this next time
      </label>
    </article>
  );
}
