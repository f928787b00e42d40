#!/usr/bin/env bash
# Bytes sent to the terminal when the pick-list box moves its highlight by one
# item. Builds a release tree of its own, links the part selection demo
# (tests/toolkit/pickbox_demo) against it and runs it on a pseudo-terminal.
#
#   bench/menus/box_bytes.sh [repeat]     (default 20 presses per terminal type)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=$root/build/bench-menus
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKIT_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target toolkit pc_terminal >"$build/build.log" 2>&1 || { cat "$build/build.log"; exit 1; }
g++ -std=c++20 -O2 -I"$root" tests/toolkit/pickbox_demo/pickbox_demo.cpp -o "$build/pickbox_demo" \
  "$build/toolkit/libtoolkit.a" "$build/pc/libpc_terminal.a" "$build/pc/libpc.a" -lncursesw -ltinfo
for term in xterm-256color tmux-256color; do
  python3 bench/menus/box_bytes.py "$build/pickbox_demo" "$term" "${1:-20}"
  echo
done
