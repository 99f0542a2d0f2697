// Writes the C++ source of the embedded page table from a finished page build:
//   node generate-embedded-pages.mjs <dist folder> <output .cpp>
import { writeFileSync } from "node:fs";
import { constants, brotliCompressSync } from "node:zlib";
import { readDistFiles } from "../scripts/dist-files.mjs";

function compress(bytes) {
  return brotliCompressSync(bytes, {
    params: {
      [constants.BROTLI_PARAM_MODE]: constants.BROTLI_MODE_TEXT,
      [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY,
      [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
    },
  });
}

function byteArray(name, bytes) {
  const lines = [];
  for (let i = 0; i < bytes.length; i += 16) {
    lines.push("    " + [...bytes.subarray(i, i + 16)].map((b) => `0x${b.toString(16).padStart(2, "0")},`).join(""));
  }
  return `constexpr unsigned char ${name}[] = {\n${lines.join("\n")}\n};\n`;
}

// The paths, types and hash are plain ASCII from the build; JSON quoting is
// also valid C++ string literal quoting for them.
const cppString = (text) => JSON.stringify(text);

function embeddedPagesSource({ files, scriptSha256Base64 }) {
  const arrays = files.map((file, i) => byteArray(`kFile${i}`, compress(file.bytes)));
  const entries = files.map(
    (file, i) => `    {${cppString(file.path)}, ${cppString(file.contentType)}, kFile${i}, ${file.bytes.length}},`,
  );
  return `// Generated from the page build by pages/embed/generate-embedded-pages.mjs. Do not edit.
#include "pages/embed/embedded_pages.h"

namespace zembo::embedded {
namespace {

${arrays.join("\n")}
constexpr EmbeddedFile kFiles[] = {
${entries.join("\n")}
};

}  // namespace

std::span<const EmbeddedFile> page_files() { return kFiles; }

std::string_view page_script_sha256_base64() { return ${cppString(scriptSha256Base64)}; }

}  // namespace zembo::embedded
`;
}

const [distDir, outFile] = process.argv.slice(2);
if (!distDir || !outFile) {
  console.error("usage: node generate-embedded-pages.mjs <dist folder> <output .cpp>");
  process.exit(2);
}
try {
  writeFileSync(outFile, embeddedPagesSource(readDistFiles(distDir)));
} catch (error) {
  console.error(error.message);
  process.exit(1);
}
