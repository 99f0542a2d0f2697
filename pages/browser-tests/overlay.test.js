import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { activeBreakRecord, runtimeSnapshot, settingsRecord } from "../test-support/fixtures/runtime.js";
import { box, computed, screenshotDir, startChromium } from "./chromium-session.js";

let chromium;
beforeAll(async () => {
  chromium = await startChromium();
});
afterAll(() => chromium?.close());

// An overlay window showing `activeBreak`, with the settings and any further
// answers given; `nowOffsetSecs` moves the snapshot's now past the break start.
function overlayAt(size, activeBreak, { reducedMotion = false, nowOffsetSecs = 0, answers = {} } = {}) {
  const nowEpochMs = activeBreak ? activeBreak.startedAtEpochMs + nowOffsetSecs * 1000 : undefined;
  return {
    route: "overlay?primary=1",
    label: "overlay-0",
    size,
    waitFor: activeBreak ? ".overlay-content" : "#root > main",
    answers: {
      get_state: { value: runtimeSnapshot({ nowEpochMs, activeBreak }) },
      get_settings: { value: settingsRecord({ experience: { reducedMotion } }) },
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

const shot = (page, name) => page.screenshot({ path: join(screenshotDir, name), animations: "disabled" });
const FULL_HD = [1920, 1080];

const scenes = [
  // id, page background, accent, scene animations (selector, name)
  ["blink", "rgb(244, 246, 241)", "rgb(47, 185, 145)", [[".scene-blink__eye", "scene-blink"]]],
  ["lookaway", "rgb(242, 245, 246)", "rgb(77, 159, 206)", [[".scene-lookaway__sun", "scene-float"]]],
  ["posture", "rgb(247, 242, 240)", "rgb(233, 110, 97)", [[".scene-posture__head", "scene-breathe"]]],
  [
    "walk",
    "rgb(246, 243, 235)",
    "rgb(212, 154, 57)",
    [
      [".scene-walk__sun", "scene-float"],
      [".scene-walk__step", "scene-step"],
    ],
  ],
];

describe("the break overlay at 1920×1080", () => {
  test.each(scenes)("%s: its scene, palette and controls", async (breakId, background, accent, motions) => {
    await withPage(overlayAt(FULL_HD, activeBreakRecord(breakId, { elapsedSecs: 2 })), {}, async ({ page }) => {
      expect(await computed(page, "main", "background-color")).toBe(background);
      expect(await page.$eval("main", (main) => getComputedStyle(main, "::before").backgroundColor)).toBe(accent);
      expect(await computed(page, ".countdown__track i", "background-color")).toBe(accent);
      for (const [selector, name] of motions) expect(await computed(page, selector, "animation-name")).toBe(name);

      const art = await box(page, ".scene-art");
      expect(art.width).toBeGreaterThan(600);
      expect(art.right).toBeLessThanOrEqual(1920);
      // The text column sits left, clear of the drawing.
      const column = await box(page, ".overlay-content__inner");
      expect(column.left).toBeCloseTo(115.2, 0);
      expect(column.right).toBeLessThan(art.left);
      for (const name of ["End early", "Snooze 5m", "Skip"]) {
        const button = await box(page, `button:has-text("${name}")`);
        expect(button.bottom).toBeLessThanOrEqual(1080);
        expect(button.height).toBe(44);
      }
      await shot(page, `overlay-${breakId}-1920x1080.png`);
    });
  });

  test("the walk's footsteps follow each other", async () => {
    await withPage(overlayAt(FULL_HD, activeBreakRecord("walk")), {}, async ({ page }) => {
      const delays = await page.$$eval(".scene-walk__step", (steps) => steps.map((s) => getComputedStyle(s).animationDelay));
      expect(delays).toEqual(["0s", "0.45s", "0.9s"]);
    });
  });

  test("a break the user added shows the frame alone, the counter 04 and the base palette", async () => {
    const activeBreak = activeBreakRecord("stretch", { accent: "teal" });
    await withPage(overlayAt(FULL_HD, activeBreak), {}, async ({ page }) => {
      expect(await page.$$eval(".scene-art", (list) => list.length)).toBe(0);
      expect(await page.textContent(".break-scene__counter")).toBe("04");
      expect(await page.textContent(".overlay-duration")).toBe("Break");
      expect(await computed(page, "main", "background-color")).toBe("rgb(245, 244, 239)");
      // No accent: the bar and the fill take no colour.
      expect(await page.$eval("main", (main) => getComputedStyle(main, "::before").backgroundColor)).toBe("rgba(0, 0, 0, 0)");
      await shot(page, "overlay-unknown-1920x1080.png");
    });
  });

  test("follows the snapshots: the clock moves, End early opens, a press reaches the host", async () => {
    const activeBreak = activeBreakRecord("posture");
    await withPage(overlayAt(FULL_HD, activeBreak), {}, async ({ page, emit, record }) => {
      expect(await page.isDisabled('button:has-text("End early")')).toBe(true);
      const later = { ...activeBreak, remainingSecs: 3 };
      expect(
        await emit("state_changed", runtimeSnapshot({ nowEpochMs: activeBreak.endEarlyAtEpochMs, activeBreak: later })),
      ).toBe(1);
      await page.waitForFunction(() => document.querySelector(".countdown__time time").textContent === "0:03");
      expect(await page.isDisabled('button:has-text("End early")')).toBe(false);
      await page.click('button:has-text("End early")');
      expect((await record()).invokes.filter((call) => call.command.endsWith("_break"))).toEqual([
        { command: "complete_break", args: { breakId: "posture" } },
      ]);
    });
  });
});

describe("the break overlay in the dark scheme", () => {
  test.each([
    ["blink", "rgb(32, 58, 50)"],
    ["lookaway", "rgb(32, 55, 68)"],
    ["posture", "rgb(67, 44, 42)"],
    ["walk", "rgb(64, 53, 31)"],
  ])("%s shares the dark background and keeps its own panel", async (breakId, panel) => {
    await withPage(overlayAt(FULL_HD, activeBreakRecord(breakId)), { colorScheme: "dark" }, async ({ page }) => {
      expect(await computed(page, "main", "background-color")).toBe("rgb(27, 31, 29)");
      expect(await computed(page, "main", "color")).toBe("rgb(242, 243, 238)");
      expect(await computed(page, ".break-scene__panel", "background-color")).toBe(panel);
      if (breakId === "blink" || breakId === "walk") await shot(page, `overlay-${breakId}-dark.png`);
    });
  });

  test.each([
    ["light", "rgb(32, 35, 34)"],
    ["dark", "rgb(242, 243, 238)"],
  ])("with no break the %s sheet is plain overlay ink", async (colorScheme, ink) => {
    await withPage(overlayAt(FULL_HD, null), { colorScheme }, async ({ page }) => {
      expect(await page.$eval("main", (main) => [main.className, main.childElementCount])).toEqual([
        "overlay-shell overlay-shell--empty",
        0,
      ]);
      expect(await computed(page, "main", "background-color")).toBe(ink);
      expect(await page.$eval("main", (main) => getComputedStyle(main, "::before").content)).toBe("none");
    });
  });
});

describe("the break overlay in smaller windows", () => {
  const coveringBreak = () => activeBreakRecord("walk", { elapsedSecs: 30 });

  test("1000 px wide: the column is centred over a faint backdrop", async () => {
    await withPage(overlayAt([1000, 800], coveringBreak()), {}, async ({ page }) => {
      const column = await box(page, ".overlay-content__inner");
      expect((column.left + column.right) / 2).toBeCloseTo(500, 0);
      expect(await computed(page, ".overlay-content__inner", "text-align")).toBe("center");
      expect(await computed(page, ".scene-art", "opacity")).toBe("0.14");
      expect(await computed(page, ".break-scene__panel", "opacity")).toBe("0.72");
      expect(await computed(page, ".break-scene__rule--top", "display")).toBe("none");
      await shot(page, "overlay-walk-1000x800.png");
    });
  });

  test("700 px high: smaller headline and clock", async () => {
    await withPage(overlayAt([1280, 680], coveringBreak()), {}, async ({ page }) => {
      expect(await computed(page, ".overlay-content h1", "font-size")).toBe("30px");
      expect(await computed(page, ".countdown__time time", "font-size")).toBe("50px");
      expect(await computed(page, ".overlay-signature", "display")).toBe("flex");
    });
  });

  test("500 px high: no signature and the column starts at the top", async () => {
    await withPage(overlayAt([1280, 500], coveringBreak()), {}, async ({ page }) => {
      expect(await computed(page, ".overlay-signature", "display")).toBe("none");
      expect((await box(page, ".overlay-content__inner")).top).toBe(48);
      expect(await computed(page, ".overlay-content h1", "font-size")).toBe("25px");
      expect(await computed(page, ".countdown__time time", "font-size")).toBe("42px");
      const skip = await box(page, 'button:has-text("Skip")');
      expect(skip.bottom).toBeLessThanOrEqual(500);
      await shot(page, "overlay-walk-1280x500.png");
    });
  });

  test("600×520: the width rules win, and the controls stack", async () => {
    await withPage(overlayAt([600, 520], coveringBreak()), {}, async ({ page }) => {
      expect(await computed(page, ".overlay-content h1", "font-size")).toBe("30px");
      expect(await computed(page, ".countdown__time time", "font-size")).toBe("54px");
      const lefts = await page.$$eval(".overlay-actions button", (list) => list.map((b) => b.getBoundingClientRect().left));
      expect(new Set(lefts).size).toBe(1);
      await shot(page, "overlay-walk-600x520.png");
    });
  });
});

describe("the break overlay and motion", () => {
  test("Reduced motion stills the scene while the countdown still glides", async () => {
    await withPage(overlayAt(FULL_HD, activeBreakRecord("walk"), { reducedMotion: true }), {}, async ({ page }) => {
      await page.waitForSelector(".break-scene.is-still");
      const names = await page.$$eval(".break-scene *", (list) => [
        ...new Set(list.map((e) => getComputedStyle(e).animationName)),
      ]);
      expect(names).toEqual(["none"]);
      expect(await computed(page, ".countdown__track i", "transition-duration")).toBe("0.9s");
    });
  });

  test("the system's reduced motion stops everything, the countdown included", async () => {
    await withPage(overlayAt(FULL_HD, activeBreakRecord("blink")), { reducedMotion: "reduce" }, async ({ page }) => {
      const moving = await page.$$eval(
        "main, main *",
        (list) =>
          list.filter((e) => {
            const style = getComputedStyle(e);
            return style.animationName !== "none" || !["0s", ""].includes(style.transitionDuration);
          }).length,
      );
      expect(moving).toBe(0);
      expect(await page.$$eval(".break-scene.is-still", (list) => list.length)).toBe(0);
    });
  });
});
