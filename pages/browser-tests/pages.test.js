import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, inject, test } from "vitest";
import { fakeBridge } from "./fake-bridge.js";
import { launchDebianChromium, screenshotDir, watchProblems } from "./debian-chromium.js";
import { startPageServer } from "./page-server.js";

// Each route at the size of the window that shows it.
const routes = [
  { route: "quick", label: "quick", size: [420, 660], title: "Zembo", buttons: ["Hide to system tray"] },
  {
    route: "settings",
    label: "settings",
    size: [980, 720],
    title: "Zembo Settings",
    buttons: ["Minimize", "Hide to system tray"],
  },
  {
    route: "dashboard",
    label: "dashboard",
    size: [1180, 780],
    title: "Zembo Dashboard",
    buttons: ["Minimize", "Hide to system tray"],
  },
  { route: "warning", label: "warning", size: [430, 204], rootClass: "warning-shell" },
  { route: "overlay?primary=1", label: "overlay-0", size: [1280, 720], rootClass: "overlay-shell" },
];

let server;
let browser;

beforeAll(async () => {
  server = await startPageServer(inject("distDir"));
  browser = await launchDebianChromium();
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
});

// Opens one route in a fresh context and collects everything that went wrong.
async function openPage({ route, label, size }, contextOptions = {}) {
  const context = await browser.newContext({ viewport: { width: size[0], height: size[1] }, ...contextOptions });
  await context.addInitScript(fakeBridge, label);
  const page = await context.newPage();
  const problems = watchProblems(page);
  await page.goto(`${server.origin}/index.html#/${route}`);
  await page.waitForSelector("#root > main");
  const record = () => page.evaluate(() => window.__zemboRecord);
  return { context, page, problems, record };
}

const computed = (page, selector, property) =>
  page.$eval(selector, (element, name) => getComputedStyle(element).getPropertyValue(name), property);

describe.each(routes)("the $route page", (spec) => {
  test.each(["light", "dark"])("renders its shell in the %s scheme with no policy violation or error", async (scheme) => {
    const { context, page, problems, record } = await openPage(spec, { colorScheme: scheme });
    try {
      if (spec.title) {
        expect(await page.textContent(".window-titlebar__title")).toBe(spec.title);
        const buttons = await page.$$eval(".window-titlebar button", (list) => list.map((b) => b.ariaLabel));
        expect(buttons).toEqual(spec.buttons);
        expect(await page.$$eval("[data-zembo-drag-region]", (list) => list.length)).toBe(3);
      } else {
        expect(await page.$eval("#root > main", (main) => main.classList[0])).toBe(spec.rootClass);
        expect(await page.$$eval("[data-zembo-drag-region]", (list) => list.length)).toBe(0);
      }
      expect(await computed(page, "body", "background-color")).toBe(scheme === "dark" ? "rgb(24, 27, 26)" : "rgb(246, 245, 241)");
      const name = `${spec.route.split("?")[0]}-${scheme}.png`;
      await page.screenshot({ path: join(screenshotDir, name) });

      expect((await record()).violations).toEqual([]);
      expect(problems).toEqual([]);
    } finally {
      await context.close();
    }
  });
});

describe("the page shell in Chromium", () => {
  test("the policy is in force: an inline script is refused and reported", async () => {
    const { context, page, record } = await openPage(routes[0]);
    try {
      await page.evaluate(() => {
        const script = document.createElement("script");
        script.textContent = "window.__inlineRan = true";
        document.body.append(script);
      });
      await page.waitForFunction(() => window.__zemboRecord.violations.length > 0);
      expect(await page.evaluate(() => window.__inlineRan ?? false)).toBe(false);
      expect((await record()).violations[0]).toMatch(/^script-src/);
    } finally {
      await context.close();
    }
  });

  test("the brand mark stays dark in both schemes", async () => {
    for (const colorScheme of ["light", "dark"]) {
      const { context, page } = await openPage(routes[0], { colorScheme });
      try {
        expect(await computed(page, ".window-titlebar .brand-mark", "background-color")).toBe("rgb(32, 35, 34)");
      } finally {
        await context.close();
      }
    }
  });

  test("reduced motion stills every transition", async () => {
    const transitionOf = async (reducedMotion) => {
      const { context, page } = await openPage(routes[1], { reducedMotion });
      try {
        await page.evaluate(() => {
          const button = document.createElement("button");
          button.className = "button button--quiet probe";
          document.querySelector("main").append(button);
        });
        return await computed(page, ".probe", "transition-duration");
      } finally {
        await context.close();
      }
    };
    expect(await transitionOf("no-preference")).toBe("0.14s, 0.14s, 0.14s");
    expect(await transitionOf("reduce")).toBe("0s");
  });

  test("the title bar buttons hide and minimize the own window through the bridge", async () => {
    const { context, page, record } = await openPage(routes[1]);
    try {
      await page.click("button[aria-label='Minimize']");
      await page.click("button[aria-label='Hide to system tray']");
      expect((await record()).windowActions).toEqual(["minimize", "hide"]);
    } finally {
      await context.close();
    }
  });
});
