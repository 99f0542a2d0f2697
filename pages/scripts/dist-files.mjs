// What a page build must leave behind: index.html, one style sheet and one
// module script under assets/, nothing else, and an index.html that loads the
// script by its address with no inline script. The host serves exactly these
// files under a content security policy that allows only that one bundle.
import { createHash } from "node:crypto";
import { readFileSync, readdirSync } from "node:fs";
import { join, relative, sep } from "node:path";

const contentTypes = {
  ".html": "text/html; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
};

function listFiles(dir) {
  return readdirSync(dir, { recursive: true, withFileTypes: true })
    .filter((entry) => !entry.isDirectory())
    .map((entry) => relative(dir, join(entry.parentPath, entry.name)).split(sep).join("/"))
    .sort();
}

function extension(path) {
  const dot = path.lastIndexOf(".");
  return dot < 0 ? "" : path.slice(dot);
}

function tagsOf(html, tag) {
  return [...html.matchAll(new RegExp(`<${tag}\\b[^>]*>`, "gi"))].map((match) => match[0]);
}

// Absolute from the site root or relative to index.html: both resolve to the
// same file under the host's scheme.
function sitePath(address) {
  return address?.replace(/^\.?\//, "") ?? null;
}

function attribute(tagText, name) {
  const match = tagText.match(new RegExp(`\\s${name}\\s*=\\s*("([^"]*)"|'([^']*)'|([^\\s>]+))`, "i"));
  return match ? (match[2] ?? match[3] ?? match[4]) : null;
}

// Returns { files: [{ path, contentType, bytes }], scriptPath, scriptSha256Base64 }
// with index.html first, or throws an Error that says what is wrong.
export function readDistFiles(dir) {
  const problems = [];
  let paths;
  try {
    paths = listFiles(dir);
  } catch (error) {
    throw new Error(`The page build left no output in ${dir}: ${error.message}`, { cause: error });
  }

  const scripts = paths.filter((path) => extension(path) === ".js");
  const styles = paths.filter((path) => extension(path) === ".css");
  const others = paths.filter((path) => path !== "index.html" && !scripts.includes(path) && !styles.includes(path));
  if (!paths.includes("index.html")) problems.push("index.html is missing");
  if (scripts.length !== 1) problems.push(`expected one script bundle, found ${scripts.length}: ${scripts.join(", ")}`);
  if (styles.length !== 1) problems.push(`expected one style sheet, found ${styles.length}: ${styles.join(", ")}`);
  if (others.length > 0) problems.push(`unexpected files: ${others.join(", ")}`);
  for (const path of [...scripts, ...styles]) {
    if (!path.startsWith("assets/")) problems.push(`${path} is not under assets/`);
  }

  if (paths.includes("index.html")) {
    const html = readFileSync(join(dir, "index.html"), "utf8");
    const scriptTags = tagsOf(html, "script");
    for (const tag of scriptTags) {
      if (attribute(tag, "src") === null) problems.push(`index.html has an inline script: ${tag}`);
    }
    if (scripts.length === 1) {
      const loadsBundle = scriptTags.some(
        (tag) => sitePath(attribute(tag, "src")) === scripts[0] && attribute(tag, "type") === "module",
      );
      if (!loadsBundle) problems.push(`index.html does not load ${scripts[0]} as a module script`);
    }
    if (styles.length === 1) {
      const linksSheet = tagsOf(html, "link").some(
        (tag) => attribute(tag, "rel") === "stylesheet" && sitePath(attribute(tag, "href")) === styles[0],
      );
      if (!linksSheet) problems.push(`index.html does not link ${styles[0]}`);
    }
  }

  if (problems.length > 0) {
    throw new Error(`The page build in ${dir} is not one page, one style sheet and one script:\n  ${problems.join("\n  ")}`);
  }

  const files = ["index.html", styles[0], scripts[0]].map((path) => ({
    path,
    contentType: contentTypes[extension(path)],
    bytes: readFileSync(join(dir, path)),
  }));
  const script = files[2].bytes;
  return {
    files,
    scriptPath: scripts[0],
    scriptSha256Base64: createHash("sha256").update(script).digest("base64"),
  };
}
