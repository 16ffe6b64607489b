#!/bin/bash
# Builds the application if needed and runs it: on the current display, or
# under an Xvfb with openbox of its own when DISPLAY is unset. Once the
# window shows the page it saves a screenshot to build/app/screenshot.png,
# closes the window with Alt+F4 as a user would, and checks that the
# application ended with exit status 0.
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
# A build folder of its own without the test suites and benchmarks, so that
# running the application needs none of their libraries.
build="$root/build/app"
app="$build/src/orvane-tech-preview"
picture="$build/screenshot.png"

if [ "${1:-}" != "--in-session" ]; then
    if [ ! -f "$build/CMakeCache.txt" ]; then
        (cd "$root" && cmake --preset app >/dev/null) || exit 1
    fi
    echo "building the application..."
    cmake --build "$build" --target orvane-tech-preview -j "$(nproc)" >/dev/null || {
        echo "run-app.sh: the build failed (cmake --build build/app shows why)" >&2
        exit 1
    }
    exec "$root/tests/support/xsession.sh" --if-needed --wm-config "$root/tests/support/openbox-rc.xml" \
        "$0" --in-session
fi

fail() {
    echo "run-app.sh: $*" >&2
    [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
    exit 1
}

# The colour of the page's toolbar at a point of the client area.
toolbar_shown() {
    [ "$(import -window "$1" -depth 8 ppm:- 2>/dev/null |
        convert ppm:- -format '%[hex:p{600,30}]' info: 2>/dev/null)" = "F5F7FA" ]
}

echo "running $app on display $DISPLAY"
"$app" &
pid=$!

window=""
for _ in $(seq 200); do
    window="$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n1)"
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the application ended before its window appeared"
    sleep 0.1
done
[ -n "$window" ] || fail "no window appeared within 20 s"

drawn=no
for _ in $(seq 100); do
    if toolbar_shown "$window"; then drawn=yes; break; fi
    sleep 0.2
done
[ "$drawn" = yes ] || fail "the window did not show the page within 20 s"

import -window "$window" "$picture" || fail "cannot save the screenshot"

xdotool windowactivate --sync "$window" >/dev/null 2>&1
xdotool key --clearmodifiers alt+F4
for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the window did not close on Alt+F4 (is a window manager running?)"
wait "$pid"
status=$?
pid=""
[ "$status" -eq 0 ] || fail "the application ended with exit status $status"

echo "the application ran and closed with exit status 0"
echo "screenshot: $picture"
