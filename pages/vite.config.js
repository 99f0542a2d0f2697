import react from "@vitejs/plugin-react";
import { defineConfig } from "vite";
import { singleBundle } from "./scripts/single-bundle-plugin.mjs";

// One page, one style sheet, one script: the host embeds exactly these and
// serves them from memory under its own scheme, so asset addresses are
// absolute from the site root and nothing is fetched later.
export default defineConfig({
  plugins: [react(), singleBundle()],
  base: "/",
  publicDir: false,
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: false,
    sourcemap: false,
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{js,jsx}", "scripts/**/*.test.js"],
    restoreMocks: true,
  },
});
