# Sourced, not run: puts the Node.js the page tools run with first in PATH
# (scripts/pages-node.sh) and installs the page project's npm packages with
# its `npm ci`, skipped when the lock file has not changed since the last
# install.
source "$(dirname "${BASH_SOURCE[0]}")/pages-node.sh"

zembo_install_page_deps() {
  zembo_use_node || return 1
  [ -f pages/package-lock.json ] || return 0
  local stamp=pages/node_modules/.zembo-lock-sha
  local sha
  sha=$(sha256sum pages/package-lock.json | cut -d' ' -f1)
  if [ "$(cat "$stamp" 2>/dev/null)" != "$sha" ]; then
    (cd pages && npm ci --no-audit --no-fund) || return 1
    echo "$sha" >"$stamp"
  fi
}
