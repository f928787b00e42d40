#!/usr/bin/env bash
# CPU the showcase uses while it waits for a key: started in an 80 x 25 tmux
# pane under /usr/bin/time, left waiting SECONDS (default 10), then ended with
# Esc. Prints elapsed, user and system seconds and the share of one core.
# The showcase is built in the benchmarks' Release tree (bench/build.sh).
#
#   bench/terminal/idle_cpu.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/../.."
wait=${1:-10}
build=$(bench/build.sh showcase)
sock=kit-idle-$$
dir=$(mktemp -d)
trap 'tmux -L $sock kill-server 2>/dev/null || true; rm -rf "$dir"' EXIT
echo "set -g status off" >"$dir/tmux.conf"
tmux -L "$sock" -f "$dir/tmux.conf" new-session -d -x 80 -y 25 \
  "/usr/bin/time -f '%e %U %S' -o $dir/time env TERM=tmux-256color $build/examples/showcase/showcase; sleep 30"
for _ in $(seq 100); do
  tmux -L "$sock" capture-pane -p | grep -q '╝' && break
  sleep 0.1
done
pid=$(pgrep -n -f "$build/examples/showcase/showcase$" || true)
sleep "$wait"
[ -n "$pid" ] && echo "ps while waiting: $(ps -o pid=,time=,etime=,pcpu= -p "$pid")"
tmux -L "$sock" send-keys Escape
for _ in $(seq 100); do [ -s "$dir/time" ] && break; sleep 0.1; done
read -r elapsed user sys <"$dir/time"
echo "showcase waited ${wait}s for a key: elapsed ${elapsed}s, user ${user}s, system ${sys}s"
awk -v e="$elapsed" -v u="$user" -v s="$sys" 'BEGIN { printf "CPU: %.2f %% of one core\n", 100 * (u + s) / e }'
