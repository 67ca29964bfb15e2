#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless; then runs
# the tests of the rules (no windows) again under the address and
# undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen

(cd build && ctest --output-on-failure -j"$(nproc)")

rule_tests='Test$|store_tests'
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DMIRELTO_SANITIZE=ON \
  -DMIRELTO_WERROR=ON -DMIRELTO_BENCH=OFF >/dev/null
# A test "<program>_on_server" runs <program> again on a test server.
targets=$(cd build && ctest -N -R "$rule_tests" | sed -n 's/^ *Test *#[0-9]*: //p' |
  sed 's/_on_server$//' | sort -u)
# shellcheck disable=SC2086
cmake --build build-sanitize -j"$(nproc)" --target $targets
export ASAN_OPTIONS=abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd build-sanitize
ctest --output-on-failure -j"$(nproc)" -R "$rule_tests"
