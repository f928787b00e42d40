#!/usr/bin/env bash
# Regenerates the reference traces in tests/sim/oracle/ with MAME (Debian's
# `mame` package, installed here if missing). Not part of scripts/test.sh: the
# package is large and the traces are committed, so the replay test
# (tests/sim/core_oracle_test.cpp) needs no emulator.
# Options go to scripts/core-oracle.py (--seeds, --first-seed, --length, --out).
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v mame >/dev/null && [ ! -x /usr/games/mame ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get install -y mame
fi
exec python3 scripts/core-oracle.py "$@"
