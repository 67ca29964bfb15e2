#!/usr/bin/env bash
# Installs what is missing, builds, and starts Mirelto. Its data files live
# beside the program (build/bin) and are made with their default contents on
# the first start.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
exec ./build/bin/Mirelto "$@"
