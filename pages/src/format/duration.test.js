import { describe, expect, test } from "vitest";
import { formatClock, formatDuration } from "./duration.js";

describe("formatDuration", () => {
  test.each([
    [0, "0s"],
    [59, "59s"],
    [59.01, "1m"],
    [59.2, "1m"],
    [61, "1m 1s"],
    [599, "9m 59s"],
    [600, "10m"],
    [605, "10m"],
    [659, "10m"],
    [3599, "59m"],
    [3600, "1h 0m"],
    [7325, "2h 2m"],
    [86400, "24h 0m"],
    [-3, "0s"],
    [-0.4, "0s"],
  ])("%s seconds read %s", (seconds, text) => {
    expect(formatDuration(seconds)).toBe(text);
  });
});

describe("formatClock", () => {
  test.each([
    [0, "0:00"],
    [59, "0:59"],
    [65, "1:05"],
    [600, "10:00"],
    [3599.5, "1:00:00"],
    [3600, "1:00:00"],
    [3725, "1:02:05"],
    [36000, "10:00:00"],
    [-3, "0:00"],
  ])("%s seconds read %s", (seconds, text) => {
    expect(formatClock(seconds)).toBe(text);
  });
});
