#!/bin/sh
# The layer check catches what it is for: a tiny tree whose level/ reaches
# up into shell/, and whose platform/ takes the window library, fails it,
# naming both includes; the same tree without them passes. Within a folder,
# two files that include each other's headers (a solver that takes a
# forgiving search which takes the solver's routes) fail it as a circle,
# while a file's own header, a header beside it and the machine record with
# its operations do not.
set -eu
check="$1"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/level" "$tree/shell" "$tree/platform" "$tree/levelkit"
printf '#include "platform/machine.h"\n' > "$tree/level/board.cpp"
printf '#include "level/level.h"\n' > "$tree/shell/title.cpp"
printf '#include <vector>\n' > "$tree/platform/screen.cpp"
printf '#include "platform/services.h"\n' > "$tree/platform/machine.cpp"
printf '#include "platform/machine.h"\n' > "$tree/platform/services.h"
printf '#include "platform/machine.h"\n' > "$tree/platform/machine.h"
printf '#include "levelkit/solver.h"\n#include "levelkit/route.h"\n' > "$tree/levelkit/solver.cpp"
printf '#include "route.h"\n' > "$tree/levelkit/solver.h"
printf '#include "levelkit/solver.h"\n' > "$tree/levelkit/forgiveness.h"
printf '#include "levelkit/forgiveness.h"\n' > "$tree/levelkit/forgiveness.cpp"
: > "$tree/levelkit/route.h"
out=$(python3 "$check" --root "$tree") || { echo "the check failed a tree that goes one way:"; echo "$out"; exit 1; }
# The files' graph is shown, the header beside the file among it.
echo "$out" | grep -q '^    forgiveness -> solver$'
echo "$out" | grep -q '^    solver -> route$'

printf '#include "shell/game.h"\n' >> "$tree/level/board.cpp"
printf '#include <SDL.h>\n' >> "$tree/platform/screen.cpp"
printf '#include "levelkit/forgiveness.h"\n' >> "$tree/levelkit/solver.cpp"
if out=$(python3 "$check" --root "$tree"); then
  echo "the check passed a tree with wrong-way includes and a circle:"; echo "$out"; exit 1
fi
echo "$out" | grep -q 'level/board.cpp:2: level/ includes shell/game.h'
echo "$out" | grep -q 'platform/screen.cpp:2: <SDL.h> belongs only to'
echo "$out" | grep -q '^files of levelkit/ in a circle: forgiveness, solver$'
if echo "$out" | grep -q 'files of platform/'; then
  echo "the machine record and its operations were taken for a circle:"; echo "$out"; exit 1
fi

# A circle alone, through a header beside the file, fails it too.
tree2=$(mktemp -d)
trap 'rm -rf "$tree" "$tree2"' EXIT
mkdir -p "$tree2/host/sdl"
printf '#include "sdl_window.h"\n' > "$tree2/host/sdl/sdl_host.cpp"
printf '#include "host/sdl/sdl_host.h"\n' > "$tree2/host/sdl/sdl_window.h"
: > "$tree2/host/sdl/sdl_host.h"
if out=$(python3 "$check" --root "$tree2" --quiet); then
  echo "the check passed a circle of a host's files:"; echo "$out"; exit 1
fi
echo "$out" | grep -q '^files of host/sdl/ in a circle: sdl_host, sdl_window$'
echo "the check fails wrong-way includes and circles of files, as it should"
