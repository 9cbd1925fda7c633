#!/usr/bin/env bash
# Installs the build into a scratch prefix and starts the installed game
# from another directory: its launcher must give it the player's data folder,
# filled with the level files, and keep the player's own files there; a
# later install's level files reach the folder unless the player changed
# them; a folder that cannot be made is a message (in a box when there is a
# display). The desktop entry, the metainfo, the icons, the manual page and
# the outside program gof.exe are installed and valid.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The game's settings go to the scratch folder, not the tester's own.
export XDG_CONFIG_HOME=$scratch/config
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null

prefix=$scratch/prefix
for f in bin/wumple bin/wumple-headless bin/wumple-level libexec/wumple/wumple share/applications/wumple.desktop \
         share/icons/hicolor/64x64/apps/wumple.png share/wumple/data/l1.txt share/wumple/data/ran.iso; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
grep -q '^Exec=wumple$' "$prefix/share/applications/wumple.desktop"

# No display here: the game says so and exits 1, after the launcher has
# made and filled the data folder.
mkdir "$scratch/elsewhere"
cd "$scratch/elsewhere"
export XDG_DATA_HOME=$scratch/data-home
set +e
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$prefix/bin/wumple" >"$scratch/out.txt" 2>&1
status=$?
set -e
[ "$status" -eq 1 ] || { echo "expected exit 1 without a display, got $status"; cat "$scratch/out.txt"; exit 1; }
data=$XDG_DATA_HOME/wumple
cmp -s "$data/l1.txt" "$prefix/share/wumple/data/l1.txt" || { echo "level files not copied to $data"; exit 1; }
[ "$(ls "$data" | wc -l)" -eq "$(ls "$prefix/share/wumple/data" | wc -l)" ]
[ -z "$(ls "$scratch/elsewhere")" ] || { echo "the game wrote into the directory it was started from"; exit 1; }

# A random level the player's game wrote is kept on the next start.
printf 'mine\r\n' > "$data/ran.iso"
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$prefix/bin/wumple" >/dev/null 2>&1 || true
[ "$(cat "$data/ran.iso")" = $'mine\r' ]

# Without XDG_DATA_HOME the folder is under ~/.local/share.
HOME=$scratch/home env -u XDG_DATA_HOME -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$prefix/bin/wumple" >/dev/null 2>&1 || true
[ -f "$scratch/home/.local/share/wumple/l1.txt" ]

fail() { echo "$*"; exit 1; }

# What else an install holds, and that the tools of the desktop take it.
for f in libexec/wumple/commands/gof.exe share/man/man6/wumple.6 share/metainfo/net.wumple.wumple.metainfo.xml; do
  [ -e "$prefix/$f" ] || fail "not installed: $f"
done
desktop-file-validate "$prefix/share/applications/wumple.desktop" || fail "the desktop entry does not validate"
appstreamcli validate --no-net "$prefix/share/metainfo/net.wumple.wumple.metainfo.xml" >"$scratch/appstream.txt" 2>&1 ||
  { cat "$scratch/appstream.txt"; fail "the metainfo does not validate"; }
if command -v groff >/dev/null; then
  warnings=$(groff -man -ww -z "$prefix/share/man/man6/wumple.6" 2>&1)
  [ -z "$warnings" ] || fail "the manual page has faults: $warnings"
fi
# The icons: each of its size, transparent in the corner, opaque in the middle.
for size in 16 22 24 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/wumple.png
  [ -f "$icon" ] || fail "no icon of $size"
  [ "$(identify -format '%w %h %[channels]' "$icon")" = "$size $size srgba" ] || fail "icon $size: $(identify "$icon")"
  [ "$(convert "$icon" -format '%[fx:int(255*p{0,0}.a)] %[fx:int(255*p{w/2,h/2}.a)]' info:)" = "0 255" ] ||
    fail "icon $size is not transparent round the worm"
done

# gof.exe with no game among its parents does nothing, says nothing, and
# fails: a process that is not its parent is left alone. The game itself is
# asked in the window tests.
sleep 30 &
stranger=$!
for pid in "" "$stranger" "x$stranger"; do
  set +e
  out=$(WUMPLE_GAME_PID=$pid "$prefix/libexec/wumple/commands/gof.exe" 2>&1)
  status=$?
  set -e
  [ "$status" -eq 1 ] && [ -z "$out" ] || fail "gof.exe with WUMPLE_GAME_PID=$pid: status $status, said: $out"
done
kill -0 "$stranger" || fail "gof.exe ended a process that is not its parent"
kill "$stranger"

# The command line through the launcher: help with no folder made, and an
# unknown option is a usage line and status 2.
HOME=$scratch/help-home env -u XDG_DATA_HOME "$prefix/bin/wumple" --help | grep -q -- '--window WxH' || fail "no help"
[ ! -e "$scratch/help-home" ] || fail "--help made a data folder"
set +e
"$prefix/bin/wumple" --loud >"$scratch/out.txt" 2>&1
status=$?
set -e
[ "$status" -eq 2 ] && grep -q '^usage: wumple ' "$scratch/out.txt" || fail "unknown option: status $status"

# A later install: the level files the player left alone are renewed, the
# ones changed are kept (with a word on stderr), a missing one is put back.
shipped=$prefix/share/wumple/data
printf 'my own board\r\n' >"$data/le1.iso"
rm "$data/le2.iso"
printf '6\r\n*\r\n' >"$shipped/l1.txt"
printf '2\r\n*\r\n' >"$shipped/le1.iso"
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$prefix/bin/wumple" >/dev/null 2>"$scratch/update.txt" || true
cmp -s "$data/l1.txt" "$shipped/l1.txt" || fail "an unchanged level file was not renewed"
[ "$(cat "$data/le1.iso")" = $'my own board\r' ] || fail "the player's own le1.iso was replaced"
grep -q "keeping your own le1.iso in $data" "$scratch/update.txt" || fail "no word of the kept file: $(cat "$scratch/update.txt")"
cmp -s "$data/le2.iso" "$shipped/le2.iso" || fail "a missing level file was not put back"
[ "$(cat "$data/ran.iso")" = $'mine\r' ] || fail "the player's random level was replaced"
# Once said is enough; and the next install renews l1.txt again.
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$prefix/bin/wumple" >/dev/null 2>"$scratch/update.txt" || true
! grep -q "keeping" "$scratch/update.txt" || fail "the kept file was told of twice"
printf '7\r\n*\r\n' >"$shipped/l1.txt"
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$prefix/bin/wumple" >/dev/null 2>&1 || true
cmp -s "$data/l1.txt" "$shipped/l1.txt" || fail "a renewed level file was not renewed again"

# A data folder that cannot be made: a message naming it and what to do,
# status 1; with a display, in a message box the player closes.
: >"$scratch/not-a-folder"
set +e
XDG_DATA_HOME=$scratch/not-a-folder env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$prefix/bin/wumple" \
  >"$scratch/out.txt" 2>&1
status=$?
set -e
[ "$status" -eq 1 ] || fail "a folder that cannot be made: status $status"
grep -q "cannot play in the folder $scratch/not-a-folder/wumple" "$scratch/out.txt" || fail "no message: $(cat "$scratch/out.txt")"
grep -q -- "--data DIR" "$scratch/out.txt" || fail "the message does not say what to do"
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v xwininfo >/dev/null; then
  Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp 9>"$scratch/display" 2>/dev/null &
  server=$!
  trap 'kill $server 2>/dev/null; rm -rf "$scratch"' EXIT
  for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
  export DISPLAY=:$(head -n1 "$scratch/display")
  XDG_DATA_HOME=$scratch/not-a-folder "$prefix/bin/wumple" >/dev/null 2>&1 &
  game=$!
  shown=
  for _ in $(seq 100); do
    xwininfo -root -tree 2>/dev/null | grep -q '"Wumple"' && { shown=1; break; }
    sleep 0.1
  done
  [ -n "$shown" ] || { kill "$game"; fail "no message box"; }
  kill -0 "$game" 2>/dev/null || fail "the game did not wait for the message box to be closed"
  xdotool mousemove 512 384 key Return
  set +e
  for _ in $(seq 100); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
  wait "$game"
  status=$?
  set -e
  [ "$status" -eq 1 ] || fail "after the message box: status $status"

  # The README's example, from another folder: the files it names are where
  # the command was typed, not in the data folder the game plays in.
  played() {  # CHECK...: a game started in the background, closed once CHECK holds
    local game=$! held=
    for _ in $(seq 100); do "$@" && { held=1; break; }; sleep 0.1; done
    sleep 0.3
    kill -TERM "$game"
    wait "$game" || fail "the game closed with status $?: $(cat "$scratch/out.txt")"
    [ -n "$held" ] || fail "never held: $*: $(cat "$scratch/out.txt")"
  }
  recorded() { [ -n "$(ls -A "$1" 2>/dev/null)" ]; }
  cd "$scratch/elsewhere"
  SDL_AUDIODRIVER=dummy "$prefix/bin/wumple" --record new-run.txt >"$scratch/out.txt" 2>&1 &
  played test -s new-run.txt
  [ "$(head -c 11 new-run.txt)" = "recording 1" ] || fail "--record new-run.txt did not record there"
  [ ! -e "$data/new-run.txt" ] || fail "--record wrote into the data folder"
  mv new-run.txt my-run.txt
  SDL_AUDIODRIVER=dummy "$prefix/bin/wumple" --replay my-run.txt >"$scratch/out.txt" 2>&1 &
  played grep -q "The replay is over" "$scratch/out.txt"
  ! grep -q "Cannot" "$scratch/out.txt" || fail "--replay my-run.txt: $(cat "$scratch/out.txt")"
  # A folder or an empty file is no recording: the command line is refused.
  : >empty.txt
  for bad in empty.txt "$scratch"; do
    set +e
    "$prefix/bin/wumple" --replay "$bad" >"$scratch/out.txt" 2>&1
    status=$?
    set -e
    [ "$status" -eq 2 ] || fail "--replay $bad: status $status: $(cat "$scratch/out.txt")"
  done
  rm empty.txt my-run.txt
  # A relative XDG_DATA_HOME counts for nothing: the game plays and records
  # under the home folder.
  HOME=$scratch/rel-home XDG_DATA_HOME=relative SDL_AUDIODRIVER=dummy "$prefix/bin/wumple" >"$scratch/out.txt" 2>&1 &
  played recorded "$scratch/rel-home/.local/share/wumple/recordings"
  [ ! -e relative ] && [ ! -e "$scratch/rel-home/.local/share/wumple/relative" ] ||
    fail "a relative XDG_DATA_HOME was used"
  [ -z "$(ls "$scratch/elsewhere")" ] || fail "the game wrote into the directory it was started from"
fi
echo "install test passed"
