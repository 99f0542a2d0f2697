# Sourced, not run: starts a private X server (Xvfb) with the openbox window
# manager and a private session bus, exports DISPLAY and
# DBUS_SESSION_BUS_ADDRESS, and stops all three when the calling shell exits.

zembo_start_virtual_display() {
  local fd_file
  fd_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fd_file" 2>/dev/null &
  ZEMBO_XVFB_PID=$!
  local i
  for i in $(seq 1 100); do
    [ -s "$fd_file" ] && break
    sleep 0.05
  done
  export DISPLAY=":$(head -n1 "$fd_file")"
  rm -f "$fd_file"

  eval "$(dbus-launch --sh-syntax)"
  export DBUS_SESSION_BUS_ADDRESS
  ZEMBO_DBUS_PID=$DBUS_SESSION_BUS_PID

  openbox --sm-disable >/dev/null 2>&1 &
  ZEMBO_OPENBOX_PID=$!
  for i in $(seq 1 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  trap zembo_stop_virtual_display EXIT
}

zembo_stop_virtual_display() {
  kill "${ZEMBO_OPENBOX_PID:-}" "${ZEMBO_DBUS_PID:-}" "${ZEMBO_XVFB_PID:-}" 2>/dev/null || true
}
