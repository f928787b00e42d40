#!/usr/bin/env bash
# Bytes sent to the terminal when the pick-list box moves its highlight by one
# item. Builds the part selection demo (examples/pickbox_demo) in the
# benchmarks' Release tree (bench/build.sh) and runs it on a pseudo-terminal.
#
#   bench/menus/box_bytes.sh [repeat]     (default 20 presses per terminal type)
set -euo pipefail
cd "$(dirname "$0")/../.."
tree=$(bench/build.sh pickbox_demo)
for term in xterm-256color tmux-256color; do
  python3 bench/menus/box_bytes.py "$tree/examples/pickbox_demo/pickbox_demo" "$term" "${1:-20}"
  echo
done
