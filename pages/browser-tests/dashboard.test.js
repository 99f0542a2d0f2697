import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { sampleHistoryScene, sceneAnswers, workdayScene } from "../test-support/dashboard-scenes.js";
import { screenshotDir, startChromiumPages } from "./chromium-pages.js";

const here = dirname(fileURLToPath(import.meta.url));
const outputDir = join(here, "..", "test-output");

// The sample history's records (scripts/sample-page-records.sh writes them).
const fixtures = join(here, "fixtures");
const sampleDashboardFile = join(fixtures, "sample-history-dashboard.json");
const sampleReviewFile = join(fixtures, "sample-history-review.json");
const sampleRecords =
  existsSync(sampleDashboardFile) && existsSync(sampleReviewFile)
    ? {
        dashboard: JSON.parse(readFileSync(sampleDashboardFile, "utf8")),
        review: JSON.parse(readFileSync(sampleReviewFile, "utf8")),
      }
    : null;

const sizes = [
  [1180, 780],
  [920, 660],
];

let chromium;
beforeAll(async () => {
  chromium = await startChromiumPages();
});
afterAll(async () => {
  await chromium?.close();
});

// Opens the dashboard on a scene of host answers; clean() checks that
// nothing went wrong on the way.
async function openDashboard(scene, { size = sizes[0], scheme = "light", reducedMotion } = {}) {
  const opened = await chromium.open({
    route: "dashboard",
    label: "dashboard",
    size,
    scheme,
    reducedMotion,
    answers: sceneAnswers(scene),
    ready: ".dashboard-content",
  });
  const clean = async () => {
    expect((await opened.record()).violations).toEqual([]);
    expect(opened.problems).toEqual([]);
  };
  return { ...opened, clean };
}

async function showTab(page, name, ready) {
  await page.click(`.dashboard-tabs button:has-text("${name}")`);
  await page.waitForSelector(ready);
}

const computed = (page, selector, property) =>
  page.$eval(selector, (element, name) => getComputedStyle(element).getPropertyValue(name), property);

// Nothing in the content area runs past its right edge (the chart scrolls
// inside itself).
const overflowsSideways = (page) => page.$eval(".dashboard-content", (content) => content.scrollWidth > content.clientWidth);

describe("the dashboard in Chromium", () => {
  describe.each(sizes)("at %i by %i", (width, height) => {
    test.each(["light", "dark"])("every tab draws in the %s scheme without error or policy violation", async (scheme) => {
      const { context, page, clean } = await openDashboard(workdayScene(), { size: [width, height], scheme });
      const shot = (tab) => page.screenshot({ path: join(screenshotDir, `dashboard-${tab}-${width}x${height}-${scheme}.png`) });
      try {
        await page.waitForSelector(".session-summary");
        expect(await page.textContent(".session-summary__heading")).toBe("Current session");
        expect(await overflowsSideways(page)).toBe(false);
        await shot("session");
        await page.$eval("#session-review", (review) => review.scrollIntoView({ block: "start" }));
        await shot("session-review");

        await showTab(page, "Today", ".dashboard-content--today .metric-strip");
        expect(await page.$$eval(".pending-review-queue__row", (rows) => rows.length)).toBe(3);
        expect(await overflowsSideways(page)).toBe(false);
        await shot("today");

        await showTab(page, "Trends", ".dashboard-content--trends .trend-day");
        expect(await overflowsSideways(page)).toBe(false);
        await shot("trends");

        expect(await computed(page, ".dashboard-shell", "background-color")).toBe(
          scheme === "dark" ? "rgb(24, 27, 26)" : "rgb(246, 245, 241)",
        );
        await clean();
      } finally {
        await context.close();
      }
    });
  });

  test("opening a pending session from Today shows its review, and saving sends the choices", async () => {
    const { context, page, record, clean } = await openDashboard(workdayScene());
    try {
      await showTab(page, "Today", ".pending-review-queue");
      await page.click(".pending-review-queue__row:has-text('partial') button");
      await page.waitForSelector(".session-summary__heading:has-text('Session on')");
      expect(await page.getAttribute(".dashboard-tabs button.is-active", "class")).toBe("is-active");
      const button = page.locator(".session-review-footer button");
      expect(await button.isDisabled()).toBe(true);
      for (const select of await page.$$(".activity-review-card__category")) {
        if ((await select.inputValue()) === "") await select.selectOption("neutral");
      }
      await page.locator(".compact-check input").first().check();
      await page.screenshot({ path: join(screenshotDir, "dashboard-review-choices.png") });
      await button.click();
      await page.waitForSelector(".session-summary");
      const save = (await record()).invokes.find((call) => call.command === "complete_session_review");
      expect(save.args.sessionId).toBe("friday");
      expect(save.args.classifications.map((c) => [c.sourceId, c.category, c.useNextTime])).toEqual([
        [1, "productive", true],
        [2, "neutral", false],
        [3, "productive", false],
        [4, "neutral", false],
        [5, "distraction", false],
      ]);
      await clean();
    } finally {
      await context.close();
    }
  });

  test("a refused review save shows the host's text in the danger colour", async () => {
    const { context, page, setAnswer, clean } = await openDashboard(workdayScene());
    try {
      await showTab(page, "Today", ".pending-review-queue");
      await page.click(".pending-review-queue__row:has-text('partial') button");
      await page.waitForSelector(".session-summary__heading:has-text('Session on')");
      for (const select of await page.$$(".activity-review-card__category")) {
        if ((await select.inputValue()) === "") await select.selectOption("neutral");
      }
      const refusal = "Activity data error: Activity session not found";
      await setAnswer("complete_session_review", { error: refusal });
      await page.click(".session-review-footer button");
      await page.waitForSelector(`.session-review-footer__status:has-text("${refusal}")`);
      expect(await computed(page, ".session-review-footer__status", "color")).toBe("rgb(191, 74, 66)");
      await page.$eval(".session-review-footer", (footer) => footer.scrollIntoView({ block: "center" }));
      await page.screenshot({ path: join(screenshotDir, "dashboard-review-refused.png") });
      await clean();
    } finally {
      await context.close();
    }
  });

  test("timeline segments are painted: unreviewed activity grey, categories in their colours", async () => {
    const { context, page } = await openDashboard(workdayScene());
    try {
      await page.waitForSelector(".timeline-segment");
      const colours = await page.$$eval(".timeline-segment", (segments) =>
        Object.fromEntries(segments.map((s) => [s.classList[1], getComputedStyle(s).backgroundColor])),
      );
      expect(colours).toMatchObject({
        "category-activity": "rgb(141, 146, 144)",
        "category-productive": "rgb(47, 185, 145)",
        "category-break": "rgb(212, 154, 57)",
        "category-away": "rgb(196, 199, 196)",
      });
      const narrowest = await page.$$eval(".timeline-segment", (segments) =>
        Math.min(...segments.map((s) => s.getBoundingClientRect().width)),
      );
      expect(narrowest).toBeGreaterThanOrEqual(2);
    } finally {
      await context.close();
    }
  });

  test.each([
    ["tracking-off", { consented: false }, "Activity tracking is off"],
    ["no-session", {}, "No activity session yet"],
  ])("the %s state fills the content area", async (name, tracking, title) => {
    const scene = { ...workdayScene(), currentSession: null, reviews: {} };
    scene.tracking = { ...scene.tracking, ...tracking };
    for (const days of Object.keys(scene.dashboards)) scene.dashboards[days] = { ...scene.dashboards[days], sessions: [] };
    const { context, page, clean } = await openDashboard(scene);
    try {
      await page.waitForSelector(".dashboard-empty");
      expect(await page.textContent(".dashboard-empty__title")).toBe(title);
      const [content, empty] = await page.$$eval(".dashboard-content, .dashboard-empty", (list) =>
        list.map((element) => element.getBoundingClientRect().height),
      );
      // The content area's own padding, 24 px above and 36 px below, stays.
      expect(empty).toBeCloseTo(content - 60, 0);
      await page.screenshot({ path: join(screenshotDir, `dashboard-session-${name}.png`) });
      await clean();
    } finally {
      await context.close();
    }
  });

  test("the badge glows, and stands still when the system asks for reduced motion", async () => {
    for (const [reducedMotion, animation] of [
      ["no-preference", "beta-glow"],
      ["reduce", "none"],
    ]) {
      const { context, page } = await openDashboard(workdayScene(), { reducedMotion });
      try {
        expect(await computed(page, ".dashboard-beta-badge", "animation-name")).toBe(animation);
      } finally {
        await context.close();
      }
    }
  });

  test("a refused tracking toggle shows the host's text in the message strip", async () => {
    const { context, page, setAnswer, clean } = await openDashboard(workdayScene());
    try {
      await setAnswer("pause_tracking", { error: "poisoned lock: another task failed inside" });
      await page.click("button:has-text('Pause tracking')");
      expect(await page.textContent(".dashboard-message")).toBe("poisoned lock: another task failed inside");
      await clean();
    } finally {
      await context.close();
    }
  });
});

describe.skipIf(!sampleRecords)("the dashboard with the sample history's records (scripts/sample-page-records.sh)", () => {
  const scene = () => sampleHistoryScene(sampleRecords.dashboard, sampleRecords.review);

  test("90 days of trend columns scroll sideways, and an 830-segment session draws", async () => {
    const { context, page, clean } = await openDashboard(scene());
    try {
      await page.waitForSelector(".session-summary");
      expect(await page.$$eval(".timeline-segment", (segments) => segments.length)).toBe(sampleRecords.review.timeline.length);
      await page.screenshot({ path: join(screenshotDir, "dashboard-sample-history-session.png") });

      await showTab(page, "Trends", ".trend-day");
      await page.click(".trend-toolbar button:has-text('90 days')");
      await page.waitForFunction(() => document.querySelectorAll(".trend-day").length === 90);
      const chart = await page.$eval(".trend-chart__days", (days) => ({
        overflowX: getComputedStyle(days).overflowX,
        scrolls: days.scrollWidth > days.clientWidth,
        narrowest: Math.min(...[...days.children].map((day) => day.getBoundingClientRect().width)),
      }));
      expect(chart).toEqual({ overflowX: "auto", scrolls: true, narrowest: 26 });
      expect(await page.getAttribute(".trend-chart", "aria-label")).toBe("90 day category time");
      await page.screenshot({ path: join(screenshotDir, "dashboard-sample-history-trends-90.png") });
      await page.$eval(".trend-chart__days", (days) => days.scrollTo({ left: days.scrollWidth }));
      await page.screenshot({ path: join(screenshotDir, "dashboard-sample-history-trends-90-scrolled.png") });
      await clean();
    } finally {
      await context.close();
    }
  });

  // Time from the 90-day answer reaching the page to the drawn chart: when
  // its 90 columns are in the document, and after the next frame. Reported,
  // not asserted.
  test("Trends render time of the 90-day dashboard", async () => {
    const { context, page, clean } = await openDashboard(scene());
    try {
      await showTab(page, "Trends", ".trend-day");
      const runs = [];
      for (let run = 0; run < 15; run += 1) {
        await page.click(".trend-toolbar button:has-text('7 days')");
        await page.waitForFunction(
          () => document.querySelectorAll(".trend-day").length === 7 && !document.querySelector(".surface-loading"),
        );
        runs.push(
          await page.evaluate(
            () =>
              new Promise((resolve) => {
                const firstAnswer = window.__zemboRecord.answered.length;
                const observer = new MutationObserver(() => {
                  if (document.querySelectorAll(".trend-day").length !== 90) return;
                  observer.disconnect();
                  const committed = performance.now();
                  requestAnimationFrame(() =>
                    setTimeout(() => {
                      const painted = performance.now();
                      const answer = window.__zemboRecord.answered
                        .slice(firstAnswer)
                        .find((a) => a.command === "query_activity_dashboard" && a.args.days === 90);
                      resolve({ committed: committed - answer.at, painted: painted - answer.at });
                    }, 0),
                  );
                });
                observer.observe(document.querySelector(".dashboard-shell"), { childList: true, subtree: true });
                [...document.querySelectorAll(".trend-toolbar button")].find((b) => b.textContent === "90 days").click();
              }),
          ),
        );
      }
      const median = (values) => values.toSorted((a, b) => a - b)[Math.floor(values.length / 2)];
      const figure = {
        runs: runs.length,
        medianCommittedMs: Number(median(runs.map((r) => r.committed)).toFixed(1)),
        medianPaintedMs: Number(median(runs.map((r) => r.painted)).toFixed(1)),
        sessions: sampleRecords.dashboard.sessions.length,
        days: sampleRecords.dashboard.daily.length,
        runsMs: runs.map((r) => Number(r.painted.toFixed(1))),
      };
      writeFileSync(join(outputDir, "dashboard-trends-render.json"), `${JSON.stringify(figure, null, 2)}\n`);
      console.log(`Trends, 90 days of the sample history: ${JSON.stringify(figure)}`);
      await clean();
    } finally {
      await context.close();
    }
  });
});
