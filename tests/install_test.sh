#!/usr/bin/env bash
# Installs the build into a scratch prefix and starts the installed game
# from another directory: its launcher must give it the player's data folder,
# filled with the level files, and keep the player's own files there.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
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
echo "install test passed"
