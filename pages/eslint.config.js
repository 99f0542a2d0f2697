import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import { defineConfig, globalIgnores } from "eslint/config";
import globals from "globals";

// Each folder runs somewhere else, so each gets only the globals it has there:
// the pages in a web view; their unit tests in Node under jsdom; the browser
// tests in Node, with callbacks they hand to Chromium; scripts and config in Node.
export default defineConfig([
  globalIgnores(["dist/", "test-output/", "browser-tests/fixtures/"]),
  {
    files: ["**/*.{js,jsx,mjs}"],
    extends: [js.configs.recommended],
    languageOptions: {
      ecmaVersion: "latest",
      sourceType: "module",
      parserOptions: { ecmaFeatures: { jsx: true } },
    },
    linterOptions: { reportUnusedDisableDirectives: "error" },
  },
  {
    files: ["src/**/*.{js,jsx}"],
    extends: [reactHooks.configs.flat.recommended],
    languageOptions: { globals: globals.browser },
    rules: {
      // A callback that keeps a value from an earlier render is a fault, not a style.
      "react-hooks/exhaustive-deps": "error",
    },
  },
  {
    files: ["src/**/*.test.{js,jsx}", "test-support/**/*.{js,jsx}"],
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
  },
  {
    files: ["browser-tests/**/*.js"],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
  {
    files: ["scripts/**/*.{js,mjs}", "embed/**/*.mjs", "*.config.js"],
    languageOptions: { globals: globals.node },
  },
  {
    // Measures the built pages in Chromium through callbacks it runs there.
    files: ["scripts/measure-state-changed.mjs"],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
]);
