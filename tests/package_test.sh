#!/usr/bin/env bash
# The Debian package as a player gets it: unpacked into a scratch root, it
# names one version throughout; its installed wumple starts under Xvfb to
# the title (the screen shot it takes on F12 is the title the installed
# wumple-headless draws), and the installed wumple-headless plays the
# campaign demo on the installed level files to the same end, picture and
# sound, as the build it came from.
# Usage: package_test.sh PACKAGE.deb SOURCE_DIR REFERENCE_HEADLESS
set -euo pipefail
deb=$(readlink -f "$1") source=$(readlink -f "$2") reference=$(readlink -f "$3")
scratch=$(mktemp -d)
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "package test: $*" >&2; exit 1; }

root=$scratch/root
dpkg-deb -x "$deb" "$root"
usr=$root/usr
for f in games/wumple games/wumple-headless games/wumple-level libexec/wumple/wumple libexec/wumple/commands/gof.exe \
         share/applications/wumple.desktop share/metainfo/net.wumple.wumple.metainfo.xml share/man/man6/wumple.6.gz share/man/man6/wumple-headless.6.gz share/man/man6/wumple-level.6.gz \
         share/icons/hicolor/256x256/apps/wumple.png share/wumple/data/l1.txt \
         share/doc/wumple/copyright share/doc/wumple/changelog.gz share/doc/wumple/NOTICES.md share/doc/wumple/LICENSE; do
  [ -e "$usr/$f" ] || fail "not in the package: /usr/$f"
done
# The package's version is the one its programs, manual pages and
# metainfo name, and the one in its file's name.
version=$(dpkg-deb -f "$deb" Version)
[[ $(basename "$deb") == wumple_"$version"_*.deb ]] || fail "$(basename "$deb") is not named for version $version"
for program in wumple wumple-headless wumple-level; do
  said=$("$usr/games/$program" --version)
  [ "$said" = "$program $version" ] || fail "the installed $program --version says '$said', the package $version"
  zcat "$usr/share/man/man6/$program.6.gz" | grep -q "^\.TH [A-Z-]* 6 [^ ]* \"Wumple $version\"" ||
    fail "the manual page of $program is not of version $version"
done
grep -q "<release version=\"$version\"" "$usr/share/metainfo/net.wumple.wumple.metainfo.xml" ||
  fail "the metainfo's release is not $version"

export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data XDG_PICTURES_DIR=$scratch/pictures
mkdir -p "$HOME" "$XDG_PICTURES_DIR"

# The campaign demo on a copy of the installed level files, with the
# installed outside program on the PATH, against the build's own run.
mkdir "$scratch/installed" "$scratch/built"
cp "$usr/share/wumple/data/"* "$scratch/installed/"
cp "$source/data/"* "$scratch/built/"
for run in installed built; do
  program=$usr/games/wumple-headless
  [ $run = built ] && program=$reference
  (cd "$scratch" && PATH="$usr/libexec/wumple/commands:$PATH" "$program" --dir "$scratch/$run" \
     --final-shot "$scratch/$run-end.pgm" --sound-log "$scratch/$run-sound.txt" "$source/tests/campaign_demo.txt") ||
    fail "the $run wumple-headless did not play the campaign demo through"
done
cmp -s "$scratch/installed-end.pgm" "$scratch/built-end.pgm" || fail "the installed game's campaign ends on another picture"
cmp -s "$scratch/installed-sound.txt" "$scratch/built-sound.txt" || fail "the installed game's campaign sounds otherwise"
[ -s "$scratch/installed-sound.txt" ] || fail "the campaign demo made no sound"

# The title as the installed wumple-headless draws it.
printf 'polls 40\nshot %s\nquit\n' "$scratch/title.png" >"$scratch/title.txt"
"$usr/games/wumple-headless" --dir "$scratch/installed" "$scratch/title.txt" >/dev/null

# The installed game in a window, from the launcher, on a display of its own.
Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp 9>"$scratch/display" 2>/dev/null &
server=$!
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$scratch/display")
(cd "$scratch" && exec env -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy "$usr/games/wumple" --window 640x350 \
   >"$scratch/game.txt" 2>&1) &
game=$!
shown=
for _ in $(seq 100); do
  xwininfo -root -tree 2>/dev/null | grep -q '"Wumple' && { shown=1; break; }
  kill -0 "$game" 2>/dev/null || break
  sleep 0.1
done
[ -n "$shown" ] || fail "the installed wumple shows no window: $(cat "$scratch/game.txt")"
[ -f "$XDG_DATA_HOME/wumple/l1.txt" ] || fail "the launcher did not fill the player's folder"
# F12 until a shot shows the whole title: the title draws itself in a
# moment, and the first key may come before the window has it.
same=none
for _ in $(seq 50); do
  xdotool search --name '^Wumple' key F12 2>/dev/null || true
  sleep 0.2
  shot=$(ls -t "$XDG_PICTURES_DIR"/wumple/*.png 2>/dev/null | head -n1 || true)
  [ -n "$shot" ] || continue
  same=$(compare -metric AE "$shot" "$scratch/title.png" null: 2>&1 || true)
  [ "$same" = 0 ] && break
done
kill -0 "$game" 2>/dev/null || fail "the installed wumple ended: $(cat "$scratch/game.txt")"
kill "$game"
wait "$game" 2>/dev/null || true
[ "$same" != none ] || fail "the installed wumple took no screen shot: $(cat "$scratch/game.txt")"
[ "$same" = 0 ] || fail "the installed wumple's window is not at the title ($same pixels differ in its last shot)"
echo "package test passed: $(basename "$deb")"
