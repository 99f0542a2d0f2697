// Builds the pages once, with the same configuration and checks as the
// program's build, into a fresh folder the browser tests serve.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { build } from "vite";

export default async function buildPages({ provide }) {
  const outDir = mkdtempSync(join(tmpdir(), "zembo-pages-"));
  // Vitest sets NODE_ENV to "test", and Vite would bake that into the bundle
  // (React's development build); the program embeds the production build.
  const nodeEnv = process.env.NODE_ENV;
  process.env.NODE_ENV = "production";
  try {
    await build({ configFile: "vite.config.js", logLevel: "warn", build: { outDir, emptyOutDir: true } });
  } finally {
    process.env.NODE_ENV = nodeEnv;
  }
  provide("distDir", outDir);
  return () => rmSync(outDir, { recursive: true, force: true });
}
