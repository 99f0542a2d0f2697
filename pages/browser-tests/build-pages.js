// Builds the pages once, with the same configuration and checks as the
// program's build, into a fresh folder the browser tests serve.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { build } from "vite";

export default async function buildPages({ provide }) {
  const outDir = mkdtempSync(join(tmpdir(), "zembo-pages-"));
  await build({ configFile: "vite.config.js", logLevel: "warn", build: { outDir, emptyOutDir: true } });
  provide("distDir", outDir);
  return () => rmSync(outDir, { recursive: true, force: true });
}
