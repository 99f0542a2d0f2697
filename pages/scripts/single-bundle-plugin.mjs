// Fails the page build unless it produced exactly one page, one style sheet
// and one script bundle with no chunks loaded later, and prints the hash the
// content security policy needs for that bundle and the size of each file as
// built and as embedded (brotli, as the program stores it).
import { resolve } from "node:path";
import { constants, brotliCompressSync } from "node:zlib";
import { readDistFiles } from "./dist-files.mjs";

const kilobytes = (size) => `${(size / 1024).toFixed(1)} KiB`;

function brotliSize(bytes) {
  return brotliCompressSync(bytes, {
    params: {
      [constants.BROTLI_PARAM_MODE]: constants.BROTLI_MODE_TEXT,
      [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY,
      [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
    },
  }).length;
}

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
      const { files, scriptPath, scriptSha256Base64 } = readDistFiles(outDir);
      this.info(`script bundle ${scriptPath}: 'sha256-${scriptSha256Base64}'`);
      // Printed whatever the log level, so the program's build log shows the
      // size of what it embeds.
      for (const { path, bytes } of files.slice(1)) {
        console.log(`page bundle ${path}: ${kilobytes(bytes.length)} raw, ${kilobytes(brotliSize(bytes))} brotli`);
      }
    },
  };
}
