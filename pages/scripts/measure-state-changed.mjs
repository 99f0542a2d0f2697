// Measures the script time a page spends per "state_changed" in Debian's
// Chromium: builds the pages, serves them under the host's policy, delivers a
// run of snapshots to each page and reads Chromium's own script-time counter.
// The time of the same delivery loop with no listener is subtracted.
//
//   node scripts/measure-state-changed.mjs [events per case, default 400]
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { build } from "vite";
import { answeringBridge } from "../browser-tests/answering-bridge.js";
import { startPageServer } from "../browser-tests/page-server.js";
import {
  FIXTURE_NOW,
  activeBreakRecord,
  breakWarningRecord,
  runtimeSnapshot,
  settingsRecord,
} from "../test-support/fixtures/runtime.js";

const events = Number(process.argv[2] ?? 400);

// Each case: the page, and the snapshot of the i-th second.
const cases = [
  {
    name: "overlay, break running",
    route: "overlay",
    label: "overlay-0",
    size: [1920, 1080],
    snapshotAt: (i) => {
      const activeBreak = activeBreakRecord("walk", { durationSecs: 3600, elapsedSecs: i % 3600 });
      return runtimeSnapshot({
        nowEpochMs: FIXTURE_NOW + i * 1000,
        activeBreak: { ...activeBreak, startedAtEpochMs: FIXTURE_NOW },
      });
    },
  },
  {
    name: "overlay, hidden (no break)",
    route: "overlay",
    label: "overlay-0",
    size: [1920, 1080],
    snapshotAt: (i) => runtimeSnapshot({ nowEpochMs: FIXTURE_NOW + i * 1000 }),
  },
  {
    name: "heads-up, warning shown",
    route: "warning",
    label: "warning",
    size: [430, 204],
    snapshotAt: (i) =>
      runtimeSnapshot({ nowEpochMs: FIXTURE_NOW + i * 1000, warning: breakWarningRecord("walk", { secsLeft: 3600 }) }),
  },
  {
    name: "heads-up, hidden (no warning)",
    route: "warning",
    label: "warning",
    size: [430, 204],
    snapshotAt: (i) => runtimeSnapshot({ nowEpochMs: FIXTURE_NOW + i * 1000 }),
  },
];

async function scriptSeconds(cdp) {
  const { metrics } = await cdp.send("Performance.getMetrics");
  return metrics.find((metric) => metric.name === "ScriptDuration").value;
}

// Delivers the snapshots one task apart, as the host's once-a-second events
// would arrive. Answers two figures in milliseconds: the script time Chromium
// counted meanwhile, and the wall time from each delivery until the page's
// render task has run (a message posted right after the delivery is handled
// after the task React queued for it).
async function deliver(page, cdp, eventName, snapshots) {
  const before = await scriptSeconds(cdp);
  const wallMs = await page.evaluate(
    async ([name, list]) => {
      const channel = new MessageChannel();
      const afterQueuedTasks = () =>
        new Promise((resolve) => {
          channel.port1.onmessage = resolve;
          channel.port2.postMessage(null);
        });
      let total = 0;
      for (const snapshot of list) {
        const start = performance.now();
        window.__zemboEmit(name, snapshot);
        await afterQueuedTasks();
        total += performance.now() - start;
        await new Promise((resolve) => setTimeout(resolve, 4));
      }
      return total;
    },
    [eventName, snapshots],
  );
  return { scriptMs: ((await scriptSeconds(cdp)) - before) * 1000, wallMs };
}

const outDir = mkdtempSync(join(tmpdir(), "zembo-measure-"));
let server;
let browser;
try {
  await build({ configFile: "vite.config.js", logLevel: "warn", build: { outDir, emptyOutDir: true } });
  server = await startPageServer(outDir);
  browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu"],
  });

  for (const spec of cases) {
    const context = await browser.newContext({ viewport: { width: spec.size[0], height: spec.size[1] } });
    await context.addInitScript(answeringBridge, {
      label: spec.label,
      answers: {
        get_state: { value: spec.snapshotAt(0) },
        get_settings: { value: settingsRecord({ experience: { soundEnabled: false } }) },
      },
      unlisted: "null",
    });
    const page = await context.newPage();
    await page.goto(`${server.origin}/index.html#/${spec.route}`);
    await page.waitForSelector("#root > main");
    const cdp = await context.newCDPSession(page);
    await cdp.send("Performance.enable");

    const snapshots = Array.from({ length: events }, (_, i) => spec.snapshotAt(i + 1));
    // Warm up, then the same loop once with nobody listening and once for real.
    await deliver(page, cdp, "state_changed", snapshots.slice(0, 50));
    const idle = await deliver(page, cdp, "nobody_listens", snapshots);
    const busy = await deliver(page, cdp, "state_changed", snapshots);
    const per = (key) => ((busy[key] - idle[key]) / events).toFixed(3);
    console.log(
      `${spec.name.padEnd(30)} ${per("scriptMs")} ms script, ${per("wallMs")} ms until rendered, per state_changed (${events} events)`,
    );
    await context.close();
  }
} finally {
  await browser?.close();
  await server?.close();
  rmSync(outDir, { recursive: true, force: true });
}
