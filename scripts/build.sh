#!/usr/bin/env bash
# Configures and builds into ./build. Without arguments it builds everything
# (programs, tests, benchmarks); with target names, only those:
# `bash scripts/build.sh Mirelto start`.
#   MIRELTO_WERROR=ON   warnings are errors (the test command and CI set it;
#                       default OFF, or ON when CI=true)
#   MIRELTO_TESTS=OFF   configures without tests and benchmarks, so neither
#                       GoogleTest nor Google Benchmark is needed
set -euo pipefail
cd "$(dirname "$0")/.."
default_werror=OFF
if [ "${CI:-}" = true ]; then default_werror=ON; fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMIRELTO_WERROR="${MIRELTO_WERROR:-$default_werror}" \
  -DBUILD_TESTING="${MIRELTO_TESTS:-ON}" >/dev/null
if [ $# -eq 0 ]; then
  cmake --build build -j"$(nproc)"
else
  cmake --build build -j"$(nproc)" --target "$@"
fi
