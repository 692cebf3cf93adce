#!/usr/bin/env bash
# Installs what is missing, builds the whole tree and runs every test headless.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
build="${VORN_BUILD_DIR:-$root/build}"
export QT_QPA_PLATFORM=offscreen
export LANG=C.UTF-8 LC_ALL=C.UTF-8
cd "$build"
ctest --output-on-failure -j "${VORN_JOBS:-$(nproc)}" "$@"
# A short run of every fuzz target, built with clang in a build of its own.
bash "$root/scripts/fuzz.sh" 5
