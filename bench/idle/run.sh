#!/usr/bin/env bash
# CPU used by a key-wait loop (INKEYX polling) over 10 seconds.
# Builds the PC model and the toolkit without sanitizers in build/bench-idle.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build/bench-idle
cmake -S . -B "$build" -DKIT_SANITIZE=OFF -DKIT_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target toolkit pc >/dev/null
g++ -std=c++20 -O2 -I. bench/idle/key_wait.cpp "$build/toolkit/libtoolkit.a" "$build/pc/libpc.a" -o "$build/key_wait"
/usr/bin/time -f "/usr/bin/time: %e s elapsed, %U s user, %S s system, %P CPU" "$build/key_wait" "${1:-10}"
