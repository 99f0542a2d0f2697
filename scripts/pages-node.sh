# Sourced, not run: chooses the Node.js (and npm) the page tools run with.
# The page project's lock file says which versions its packages run on. The
# machine's own node is used when it satisfies every one of them and has its
# npm beside it; else the pinned one that scripts/setup-deps.sh installs from
# the npm registry into .zembo-tools/ of this clone. The machine's node is
# never changed.

zembo_pages_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
zembo_node_tools=$zembo_pages_root/.zembo-tools
zembo_node_tools_bin=$zembo_node_tools/node_modules/.bin

# Whether the node given (a command or a path) satisfies the lock file's
# engines; the ranges it misses go to standard output.
zembo_node_fits() {
  local version
  version=$("$1" --version 2>/dev/null) || return 1
  python3 "$zembo_pages_root/scripts/node_engines.py" "$zembo_pages_root/pages/package-lock.json" "$version"
}

zembo_machine_node_fits() {
  command -v node >/dev/null && command -v npm >/dev/null && zembo_node_fits node >/dev/null
}

zembo_tools_node_fits() {
  [ -x "$zembo_node_tools_bin/node" ] && [ -x "$zembo_node_tools_bin/npm" ] &&
    zembo_node_fits "$zembo_node_tools_bin/node" >/dev/null
}

# Puts the chosen node and npm first in PATH (already there when PATH's node
# fits). Says why and fails when neither fits: scripts/setup-deps.sh installs one.
zembo_use_node() {
  zembo_machine_node_fits && return 0
  if zembo_tools_node_fits; then
    export PATH="$zembo_node_tools_bin:$PATH"
    return 0
  fi
  local version
  version=$(node --version 2>/dev/null || echo none)
  echo "Zembo's page tools need a Node.js that pages/package-lock.json admits; this machine's node is $version" \
    "and no such node is in .zembo-tools/: run scripts/setup-deps.sh, which installs one there." >&2
  if [ "$version" != none ]; then
    zembo_node_fits node | sed 's/^/  not admitted by /' >&2
  fi
  return 1
}
