import { describe, expect, test } from "vitest";
import { dailySummary } from "../../../test-support/activity-dashboards.js";
import { dayTotal, trendColumns } from "./trend-chart.js";

describe("trend chart maths", () => {
  test("a day's total counts every key, drawn or not", () => {
    expect(dayTotal({ productive: 100, away: 50, shortActivity: 25, "tracking-paused": 25 })).toBe(200);
    expect(dayTotal({})).toBe(0);
  });

  test("bars scale to the largest day; away-only days stand bare, empty days get a 2 % stub", () => {
    const columns = trendColumns([
      dailySummary("2026-03-12", { productive: 3600, neutral: 1800, unclassified: 1800 }),
      dailySummary("2026-03-13", { away: 1800 }),
      dailySummary("2026-03-14", {}),
      dailySummary("2026-03-15", { away: 72 }),
    ]);
    expect(columns.map((column) => column.heightPercent)).toEqual([100, 25, 2, 2]);
    expect(columns[1].layers).toEqual([]);
    expect(columns.map((column) => column.label)).toEqual(["03-12", "03-13", "03-14", "03-15"]);
    expect(columns[0].tooltip).toBe("2026-03-12: 2h 0m");
    expect(columns[2].tooltip).toBe("2026-03-14: 0s");
  });

  test("layers stack in category order with unclassified last, each its share of the day", () => {
    const [column] = trendColumns([
      dailySummary("2026-03-14", {
        unclassified: 400,
        break: 100,
        away: 200,
        productive: 200,
        distraction: 0,
        shortActivity: 100,
      }),
    ]);
    expect(column.layers).toEqual([
      { key: "productive", percent: 20 },
      { key: "break", percent: 10 },
      { key: "unclassified", percent: 40 },
    ]);
  });

  test("a scale of at least one second keeps tiny days finite", () => {
    const [column] = trendColumns([dailySummary("2026-03-14", { productive: 0.5 })]);
    expect(column.heightPercent).toBe(50);
    expect(column.layers).toEqual([{ key: "productive", percent: 100 }]);
  });
});
