#!/usr/bin/env bash
# Installs what is missing, builds the two programs (Mirelto and its setup
# program start; not the tests), and starts Mirelto. Its data files live in
# ~/.local/share/Mirelto (or MIRELTO_DATA_DIR), outside the build folder, and
# are made with their default contents on the first start. Warnings are not
# errors here: a newer compiler's new warning must not stop a first start.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
MIRELTO_WERROR=OFF MIRELTO_TESTS=OFF bash scripts/build.sh Mirelto start
exec ./build/bin/Mirelto "$@"
