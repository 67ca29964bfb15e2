#!/usr/bin/env bash
# Installs what is missing (the test tools as well), builds everything with
# warnings as errors and runs every test headless; then builds the tests of
# the rules (no windows, no benchmarks) again under the address and
# undefined-behaviour sanitizers and runs them. Says how long each phase took.
set -euo pipefail
cd "$(dirname "$0")/.."
times=()
phase() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  times+=("$(printf '%-22s %4d s' "$name" $((SECONDS - start)))")
}
report() {
  echo "== time per phase =="
  printf '%s\n' "${times[@]}"
}
trap report EXIT

phase "install check" bash scripts/install-deps.sh --tests
export MIRELTO_WERROR=ON
phase "configure" cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRELTO_WERROR=ON \
  -DBUILD_TESTING=ON >/dev/null
phase "build" bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
phase "tests" ctest --test-dir build --output-on-failure -j"$(nproc)"

# The rule tests: the GoogleTest programs, and the store's also on the test
# server. Built after the tests, not beside them: a build at the lowest
# priority beside them still doubled their time.
rule_tests='Test$|store_tests'
phase "sanitizer configure" cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug \
  -DMIRELTO_SANITIZE=ON -DMIRELTO_WERROR=ON -DMIRELTO_BENCH=OFF >/dev/null
phase "sanitizer build" cmake --build build-sanitize -j"$(nproc)" --target rule_tests
export ASAN_OPTIONS=abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
phase "sanitizer tests" ctest --test-dir build-sanitize --output-on-failure -j"$(nproc)" -E ProgramRunTest \
  -R "$rule_tests"
