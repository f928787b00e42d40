#!/usr/bin/env bash
# The kit as users get it. One check per call, named by the first argument:
#
#   install    cmake --install of the build tree into KIT_PREFIX (a fresh one);
#              the tree holds the programs, links, pages, headers and package
#   programs   from a folder outside the source tree: hc11-as assembles the
#              examples into the same objects as the build tree's as; --help
#              and --version of every program; loadall names its device, where
#              that came from (LOADALL_COM2_DEVICE or the build's default),
#              and its talker folder
#   manpages   every installed page renders without a warning from groff -ww
#   consumer   examples/consumer, configured against KIT_PREFIX only, builds,
#              and its program shows the form when run headless; in tmux the
#              cursor shows in its fields and a date that is none is refused
#   talker     loadall, started in a folder holding only the user's file,
#              loads the installed talker into hc11sim and programs the file
#              (skipped, status 77, when the build made no talker files)
#   sessions   three loadall sessions in a row, the device set only by
#              LOADALL_COM2_DEVICE, against one running hc11sim; each tests
#              the connection and programs the part; srec_cmp checks the image
#   deb        a Release tree of its own, cpack -G DEB; the package's control
#              data and contents, its copyright file and changelog, lintian
#              finds no error (its warnings are printed), and its programs run
#              from an unpacked root
#
# Settings come from the environment (tests/install/CMakeLists.txt sets them):
# KIT_SOURCE_DIR, KIT_BUILD_DIR, KIT_PREFIX, KIT_VERSION, KIT_CMAKE, KIT_CPACK,
# KIT_COM1_DEVICE, KIT_COM2_DEVICE, KIT_TALKER_DIR (as compiled into the build
# tree's loadall), KIT_LOADALL_PREFIXED and KIT_LOADALL_LINK (talker check),
# KIT_DEB_TREE (deb check).
set -euo pipefail

check=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kit-installed-$check.XXXXXX")
cleanup() { rm -rf "$scratch"; }
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# expect_in TEXT NEEDLE WHAT: TEXT must contain NEEDLE.
expect_in() {
  [[ "$1" == *"$2"* ]] || fail "$3: no \"$2\" in:"$'\n'"$1"
}
# A folder outside the source and build trees.
outside() {
  local d
  d=$(mktemp -d "$scratch/$1.XXXX")
  case "$d" in "$KIT_SOURCE_DIR"/* | "$KIT_BUILD_DIR"/*) fail "scratch folder $d lies inside the kit's trees" ;; esac
  echo "$d"
}

# Files and links every install has, relative to the prefix; libdir differs
# between prefixes (lib or lib/<multiarch>), so libraries are found by name.
expected_tree() {
  local root=$1
  local f
  for f in bin/hc11-as bin/loadall bin/loadall1 bin/hc11sim bin/hc11prog bin/hc11-rmsalvage libexec/hc11kit/as \
    share/doc/hc11kit/README.md share/doc/hc11kit/README.serial \
    share/doc/hc11kit/copyright share/doc/hc11kit/changelog.gz \
    share/doc/hc11kit/examples/blink.asm share/doc/hc11kit/examples/consumer/CMakeLists.txt \
    share/doc/hc11kit/examples/consumer/order_form.cpp \
    share/man/man1/hc11-as.1.gz share/man/man1/loadall.1.gz share/man/man1/loadall1.1.gz \
    share/man/man1/hc11sim.1.gz share/man/man1/hc11prog.1.gz share/man/man1/hc11-rmsalvage.1.gz \
    include/hc11kit/pc/machine.h include/hc11kit/pc/headless.h include/hc11kit/pc/terminal.h \
    include/hc11kit/toolkit/pickbox.h include/hc11kit/entry/fsinput.h include/hc11kit/util/date_routines.h; do
    [ -e "$root/$f" ] || fail "not installed: $f"
  done
  [ "$(readlink "$root/bin/hc11-as")" = ../libexec/hc11kit/as ] || fail "bin/hc11-as is not a link to ../libexec/hc11kit/as"
  [ "$(readlink "$root/share/man/man1/loadall1.1.gz")" = loadall.1.gz ] || fail "loadall1.1.gz is not a link to loadall.1.gz"
  [ ! -e "$root/bin/as" ] || fail "an as in bin/ would shadow the host's assembler"
  cmp "$root/share/doc/hc11kit/copyright" "$KIT_SOURCE_DIR/LICENSE" || fail "the copyright file is not LICENSE"
  local logged
  logged=$(zcat "$root/share/doc/hc11kit/changelog.gz" | dpkg-parsechangelog -l - -S Version) ||
    fail "changelog.gz does not parse as a Debian changelog"
  [ "$logged" = "$KIT_VERSION" ] || fail "the changelog's newest entry is $logged, not $KIT_VERSION"
  for f in hc11kitConfig.cmake hc11kitConfigVersion.cmake hc11kitTargets.cmake libhc11kit_pc.a \
    libhc11kit_pc_terminal.a libhc11kit_toolkit.a libhc11kit_entry.a libhc11kit_util.a; do
    [ -n "$(find "$root/lib" -name "$f" -print -quit)" ] || fail "not installed under lib/: $f"
  done
  local internal
  internal=$(find "$root/include" -path '*internal*' -print)
  [ -z "$internal" ] || fail "internal headers installed: $internal"
  # The installed headers include nothing that was left behind.
  (cd "$root/include/hc11kit" && find . -name '*.h' | sort | sed 's|^\./\(.*\)|#include "\1"|') |
    g++ -std=c++20 -fsyntax-only -I "$root/include/hc11kit" -x c++ - ||
    fail "the installed headers do not compile against each other alone"
}

# The object hc11-as (run as `cmd`) writes for each example equals the one
# written by the build tree's as.
same_objects_as_build_tree() {
  local examples=$1
  shift
  local ours theirs a n=0
  ours=$(outside installed)
  theirs=$(outside build-tree)
  for a in "$examples"/*.asm; do
    cp "$a" "$ours/" && cp "$a" "$theirs/"
    local name
    name=$(basename "$a" .asm)
    (cd "$ours" && "$@" "$name.asm" >/dev/null) || fail "$* $name.asm failed"
    (cd "$theirs" && "$KIT_BUILD_DIR/as/as" "$name.asm" >/dev/null) || fail "build tree's as $name.asm failed"
    cmp "$ours/$name.s19" "$theirs/$name.s19" || fail "$name.s19 differs from the build tree's"
    n=$((n + 1))
  done
  [ "$n" -gt 0 ] || fail "no examples in $examples"
  echo "$n examples assembled alike by $*"
}

check_install() {
  rm -rf "$KIT_PREFIX"
  "$KIT_CMAKE" --install "$KIT_BUILD_DIR" --prefix "$KIT_PREFIX" >"$scratch/install.log" ||
    { cat "$scratch/install.log"; fail "cmake --install"; }
  expected_tree "$KIT_PREFIX"
  echo "installed into $KIT_PREFIX: $(find "$KIT_PREFIX" -type f | wc -l) files"
}

check_programs() {
  local p=$KIT_PREFIX/bin out
  same_objects_as_build_tree "$KIT_PREFIX/share/doc/hc11kit/examples" "$p/hc11-as"
  # Through the PATH, as a user calls it; and by its own name from libexec.
  (PATH=$p:$PATH && same_objects_as_build_tree "$KIT_PREFIX/share/doc/hc11kit/examples" hc11-as)
  (PATH=$KIT_PREFIX/libexec/hc11kit:$PATH && same_objects_as_build_tree "$KIT_PREFIX/share/doc/hc11kit/examples" as)

  cd "$(outside help)"
  # Each program's device: the build's default while its variable is unset or
  # empty, else the variable's device; the other program's variable is ignored.
  local prog com default setting
  for prog in loadall:COM2:$KIT_COM2_DEVICE loadall1:COM1:$KIT_COM1_DEVICE; do
    IFS=: read -r prog com default <<<"$prog"
    local var=LOADALL_${com}_DEVICE other=LOADALL_COM1_DEVICE
    [ "$com" = COM1 ] && other=LOADALL_COM2_DEVICE
    for setting in unset empty set; do
      local -a envs=(env -u "$var" "$other=/dev/ttyUSB7")
      local want="$com is $default (the build's default; set $var to choose another)"
      case $setting in
        empty) envs=(env "$var=") ;;
        set)
          envs=(env "$var=/dev/ttyACM3")
          want="$com is /dev/ttyACM3 (from $var)"
          ;;
      esac
      out=$("${envs[@]}" "$p/$prog" --help) || fail "$prog --help ($var $setting) exit status $?"
      expect_in "$out" "$want" "$prog --help with $var $setting"
      expect_in "$out" "$KIT_TALKER_DIR" "$prog --help"
    done
  done
  out=$("$p/hc11sim" --help) || fail "hc11sim --help exit status $?"
  expect_in "$out" "--part" "hc11sim --help"
  out=$("$p/hc11-as" --help) || fail "hc11-as --help exit status $?"
  expect_in "$out" "Usage: hc11-as" "hc11-as --help"
  local prog
  for prog in hc11-as loadall loadall1 hc11sim hc11prog hc11-rmsalvage; do
    out=$("$p/$prog" --version) || fail "$prog --version exit status $?"
    [ "$out" = "$prog (HC11 development kit) $KIT_VERSION" ] || fail "$prog --version printed \"$out\""
  done
  # Other command lines behave as before: the assembler without files shows its usage and fails.
  local status=0
  out=$("$p/hc11-as") || status=$?
  [ "$status" = 1 ] || fail "hc11-as without arguments: status $status"
  expect_in "$out" "Usage: $p/hc11-as [files]" "hc11-as without arguments"
  echo "programs answer --help and --version"
}

check_manpages() {
  local page n=0 warnings
  command -v groff >/dev/null || fail "groff is not installed (scripts/setup.sh installs groff-base)"
  for page in "$KIT_PREFIX"/share/man/man1/*.1.gz; do
    warnings=$(zcat "$page" | groff -ww -z -man 2>&1) || fail "groff failed on $page"
    [ -z "$warnings" ] || fail "groff warns about $(basename "$page"):"$'\n'"$warnings"
    local text
    text=$(zcat "$page" | groff -man -Tutf8 2>/dev/null | sed 's/.\x08//g')
    expect_in "$text" "NAME" "$(basename "$page")"
    expect_in "$text" "SYNOPSIS" "$(basename "$page")"
    n=$((n + 1))
  done
  [ "$n" -ge 4 ] || fail "only $n manual pages installed"
  text=$(zcat "$KIT_PREFIX/share/man/man1/loadall.1.gz" | groff -man -Tutf8 2>/dev/null | sed 's/.\x08//g')
  expect_in "$text" "$KIT_COM2_DEVICE" "loadall.1"
  expect_in "$text" "LOADALL_COM2_DEVICE" "loadall.1"
  expect_in "$text" "LOADALL_COM1_DEVICE" "loadall.1"
  expect_in "$text" "$KIT_TALKER_DIR" "loadall.1"
  echo "$n manual pages render without warnings"
}

check_consumer() {
  local build
  build=$(outside consumer-build)
  "$KIT_CMAKE" -S "$KIT_PREFIX/share/doc/hc11kit/examples/consumer" -B "$build" \
    -DCMAKE_PREFIX_PATH="$KIT_PREFIX" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
    -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF >"$scratch/configure.log" 2>&1 ||
    { cat "$scratch/configure.log"; fail "the consumer project does not configure"; }
  local found
  found=$(sed -n 's/^hc11kit_DIR:PATH=//p' "$build/CMakeCache.txt")
  case "$found" in "$KIT_PREFIX"/*) ;; *) fail "hc11kit found at \"$found\", not in $KIT_PREFIX" ;; esac
  "$KIT_CMAKE" --build "$build" -j2 >"$scratch/build.log" 2>&1 ||
    { cat "$scratch/build.log"; fail "the consumer project does not build"; }
  local out
  out=$(cd "$(outside run)" && "$build/order_form" --headless) || fail "order_form --headless exit status $?"
  expect_in "$out" "│ MC68HC711E9              │" "the pick-list box"
  expect_in "$out" "Order date (MM-DD-YYYY) 03-14-2025" "the form"
  expect_in "$out" "Quantity             25" "the form"
  expect_in "$out" "Not a date: 13-02-2025 (there is no month 13). Correct it, then F10." "the refused date"
  expect_in "$out" "Delivery in 14 days: Friday, 03-28-2025" "the result"
  echo "$out"
  if command -v tmux >/dev/null; then
    order_form_in_tmux "$build/order_form"
  else
    echo "tmux is not installed: the form was not tried on a terminal"
  fi
}

# The order form on a terminal: the cursor shows where a field waits for keys
# (the very visible cursor of tmux's entry alone would leave it hidden), a
# day the month does not have is refused, and the corrected date is taken.
order_form_in_tmux() {
  local program=$1
  sock=kit-installed-$$
  trap 'tmux -L "$sock" kill-server 2>/dev/null || true; cleanup' EXIT
  tmux -L "$sock" -f /dev/null new-session -d -s kit -x 80 -y 25 \
    "cd '$(outside form)' && env TERM=tmux-256color '$program'; echo DONE-\$?; sleep 60"
  tmux_wait "MC68HC711E9"
  tmux -L "$sock" send-keys -t kit 9
  tmux_wait "Quantity"
  tmux_cursor_at 25,5 "the quantity field"
  tmux -L "$sock" send-keys -t kit 2 5 Enter 0 2 3 0 2 0 2 5 F10
  tmux_wait "Not a date: 02-30-2025 (February 2025 has no day 30)"
  tmux_cursor_at 25,7 "the refused date"
  tmux -L "$sock" send-keys -t kit 0 3 1 4 F10
  tmux_wait "Delivery in 14 days: Friday, 03-28-2025"
  tmux -L "$sock" send-keys -t kit x
  tmux_wait "DONE-0"
  echo "on a terminal the form showed its cursor in the fields and refused 02-30-2025"
}

# tmux server of this check's own; the pane runs loadall in the user's folder.
tmux_wait() {
  local text=$1 i
  for i in $(seq 300); do
    tmux -L "$sock" capture-pane -p -t kit 2>/dev/null | grep -qF -- "$text" && return 0
    sleep 0.1
  done
  fail "waited 30 s for \"$text\"; the screen:"$'\n'"$(tmux -L "$sock" capture-pane -p -t kit 2>&1)"
}

# The cursor shows at x,y (tmux counts from 0) within 30 s; WHAT names the place.
tmux_cursor_at() {
  local want=$1 what=$2 i got
  for i in $(seq 300); do
    got=$(tmux -L "$sock" display -p -t kit '#{cursor_flag} #{cursor_x},#{cursor_y}')
    [ "$got" = "1 $want" ] && return 0
    sleep 0.1
  done
  fail "in $what the cursor should show at $want; tmux gives flag and place \"$got\""
}

check_talker() {
  local talkers=$KIT_PREFIX/share/hc11kit/talkers
  if [ ! -e "$talkers/PROGE9.MX" ]; then
    echo "no talker files in $talkers: this build makes none, the check is skipped"
    exit 77
  fi
  command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }
  local user sim_dir
  user=$(outside user)
  sim_dir=$(outside sim)
  cp "$KIT_PREFIX/share/doc/hc11kit/examples/blink.asm" "$user/"
  (cd "$user" && "$KIT_PREFIX/bin/hc11-as" blink.asm >/dev/null) || fail "hc11-as blink.asm"
  rm "$user/blink.asm"
  [ "$(ls "$user")" = blink.s19 ] || fail "the user's folder should hold only blink.s19: $(ls "$user")"

  rm -f "$KIT_LOADALL_LINK"
  "$KIT_PREFIX/bin/hc11sim" --part E9 --vpp --link "$KIT_LOADALL_LINK" --image "$sim_dir/programmed.s19" --verbose \
    >"$sim_dir/hc11sim.out" 2>"$sim_dir/hc11sim.log" &
  sim=$!
  sock=kit-installed-$$
  trap 'tmux -L "$sock" kill-server 2>/dev/null || true; kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; cleanup' EXIT
  local i
  for i in $(seq 100); do [ -e "$KIT_LOADALL_LINK" ] && break; sleep 0.05; done
  [ -e "$KIT_LOADALL_LINK" ] || fail "hc11sim made no link: $(cat "$sim_dir/hc11sim.log")"

  tmux -L "$sock" -f /dev/null new-session -d -s kit -x 80 -y 25 \
    "cd '$user' && env -u LOADALL_COM2_DEVICE TERM=tmux-256color '$KIT_LOADALL_PREFIXED'; echo DONE-\$?; sleep 60"
  tmux_wait "Select the part desired"
  tmux -L "$sock" send-keys -t kit 9
  tmux_wait "Part Selected   MC68HC711E9"
  tmux -L "$sock" send-keys -t kit L
  tmux_wait "Enter file to be downloaded into PROM?"
  # The part runs the talker once the download has ended (an idle line).
  for i in $(seq 100); do grep -qi "phase: talker" "$sim_dir/hc11sim.log" && break; sleep 0.05; done
  tmux -L "$sock" send-keys -t kit blink.s19 Enter
  tmux_wait "Would you like to continue with this program?"
  tmux -L "$sock" send-keys -t kit n Enter
  tmux_wait "DONE-0"
  kill "$sim"
  wait "$sim" || true
  [ -s "$sim_dir/programmed.s19" ] || fail "hc11sim wrote no image: $(tail -5 "$sim_dir/hc11sim.log")"
  # The image holds every cell of the part's EEPROM and EPROM, so it matches
  # the file where the file has bytes, FF cells included.
  local u=$user/blink.s19
  srec_cmp "$u" "$sim_dir/programmed.s19" -crop -within "$u" ||
    fail "the programmed image differs from blink.s19"
  echo "loadall took $talkers/PROGE9.MX and programmed blink.s19"
}

# Three loadall sessions in a row against one running hc11sim, the device
# named only by LOADALL_COM2_DEVICE (the compiled-in one is another link, which
# nothing serves): each session tests the connection, then loads a file that
# rewrites the same EEPROM cells with other bytes (FF cells among them); the
# simulated part must be reset for each new program by itself. Its image then
# matches the last file, FF cells included, by srec_cmp.
check_sessions() {
  local talkers=$KIT_PREFIX/share/hc11kit/talkers
  if [ ! -e "$talkers/PROGE9.MX" ]; then
    echo "no talker files in $talkers: this build makes none, the check is skipped"
    exit 77
  fi
  command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }
  command -v srec_cmp >/dev/null || { echo "srec_cmp is not installed: skipped"; exit 77; }
  local user sim_dir link k i
  user=$(outside user)
  sim_dir=$(outside sim)
  link=$sim_dir/adapter
  for k in 1 2 3; do
    # ldaa #k, bra *, then cells that differ from session to session.
    printf '        org $B600\n        fcb $86,%d,$20,$FE,$%02X,$FF,$%02X\n' \
      "$k" $((0x10 * k)) $((0xFF - k)) >"$user/s$k.asm"
    (cd "$user" && "$KIT_PREFIX/bin/hc11-as" "s$k.asm" >/dev/null) || fail "hc11-as s$k.asm"
    rm "$user/s$k.asm"
  done

  rm -f "$KIT_LOADALL_LINK"
  # An A1: its loader ends the download when its RAM is full, not after an
  # idle line, so a session held up on a busy machine still loads whole.
  "$KIT_PREFIX/bin/hc11sim" --part A1 --link "$link" --image "$sim_dir/programmed.s19" --verbose \
    --log "$sim_dir/hc11sim.log" >"$sim_dir/hc11sim.out" 2>&1 &
  sim=$!
  sock=kit-sessions-$$
  trap 'tmux -L "$sock" kill-server 2>/dev/null || true; kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; cleanup' EXIT
  for i in $(seq 100); do [ -e "$link" ] && break; sleep 0.05; done
  [ -e "$link" ] || fail "hc11sim made no link: $(cat "$sim_dir/hc11sim.out")"

  count() { grep -c -- "$1" "$sim_dir/hc11sim.log" 2>/dev/null || true; }
  await_log() {  # await_log TEXT BEFORE: the log holds TEXT more than BEFORE times
    for i in $(seq 300); do [ "$(count "$1")" -gt "$2" ] && return 0; sleep 0.1; done
    fail "waited 30 s for \"$1\" in hc11sim's log:"$'\n'"$(tail -20 "$sim_dir/hc11sim.log")"
  }
  tmux -L "$sock" -f /dev/null new-session -d -s kit -x 80 -y 25 "sleep 600"
  for k in 1 2 3; do
    tmux -L "$sock" respawn-pane -k -t kit \
      "cd '$user' && env TERM=tmux-256color LOADALL_COM2_DEVICE='$link' '$KIT_LOADALL_PREFIXED'; echo DONE-\$?; sleep 60"
    tmux_wait "Select the part desired"
    tmux -L "$sock" send-keys -t kit 1
    tmux_wait "Part Selected   MC68HC11A1"
    local jumps talkers_before
    jumps=$(count "jumped back into the bootstrap loader")
    tmux -L "$sock" send-keys -t kit T
    tmux_wait "The HC11 is responding correctly."
    await_log "jumped back into the bootstrap loader" "$jumps"
    tmux -L "$sock" send-keys -t kit Enter
    tmux_wait "Part Selected   MC68HC11A1"
    talkers_before=$(count "phase: talker")
    tmux -L "$sock" send-keys -t kit L
    tmux_wait "Enter file to be downloaded into PROM?"
    await_log "phase: talker" "$talkers_before"
    tmux -L "$sock" send-keys -t kit "s$k.s19" Enter
    tmux_wait "Would you like to continue with this program?"
    tmux -L "$sock" send-keys -t kit n Enter
    tmux_wait "DONE-0"
    echo "session $k: Test and Load of s$k.s19 through LOADALL_COM2_DEVICE=$link"
  done
  kill "$sim"
  wait "$sim" || true
  [ "$(count "reset: back in the bootstrap loader")" = 2 ] ||
    fail "expected one reset for each later session:"$'\n'"$(grep reset "$sim_dir/hc11sim.log")"
  srec_cmp "$user/s3.s19" "$sim_dir/programmed.s19" -crop -within "$user/s3.s19" ||
    fail "the part does not hold s3.s19"
  echo "three sessions in a row programmed the part; it holds s3.s19"
}

check_deb() {
  local tree=$KIT_DEB_TREE
  # A fresh cache, so that the package takes this source's defaults (its
  # maintainer, its devices), while the objects of an earlier run are reused.
  rm -f "$tree/CMakeCache.txt"
  "$KIT_CMAKE" -S "$KIT_SOURCE_DIR" -B "$tree" -DCMAKE_BUILD_TYPE=Release -DKIT_TESTS=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr >"$scratch/configure.log" 2>&1 ||
    { cat "$scratch/configure.log"; fail "configuring the Release tree"; }
  "$KIT_CMAKE" --build "$tree" -j2 --target installable >"$scratch/build.log" 2>&1 ||
    { tail -50 "$scratch/build.log"; fail "building the Release tree"; }
  rm -f "$tree"/hc11kit_*.deb
  (cd "$tree" && "$KIT_CPACK" -G DEB >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; fail "cpack -G DEB"; }
  local deb
  deb=$(ls "$tree"/hc11kit_"$KIT_VERSION"_*.deb)

  local info contents
  info=$(dpkg-deb --info "$deb")
  expect_in "$info" "Package: hc11kit" "dpkg-deb --info"
  expect_in "$info" "Version: $KIT_VERSION" "dpkg-deb --info"
  expect_in "$info" "Maintainer: " "dpkg-deb --info"
  expect_in "$info" "Description: 68HC11 cross assembler" "dpkg-deb --info"
  local dep
  for dep in "libc6 (>=" "libncursesw6" "libstdc++6"; do
    expect_in "$(dpkg-deb -f "$deb" Depends)" "$dep" "the Depends field"
  done
  contents=$(dpkg-deb --contents "$deb")
  local f
  for f in ./usr/bin/hc11-as ./usr/bin/loadall ./usr/bin/loadall1 ./usr/bin/hc11sim ./usr/libexec/hc11kit/as \
    ./usr/share/man/man1/loadall.1.gz ./usr/share/man/man1/loadall1.1.gz ./usr/share/doc/hc11kit/README.serial \
    ./usr/include/hc11kit/entry/fsinput.h /cmake/hc11kit/hc11kitConfig.cmake /libhc11kit_util.a; do
    expect_in "$contents" "$f" "dpkg-deb --contents"
  done
  [[ "$contents" != *internal* ]] || fail "the package holds internal headers"

  local root
  root=$(outside root)
  dpkg-deb -x "$deb" "$root"
  expected_tree "$root/usr"
  local serial com1 com2
  serial=$(cat "$root/usr/share/doc/hc11kit/README.serial")
  com1=$(sed -n 's/^LOADALL_COM1_DEVICE:[A-Z]*=//p' "$tree/CMakeCache.txt")
  com2=$(sed -n 's/^LOADALL_COM2_DEVICE:[A-Z]*=//p' "$tree/CMakeCache.txt")
  expect_in "$serial" "COM2        LOADALL_COM2_DEVICE    $com2" "README.serial"
  expect_in "$serial" "COM1        LOADALL_COM1_DEVICE    $com1" "README.serial"
  expect_in "$serial" "/usr/share/hc11kit/talkers" "README.serial"
  same_objects_as_build_tree "$root/usr/share/doc/hc11kit/examples" "$root/usr/bin/hc11-as"
  local out
  out=$(cd "$(outside help)" && env -u LOADALL_COM2_DEVICE "$root/usr/bin/loadall" --help) ||
    fail "unpacked loadall --help exit status $?"
  expect_in "$out" "COM2 is $com2 (the build's default" "unpacked loadall --help"
  expect_in "$out" "/usr/share/hc11kit/talkers" "unpacked loadall --help"
  echo "$deb: $(stat -c %s "$deb") bytes; Depends: $(dpkg-deb -f "$deb" Depends)"

  # lintian: no error; its other findings are printed for the record.
  command -v lintian >/dev/null || fail "lintian is not installed (scripts/setup.sh installs it)"
  local findings
  findings=$(lintian --no-cfg --fail-on none "$deb" 2>&1) || fail "lintian did not run:"$'\n'"$findings"
  [ -z "$findings" ] || echo "lintian:"$'\n'"$findings"
  [[ "$findings" != *$'\n'"E: "* && "$findings" != "E: "* ]] || fail "lintian reports errors"
}

case "$check" in
  install | programs | manpages | consumer | talker | sessions | deb) "check_$check" ;;
  *) fail "unknown check \"$check\"" ;;
esac
