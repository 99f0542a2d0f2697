#!/usr/bin/env bash
# Formats Zembo's sources in place: the C++ with clang-format (.clang-format),
# the pages' scripts, style sheets, JSON and HTML with Prettier
# (pages/prettier.config.js).
#
#   ./scripts/format.sh           formats every file
#   ./scripts/format.sh --check   changes nothing; lists what is not formatted
#                                 and exits non-zero if anything is not
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

check=false
case "${1:-}" in
  "") ;;
  --check) check=true ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

bash scripts/setup-deps.sh || exit 1
source scripts/pages-deps.sh
zembo_install_page_deps || exit 1

status=0

# Tracked and new files alike; test inputs are bytes, not code.
mapfile -t cpp_files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' | grep -v '/testdata/')
if ((${#cpp_files[@]})); then
  if $check; then
    # Each file whose formatted text differs, named on one line of its own.
    unformatted=$(printf '%s\0' "${cpp_files[@]}" |
      xargs -0 -n 20 -P "$(nproc)" sh -c 'for f; do clang-format-19 "$f" | cmp -s - "$f" || echo "$f"; done' sh |
      sort)
    if [ -n "$unformatted" ]; then
      echo "C++ files not formatted (./scripts/format.sh formats them):"
      sed 's/^/  /' <<<"$unformatted"
      status=1
    fi
  else
    printf '%s\0' "${cpp_files[@]}" | xargs -0 -n 20 -P "$(nproc)" clang-format-19 -i || status=1
  fi
fi

if $check; then
  (cd pages && node_modules/.bin/prettier --check --log-level warn .) || {
    echo "Page files not formatted (./scripts/format.sh formats them)."
    status=1
  }
else
  (cd pages && node_modules/.bin/prettier --write --log-level warn .) || status=1
fi

exit $status
