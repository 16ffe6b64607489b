#!/bin/sh
# Builds the libFuzzer targets with the "fuzz" preset and runs each one for
# SECONDS seconds, from its corpus in build/fuzz/corpus/ and its committed
# seeds in tests/fuzz/seeds/ (if any). Fails when a target crashes or trips
# a sanitizer; the input that did it is kept in build/fuzz/artifacts/.
#
#   tests/fuzz/run-fuzz.sh SECONDS
set -eu
if [ $# -ne 1 ] || ! [ "$1" -gt 0 ] 2>/dev/null; then
    echo "usage: $0 SECONDS" >&2
    exit 2
fi
seconds=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"

cmake --preset fuzz >/dev/null
cmake --build build/fuzz -j8 --target orvane_fuzzers

status=0
found=0
for target in build/fuzz/fuzzers/*; do
    [ -f "$target" ] && [ -x "$target" ] || continue
    found=1
    name=$(basename "$target")
    corpus=build/fuzz/corpus/$name
    mkdir -p "$corpus" build/fuzz/artifacts
    # The committed seeds are read besides the corpus; libFuzzer writes what
    # it finds to the first folder only.
    seeds=
    [ -d "tests/fuzz/seeds/$name" ] && seeds=tests/fuzz/seeds/$name
    echo "== $name: ${seconds}s"
    if ! "$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
            -artifact_prefix="build/fuzz/artifacts/$name-" "$corpus" $seeds >"build/fuzz/$name.log" 2>&1; then
        echo "$name FAILED (log: build/fuzz/$name.log)" >&2
        tail -n 40 "build/fuzz/$name.log" >&2
        status=1
    else
        grep -E '^(stat::number_of_executed_units|stat::new_units_added)' "build/fuzz/$name.log" || true
    fi
done
if [ "$found" -eq 0 ]; then
    echo "run-fuzz.sh: no fuzz targets were built" >&2
    exit 1
fi
exit $status
