#!/usr/bin/env bash
# Runs node, the one scripts/pages-node.sh chooses, with the arguments given.
# The page build calls this, so it finds the same node as the scripts do even
# when cmake runs from a shell whose PATH leads elsewhere.
source "$(dirname "$0")/pages-node.sh"
zembo_use_node || exit 1
exec node "$@"
