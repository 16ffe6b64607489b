#!/bin/bash
# Desktop tests of the real application under Xvfb with openbox: builds the
# application if needed, then runs every case in its own X session.
# Prints PASS/FAIL per case and a closing "N passed, M failed" line; the exit
# status is non-zero when a case failed.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$root/build/linux"

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake --preset linux -S "$root" >/dev/null || exit 1
fi
cmake --build "$build" --target orvane-tech-preview drop_source shell_probe -j "$(nproc)" >/dev/null || {
    echo "run.sh: the application or the drag-source helper does not build" >&2
    exit 1
}

exec "$root/tests/support/xsession.sh" --wm-config "$root/tests/support/openbox-rc.xml" \
    /usr/bin/python3 "$here/desktop_tests.py" \
    "$build/src/orvane-tech-preview" "$root/config/icons/icon.ico" "$root/dist" \
    "$build/tests/desktop/drop_source" "$build/tests/desktop/libshell_probe.so"
