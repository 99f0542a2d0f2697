// Debian's Chromium for the page browser tests, never a downloaded one, kept
// off the network. Playwright gives every launch a fresh temporary user data
// folder and removes it on close.
import { mkdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

export const screenshotDir = join(dirname(fileURLToPath(import.meta.url)), "..", "test-output", "screenshots");

export async function launchDebianChromium() {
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
  return browser;
}

// Everything that goes wrong in a page from now on: console errors and
// warnings, page errors and failed requests.
export function watchProblems(page) {
  const problems = [];
  page.on("console", (message) => {
    if (message.type() === "error" || message.type() === "warning") problems.push(`console: ${message.text()}`);
  });
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  page.on("requestfailed", (request) => problems.push(`request failed: ${request.url()}`));
  return problems;
}
