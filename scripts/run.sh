#!/usr/bin/env bash
# Installs what is missing, builds the suite and starts the workstation from its program folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
bin="${VORN_BUILD_DIR:-$root/build}/bin"
cd "$bin"
exec "$bin/corvane_vorn" "$@"
