#!/usr/bin/env bash
# Configures and builds into ./build (warnings are errors). Without arguments
# it builds everything (programs, tests, benchmarks); with target names, only
# those: `bash scripts/build.sh Mirelto start`.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRELTO_WERROR=ON >/dev/null
if [ $# -eq 0 ]; then
  cmake --build build -j"$(nproc)"
else
  cmake --build build -j"$(nproc)" --target "$@"
fi
