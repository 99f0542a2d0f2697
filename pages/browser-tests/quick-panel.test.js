import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { runtimeSnapshot, timerSnapshot } from "../test-support/runtime-snapshots.js";
import { trackingStatus } from "../test-support/tracking-status.js";
import { horizontalOverflow, screenshotDir, startChromiumPages } from "./chromium-pages.js";

let chromium;
beforeAll(async () => {
  chromium = await startChromiumPages();
});
afterAll(async () => {
  await chromium?.close();
});

const openQuick = ({ snapshot = runtimeSnapshot(), tracking = trackingStatus(), scheme = "light", extra = {} } = {}) =>
  chromium.open({
    route: "quick",
    label: "quick",
    size: [420, 660],
    scheme,
    ready: ".quick-content",
    answers: {
      get_state: { ok: snapshot },
      get_tracking_status: { ok: tracking },
      pause: { ok: null },
      show_settings: { ok: null },
      show_dashboard: { ok: null },
      ...extra,
    },
  });

// The longest texts the panel can be given: a long break name, a bundle
// sub-line naming it, a long pause label and a pending count.
const crowded = runtimeSnapshot({
  paused: true,
  status: "Paused",
  pauseLabel: "Paused until 23:59",
  timers: [
    timerSnapshot({ id: "blink", name: "Blink", remainingSecs: 4, progress: 0.99 }),
    timerSnapshot({ id: "lookaway", name: "Look Away", accent: "sky", bundledInto: "long" }),
    timerSnapshot({ id: "posture", name: "Correct Posture", accent: "coral", snoozed: true, remainingSecs: 599 }),
    timerSnapshot({
      id: "long",
      name: "A very long break name that keeps going well past the panel",
      accent: "sun",
      intervalSecs: 14400,
      remainingSecs: 13000,
    }),
  ],
});

describe("the quick panel in Chromium", () => {
  test.each([
    ["quick-panel-light.png", "light", runtimeSnapshot(), trackingStatus({ pendingReviews: 2 })],
    ["quick-panel-dark.png", "dark", runtimeSnapshot(), trackingStatus({ pendingReviews: 2 })],
    ["quick-panel-paused.png", "light", crowded, trackingStatus({ currentSessionActiveSecs: 9000, pendingReviews: 12 })],
    ["quick-panel-paused-dark.png", "dark", crowded, trackingStatus({ currentSessionActiveSecs: 9000, pendingReviews: 12 })],
  ])("%s: fits 420 by 660 in the %s scheme without sideways overflow", async (file, scheme, snapshot, tracking) => {
    const { context, page, problems, record } = await openQuick({ snapshot, tracking, scheme });
    try {
      expect(await horizontalOverflow(page)).toEqual([]);
      const content = await page.$eval(".quick-content", (element) => [element.scrollHeight, element.clientHeight]);
      expect(content[0]).toBeLessThanOrEqual(content[1]);
      expect(await page.$eval(".next-break__name", (element) => element.getBoundingClientRect().width)).toBeLessThanOrEqual(240);
      expect(await page.$eval(".quick-shell", (element) => getComputedStyle(element).backgroundColor)).toBe(
        scheme === "dark" ? "rgb(24, 27, 26)" : "rgb(246, 245, 241)",
      );
      await page.screenshot({ path: join(screenshotDir, file) });
      expect((await record()).violations).toEqual([]);
      expect(problems).toEqual([]);
    } finally {
      await context.close();
    }
  });

  test("the closed pause menu pauses nothing from the keyboard; a choice from the open list does", async () => {
    const { context, page, problems, sent } = await openQuick();
    try {
      await page.focus(".pause-control__menu");
      const keys = ["ArrowDown", "ArrowUp", "ArrowRight", "ArrowLeft", "End", "PageDown", "f", "u"];
      const held = ["Shift+ArrowRight", "Control+ArrowDown", "Control+End", "Control+PageDown", "Alt+Home"];
      for (const key of [...keys, ...held]) {
        await page.keyboard.press(key);
        // Close whatever list the key opened, as a user changing their mind.
        await page.keyboard.press("Escape");
      }
      expect(await sent("pause")).toEqual([]);
      expect(await page.$eval(".pause-control__menu", (menu) => menu.value)).toBe("");

      // Arrow down opens the list, the next one moves in it, Enter chooses.
      await page.keyboard.press("ArrowDown");
      await page.keyboard.press("ArrowDown");
      await page.keyboard.press("Enter");
      await page.waitForFunction(() => window.__zemboRecord.invokes.some((call) => call.command === "pause"));
      expect(await sent("pause")).toEqual([{ command: "pause", args: { mode: "15m" } }]);
      expect(await page.$eval(".pause-control__menu", (menu) => menu.value)).toBe("");

      await page.selectOption(".pause-control__menu", "indefinite");
      await page.waitForFunction(() => window.__zemboRecord.invokes.filter((call) => call.command === "pause").length === 2);
      expect((await sent("pause"))[1].args).toEqual({ mode: "indefinite" });
      expect(problems).toEqual([]);
    } finally {
      await context.close();
    }
  });

  test("follows state_changed: a pause swaps the menu for Resume breaks", async () => {
    const { context, page, emit, sent } = await openQuick({ extra: { resume: { ok: null } } });
    try {
      await emit("state_changed", runtimeSnapshot({ paused: true, status: "Paused", pauseLabel: "Paused until resumed" }));
      await page.click("text=Resume breaks");
      await page.waitForFunction(() => window.__zemboRecord.invokes.some((call) => call.command === "resume"));
      expect(await page.textContent(".quick-status")).toBe("Paused until resumed");
      await page.click("button[aria-label='Open Settings']");
      await page.click("button[aria-label='Open Dashboard']");
      expect((await sent("show_settings")).length + (await sent("show_dashboard")).length).toBe(2);
    } finally {
      await context.close();
    }
  });
});
