import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { classificationRule, factorySettings, trackingSettings } from "../test-support/settings-records.js";
import { trackingStatus } from "../test-support/tracking-status.js";
import { horizontalOverflow, screenshotDir, startChromiumPages } from "./chromium-pages.js";

let chromium;
beforeAll(async () => {
  chromium = await startChromiumPages();
});
afterAll(async () => {
  await chromium?.close();
});

const rules = [
  classificationRule({ displayName: "docs.example.org", sourceKind: "browser", domainWide: true, category: "neutral" }),
  classificationRule({ displayName: "Text Editor", category: "productive" }),
  classificationRule({
    displayName: "A game with a name long enough to be cut with an ellipsis in the list",
    category: "distraction",
  }),
  classificationRule({ displayName: "Music Player", category: "break" }),
];

function openSettings({
  size,
  scheme = "light",
  settings = trackingSettings({ excludedApps: ["bank.exe", "Notes"] }),
  extra = {},
}) {
  return chromium.open({
    route: "settings",
    label: "settings",
    size,
    scheme,
    ready: ".settings-layout",
    answers: {
      get_settings: { ok: settings },
      get_tracking_status: { ok: trackingStatus() },
      get_classification_rules: { ok: rules },
      save_settings: { echo: "settings" },
      ...extra,
    },
  });
}

const tabs = [
  ["breaks", "Breaks"],
  ["hours", "Active Hours"],
  ["experience", "Experience"],
  ["activity", "Activity Tracking"],
  ["general", "General"],
];

// Where the footer sits, and whether the section's last item clears it, with
// the content scrolled to the top and to the end.
function footerPlacement(page) {
  return page.evaluate(async () => {
    const main = document.querySelector(".settings-main");
    const footer = document.querySelector(".settings-footer");
    const section = [...document.querySelectorAll(".settings-section")].find((element) => !element.hidden);
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    const place = () => {
      const footerBox = footer.getBoundingClientRect();
      const lastItem = section.querySelector(".settings-section__body").lastElementChild.getBoundingClientRect();
      return {
        footerBottom: Math.round(footerBox.bottom),
        footerHeight: Math.round(footerBox.height),
        lastItemClears: lastItem.bottom <= footerBox.top + 0.5,
      };
    };
    main.scrollTop = 0;
    await frame();
    const top = place();
    main.scrollTop = main.scrollHeight;
    await frame();
    const end = place();
    return { top, end, windowHeight: window.innerHeight, scrolls: main.scrollHeight > main.clientHeight };
  });
}

describe("the settings page in Chromium", () => {
  for (const size of [
    [980, 720],
    [860, 640],
  ]) {
    for (const scheme of ["light", "dark"]) {
      test(`every tab at ${size.join(" by ")} in the ${scheme} scheme: no sideways overflow, footer pinned`, async () => {
        const { context, page, problems, record } = await openSettings({ size, scheme });
        try {
          for (const [tab, label] of tabs) {
            await page.click(`.settings-nav__tab:has-text("${label}")`);
            expect(await horizontalOverflow(page), tab).toEqual([]);
            const placement = await footerPlacement(page);
            for (const at of [placement.top, placement.end]) {
              expect(at.footerBottom, tab).toBe(placement.windowHeight);
              expect(at.footerHeight, tab).toBe(62);
            }
            expect(placement.end.lastItemClears, tab).toBe(true);
            if (placement.scrolls) {
              await page.screenshot({ path: join(screenshotDir, `settings-${tab}-end-${size[0]}-${scheme}.png`) });
            }
            await page.evaluate(() => {
              document.querySelector(".settings-main").scrollTop = 0;
            });
            await page.screenshot({ path: join(screenshotDir, `settings-${tab}-${size[0]}-${scheme}.png`) });
          }
          expect(await page.$eval(".settings-shell", (element) => getComputedStyle(element).backgroundColor)).toBe(
            scheme === "dark" ? "rgb(24, 27, 26)" : "rgb(246, 245, 241)",
          );
          expect((await record()).violations).toEqual([]);
          expect(problems).toEqual([]);
        } finally {
          await context.close();
        }
      });
    }
  }

  test("the theme setting turns this page light or dark at once, whatever the system says", async () => {
    const { context, page } = await openSettings({ size: [860, 640], scheme: "dark" });
    const paper = () => page.$eval(".settings-shell", (element) => getComputedStyle(element).backgroundColor);
    const inkOfInputs = () => page.$eval(".number-field input", (element) => getComputedStyle(element).colorScheme);
    try {
      await page.click('.settings-nav__tab:has-text("Experience")');
      await page.click('.segmented__option:has-text("Light")');
      expect(await paper()).toBe("rgb(246, 245, 241)");
      expect(await inkOfInputs()).toBe("light");
      await page.screenshot({ path: join(screenshotDir, "settings-theme-light-on-dark-system.png") });
      await page.click('.segmented__option:has-text("Dark")');
      expect(await paper()).toBe("rgb(24, 27, 26)");
      await page.click('.segmented__option:has-text("System")');
      expect(await paper()).toBe("rgb(24, 27, 26)");
    } finally {
      await context.close();
    }
  });

  test("a number field shows what is stored once it loses the focus", async () => {
    const { context, page, sent, problems } = await openSettings({ size: [980, 720], settings: factorySettings() });
    try {
      const field = page.locator('input[aria-label="For"]').first();
      await field.fill("4.5");
      expect(await field.inputValue()).toBe("4.5");
      await page.click("text=Save changes");
      await page.waitForSelector(".settings-footer__message.is-success");
      expect((await sent("save_settings"))[0].args.settings.breaks[0].durationSecs).toBe(5);
      expect(await field.inputValue()).toBe("5");
      expect(problems).toEqual([]);
    } finally {
      await context.close();
    }
  });

  test("the consent panel, a refused save and the confirm dialog", async () => {
    const { context, page, sent, setAnswer, problems } = await openSettings({
      size: [860, 640],
      settings: factorySettings(),
      extra: { delete_activity_history: { ok: null } },
    });
    try {
      await page.click('.settings-nav__tab:has-text("Activity Tracking")');
      await page.screenshot({ path: join(screenshotDir, "settings-consent-860-light.png") });
      await page.click("text=Accept local tracking");
      await page.click('[role=switch][aria-label="Activity tracking"]');

      await setAnswer("save_settings", { error: "Activity idle cutoff must be between 1 and 30 minutes" });
      await page.fill('input[aria-label="Idle cutoff"]', "45");
      await page.click("text=Save changes");
      await page.waitForSelector("text=Activity idle cutoff must be between 1 and 30 minutes");
      expect(await page.$eval(".settings-footer__message", (element) => getComputedStyle(element).color)).toBe(
        "rgb(191, 74, 66)",
      );
      expect((await sent("save_settings"))[0].args.settings.activity).toMatchObject({
        consented: true,
        enabled: true,
        idleCutoffSecs: 2700,
      });
      await page.screenshot({ path: join(screenshotDir, "settings-refused-save-860-light.png") });

      page.once("dialog", (dialog) => dialog.dismiss());
      await page.click("text=Delete history");
      expect(await sent("delete_activity_history")).toEqual([]);

      let question = null;
      page.once("dialog", (dialog) => {
        question = dialog.message();
        dialog.accept();
      });
      await page.click("text=Delete history");
      await page.waitForSelector(".settings-footer__message.is-success");
      expect(question).toBe("Delete all Zembo activity history and learned rules? Break settings will remain.");
      expect(await page.textContent(".settings-footer__message")).toBe("Activity history deleted");
      expect(await page.$eval(".settings-footer__message", (element) => getComputedStyle(element).color)).toBe(
        "rgb(47, 185, 145)",
      );
      expect(await page.textContent(".rule-list")).toBe("No rules saved yet");
      expect(await sent("delete_activity_history")).toHaveLength(1);
      expect(problems).toEqual([]);
    } finally {
      await context.close();
    }
  });
});
