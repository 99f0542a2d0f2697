#!/usr/bin/env bash
# Checks that scripts/run-dev.sh starts Zembo only against the page
# development server it started itself. The script runs from a scratch copy
# of the tree whose build, Zembo and server are stand-ins that write down
# that they ran; the server stand-in listens, leaves the port to another
# program, or fails, as each case asks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
node=$(command -v node)

scratch=$(mktemp -d)
listeners=()
cleanup() {
  for pid in "${listeners[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT

mkdir -p "$scratch/tree/scripts" "$scratch/tree/pages" "$scratch/bin"
cp "$root/scripts/run-dev.sh" "$scratch/tree/scripts/"
started=$scratch/started
cat >"$scratch/tree/scripts/prepare-build.sh" <<'EOF'
zembo_prepare_build() { :; }
EOF
cat >"$scratch/tree/scripts/start-zembo.sh" <<EOF
#!/usr/bin/env bash
echo "zembo \$*" >>"$started"
EOF
cat >"$scratch/bin/cmake" <<EOF
#!/usr/bin/env bash
if [ "\$1" = --build ]; then echo build >>"$started"; fi
EOF
# Listens on the port given until it is ended.
cat >"$scratch/listen.js" <<'EOF'
require("net").createServer().listen(Number(process.argv[2]), "127.0.0.1");
EOF
# The server stand-in: "listen" holds the port itself; "other" leaves it to a
# process of its own and then fails, as the real server does when its port
# is taken; "fail" fails at once.
cat >"$scratch/bin/node" <<EOF
#!/usr/bin/env bash
echo server >>"$started"
port=\${*: -1}
case "\$STAND_IN" in
  listen) exec "$node" "$scratch/listen.js" "\$port" ;;
  other)
    "$node" "$scratch/listen.js" "\$port" </dev/null >/dev/null 2>&1 &
    echo \$! >"$scratch/other.pid"
    sleep 1
    exit 1 ;;
  fail) exit 1 ;;
esac
EOF
chmod +x "$scratch/tree/scripts/"*.sh "$scratch/bin/"*

# Four ports free a moment ago, one for each case.
read -r taken_port meanwhile_port fail_port own_port < <("$node" -e '
  const net = require("net");
  const servers = [0, 1, 2, 3].map(() => net.createServer());
  Promise.all(servers.map((s) => new Promise((done) => s.listen(0, "127.0.0.1", done)))).then(() => {
    console.log(servers.map((s) => s.address().port).join(" "));
    servers.forEach((s) => s.close());
  });')

failures=0
fail() { echo "run-dev.sh, $1: $2" >&2; failures=$((failures + 1)); }

# Runs the copy with the stand-ins; sets status, output and ran.
run_dev() {
  local stand_in=$1 port=$2
  rm -f "$started"
  status=0
  output=$(cd "$scratch" && STAND_IN=$stand_in PATH="$scratch/bin:$PATH" ZEMBO_PAGES_DEV_SERVER="http://127.0.0.1:$port" \
    timeout 60 tree/scripts/run-dev.sh --settings 2>&1) || status=$?
  ran=""
  if [ -f "$started" ]; then ran=$(tr '\n' ' ' <"$started"); fi
}

# A port some other program answers on: nothing is built or started.
port=$taken_port
"$node" "$scratch/listen.js" "$port" &
listeners+=($!)
until (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do sleep 0.05; done
run_dev listen "$port"
[ "$status" -ne 0 ] || fail "port taken" "ended with 0"
[[ $output == *"Another program already answers at http://127.0.0.1:$port"* ]] || fail "port taken" "said: $output"
[ -z "$ran" ] || fail "port taken" "ran: $ran"

# The port is taken while the server starts, which then fails: Zembo does
# not start against the program that took it.
port=$meanwhile_port
run_dev other "$port"
if [ -f "$scratch/other.pid" ]; then listeners+=("$(cat "$scratch/other.pid")"); fi
[ "$status" -ne 0 ] || fail "port taken meanwhile" "ended with 0"
[[ $output == *"The page development server did not start"* ]] || fail "port taken meanwhile" "said: $output"
[ "$ran" = "build server " ] || fail "port taken meanwhile" "ran: $ran"

# A server that fails to start.
run_dev fail "$fail_port"
[ "$status" -ne 0 ] || fail "server failed" "ended with 0"
[ "$ran" = "build server " ] || fail "server failed" "ran: $ran"

# Its own server answers: Zembo starts with the arguments given, and the
# server ends with the script.
port=$own_port
run_dev listen "$port"
[ "$status" -eq 0 ] || fail "own server" "ended with $status: $output"
[ "$ran" = "build server zembo build/dev/src/zembo --settings " ] || fail "own server" "ran: $ran"
sleep 0.2
if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then fail "own server" "the server still runs"; fi

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "run-dev.sh: every case passed"
