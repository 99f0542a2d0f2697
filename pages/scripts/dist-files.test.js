// @vitest-environment node
import { createHash } from "node:crypto";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { afterEach, describe, expect, test } from "vitest";
import { readDistFiles } from "./dist-files.mjs";

const page = (head) => `<!doctype html><html><head>${head}</head><body><div id="root"></div></body></html>`;
const goodHead =
  '<script type="module" crossorigin src="/assets/index-a1.js"></script>' +
  '<link rel="stylesheet" crossorigin href="/assets/index-b2.css">';
const goodDist = {
  "index.html": page(goodHead),
  "assets/index-a1.js": "console.log('zembo');",
  "assets/index-b2.css": "body{margin:0}",
};

let dirs = [];
function distOf(files) {
  const dir = mkdtempSync(join(tmpdir(), "zembo-dist-"));
  dirs.push(dir);
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(dirname(join(dir, path)), { recursive: true });
    writeFileSync(join(dir, path), text);
  }
  return dir;
}

afterEach(() => {
  for (const dir of dirs) rmSync(dir, { recursive: true, force: true });
  dirs = [];
});

describe("readDistFiles", () => {
  test("gives the page, the style sheet and the script with their types and the script's hash", () => {
    const { files, scriptPath, scriptSha256Base64 } = readDistFiles(distOf(goodDist));
    expect(files.map(({ path, contentType }) => [path, contentType])).toEqual([
      ["index.html", "text/html; charset=utf-8"],
      ["assets/index-b2.css", "text/css; charset=utf-8"],
      ["assets/index-a1.js", "text/javascript; charset=utf-8"],
    ]);
    expect(scriptPath).toBe("assets/index-a1.js");
    expect(scriptSha256Base64).toBe(createHash("sha256").update("console.log('zembo');").digest("base64"));
  });

  test.each([
    ["a public folder file", { ...goodDist, "favicon.svg": "<svg/>" }, "unexpected files: favicon.svg"],
    ["a second chunk", { ...goodDist, "assets/lazy-c3.js": "x" }, "expected one script bundle, found 2"],
    ["no style sheet", { ...goodDist, "assets/index-b2.css": undefined }, "expected one style sheet, found 0"],
    ["no page", { ...goodDist, "index.html": undefined }, "index.html is missing"],
    [
      "a script outside assets",
      { ...goodDist, "assets/index-a1.js": undefined, "index-a1.js": "x" },
      "index-a1.js is not under assets/",
    ],
    [
      "an inline script",
      { ...goodDist, "index.html": page(goodHead + "<script>window.x = 1</script>") },
      "index.html has an inline script",
    ],
    [
      "a classic script",
      { ...goodDist, "index.html": page(goodHead.replace('type="module" ', "")) },
      "does not load assets/index-a1.js as a module script",
    ],
    [
      "a page naming another bundle",
      { ...goodDist, "index.html": page(goodHead.replace("index-a1.js", "index-zz.js")) },
      "does not load assets/index-a1.js",
    ],
    [
      "a page naming another style sheet",
      { ...goodDist, "index.html": page(goodHead.replace("index-b2.css", "index-zz.css")) },
      "does not link assets/index-b2.css",
    ],
  ])("refuses a build with %s", (_what, files, message) => {
    const present = Object.fromEntries(Object.entries(files).filter(([, text]) => text !== undefined));
    expect(() => readDistFiles(distOf(present))).toThrow(message);
  });

  test("takes addresses relative to the page as well as from the site root", () => {
    const relative = page(goodHead.replace('src="/assets', 'src="./assets').replace('href="/assets', 'href="assets'));
    expect(readDistFiles(distOf({ ...goodDist, "index.html": relative })).scriptPath).toBe("assets/index-a1.js");
  });

  test("refuses a missing build folder", () => {
    expect(() => readDistFiles(join(tmpdir(), "zembo-no-such-dist"))).toThrow("left no output");
  });
});
