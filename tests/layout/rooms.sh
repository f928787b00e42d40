#!/usr/bin/env bash
# The rooms of the source tree include one way: each folder includes only the
# folders its line below allows (README "Layout" says the same), and the
# record store (format, store, statuses) includes only the host disks, so it
# can be used without the PC model. Prints every include that breaks a rule.
set -euo pipefail
cd "${KIT_SOURCE_DIR:?}"

declare -A allowed=(
  [hostfs]=""
  [pc]="hostfs"
  [dos]="pc hostfs"
  [records]="dos pc hostfs"
  [serial]=""
  [terminal]="pc hostfs"
  [toolkit]="dos pc hostfs"
  [entry]="toolkit pc"
  [util]="toolkit records dos pc hostfs"
  [parts]=""
  [sim]="parts serial"
  [hc11prog]="serial parts"
  [as]=""
)
store="records/record_format.h records/record_format.cpp records/record_store.h records/record_store.cpp records/record_status.h"
kit_folders=" ${!allowed[*]} programmer "

bad=0
# check FILE ALLOWED...: FILE includes only its own folder, ALLOWED folders or
# files outside the kit (the standard library, ncurses, ...).
check() {
  local file=$1 own=${1%%/*} inc dir
  shift
  while read -r inc; do
    dir=${inc%%/*}
    [[ "$kit_folders" == *" $dir "* ]] || continue
    [ "$dir" = "$own" ] && continue
    [[ " $* " == *" $dir "* ]] && continue
    echo "$file includes \"$inc\": $own/ may include only: ${*:-nothing of the kit}"
    bad=1
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
}

n=0
for folder in "${!allowed[@]}"; do
  [ -d "$folder" ] || continue
  while read -r file; do
    # shellcheck disable=SC2086
    check "$file" ${allowed[$folder]}
    n=$((n + 1))
  done < <(find "$folder" -name '*.h' -o -name '*.cpp' | sort)
done
for file in $store; do
  check "$file" hostfs
  # Within records/, the store includes only the store.
  while read -r inc; do
    case "$inc" in
      records/*) [[ " $store " == *" $inc "* ]] || { echo "$file includes \"$inc\": the store includes only the store and hostfs/"; bad=1; } ;;
    esac
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done
[ "$n" -gt 0 ] || { echo "no sources found under $KIT_SOURCE_DIR"; exit 1; }
[ "$bad" = 0 ] && echo "$n files include one way"
exit "$bad"
