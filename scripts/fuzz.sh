#!/usr/bin/env bash
# Fuzzes the settings text reader with libFuzzer for a bounded time
# (default 600 seconds): ./scripts/fuzz.sh [seconds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-600}

bash scripts/setup-deps.sh
for p in clang-19 libclang-rt-19-dev; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get install -y -q --no-install-recommends clang-19 libclang-rt-19-dev
    break
  fi
done

build=build/fuzz
CC=clang-19 CXX=clang++-19 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZEMBO_FUZZ=ON -DZEMBO_DESKTOP=OFF -DZEMBO_BENCHMARKS=OFF -DZEMBO_SANITIZE=ON >/dev/null
cmake --build "$build" --target settings_reader_fuzz

corpus="$build/settings-corpus"
mkdir -p "$corpus"
cp core/settings/testdata/*.json "$corpus"/ 2>/dev/null || true
"$build/core/settings/settings_reader_fuzz" -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 "$corpus"
