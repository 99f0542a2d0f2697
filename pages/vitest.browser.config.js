import { defineConfig } from "vitest/config";

// The built pages in Debian's Chromium, served the way the host serves them.
export default defineConfig({
  test: {
    environment: "node",
    include: ["browser-tests/**/*.test.js"],
    globalSetup: ["browser-tests/build-pages.js"],
    testTimeout: 30_000,
    hookTimeout: 60_000,
    fileParallelism: false,
  },
});
