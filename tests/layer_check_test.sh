#!/bin/sh
# The layer check catches what it is for: a tiny tree whose level/ reaches
# up into shell/, and whose platform/ takes the window library, fails it,
# naming both includes; the same tree without them passes.
set -eu
check="$1"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/level" "$tree/shell" "$tree/platform"
printf '#include "platform/machine.h"\n' > "$tree/level/board.cpp"
printf '#include "level/level.h"\n' > "$tree/shell/title.cpp"
printf '#include <vector>\n' > "$tree/platform/screen.cpp"
python3 "$check" --root "$tree" --quiet
printf '#include "shell/game.h"\n' >> "$tree/level/board.cpp"
printf '#include <SDL.h>\n' >> "$tree/platform/screen.cpp"
if out=$(python3 "$check" --root "$tree"); then
  echo "the check passed a tree with wrong-way includes:"; echo "$out"; exit 1
fi
echo "$out" | grep -q 'level/board.cpp:2: level/ includes shell/game.h'
echo "$out" | grep -q 'platform/screen.cpp:2: <SDL.h> belongs only to'
echo "the check fails wrong-way includes, as it should"
