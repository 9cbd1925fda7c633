#!/usr/bin/env bash
# Makes the README's screen shots with wumple-headless: the title, the
# first board in play, and the completion screen at the end of the
# campaign's demo run. Usage: tools/make_screenshots.sh BUILD_DIR
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
out=$top/docs/screenshots
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$top"/data/* "$scratch/"
printf '#!/bin/sh\n' > "$scratch/quiet.sh" && chmod +x "$scratch/quiet.sh"
cd "$scratch"
# The title once its pause is over; then level 0 a second into play.
printf 'polls 2\nshot %s/title.png\nkey 1\npolls 31\nshot %s/board.png\n' "$out" "$out" > shots.txt
"$build/wumple-headless" shots.txt
COMSPEC=$scratch/quiet.sh "$build/wumple-headless" --final-shot "$out/completion.png" "$top/tests/campaign_demo.txt"
# Shown 4:3, as the game's window shows them.
for f in title board completion; do
  convert "$out/$f.png" -filter point -resize 640x480\! "$out/$f.png"
done
