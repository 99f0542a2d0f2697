// Debian's Chromium against a served page build, for the page browser tests:
// one browser per test file, a fresh context per page, and a list of
// everything that went wrong in the page (console errors and warnings, page
// errors, failed requests, policy violations come from the bridge record).
import { mkdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { inject } from "vitest";
import { fixtureBridge } from "./fixture-bridge.js";
import { startPageServer } from "./page-server.js";

export const screenshotDir = join(dirname(fileURLToPath(import.meta.url)), "..", "test-output", "screenshots");

export async function startChromium() {
  const server = await startPageServer(inject("distDir"));
  // Playwright gives every launch a fresh temporary user data folder and
  // removes it on close.
  const browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
    ],
  });
  mkdirSync(screenshotDir, { recursive: true });

  // Opens `#/route` at the given size with the fixture bridge in place and
  // waits for the page's root element.
  async function openPage({ route, label, size, answers = {}, waitFor = "#root > main" }, contextOptions = {}) {
    const context = await browser.newContext({ viewport: { width: size[0], height: size[1] }, ...contextOptions });
    await context.addInitScript(fixtureBridge, { label, answers });
    const page = await context.newPage();
    const problems = [];
    page.on("console", (message) => {
      if (message.type() === "error" || message.type() === "warning") problems.push(`console: ${message.text()}`);
    });
    page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
    page.on("requestfailed", (request) => problems.push(`request failed: ${request.url()}`));
    await page.goto(`${server.origin}/index.html#/${route}`);
    await page.waitForSelector(waitFor);
    const record = () => page.evaluate(() => window.__zemboRecord);
    const emit = (event, payload) => page.evaluate(([name, value]) => window.__zemboEmit(name, value), [event, payload]);
    return { context, page, problems, record, emit };
  }

  return {
    openPage,
    async close() {
      await browser.close();
      await server.close();
    },
  };
}

export const computed = (page, selector, property) =>
  page.$eval(selector, (element, name) => getComputedStyle(element).getPropertyValue(name), property);

export const box = (page, selector) => page.$eval(selector, (element) => element.getBoundingClientRect().toJSON());
