import { categoryClass } from "./categories.js";
import { trendColumns } from "./trend-chart.js";

export function TrendChart({ daily, range }) {
  const columns = trendColumns(daily);
  return (
    <section className="trend-chart" aria-label={`${range} day category time`}>
      {columns.length === 0 ? (
        <p className="muted-text">No tracked activity in this range.</p>
      ) : (
        <div className="trend-chart__days">
          {columns.map((column) => (
            <div key={column.localDate} className="trend-day" title={column.tooltip}>
              <div className="trend-day__slot">
                <div className="trend-day__bar" style={{ height: `${column.heightPercent}%` }}>
                  {column.layers.map((layer) => (
                    <span
                      key={layer.key}
                      className={`trend-day__layer ${categoryClass(layer.key)}`}
                      style={{ height: `${layer.percent}%` }}
                    />
                  ))}
                </div>
              </div>
              <span className="trend-day__date">{column.label}</span>
            </div>
          ))}
        </div>
      )}
    </section>
  );
}
