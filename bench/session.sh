# A desktop session of our own, for the scripts that run the real program:
# Xvfb on a free display, a session bus (as a desktop has one; without it
# the toolkit starts a bus of its own on every start and leaves it behind)
# and, when asked, openbox as the window manager.
#
#   . bench/session.sh
#   session_start WORK_DIR [--wm]    exports DISPLAY and DBUS_SESSION_BUS_ADDRESS
#   session_stop                     (put it in the caller's EXIT trap)

session_pids=()

session_stop() {
  local i
  for ((i = ${#session_pids[@]} - 1; i >= 0; i--)); do
    kill "${session_pids[$i]}" 2>/dev/null && wait "${session_pids[$i]}" 2>/dev/null
  done
  session_pids=()
}

# waits up to 10 s for a command to succeed
session_wait() {
  local _
  for _ in $(seq 200); do "$@" && return 0; sleep 0.05; done
  return 1
}

session_start() {
  local dir=$1 wm=${2:-}
  mkdir -p "$dir/session"
  dir=$dir/session

  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
  session_pids+=($!)
  session_wait test -s "$dir/display" || { echo "Xvfb did not start" >&2; cat "$dir/xvfb.log" >&2; return 1; }
  export DISPLAY=:$(head -n 1 "$dir/display")
  unset WAYLAND_DISPLAY

  HOME=$dir XDG_RUNTIME_DIR=$dir dbus-daemon --session --nofork --print-address=3 \
    3>"$dir/bus" >"$dir/bus.log" 2>&1 &
  session_pids+=($!)
  session_wait test -s "$dir/bus" || { echo "the session bus did not start" >&2; return 1; }
  export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$dir/bus")

  if [ "$wm" = --wm ]; then
    # openbox's own configuration (/etc/xdg/openbox/rc.xml) closes the
    # active window on Alt+F4.
    HOME=$dir XDG_CONFIG_HOME=$dir/config openbox --sm-disable >"$dir/openbox.log" 2>&1 &
    session_pids+=($!)
    session_wait sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' ||
      { echo "openbox did not start" >&2; cat "$dir/openbox.log" >&2; return 1; }
  fi
}
