#!/usr/bin/env bash
# Sets up, builds and starts Zembo (scripts/start-zembo.sh): without a
# display on a private virtual one, with a screenshot a person can look at.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

source scripts/prepare-build.sh
zembo_prepare_build

# Only the program: the tests and measuring aids are left to their scripts.
zembo_configure_release
cmake --build build/release --target zembo

exec scripts/start-zembo.sh build/release/src/zembo "$@"
