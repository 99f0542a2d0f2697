#!/usr/bin/env bash
# Writes the page records of the heavy sample history (about 450 sessions and
# 370,000 segments over 90 days): the 90-day dashboard and one finished
# session's review, as the pages receive them, into
# pages/browser-tests/fixtures/, where the dashboard's browser tests read them.
#   scripts/sample-page-records.sh [build folder]   (default: build/release)
# Builds only the sample history tool and what it needs; the database and the
# key file live in a temporary folder that is removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
out=pages/browser-tests/fixtures

if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEMBO_DESKTOP=OFF
fi
cmake --build "$build" -j4 --target activity_sample_history

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 0700 "$work/config" "$work/data" "$work/records"
XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" HOME="$work" \
  "$build/core/activity/activity_sample_history" "$work/activity.db" "$work/records"

mkdir -p "$out"
cp "$work/records/dashboard.json" "$out/sample-history-dashboard.json"
cp "$work/records/review.json" "$out/sample-history-review.json"
ls -l "$out"/sample-history-*.json
