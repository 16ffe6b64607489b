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

declare -a names results
run_suite() {  # name, command...
  local name=$1; shift
  echo "=== $name"
  local start=$SECONDS
  if "$@" 2>&1 | tee "$log_dir/$name.log"; then
    results+=("PASS")
  else
    results+=("FAIL")
  fi
  names+=("$name")
  echo "=== $name: ${results[-1]} ($((SECONDS - start)) s)"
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
  [ -x tests/endurance/run.sh ] && run_suite endurance tests/endurance/run.sh
  [ -x tests/fuzz/run-fuzz.sh ] && run_suite fuzz tests/fuzz/run-fuzz.sh 30
  [ -x tests/desktop/run.sh ] && run_suite desktop tests/desktop/run.sh
  [ -x tests/windows/run.sh ] && run_suite windows tests/windows/run.sh
fi
[ -x tests/page/run.sh ] && run_suite page tests/page/run.sh

echo
echo "Summary (logs in build/test-logs/):"
passed=0 failed=0
for i in "${!names[@]}"; do
  printf '  %-10s %s\n' "${names[$i]}" "${results[$i]}"
  if [ "${results[$i]}" = PASS ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
done
echo "suites: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
