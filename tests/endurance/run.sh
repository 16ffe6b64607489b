#!/usr/bin/env bash
# Endurance tests of orvane-tech-preview, under a desktop session of their
# own (Xvfb, a session bus, openbox):
#
#   start-close  100 cycles: start, the page shows (its toolbar colour),
#                Alt+F4 through openbox; every exit status 0, standard error
#                empty, no process of it left afterwards.
#   soak         one session of the e2e harness whose page fetches the three
#                files and a missing path 10,000 times; every request
#                answered with the file, and the shell's resident set after
#                the soak within 1000 kB of its value after the first 1,000.
#   dropped-calls  one session of the e2e harness whose page sends 500 calls
#                of 1 MB each with a wrong key; the shell's resident set after
#                them within 20 MB of its value before them, and the next
#                genuine call answered.
#   leaks        start, page, Alt+F4 of the sanitizer build (build/linux-asan)
#                with LeakSanitizer checking at the process's end; no leak
#                outside the suppressions in lsan.supp.
#
# Prints PASS/FAIL per test and a closing line "N passed, M failed"; the
# exit status is 0 only when every test passed. Logs: build/test-logs/endurance/.
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
jobs=$(nproc)
here=$root/tests/endurance
build=$root/build/linux
asan=$root/build/linux-asan
logs=$root/build/test-logs/endurance
mkdir -p "$logs"

. "$root/tests/support/xsession.sh"
work=$(mktemp -d)
trap 'xsession_stop; rm -rf "$work"' EXIT

passed=0 failed=0
result() {  # name ok detail
  if [ "$2" = 0 ]; then
    passed=$((passed + 1))
    echo "PASS $1 $3"
  else
    failed=$((failed + 1))
    echo "FAIL $1 $3"
  fi
}

echo "building (build/linux, and the sanitizer build in build/linux-asan)..."
if ! { cmake --preset linux >/dev/null &&
  cmake --build "$build" -j "$jobs" --target orvane-tech-preview start_close rss_marks leak_check_at_exit; } \
  >"$logs/build.log" 2>&1; then
  tail -n 30 "$logs/build.log"
  result build 1 "(see $logs/build.log)"
  echo "$passed passed, $failed failed"
  exit 1
fi
harness_built=0
cmake --build "$build" -j "$jobs" --target e2e_harness >>"$logs/build.log" 2>&1 && harness_built=1
# The sanitizer build takes a while when it is not there yet; it runs
# beside the start-close cycles.
{ cmake --preset linux-asan >/dev/null && cmake --build "$asan" -j "$jobs" --target orvane-tech-preview; } \
  >"$logs/build-asan.log" 2>&1 &
asan_build=$!

app=$build/src/orvane-tech-preview
xsession_start --screen 1280x800x24 --wm || { result session 1 "(no desktop session)"; echo "$passed passed, $failed failed"; exit 1; }

# --- start-close
start=$SECONDS
"$build/tests/endurance/start_close" --cycles 100 -- "$app" >"$logs/start-close.log" 2>&1
rc=$?
grep -v '^start_close:' "$logs/start-close.log" | head -n 20
result start-close $rc "($(tail -n 1 "$logs/start-close.log"); $((SECONDS - start)) s)"

# --- soak
start=$SECONDS
if [ "$harness_built" = 1 ]; then
  d=$root/dist
  "$build/tests/endurance/rss_marks" --mark 102030 --mark 203040 --max-growth-kib 1000 -- \
    "$build/tests/e2e/e2e_harness" --timeout 300 \
    --file index.html="$d/index.html" --file styles.css="$d/styles.css" --file app.js="$d/app.js" \
    "$here/soak.test.js" >"$logs/soak.log" 2>&1
  rc=$?
  grep -E '^(FAIL|rss_marks)' "$logs/soak.log"
  result soak $rc "($((SECONDS - start)) s)"
else
  result soak 1 "(the e2e harness did not build; see $logs/build.log)"
fi

# --- dropped-calls
start=$SECONDS
if [ "$harness_built" = 1 ]; then
  "$build/tests/endurance/rss_marks" --mark 102030 --mark 203040 --max-growth-kib 20480 -- \
    "$build/tests/e2e/e2e_harness" --timeout 300 "$here/dropped_calls.test.js" >"$logs/dropped-calls.log" 2>&1
  rc=$?
  grep -E '^(FAIL|rss_marks: (at|growth|the program ended|left))' "$logs/dropped-calls.log"
  result dropped-calls $rc "($((SECONDS - start)) s)"
else
  result dropped-calls 1 "(the e2e harness did not build; see $logs/build.log)"
fi

# --- leaks
# One start and close of the sanitizer build; the report lands in DIR.
# G_SLICE=always-malloc: GLib's slice allocator would hand out GObjects and
# GBytes from big slabs that stay reachable, and hide every leak of them.
leak_run() {  # dir stack-depth lsan-options
  mkdir -p "$1"
  "$build/tests/endurance/start_close" --cycles 1 -- /usr/bin/env \
    LD_PRELOAD="$build/tests/endurance/libleak_check_at_exit.so" \
    ORVANE_LEAK_CHECK_DONE="$1/checked" \
    G_SLICE=always-malloc \
    ASAN_OPTIONS="verify_asan_link_order=0:detect_leaks=1:log_path=$1/report:fast_unwind_on_malloc=0:malloc_context_size=$2" \
    LSAN_OPTIONS="$3" \
    UBSAN_OPTIONS="print_stacktrace=1:log_path=$1/ubsan" \
    "$asan/src/orvane-tech-preview"
}

start=$SECONDS
if wait "$asan_build"; then
  # Stacks of depth 2 keep only the frame that called malloc, so that a
  # suppression by library matches that library's own allocations and not
  # everything that merely runs under its main loop.
  leak_run "$work/lsan" 2 "suppressions=$here/lsan.supp:print_suppressions=1" >"$logs/leaks.log" 2>&1
  rc=$?
  cat "$work/lsan"/report.* "$work/lsan"/ubsan.* >>"$logs/leaks.log" 2>/dev/null
  if [ ! -s "$work/lsan/checked" ] && [ "$rc" = 0 ]; then
    echo "the leak check did not run" >>"$logs/leaks.log"
    rc=1
  fi
  grep -q -E 'ERROR: (LeakSanitizer|AddressSanitizer)|runtime error' "$logs/leaks.log" && rc=1
  if [ "$rc" = 0 ]; then
    detail="(0 bytes leaked outside the suppressions; suppressed:$(awk '/^ +[0-9]+ +[0-9]+ /{ printf " %s %s B in %s blocks;", $3, $2, $1 }' "$logs/leaks.log") $((SECONDS - start)) s)"
  else
    grep -v '^start_close:' "$logs/leaks.log" | head -n 40
    # Once more with whole stacks and no suppressions, to find where the
    # blocks above came from (match them by size and count).
    leak_run "$work/lsan-stacks" 30 "print_suppressions=0" >/dev/null 2>&1
    cat "$work/lsan-stacks"/report.* >"$logs/leak-stacks.log" 2>/dev/null
    detail="(see $logs/leaks.log; whole stacks in $logs/leak-stacks.log)"
  fi
  result leaks $rc "$detail"
else
  tail -n 30 "$logs/build-asan.log"
  result leaks 1 "(the sanitizer build failed; see $logs/build-asan.log)"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
