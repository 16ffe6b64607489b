#!/bin/bash
# Runs a command inside its own X session, as a user's desktop has one: Xvfb
# on a free display number (1280x1024, 24 bits), a session bus and openbox as
# the window manager, all stopped again afterwards. The command's exit status
# is this script's.
#
#   xsession.sh [--if-needed] COMMAND [ARG]...
#
# With --if-needed an existing DISPLAY is used as it is.
set -u

if [ "${1:-}" = "--if-needed" ]; then
    shift
    if [ -n "${DISPLAY:-}" ]; then exec "$@"; fi
fi
if [ $# -eq 0 ]; then
    echo "usage: xsession.sh [--if-needed] COMMAND [ARG]..." >&2
    exit 2
fi

here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d /tmp/orvane-xsession.XXXXXX)"
xvfb_pid=""
wm_pid=""
bus_pid=""
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Xvfb picks a free display number itself and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
done
if [ ! -s "$work/display" ]; then
    echo "xsession.sh: Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 2
fi
export DISPLAY=":$(head -n1 "$work/display")"
unset WAYLAND_DISPLAY

# The session bus (accessibility finds its own bus through it); its log stays
# out of the command's output.
if bus=$(dbus-daemon --session --fork --nosyslog --print-address=1 --print-pid=1 2>"$work/dbus.log"); then
    export DBUS_SESSION_BUS_ADDRESS="$(echo "$bus" | sed -n 1p)"
    bus_pid="$(echo "$bus" | sed -n 2p)"
else
    echo "xsession.sh: no session bus:" >&2
    cat "$work/dbus.log" >&2
    exit 2
fi

# The window manager keeps its own files in a home of its own.
mkdir -p "$work/wm-home"
HOME="$work/wm-home" XDG_CONFIG_HOME="$work/wm-home/.config" \
    openbox --config-file "$here/openbox-rc.xml" >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.1
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    echo "xsession.sh: openbox did not start:" >&2
    cat "$work/openbox.log" >&2
    exit 2
fi

"$@"
