#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything and runs every test.
#   tools/test.sh [build-dir] [extra cmake arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh"
dir=${1:-$root/build}
shift || true
bash "$root/tools/build.sh" "$dir" "$@"
cd "$dir"
ctest --output-on-failure -j "$(nproc)"
