#!/bin/bash
# An X session of our own, as a user's desktop has one: Xvfb on a display
# number it picks itself, a session bus (accessibility finds its own bus
# through it; without one the toolkit starts a bus of its own on every start
# and leaves it behind) and, when asked, openbox as the window manager.
# Everything it started is stopped again, in the reverse order.
#
# Run one command in a session; the command's exit status is this script's:
#
#   tests/support/xsession.sh [--if-needed] [OPTION]... [--] COMMAND [ARG]...
#
# With --if-needed an existing DISPLAY is used as it is. Or source it and
# keep a session for the rest of a script:
#
#   . tests/support/xsession.sh
#   xsession_start [OPTION]...   exports DISPLAY and DBUS_SESSION_BUS_ADDRESS
#   xsession_stop                (put it in the caller's EXIT trap)
#
# Options:
#   --screen WxHxD    Xvfb's screen (default 1280x1024x24)
#   --wm              openbox with its own configuration
#                     (/etc/xdg/openbox/rc.xml closes the active window on Alt+F4)
#   --wm-config FILE  openbox with FILE (openbox-rc.xml here is the desktop tests')
#   --no-bus          no session bus
#   --logs DIR        the servers' logs go to DIR and stay there

xsession_pids=()
xsession_dir=""

xsession_stop() {
  local i
  for ((i = ${#xsession_pids[@]} - 1; i >= 0; i--)); do
    kill "${xsession_pids[$i]}" 2>/dev/null && wait "${xsession_pids[$i]}" 2>/dev/null
  done
  xsession_pids=()
  [ -n "$xsession_dir" ] && rm -rf "$xsession_dir"
  xsession_dir=""
  return 0
}

# Waits up to 10 s for a command to succeed, or for the process PID to end.
_xsession_wait() {  # pid command...
  local pid=$1 _
  shift
  for _ in $(seq 200); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

_xsession_wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# Prints why a server did not start, with its log, and fails.
_xsession_failed() {  # what log
  echo "xsession: $1 did not start:" >&2
  cat "$2" >&2 2>/dev/null
  return 1
}

xsession_start() {
  local screen=1280x1024x24 wm=no wm_config="" bus=yes logs=""
  while [ $# -gt 0 ]; do
    case $1 in
      --screen | --wm-config | --logs)
        [ -n "${2:-}" ] || { echo "xsession: $1 needs a value" >&2; return 2; } ;;&
      --screen) screen=$2; shift 2 ;;
      --wm) wm=yes; shift ;;
      --wm-config) wm=yes; wm_config=$2; shift 2 ;;
      --no-bus) bus=no; shift ;;
      --logs) logs=$2; shift 2 ;;
      *) echo "xsession: unknown option $1" >&2; return 2 ;;
    esac
  done
  local dir
  dir=$(mktemp -d /tmp/orvane-xsession.XXXXXX) || return 1
  xsession_dir=$dir
  [ -n "$logs" ] || logs=$dir
  mkdir -p "$logs" || return 1

  # Xvfb picks a free display number itself and writes it to fd 3 once it
  # takes connections (a check of lock files in /tmp alone misses the
  # abstract sockets of servers in another mount namespace). -noreset: by
  # default the server resets whenever its last client leaves, and a client
  # connecting just then can be turned away; the check below that the window
  # manager is up is such a last client, and openbox the one turned away.
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$dir/display" >"$logs/xvfb.log" 2>&1 &
  xsession_pids+=($!)
  _xsession_wait $! test -s "$dir/display" || _xsession_failed Xvfb "$logs/xvfb.log" || return
  export DISPLAY=:$(head -n 1 "$dir/display")
  unset WAYLAND_DISPLAY

  # The bus and the window manager keep their own files in a home of their own.
  mkdir -p "$dir/home"
  if [ "$bus" = yes ]; then
    HOME=$dir/home XDG_RUNTIME_DIR=$dir dbus-daemon --session --nofork --nosyslog --print-address=3 \
      3>"$dir/bus" >"$logs/dbus.log" 2>&1 &
    xsession_pids+=($!)
    _xsession_wait $! test -s "$dir/bus" || _xsession_failed "the session bus" "$logs/dbus.log" || return
    export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$dir/bus")
  fi

  if [ "$wm" = yes ]; then
    HOME=$dir/home XDG_CONFIG_HOME=$dir/home/.config \
      openbox --sm-disable ${wm_config:+--config-file "$wm_config"} >"$logs/openbox.log" 2>&1 &
    xsession_pids+=($!)
    _xsession_wait $! _xsession_wm_up || _xsession_failed openbox "$logs/openbox.log" || return
  fi
  return 0
}

# Run as a command rather than sourced.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -u
  if_needed=no
  options=()
  while [ $# -gt 0 ]; do
    case $1 in
      --if-needed) if_needed=yes; shift ;;
      --screen | --wm-config | --logs) options+=("$1" "${2:-}"); shift $(($# > 1 ? 2 : 1)) ;;
      --wm | --no-bus) options+=("$1"); shift ;;
      --) shift; break ;;
      *) break ;;
    esac
  done
  if [ $# -eq 0 ]; then
    echo "usage: xsession.sh [--if-needed] [OPTION]... [--] COMMAND [ARG]..." >&2
    exit 2
  fi
  if [ "$if_needed" = yes ] && [ -n "${DISPLAY:-}" ]; then exec "$@"; fi
  trap xsession_stop EXIT
  trap 'exit 130' INT TERM
  xsession_start "${options[@]}" || exit 2
  # In the background (keeping standard input), so that a signal to this
  # script stops the command and the session at once rather than once the
  # command has ended.
  "$@" <&0 &
  command_pid=$!
  trap 'kill "$command_pid" 2>/dev/null; wait "$command_pid"; exit 130' INT TERM
  wait "$command_pid"
fi
