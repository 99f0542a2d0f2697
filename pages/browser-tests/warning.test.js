import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { breakWarningRecord, runtimeSnapshot, settingsRecord } from "../test-support/fixtures/runtime.js";
import { box, computed, screenshotDir, startChromium } from "./chromium-session.js";

let chromium;
beforeAll(async () => {
  chromium = await startChromium();
});
afterAll(() => chromium?.close());

const HEADS_UP = [430, 204];

function headsUp(warning, { soundEnabled = false, answers = {} } = {}) {
  return {
    route: "warning",
    label: "warning",
    size: HEADS_UP,
    waitFor: warning ? ".warning-actions" : "#root > main",
    answers: {
      get_state: { value: runtimeSnapshot({ warning }) },
      get_settings: { value: settingsRecord({ experience: { soundEnabled } }) },
      ...answers,
    },
  };
}

async function withPage(spec, contextOptions, body) {
  const opened = await chromium.openPage(spec, contextOptions);
  try {
    await body(opened);
    expect((await opened.record()).violations).toEqual([]);
    expect(opened.problems).toEqual([]);
  } finally {
    await opened.context.close();
  }
}

// The longest default guidance with the longest coverage list.
const crowdedWarning = () =>
  breakWarningRecord("walk", {
    guidance: breakWarningRecord("lookaway").guidance,
    coveredBreakNames: ["Blink", "Look Away", "Correct Posture"],
  });

describe("the heads-up at 430×204", () => {
  test.each(["light", "dark"])("a full warning with an error keeps every button in view (%s)", async (colorScheme) => {
    const spec = headsUp(crowdedWarning(), { answers: { start_break: { error: "Break walk is not due" } } });
    await withPage(spec, { colorScheme }, async ({ page }) => {
      await page.click('button:has-text("Start now")');
      await page.waitForSelector("[role=alert]");
      expect(await page.textContent("[role=alert]")).toBe("Could not apply that action. Try again.");
      for (const name of ["Start now", "+1m", "+5m", "+10m"]) {
        const button = await box(page, `button:has-text("${name}")`);
        expect(button.top).toBeGreaterThanOrEqual(18);
        expect(button.bottom).toBeLessThanOrEqual(204 - 18);
        expect(button.right).toBeLessThanOrEqual(430 - 18);
      }
      const alert = await box(page, "[role=alert]");
      expect(alert.bottom).toBeLessThanOrEqual(204);
      await page.screenshot({ path: join(screenshotDir, `warning-error-${colorScheme}.png`) });
    });
  });

  test("Start now leads the row and the snoozes sit together at the right", async () => {
    await withPage(headsUp(breakWarningRecord("blink")), {}, async ({ page }) => {
      expect(await page.textContent(".warning-header strong")).toBe("Blink in 5s");
      const [start, one, five, ten] = await page.$$eval(".warning-actions button", (list) =>
        list.map((b) => b.getBoundingClientRect().toJSON()),
      );
      expect(start.left).toBe(18);
      expect(ten.right).toBe(430 - 18);
      expect(five.left - one.right).toBe(7);
      expect(ten.left - five.right).toBe(7);
      expect(one.left - start.right).toBeGreaterThan(7);
      expect(await computed(page, ".warning-icon", "color")).toBe("rgb(47, 185, 145)");
      expect(await computed(page, "main", "background-color")).toBe("rgb(255, 255, 255)");
      await page.screenshot({ path: join(screenshotDir, "warning-blink-light.png") });
    });
  });

  test("between warnings the window holds only the brand mark, in the middle", async () => {
    await withPage(headsUp(null), { colorScheme: "dark" }, async ({ page }) => {
      const mark = await box(page, ".brand-mark");
      expect([mark.width, mark.height]).toEqual([34, 34]);
      expect(mark.left + 17).toBe(215);
      expect(await page.$$eval("button", (list) => list.length)).toBe(0);
    });
  });

  test("warnings in the kept page chime through one context, suspended between chimes", async () => {
    await withPage(headsUp(null, { soundEnabled: true }), {}, async ({ page, emit, record }) => {
      await page.evaluate(() => {
        const Real = window.AudioContext;
        window.__audio = [];
        window.AudioContext = class extends Real {
          constructor() {
            super();
            window.__audio.push(this);
          }
        };
      });
      const settingsReads = async () => (await record()).invokes.filter((call) => call.command === "get_settings").length;
      await emit("state_changed", runtimeSnapshot({ warning: breakWarningRecord("posture") }));
      await page.waitForFunction(() => window.__audio.length === 1);
      await page.waitForFunction(() => window.__audio[0].state === "suspended", null, { timeout: 5000 });
      expect(await settingsReads()).toBe(1);

      await emit("state_changed", runtimeSnapshot({ warning: breakWarningRecord("walk") }));
      await expect.poll(settingsReads, { timeout: 5000 }).toBe(2);
      await page.waitForFunction(() => window.__audio[0].state === "suspended", null, { timeout: 5000 });
      expect(await page.evaluate(() => window.__audio.length)).toBe(1);
    });
  });
});
