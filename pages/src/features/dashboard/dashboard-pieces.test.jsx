import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, test, vi } from "vitest";
import { activityAggregate, activityDashboard, dailySummary } from "../../../test-support/activity-dashboards.js";
import { activitySession } from "../../../test-support/activity-sessions.js";
import { CategoryTotals } from "./CategoryTotals.jsx";
import { totalsLabel } from "./categories.js";
import { formatSeconds } from "./durations.js";
import { SessionList } from "./SessionList.jsx";
import { SourceList } from "./SourceList.jsx";
import { TodayTab } from "./TodayTab.jsx";
import { TrendsTab } from "./TrendsTab.jsx";

afterEach(cleanup);

const metrics = () =>
  [...document.querySelectorAll(".metric")].map((tile) => [
    tile.querySelector(".metric__label").textContent,
    tile.querySelector(".metric__value").textContent,
  ]);

describe("category totals", () => {
  test("largest first, equal values in the order received, zero values shown, keys labelled", () => {
    render(
      <CategoryTotals
        totals={{ neutral: 600, "tracking-paused": 0, shortActivity: 1800, privateActivity: 600, productive: 3600 }}
      />,
    );
    const entries = [...document.querySelectorAll(".category-total")];
    expect(entries.map((entry) => entry.textContent)).toEqual([
      "Productive1h 0m",
      "Short Activity30m",
      "Neutral10m",
      "Private Activity10m",
      "Tracking-paused0s",
    ]);
    expect(entries[0].className).toBe("category-total category-productive");
    expect(entries[4].className).toBe("category-total category-tracking-paused");
  });

  test("an empty object says so", () => {
    render(<CategoryTotals totals={{}} />);
    expect(screen.getByText("No category time yet")).toBeTruthy();
  });

  test.each([
    ["shortActivity", "Short Activity"],
    ["privateActivity", "Private Activity"],
    ["tracking-paused", "Tracking-paused"],
    ["unclassified", "Unclassified"],
    ["break", "Break"],
  ])("%s is labelled %s", (key, label) => {
    expect(totalsLabel(key)).toBe(label);
  });

  test.each([
    [59.5, "1m"],
    [59.4, "59s"],
    [0, "0s"],
    [5399.5, "1h 30m"],
  ])("%f seconds read %s", (seconds, text) => {
    expect(formatSeconds(seconds)).toBe(text);
  });
});

describe("lists", () => {
  test("sources: Chrome under one name, bars relative to the first row", () => {
    render(
      <SourceList
        activities={[
          activityAggregate({ durationSecs: 1200, source: { name: "Editor" } }),
          activityAggregate({ durationSecs: 600, source: { kind: "browser", executable: null, name: "Page title" } }),
          activityAggregate({ durationSecs: 300, source: { executable: "Chrome.EXE", name: "chrome" } }),
        ]}
      />,
    );
    const names = [...document.querySelectorAll(".source-list__name")].map((name) => name.textContent);
    expect(names).toEqual(["Editor", "Google Chrome", "Google Chrome"]);
    const widths = [...document.querySelectorAll(".source-list__fill")].map((fill) => fill.style.width);
    expect(widths).toEqual(["100%", "50%", "25%"]);
  });

  test("empty lists say so", () => {
    render(
      <>
        <SourceList activities={[]} />
        <SessionList sessions={[]} />
      </>,
    );
    expect(screen.getByText("No meaningful activity yet")).toBeTruthy();
    expect(screen.getByText("No sessions today")).toBeTruthy();
  });

  test("a session row shows its status badge, start time, active time and review status", () => {
    const started = new Date(2026, 2, 14, 9, 5).getTime();
    render(<SessionList sessions={[activitySession({ startedAtEpochMs: started, activeSecs: 5400, status: "partial" })]} />);
    const row = document.querySelector(".session-list__row");
    expect(row.querySelector(".session-state").className).toBe("session-state session-state--partial");
    expect(row.textContent).toContain(new Date(started).toLocaleTimeString([], { hour: "2-digit", minute: "2-digit" }));
    expect(row.textContent).toContain("1h 30m");
    expect(row.querySelector(".session-list__review").textContent).toBe("pending");
  });
});

describe("Today", () => {
  test("with no sessions: zero metrics with the host's pending count and every empty text", () => {
    render(<TodayTab dashboard={activityDashboard({ pendingReviews: 3 })} pendingSessions={[]} openSession={() => {}} />);
    expect(metrics()).toEqual([
      ["Active time", "0s"],
      ["Sessions", "0"],
      ["Pending reviews", "3"],
      ["Break time", "0s"],
    ]);
    for (const text of ["No sessions today", "No meaningful activity yet", "No category time yet"]) {
      expect(screen.getByText(text)).toBeTruthy();
    }
    expect(document.querySelector(".pending-review-queue")).toBeNull();
  });
});

describe("Trends", () => {
  const rangeDashboard = activityDashboard({
    sessions: [
      activitySession({ status: "complete" }),
      activitySession({ status: "partial" }),
      activitySession({ status: "active" }),
      activitySession({ status: "complete" }),
    ],
    activeSecs: 25_200,
    breakSecs: 900,
    categoryTotals: { productive: 3600, distraction: 59.5 },
    activities: Array.from({ length: 10 }, (_, i) => activityAggregate({ durationSecs: 1000 - i })),
    daily: [dailySummary("2026-03-13", { productive: 3600 }), dailySummary("2026-03-14", { away: 60 })],
  });

  test("metrics count only complete sessions and read distraction from the totals", () => {
    render(<TrendsTab dashboard={rangeDashboard} range={30} setRange={() => {}} />);
    expect(metrics()).toEqual([
      ["Active time", "7h 0m"],
      ["Completed sessions", "2"],
      ["Distraction", "1m"],
      ["Break time", "15m"],
    ]);
    expect(document.querySelectorAll(".source-list__row")).toHaveLength(8);
  });

  test("the chart is labelled with its range and draws one column per day with its tooltip", () => {
    render(<TrendsTab dashboard={rangeDashboard} range={30} setRange={() => {}} />);
    const chart = screen.getByRole("region", { name: "30 day category time" });
    const days = chart.querySelectorAll(".trend-day");
    expect([...days].map((day) => day.title)).toEqual(["2026-03-13: 1h 0m", "2026-03-14: 1m"]);
    expect(days[0].querySelector(".trend-day__bar").style.height).toBe("100%");
    expect(days[0].querySelector(".trend-day__layer").className).toBe("trend-day__layer category-productive");
    expect(days[1].querySelectorAll(".trend-day__layer")).toHaveLength(0);
  });

  test("without days the chart says so while totals and sources still show", () => {
    render(<TrendsTab dashboard={{ ...rangeDashboard, daily: [] }} range={7} setRange={() => {}} />);
    expect(screen.getByText("No tracked activity in this range.")).toBeTruthy();
    expect(document.querySelectorAll(".category-total")).toHaveLength(2);
  });

  test("the range buttons mark the current range and hand others on", () => {
    const setRange = vi.fn();
    render(<TrendsTab dashboard={rangeDashboard} range={7} setRange={setRange} />);
    const buttons = screen.getAllByRole("button");
    expect(buttons.map((button) => [button.textContent, button.className])).toEqual([
      ["7 days", "is-active"],
      ["30 days", ""],
      ["90 days", ""],
    ]);
    fireEvent.click(screen.getByRole("button", { name: "90 days" }));
    expect(setRange).toHaveBeenCalledWith(90);
  });
});
