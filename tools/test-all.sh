#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every suite, then
# prints one summary. Exit status 0 only when every suite passed.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)
log_dir=$root/build/test-logs
mkdir -p "$log_dir"

tools/setup-deps.sh tests || exit 1

declare -a names results notes
record() {  # name, PASS|FAIL, note
  names+=("$1"); results+=("$2"); notes+=("$3")
}
run_suite() {  # name, command...
  local name=$1; shift
  echo "=== $name"
  local start=$SECONDS
  if "$@" 2>&1 | tee "$log_dir/$name.log"; then
    record "$name" PASS ""
  else
    record "$name" FAIL ""
  fi
  echo "=== $name: ${results[-1]} ($((SECONDS - start)) s)"
}
# A suite whose script is missing or cannot be run counts as failed.
run_script() {  # name, script, args...
  if [ -x "$2" ]; then
    run_suite "$@"
  else
    echo "=== $1: FAIL ($2 is missing or not executable)"
    record "$1" FAIL "(not run: $2 is missing or not executable)"
  fi
}

build_linux() {
  cmake --preset linux >/dev/null && cmake --build --preset linux -j "$jobs"
}
unit_and_e2e() { ctest --preset linux -j "$jobs"; }
asan_unit() {
  cmake --preset linux-asan >/dev/null && cmake --build --preset linux-asan -j "$jobs" --target unit_tests &&
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 build/linux-asan/tests/unit_tests --gtest_brief=1
}

run_suite build build_linux
if [ "${results[0]}" = PASS ]; then
  run_suite ctest unit_and_e2e
  run_suite asan-unit asan_unit
  run_script endurance tests/endurance/run.sh
  # Long enough for the bridge target to reach, from its seeds, faults a
  # few mutations away from them (they took up to about 25 s).
  run_script fuzz tests/fuzz/run-fuzz.sh 120
  run_script desktop tests/desktop/run.sh
  run_script windows tests/windows/run.sh
else
  for name in ctest asan-unit endurance fuzz desktop windows; do record "$name" FAIL "(not run: the build failed)"; done
fi
run_script page tests/page/run.sh

echo
echo "Summary (logs in build/test-logs/):"
passed=0 failed=0
for i in "${!names[@]}"; do
  printf '  %-10s %s%s\n' "${names[$i]}" "${results[$i]}" "${notes[$i]:+ ${notes[$i]}}"
  if [ "${results[$i]}" = PASS ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
done
echo "suites: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
