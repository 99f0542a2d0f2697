import { activityCategories } from "./categories.js";
import { formatSeconds } from "./durations.js";

// Every key counts toward a day's height, drawn or not, so away and short
// time show as the bar's bare background.
export function dayTotal(totals) {
  return Object.values(totals).reduce((sum, seconds) => sum + seconds, 0);
}

// The coloured layers of one day, bottom up: the four categories in their
// order, then unclassified time. Each is its share of the day's total.
function dayLayers(totals, total) {
  const layers = activityCategories
    .filter((key) => key in totals && totals[key] !== 0)
    .map((key) => ({ key, percent: (totals[key] / total) * 100 }));
  if ((totals.unclassified ?? 0) > 0) {
    layers.push({ key: "unclassified", percent: (totals.unclassified / total) * 100 });
  }
  return layers;
}

// One column per daily entry, in the host's order, scaled to the largest day.
export function trendColumns(daily) {
  const totals = daily.map((day) => dayTotal(day.categoryTotals));
  const scale = Math.max(1, ...totals);
  return daily.map((day, index) => {
    const total = totals[index];
    return {
      localDate: day.localDate,
      label: day.localDate.slice(5),
      tooltip: `${day.localDate}: ${formatSeconds(total)}`,
      heightPercent: Math.max(2, (total / scale) * 100),
      layers: dayLayers(day.categoryTotals, total),
    };
  });
}
