#!/bin/sh
# Rebuilds the icon tool and rewrites config/icons/icon.ico from it.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${ICON_BUILD_DIR:-$root/build/icon-tool}

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" >/dev/null
mkdir -p "$root/config/icons"
"$build/make_icon" "$root/config/icons/icon.ico"
echo "wrote $root/config/icons/icon.ico"
