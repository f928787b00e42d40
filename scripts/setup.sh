#!/usr/bin/env bash
# Installs the Debian packages the kit needs when they are missing (only as root;
# otherwise it names what is missing and goes on).
set -euo pipefail
# dpkg-dev (dpkg-shlibdeps), lintian and groff-base: the Debian package and the manual pages' tests.
need=(cmake g++ make libncurses-dev libgtest-dev tmux clang binutils-m68hc1x srecord dpkg-dev lintian groff-base)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq >/dev/null 2>&1 || true
    apt-get install -y -qq "${missing[@]}" </dev/null >/dev/null
  else
    echo "Missing packages (run as root to install them): ${missing[*]}" >&2
  fi
fi
