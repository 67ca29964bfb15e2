#!/usr/bin/env bash
# Installs what is missing (the test tools as well), builds everything with
# warnings as errors and runs every test headless; builds the tests of the
# rules (no windows, no benchmarks) again under the address and
# undefined-behaviour sanitizers, beside the tests, and runs them. Says how
# long each phase took.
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

# The rule tests: the GoogleTest programs, and the store's also on the test
# server. Their sanitizer build runs beside the tests at the lowest
# priority for the processor and the disk: the tests leave the cores idle
# much of the time while they wait on their servers and windows, and they
# keep the cores and the disk whenever they want them.
rule_tests='Test$|store_tests'
phase "sanitizer configure" cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug \
  -DMIRELTO_SANITIZE=ON -DMIRELTO_WERROR=ON -DMIRELTO_BENCH=OFF >/dev/null
sanitizer_log=build-sanitize/build.log
setsid nice -n 19 ionice -c 3 cmake --build build-sanitize -j"$(nproc)" --target rule_tests >"$sanitizer_log" 2>&1 &
sanitizer_build=$!
stop_sanitizer_build() {
  # Its own process group: the compilers go with it.
  kill -- -"$sanitizer_build" 2>/dev/null || true
  report
}
trap stop_sanitizer_build EXIT
phase "tests" ctest --test-dir build --output-on-failure -j"$(nproc)"
finish_sanitizer_build() {
  if ! wait "$sanitizer_build"; then
    tail -n 60 "$sanitizer_log"
    return 1
  fi
}
phase "sanitizer build (rest)" finish_sanitizer_build
export ASAN_OPTIONS=abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
phase "sanitizer tests" ctest --test-dir build-sanitize --output-on-failure -j"$(nproc)" -E ProgramRunTest \
  -R "$rule_tests"
