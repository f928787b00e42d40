#!/usr/bin/env bash
# Builds the kit and runs its main job in this terminal: the programmer
# (loadall) against a simulated HC11 part, ready to Test, Pick and Load.
#
# The demo's loadall is a build whose COM2 is a link to the simulator's
# pseudo-terminal (build/demo/run/com2); the simulator (hc11sim) serves an
# MC68HC711E9 there with 12 V on (--vpp), so its EPROM takes the program. The
# working directory build/demo/run holds the program to load (blink.s19,
# assembled from examples/blink.asm by our assembler) and the talker files the
# build assembles from talkers/ beside loadall; the part runs the talker it is
# sent on its emulated core.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/setup.sh
build=build/demo
run=$root/$build/run
mkdir -p "$run"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKIT_TESTS=OFF \
  -DLOADALL_COM2_DEVICE="$run/com2" >/dev/null
cmake --build "$build" -j"$(nproc)" --target as loadall hc11sim

cd "$run"
cp "$root/examples/blink.asm" .
"$root/$build/as/as" blink.asm >/dev/null
cp "$root/$build/programmer/"PROG*.MX .

rm -f com2 programmed.s19
"$root/$build/sim/hc11sim" --part E9 --vpp --link "$run/com2" --image programmed.s19 >hc11sim.log 2>&1 &
sim=$!
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -e com2 ] && break; sleep 0.05; done
[ -e com2 ] || { echo "hc11sim did not start; see $run/hc11sim.log" >&2; exit 1; }

cat <<MSG
Simulated MC68HC711E9 (12 V on its XIRQ/VPPE) on $(readlink com2), reached as
COM2 through $run/com2.
In loadall: choose MC68HC711E9 (key 9), then Test, then Load and type blink.s19.
What the simulated part programmed is written to $run/programmed.s19 on exit,
its own time to $run/hc11sim.log.
MSG
# loadall clears the screen: let the user read the above first (a run
# without a terminal goes straight on).
if [ -t 0 ] && [ -t 1 ]; then
  read -r -p "Press Enter to start loadall. " _
fi
status=0
# The link, whatever LOADALL_COM2_DEVICE the user's shell may carry for a board.
LOADALL_COM2_DEVICE="$run/com2" "$root/$build/programmer/loadall" || status=$?
kill "$sim" 2>/dev/null && wait "$sim" 2>/dev/null || true
echo "What the simulated part holds: $run/programmed.s19; its log: $run/hc11sim.log"
exit $status
