#!/usr/bin/env bash
# Start-up time, memory and size of orvane-tech-preview against a bare
# GTK 3 + WebKitGTK window that shows the same page (bench/bare_window.cpp).
#
#   bench/run.sh [ROUNDS]        (default 17; at least 15)
#
# Builds the product and the tools in build/linux, starts one Xvfb without a
# window manager (and a session bus), warms up, then runs the bare window, the product and the
# start-up probe in turn (the order reversed every round), each with a fresh
# HOME and XDG folders. Prints a table: medians, the median of the per-round
# ratios and their spread. A figure never makes this script fail; a side that
# does not paint does.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
rounds=${1:-17}
[ "$rounds" -ge 15 ] || { echo "run at least 15 rounds" >&2; exit 2; }

build=$root/build/linux
cmake --preset linux >/dev/null
cmake --build "$build" -j "$(nproc)" --target orvane-tech-preview bare_window first_paint startup_probe >/dev/null

app=$build/src/orvane-tech-preview
bare=$build/bench/bare_window
probe=$build/bench/startup_probe
tool=$build/bench/first_paint

. "$root/tests/support/xsession.sh"
work=$(mktemp -d)
trap 'xsession_stop; rm -rf "$work"' EXIT
xsession_start --screen 1280x800x24

measure() {  # side program round
  local line
  if ! line=$("$tool" -- "$2"); then
    echo "$1 did not paint: $line" >&2
    exit 1
  fi
  echo "round=$3 side=$1 $line" >>"$work/runs"
}

echo "warming up (one start of each side)..."
for side in bare app probe; do
  case $side in bare) p=$bare ;; app) p=$app ;; probe) p=$probe ;; esac
  "$tool" -- "$p" >/dev/null || { echo "$side did not paint during warm-up" >&2; exit 1; }
done

echo "measuring $rounds rounds..."
for r in $(seq "$rounds"); do
  if [ $((r % 2)) -eq 1 ]; then order="bare app probe"; else order="probe app bare"; fi
  for side in $order; do
    case $side in bare) p=$bare ;; app) p=$app ;; probe) p=$probe ;; esac
    measure "$side" "$p" "$r"
  done
done

# field SIDE NAME: one value per round, in round order.
field() { awk -v s="$2" -v f="$1" '{ v=""; r=""; side="";
  for (i = 1; i <= NF; i++) { split($i, kv, "="); if (kv[1] == "side") side = kv[2];
    if (kv[1] == "round") r = kv[2]; if (kv[1] == f) v = kv[2] }
  if (side == s) print r, v }' "$work/runs" | sort -n | cut -d' ' -f2; }

# stats: median, min, q1, q3, max of the numbers on stdin (linear quartiles).
stats() { sort -g | awk '{ a[NR] = $1 } END {
  n = NR; if (n == 0) { print "nan nan nan nan nan"; exit }
  printf "%.4f %.4f %.4f %.4f %.4f\n", q(0.5), a[1], q(0.25), q(0.75), a[n] }
  function q(p,   h, lo) { h = (n - 1) * p + 1; lo = int(h); return a[lo] + (h - lo) * (a[lo + 1 < n ? lo + 1 : n] - a[lo]) }'; }

# ratios A B: per-round A/B.
ratios() { paste <(echo "$1") <(echo "$2") | awk '{ printf "%.6f\n", $1 / $2 }'; }
sum() { paste <(echo "$1") <(echo "$2") | awk '{ print $1 + $2 }'; }

row() {  # label bare-values app-values scale
  local bm am rm rmin rq1 rq3 rmax
  read -r bm _ <<<"$(echo "$2" | stats)"
  read -r am _ <<<"$(echo "$3" | stats)"
  read -r rm rmin rq1 rq3 rmax <<<"$(ratios "$3" "$2" | stats)"
  printf '%-28s %10.1f %10.1f   %6.3f   [%5.3f .. %5.3f]  IQR %5.3f .. %5.3f\n' "$1" \
    "$(awk -v v="$bm" -v s="$4" 'BEGIN { print v / s }')" "$(awk -v v="$am" -v s="$4" 'BEGIN { print v / s }')" \
    "$rm" "$rmin" "$rmax" "$rq1" "$rq3"
}

bp=$(field paint_ms bare); ap=$(field paint_ms app)
br=$(field rss_kib bare); ar=$(field rss_kib app)
bc=$(field children_kib bare); ac=$(field children_kib app)

echo
echo "$rounds rounds, Xvfb 1280x800x24 without a window manager, fresh HOME each start;"
echo "memory read 2 s after the first paint."
printf '%-28s %10s %10s   %6s   %-16s  %s\n' "" "bare" "app" "app/bare" "(min .. max)" "(quartiles)"
row "first paint (ms)" "$bp" "$ap" 1
row "process resident set (MiB)" "$br" "$ar" 1024
row "engine children RSS (MiB)" "$bc" "$ac" 1024
row "all processes (MiB)" "$(sum "$br" "$bc")" "$(sum "$ar" "$ac")" 1024
echo "(ratio: median of the per-round ratios app/bare; goal <= 1.05)"

echo
echo "native start-up, from the probe (the product's main and shell_run with stamps):"
pp=$(field paint_ms probe)
pm=$(field main_ms probe); pr=$(field shell_run_ms probe)
pdb=$(field def_begin_ms probe); pde=$(field def_end_ms probe)
bm=$(field main_ms bare)
share() {  # label values (ms) paint-values
  read -r m mn _ _ mx <<<"$(echo "$2" | stats)"
  read -r s smn _ _ smx <<<"$(ratios "$2" "$3" | awk '{ print $1 * 100 }' | stats)"
  printf '  %-36s %8.3f ms [%.3f .. %.3f]   %6.3f %% of first paint [%.3f .. %.3f]\n' "$1" "$m" "$mn" "$mx" "$s" "$smn" "$smx"
}
share "exec -> shell_run" "$pr" "$pp"
share "  exec -> main (loader, libraries)" "$pm" "$pp"
share "  main -> shell_run (our start-up)" "$(paste <(echo "$pr") <(echo "$pm") | awk '{ print $1 - $2 }')" "$pp"
share "build_app_definition alone" "$(paste <(echo "$pde") <(echo "$pdb") | awk '{ print $1 - $2 }')" "$pp"
share "bare window: exec -> main" "$bm" "$bp"
read -r ppm _ <<<"$(echo "$pp" | stats)"
printf '  probe first paint median %.1f ms (goal: each share <= 1 %%)\n' "$ppm"

echo
echo "binary size (stripped):"
strip -o "$work/app.stripped" "$app"
strip -o "$work/bare.stripped" "$bare"
printf '  %-44s %10d bytes\n' "Linux orvane-tech-preview" "$(stat -c %s "$work/app.stripped")"
printf '  %-44s %10d bytes\n' "Linux bare_window (baseline)" "$(stat -c %s "$work/bare.stripped")"
exe=$(find "$root/build/windows" -name orvane-tech-preview.exe -type f 2>/dev/null | head -n 1 || true)
if [ -n "$exe" ]; then
  if command -v x86_64-w64-mingw32-strip >/dev/null; then
    x86_64-w64-mingw32-strip -o "$work/app.exe" "$exe"
    printf '  %-44s %10d bytes\n' "Windows orvane-tech-preview.exe" "$(stat -c %s "$work/app.exe")"
  else
    printf '  %-44s %10d bytes (as built; no mingw strip)\n' "Windows orvane-tech-preview.exe" "$(stat -c %s "$exe")"
  fi
else
  printf '  %-44s %10s\n' "Windows orvane-tech-preview.exe" "not built"
fi

unclean=$(grep -c -v 'exit=clean' "$work/runs" || true)
left=$(grep -c -v 'leftovers=0' "$work/runs" || true)
echo
echo "runs that did not end cleanly: $unclean; runs that left processes behind: $left"
