# Sourced, not run: what the scripts that measure a running Zembo share.

# Fresh private HOME and XDG folders under the folder given; the variables
# that point Zembo at them go into the array `zembo_private`.
zembo_private_folders() {
  local scratch=$1
  mkdir -p "$scratch"/{home,data,config,cache,runtime}
  chmod 700 "$scratch" "$scratch"/*
  zembo_private=(HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config"
    XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/runtime" LOCALAPPDATA="$scratch/data")
}

# A first start of the executable given writes the default settings in the
# private folders; the blink break, the first and shortest, then comes every
# minute (the least the settings allow).
zembo_blink_every_minute() {
  local exe=$1 first settings= _
  env "${zembo_private[@]}" "$exe" --autostart >/dev/null 2>&1 &
  first=$!
  for _ in $(seq 1 100); do
    settings=$(env "${zembo_private[@]}" sh -c 'find "$LOCALAPPDATA" -name settings.json' 2>/dev/null | head -n1)
    [ -n "$settings" ] && break
    sleep 0.1
  done
  sleep 1
  kill "$first"
  wait "$first" 2>/dev/null || true
  [ -n "$settings" ] || { echo "Zembo wrote no settings" >&2; return 1; }
  sed -i '0,/"intervalSecs": [0-9]*/s//"intervalSecs": 60/' "$settings"
}

# Moves the pointer every `seconds` (default 2), so no program counts the
# user as away; its process is `zembo_mover_pid`.
zembo_start_pointer_mover() {
  local seconds=${1:-2}
  (
    x=600
    while sleep "$seconds"; do
      x=$((x == 600 ? 640 : 600))
      xdotool mousemove "$x" 400 2>/dev/null || true
    done
  ) &
  zembo_mover_pid=$!
}

# Reads the timing scripts' arguments, "[count] [--exe PATH]": the count
# into `zembo_count` (the default is the first argument here), a kept
# executable of another build into `zembo_exe` (empty without one).
zembo_read_count_and_exe() {
  zembo_count=$1 zembo_exe=
  shift
  while (($#)); do
    case "$1" in
      --exe) zembo_exe=$2; shift ;;
      *) zembo_count=$1 ;;
    esac
    shift
  done
}

# Builds the targets given in build/release, configured as the release is
# (through ccache where it is installed).
zembo_build_release_targets() {
  source scripts/prepare-build.sh
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  zembo_configure_release "${launcher[@]}"
  cmake --build build/release --target "$@" >/dev/null
}
