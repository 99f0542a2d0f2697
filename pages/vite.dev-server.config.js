import { defineConfig, mergeConfig } from "vite";
import base from "./vite.config.js";
import { inlineModulesAsFiles } from "./scripts/inline-modules-as-files.mjs";

// The page development server of Zembo's development build, started by
// scripts/run-dev.sh with the host and port that build loads its pages from.
// Its page client connects back to the same host and port for changes,
// which that build's policy admits; nothing else is.
export default mergeConfig(
  base,
  defineConfig({
    plugins: [inlineModulesAsFiles()],
    server: { strictPort: true },
    clearScreen: false,
  }),
);
