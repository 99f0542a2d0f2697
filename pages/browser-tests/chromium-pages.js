// One Chromium and one page server per test file, and pages opened on them
// with the answering bridge. Debian's Chromium only, never a downloaded one.
import { inject } from "vitest";
import { answeringBridge } from "./answering-bridge.js";
import { launchDebianChromium, screenshotDir, watchProblems } from "./debian-chromium.js";
import { startPageServer } from "./page-server.js";

export { screenshotDir };

export async function startChromiumPages() {
  const server = await startPageServer(inject("distDir"));
  const browser = await launchDebianChromium();

  // Opens a route in a fresh context; problems collects console errors and
  // warnings, page errors and failed requests.
  async function open({ route, label, size, answers, scheme = "light", reducedMotion = "no-preference", ready }) {
    const context = await browser.newContext({
      viewport: { width: size[0], height: size[1] },
      colorScheme: scheme,
      reducedMotion,
    });
    await context.addInitScript(answeringBridge, { label, answers });
    const page = await context.newPage();
    const problems = watchProblems(page);
    await page.goto(`${server.origin}/index.html#/${route}`);
    await page.waitForSelector(ready);
    // Fonts decide widths; measure only once they are in.
    await page.evaluate(() => document.fonts.ready);
    const record = () => page.evaluate(() => window.__zemboRecord);
    const sent = async (command) => (await record()).invokes.filter((call) => call.command === command);
    const emit = (event, payload) => page.evaluate(([name, value]) => window.__zemboEmit(name, value), [event, payload]);
    const setAnswer = (command, answer) =>
      page.evaluate(
        ([name, value]) => {
          window.__zemboAnswers[name] = value;
        },
        [command, answer],
      );
    return { context, page, problems, record, sent, emit, setAnswer };
  }

  return {
    open,
    close: async () => {
      await browser.close();
      await server.close();
    },
  };
}

// Elements whose box reaches past the right edge of the window, and scrolling
// areas that are wider than they show, named by their classes.
export function horizontalOverflow(page) {
  return page.evaluate(() => {
    const width = document.documentElement.clientWidth;
    const name = (element) => `${element.tagName.toLowerCase()}.${[...element.classList].join(".")}`;
    const found = [];
    for (const element of document.querySelectorAll("#root *")) {
      if (element.closest("[hidden]") || element.closest(".settings-nav")) continue;
      const box = element.getBoundingClientRect();
      if (box.width > 0 && box.right > width + 0.5) found.push(`${name(element)} ends at ${box.right}`);
      const style = getComputedStyle(element);
      if (/(auto|scroll|hidden)/.test(style.overflowX) && element.scrollWidth > element.clientWidth + 1) {
        // Text cut with an ellipsis is meant to be cut.
        if (style.textOverflow !== "ellipsis") found.push(`${name(element)} scrolls sideways`);
      }
    }
    return found;
  });
}
