#!/usr/bin/env bash
# Follows the README from source on a fresh Debian 12 as a new user would:
# in a minimal Debian 12 made by debootstrap from Debian's archive alone
# (scripts/fresh-debian.sh), a user with sudo rights and a clean clone of
# this repository runs ./scripts/run.sh, which installs what is missing,
# builds Zembo and starts it on a private virtual display, and then
# ./scripts/test.sh. Prints what it saw and the minutes each step took,
# writes the run's screenshot to .zembo-run/fresh-debian-source.png and each
# step's output beside it, and ends non-zero when any step failed. Needs
# root (debootstrap, chroot, mounts) and takes an hour or more: every
# package, the whole build and every test, from nothing.
#
#   scripts/check-source-fresh.sh
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

source scripts/fresh-debian.sh
zembo_fresh_debian_prepare || exit 1

out=$root/.zembo-run
mkdir -p "$out"
run_log=$out/fresh-debian-source-run.log
test_log=$out/fresh-debian-source-test.log
screenshot=$out/fresh-debian-source.png
rm -f "$screenshot" "$run_log" "$test_log"

run_pid=""
cleanup() {
  [ -z "$run_pid" ] || kill -TERM "$run_pid" 2>/dev/null || true
  [ -z "$run_pid" ] || wait "$run_pid" 2>/dev/null
  zembo_fresh_debian_remove
}
trap cleanup EXIT

steps=()
parts=()
failed=0
step_start=0
minutes() { awk -v s="$1" 'BEGIN { printf "%.1f", s / 60 }'; }
begin() {
  echo
  echo "== $1"
  step_start=$(date +%s)
}
# Records the step just run: its name, whether it passed, its minutes.
end() {
  local name=$1 ok=$2
  steps+=("$(printf '%-44s %-6s %6s min' "$name" "$ok" "$(minutes $(($(date +%s) - step_start)))")")
  steps+=("${parts[@]}")
  parts=()
  [ "$ok" = passed ] || failed=1
}

print_steps() {
  echo
  echo "Minutes per step:"
  printf '  %s\n' "${steps[@]}"
}

begin "Making a fresh Debian 12 with debootstrap"
ok=passed
zembo_fresh_debian_make || ok=FAILED
end "fresh Debian 12 (debootstrap)" "$ok"
[ "$ok" = passed ] || { print_steps; exit 1; }
fresh=$ZEMBO_FRESH

# As a new user of a new machine: an account with sudo rights, and git to
# clone the repository with.
begin "Adding a user with sudo rights and cloning the repository"
ok=passed
zembo_in_fresh apt-get install -y -q --no-install-recommends sudo git >/dev/null || ok=FAILED
zembo_fresh_debian_add_user || ok=FAILED
echo 'user ALL=(ALL) NOPASSWD: ALL' >"$fresh/etc/sudoers.d/user" && chmod 0440 "$fresh/etc/sudoers.d/user"
# A clean clone: what is committed on this branch, nothing built or installed.
git clone -q --no-hardlinks "$root" "$fresh/home/user/zembo" || ok=FAILED
# This machine's own certificate authorities (where its network reaches the
# registries through a proxy that signs its own certificates), which a
# machine on that network trusts, and the npm setting that trusts them.
if compgen -G '/usr/local/share/ca-certificates/*.crt' >/dev/null; then
  mkdir -p "$fresh/usr/local/share/ca-certificates"
  cp /usr/local/share/ca-certificates/*.crt "$fresh/usr/local/share/ca-certificates/"
  echo 'cafile=/etc/ssl/certs/ca-certificates.crt' >"$fresh/home/user/.npmrc"
  echo "This machine's own certificate authorities are copied in, and the user's npm trusts Debian's certificate list."
fi
echo "Cloned: $(git -C "$fresh/home/user/zembo" log -1 --format='%h %s')"
zembo_in_fresh chown -R user:user /home/user || ok=FAILED
end "user and clean clone" "$ok"
[ "$ok" = passed ] || { print_steps; exit 1; }
packages_before=$(zembo_in_fresh dpkg-query -W -f='${Package}\n' | sort)

# Commands as that user in the clone, with the environment of a login:
# "${as_user[@]}" <command>. chroot, env and bash replace themselves, so
# started in the background its process is the command's own.
as_user=(chroot --userspec=user:user "$fresh" env -i PATH=/usr/local/bin:/usr/bin:/bin HOME=/home/user USER=user
  LOGNAME=user SHELL=/bin/bash LANG=C.UTF-8 XDG_RUNTIME_DIR=/run/user-runtime
  bash -c 'cd ~/zembo && exec "$@"' bash)

# Waits while the process runs, or until its log has a line matching the
# last pattern given, and records the minutes between the first lines that
# match each pattern: watch_log <pid> <log> <name of the part before the first
# pattern> [<pattern> <name of the part from it on>]... [<final pattern>]
watch_log() {
  local pid=$1 log=$2 name=$3
  shift 3
  local since=$step_start now
  while kill -0 "$pid" 2>/dev/null; do
    if (($#)) && grep -qE "$1" "$log"; then
      now=$(date +%s)
      parts+=("$(printf '  %-42s %6s min' "$name" "$(minutes $((now - since)))")")
      since=$now
      shift
      (($#)) || return 0
      name=$1
      shift
      continue
    fi
    sleep 5
  done
  parts+=("$(printf '  %-42s %6s min' "$name" "$(minutes $(($(date +%s) - since)))")")
}

begin "./scripts/run.sh (set-up, build, start; no display)"
machine_node_before=$(zembo_in_fresh sh -c 'node --version 2>/dev/null || echo none')
"${as_user[@]}" ./scripts/run.sh >"$run_log" 2>&1 &
run_pid=$!
parts=()
watch_log "$run_pid" "$run_log" "set-up: Debian packages, Node.js, npm ci" '^\[[0-9]+/[0-9]+\]' \
  "release build of zembo" '^No display was found'
shown=$(grep -m1 '^No display was found' "$run_log")
ok=FAILED
if [ -n "$shown" ] && [ -f "$fresh/home/user/zembo/.zembo-run/screenshot.png" ]; then
  cp "$fresh/home/user/zembo/.zembo-run/screenshot.png" "$screenshot"
  [[ $shown == *'shows the window "Zembo"'* ]] && ok=passed
fi
# A set-up that asks questions stops a new user at a prompt in the middle of it.
asked=$(grep -m1 -E '^debconf: falling back to frontend|^Configuring ' "$run_log")
[ -z "$asked" ] || ok=FAILED
end "./scripts/run.sh to the quick panel" "$ok"
kill -TERM "$run_pid" 2>/dev/null
run_code=0
wait "$run_pid" || run_code=$?
run_pid=""
installed=$(comm -13 <(echo "$packages_before") <(zembo_in_fresh dpkg-query -W -f='${Package}\n' | sort))

begin "./scripts/test.sh"
"${as_user[@]}" ./scripts/test.sh >"$test_log" 2>&1 &
test_pid=$!
watch_log "$test_pid" "$test_log" "set-up again" '^\[[0-9]+/[0-9]+\]' "test build" '^Test project' \
  "C++ tests (CTest)" '^Total Test time' "page tests" '^Page tests passed' "fuzz targets: build and short runs" \
  '^Fuzz targets passed' "the rest of clang-tidy, format check"
test_code=0
wait "$test_pid" || test_code=$?
summary=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$test_log" | tail -n1)
if [ "$test_code" -eq 0 ] && [ -n "$summary" ]; then ok=passed; else ok=FAILED; fi
end "./scripts/test.sh" "$ok"

echo
echo "What the fresh Debian 12 saw:"
echo "  Its own node before: $machine_node_before; after: $(zembo_in_fresh sh -c 'node --version 2>/dev/null || echo none')"
tools_node=$fresh/home/user/zembo/.zembo-tools/node_modules/.bin
if [ -x "$tools_node/node" ]; then
  echo "  Node.js for the page tools, in the clone's .zembo-tools: node $("${as_user[@]}" .zembo-tools/node_modules/.bin/node --version)," \
    "npm $("${as_user[@]}" .zembo-tools/node_modules/.bin/node .zembo-tools/node_modules/npm/bin/npm-cli.js --version)"
else
  echo "  Node.js for the page tools: the machine's own (nothing in .zembo-tools)"
fi
echo "  Debian packages installed by ./scripts/run.sh: $(wc -w <<<"$installed"), among them:" \
  "$(grep -xE 'nodejs|npm|chromium|libwebkit2gtk-4.1-dev|clang-19|xvfb|cmake' <<<"$installed" | paste -sd' ')"
echo "  ./scripts/run.sh: ${shown:-no window was shown}; it ended with $run_code after SIGTERM"
echo "  Questions the set-up asked: ${asked:-none}"
echo "  Screenshot: $screenshot"
again=$(grep -E '^Installing' "$test_log" | paste -sd' ')
echo "  The set-up run again by ./scripts/test.sh installed: ${again:-nothing}"
echo "  ./scripts/test.sh: ${summary:-no summary line}, exit code $test_code"
sed -n '/tests FAILED:/,/^$/p' "$test_log" | sed 's/^/    /'
grep -E '^(Page tests passed|ESLint:|clang-tidy:|Fuzz)' "$test_log" | sed 's/^/    /'
echo "  Output of each step: $run_log, $test_log"
print_steps
exit "$failed"
