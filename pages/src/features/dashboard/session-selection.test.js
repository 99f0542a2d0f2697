import { describe, expect, test } from "vitest";
import { chooseSession, dashboardDays, splitByReview } from "./session-selection.js";

const s = (id, reviewStatus = "pending") => ({ id, reviewStatus });
const remembered = s("remembered", "reviewed");
const current = s("current");
const pending = s("pending");
const reviewed = s("reviewed", "reviewed");
const mainOnly = s("main-only", "reviewed");

describe("the session the Session tab shows", () => {
  test.each([
    {
      name: "the remembered session while the list holds it, before the running one",
      input: { listSessions: [current, remembered], rememberedSessionId: "remembered", currentSession: current },
      chosen: "remembered",
    },
    {
      name: "the running session when the remembered one left the list",
      input: { listSessions: [current, pending], rememberedSessionId: "gone", currentSession: current },
      chosen: "current",
    },
    {
      name: "the newest pending session when nothing runs",
      input: { listSessions: [reviewed, pending], rememberedSessionId: null, currentSession: null, pendingSessions: [pending] },
      chosen: "pending",
    },
    {
      name: "the newest session of the main read when none is pending",
      input: { listSessions: [reviewed], rememberedSessionId: null, currentSession: null, mainSessions: [mainOnly, reviewed] },
      chosen: "main-only",
    },
    {
      name: "none when there is no session at all",
      input: { listSessions: [], rememberedSessionId: "remembered", currentSession: null },
      chosen: null,
    },
  ])("$name", ({ input, chosen }) => {
    const selection = chooseSession({ pendingSessions: [], mainSessions: [], ...input });
    expect(selection?.id ?? null).toBe(chosen);
  });
});

test("the lists split by review status and keep the read's order", () => {
  const sessions = [s("a"), s("b", "reviewed"), s("c"), s("d", "reviewed")];
  expect(splitByReview(sessions)).toEqual({
    pendingSessions: [s("a"), s("c")],
    reviewedSessions: [s("b", "reviewed"), s("d", "reviewed")],
  });
});

test.each([
  ["session", 7, 90],
  ["today", 30, 1],
  ["trends", 30, 30],
])("the %s tab with range %i reads %i days", (tab, range, days) => {
  expect(dashboardDays(tab, range)).toBe(days);
});
