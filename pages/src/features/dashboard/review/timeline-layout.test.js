import { expect, test } from "vitest";
import { timelineSegment } from "../../../../test-support/session-reviews.js";
import { timelinePlacements } from "./timeline-layout.js";

const hours = (h) => h * 3_600_000;

test("a single segment fills the band", () => {
  const [placed] = timelinePlacements([timelineSegment({ startedAtEpochMs: 5000, endedAtEpochMs: 65_000 })]);
  expect(placed).toMatchObject({ left: 0, width: 100 });
});

test("segments sit at their share of the span; a one-second switch is drawn 0.25 % wide", () => {
  const placed = timelinePlacements([
    timelineSegment({ startedAtEpochMs: 0, endedAtEpochMs: hours(0.5) }),
    timelineSegment({ startedAtEpochMs: hours(0.5), endedAtEpochMs: hours(0.5) + 1000 }),
    timelineSegment({ startedAtEpochMs: hours(1.5), endedAtEpochMs: hours(2) }),
  ]);
  expect(placed.map(({ left, width }) => [left, width])).toEqual([
    [0, 25],
    [25, 0.25],
    [75, 25],
  ]);
});

test("a timeline with no length still places its segments", () => {
  const placed = timelinePlacements([timelineSegment({ startedAtEpochMs: 7, endedAtEpochMs: 7 })]);
  expect(placed.map(({ left, width }) => [left, width])).toEqual([[0, 0.25]]);
});

test.each([
  [{ bucket: "activity", category: "neutral" }, "neutral"],
  [{ bucket: "break", category: "break" }, "break"],
  [{ bucket: "away", category: "neutral" }, "neutral"],
  [{ bucket: "tracking-paused", category: null }, "trackingpaused"],
  [{ bucket: "away", category: null }, "away"],
  [{ bucket: "private", category: null }, "private"],
  [{ bucket: "activity", category: null }, "activity"],
])("%j is painted as %s", (fields, key) => {
  expect(timelinePlacements([timelineSegment(fields)])[0].categoryKey).toBe(key);
});

test("no segments, nothing placed", () => {
  expect(timelinePlacements([])).toEqual([]);
});
