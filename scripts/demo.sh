#!/usr/bin/env bash
# Builds the kit and runs its main job in this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=build/release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKIT_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
exec "$build/examples/showcase/showcase"
