// Debian's Chromium against a served page build, for the page browser tests:
// one browser per test file, a fresh context per page, and a list of
// everything that went wrong in the page (console errors and warnings, page
// errors, failed requests, policy violations come from the bridge record).
import { inject } from "vitest";
import { answeringBridge } from "./answering-bridge.js";
import { launchDebianChromium, screenshotDir, watchProblems } from "./debian-chromium.js";
import { startPageServer } from "./page-server.js";

export { screenshotDir };

export async function startChromium() {
  const server = await startPageServer(inject("distDir"));
  const browser = await launchDebianChromium();

  // Opens `#/route` at the given size with the answering bridge in place
  // (commands without an answer answer null) and waits for the page's root.
  async function openPage({ route, label, size, answers = {}, waitFor = "#root > main" }, contextOptions = {}) {
    const context = await browser.newContext({ viewport: { width: size[0], height: size[1] }, ...contextOptions });
    await context.addInitScript(answeringBridge, { label, answers, unlisted: "null" });
    const page = await context.newPage();
    const problems = watchProblems(page);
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
