#!/usr/bin/env bash
# Runs the page checks: ESLint over every script (one check, failed by any
# finding), the component and unit tests under jsdom, then the built pages in
# Debian's Chromium. Prints each tool's own output and writes "<passed>
# <failed>", summed over all, into the file named by the first argument. Exits
# non-zero when anything failed. Expects `npm ci` to have run.
set -uo pipefail
counts_file=${1:-/dev/null}
cd "$(dirname "$0")/.."

# The node the page tools need, as the build chooses it (scripts/pages-node.sh).
if ! source ../scripts/pages-node.sh || ! zembo_use_node; then
  echo "0 1" >"$counts_file"
  exit 1
fi

if [ ! -x node_modules/.bin/vitest ]; then
  echo "pages/node_modules is missing: run scripts/test.sh or scripts/run.sh, which run npm ci." >&2
  echo "0 1" >"$counts_file"
  exit 1
fi

reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT

passed=0
failed=0
# One runner's totals from its JSON report. A test file that failed before
# any of its tests ran counts as one failure, and so does a runner that wrote
# no report (it crashed or could not start) or failed for another reason.
add_counts() {
  local report=$1 p f
  if read -r p f < <(node -e '
      const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
      const brokenFiles = r.testResults.filter((file) => file.status === "failed" && file.assertionResults.length === 0);
      let failed = r.numFailedTests + brokenFiles.length;
      if (!r.success && failed === 0) failed = 1;
      console.log(r.numPassedTests, failed);
    ' "$report" 2>/dev/null); then
    passed=$((passed + p))
    failed=$((failed + f))
  else
    failed=$((failed + 1))
  fi
}

if node_modules/.bin/eslint --max-warnings 0 .; then
  echo "ESLint: no findings"
  passed=$((passed + 1))
else
  echo "ESLint: FAILED (cd pages && npm run lint)"
  failed=$((failed + 1))
fi

node_modules/.bin/vitest run --reporter=default --reporter=json --outputFile.json="$reports/unit.json"
add_counts "$reports/unit.json"

node_modules/.bin/vitest run --config vitest.browser.config.js \
  --reporter=default --reporter=json --outputFile.json="$reports/browser.json"
add_counts "$reports/browser.json"

echo "Page tests passed: $passed, failed: $failed. Screenshots: pages/test-output/screenshots"
echo "$passed $failed" >"$counts_file"
[ "$failed" -eq 0 ]
