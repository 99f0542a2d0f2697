import { describe, expect, test } from "vitest";
import { carriedChoices, choiceMissing, classificationsFrom, hasUnsavedChoices, startingChoices } from "./review-choices.js";

const activity = (id, category = null) => ({ source: { id }, durationSecs: 600, category, qualifying: true });

describe("review choices", () => {
  test("a missing choice is judged over the activities, not over the choices held", () => {
    const activities = [activity(1, "neutral"), activity(2)];
    expect(choiceMissing(activities, new Map([[1, { category: "neutral", useNextTime: false }]]))).toBe(true);
    expect(choiceMissing(activities, new Map([[9, { category: "break", useNextTime: false }]]))).toBe(true);
    expect(choiceMissing([activity(1)], new Map([[1, { category: "break", useNextTime: false }]]))).toBe(false);
    expect(choiceMissing([], new Map())).toBe(false);
  });

  test("choices are unsaved once a category or a tick differs from what the host gave", () => {
    const activities = [activity(1, "neutral"), activity(2)];
    const choices = startingChoices(activities);
    expect(hasUnsavedChoices(activities, choices)).toBe(false);
    expect(hasUnsavedChoices(activities, new Map(choices).set(1, { category: "neutral", useNextTime: true }))).toBe(true);
    expect(hasUnsavedChoices(activities, new Map(choices).set(2, { category: "break", useNextTime: false }))).toBe(true);
  });

  test("fresh data for the same session keeps what was chosen and starts new sources from the host", () => {
    const previous = new Map([
      [1, { category: "break", useNextTime: true }],
      [4, { category: "neutral", useNextTime: false }],
    ]);
    const carried = carriedChoices(previous, [activity(1, "productive"), activity(2, "distraction")]);
    expect([...carried]).toEqual([
      [1, { category: "break", useNextTime: true }],
      [2, { category: "distraction", useNextTime: false }],
    ]);
  });

  test("classifications follow the activities' order, never domain-wide", () => {
    const choices = new Map([
      [2, { category: "break", useNextTime: true }],
      [1, { category: "neutral", useNextTime: false }],
    ]);
    expect(classificationsFrom([activity(1), activity(2)], choices)).toEqual([
      { sourceId: 1, category: "neutral", useNextTime: false, domainWide: false },
      { sourceId: 2, category: "break", useNextTime: true, domainWide: false },
    ]);
  });
});
