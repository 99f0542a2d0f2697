// Fails the page build unless it produced exactly one page, one style sheet
// and one script bundle with no chunks loaded later, and prints the hash the
// content security policy needs for that bundle.
import { resolve } from "node:path";
import { readDistFiles } from "./dist-files.mjs";

export function singleBundle() {
  let outDir;
  return {
    name: "zembo-single-bundle",
    apply: "build",
    configResolved(config) {
      outDir = resolve(config.root, config.build.outDir);
    },
    generateBundle(_options, bundle) {
      const chunks = Object.values(bundle).filter((item) => item.type === "chunk");
      const lazy = chunks.flatMap((chunk) => chunk.dynamicImports ?? []);
      if (chunks.length !== 1 || lazy.length > 0) {
        this.error(
          `The pages must build into one script with no dynamic imports; got ${chunks.length} chunk(s)` +
            (lazy.length > 0 ? ` and dynamic imports of ${lazy.join(", ")}` : ""),
        );
      }
    },
    closeBundle() {
      const { scriptPath, scriptSha256Base64 } = readDistFiles(outDir);
      this.info(`script bundle ${scriptPath}: 'sha256-${scriptSha256Base64}'`);
    },
  };
}
