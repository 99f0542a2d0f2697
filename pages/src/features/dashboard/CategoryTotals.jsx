import { categoryClass, totalsLabel } from "./categories.js";
import { formatSeconds } from "./durations.js";
import "./category-totals.css";

// Largest first; the sort is stable, so equal values keep the host's order.
export function totalsEntries(totals) {
  return Object.entries(totals).sort(([, a], [, b]) => b - a);
}

export function CategoryTotals({ totals }) {
  const entries = totalsEntries(totals);
  if (entries.length === 0) return <p className="muted-text">No category time yet</p>;
  return (
    <div className="category-totals">
      {entries.map(([key, seconds]) => (
        <div key={key} className={`category-total ${categoryClass(key)}`}>
          <span className="category-total__swatch" aria-hidden="true" />
          <span className="category-total__copy">
            <span className="category-total__label">{totalsLabel(key)}</span>
            <span className="category-total__value">{formatSeconds(seconds)}</span>
          </span>
        </div>
      ))}
    </div>
  );
}
