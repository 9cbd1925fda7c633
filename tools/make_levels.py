#!/usr/bin/env python3
"""Writes the campaign's level files into data/ from the maps in tools/levels/.

Each map is a picture of one board, one character a tile, 32 characters a row
(the 32 tiles of a board row, anchors x = 10 to 320) and one row a line, top
row first (anchor y = 20). Lines starting with "#" are comments. The level
file gets one tile code a line, row by row, CR LF line endings, and the end
marker "*" as its last item.

    .  gap (the starfield shows through; the worm falls)    -> 0
    =  path                                                  -> 6
    ,  grass                                                 -> 2
    :  gravel                                                -> 7
    ~  water (slides the worm on the way it faces)           -> 1
    ^  lava                                                  -> 4

and, written as path, marks that only help the reader of a map:

    @  where a worm starts      *  the tile of the pellet      M  the marker tile

In map terms the worm moves one column east or west, or one row up and one
column right (north-east), or one row down and one column left (south-west).
Row r and column c hold the worm at x = 10 + 10c, y = 15 + 10r.

The random level file ran.iso is not made here: the game writes it itself.
With --ran-iso HEADLESS this script runs the game (wumple-headless) for one
random game in a scratch copy of data/ and keeps the ran.iso it leaves.

Usage: tools/make_levels.py [--data DIR] [--ran-iso HEADLESS]
"""

import argparse
import pathlib
import shutil
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
MAPS = HERE / "levels"

# Map character -> tile code.
TILE_CODES = {
    ".": "0",  # gap
    "=": "6",  # path
    ",": "2",  # grass
    ":": "7",  # gravel
    "~": "1",  # water
    "^": "4",  # lava
    "@": "6",  # a worm's start, on path
    "*": "6",  # the pellet's tile, on path
    "M": "6",  # the marker tile, on path
}

COLUMNS = 32
ROWS = 19  # rows 0 to 18, anchors y = 20 to 200; row 19 would lie below the screen

# The level files of the campaign; each is written from the map of the same stem.
LEVEL_FILES = [
    "l1.txt", "le1.iso", "le2.iso", "le4.iso", "le5.iso", "le6.iso", "ll7.iso",
    "zub.iso", "s.iso", "ll9.iso", "ll10.iso", "ll11.iso", "l12.iso", "ll12.iso",
]


def read_map(path):
    """The rows of a map file, checked for size and characters."""
    rows = [line.rstrip("\r\n") for line in path.read_text().splitlines()]
    rows = [row for row in rows if row and not row.startswith("#")]
    if len(rows) != ROWS:
        raise SystemExit(f"{path}: {len(rows)} rows, want {ROWS}")
    for number, row in enumerate(rows):
        if len(row) != COLUMNS:
            raise SystemExit(f"{path}: row {number} has {len(row)} tiles, want {COLUMNS}")
        for column, ch in enumerate(row):
            if ch not in TILE_CODES:
                raise SystemExit(f"{path}: row {number} column {column}: unknown tile {ch!r}")
    return rows


def level_text(rows):
    """The level file: one tile code a line, CR LF, the end marker last."""
    items = [TILE_CODES[ch] for row in rows for ch in row] + ["*"]
    return "".join(item + "\r\n" for item in items).encode("ascii")


def make_ran_iso(headless, data):
    """Plays one random game on the headless host and keeps its ran.iso."""
    with tempfile.TemporaryDirectory() as scratch:
        game_dir = pathlib.Path(scratch) / "data"
        shutil.copytree(data, game_dir)
        script = pathlib.Path(scratch) / "random.txt"
        script.write_text("polls 2\nkey 4\npolls 3\n")
        subprocess.run([headless, "--dir", str(game_dir), str(script)], check=True)
        shutil.copyfile(game_dir / "ran.iso", data / "ran.iso")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data", type=pathlib.Path, default=HERE.parent / "data")
    parser.add_argument("--ran-iso", metavar="HEADLESS",
                        help="also write ran.iso by running a random game with this wumple-headless")
    args = parser.parse_args()
    args.data.mkdir(parents=True, exist_ok=True)
    for name in LEVEL_FILES:
        stem = name.rsplit(".", 1)[0]
        rows = read_map(MAPS / f"{stem}.map")
        (args.data / name).write_bytes(level_text(rows))
    print(f"wrote {len(LEVEL_FILES)} level files to {args.data}")
    if args.ran_iso:
        if not (args.data / "ran.iso").exists():
            sys.exit(f"{args.data}: the game needs an old ran.iso to delete before it writes a new one")
        make_ran_iso(args.ran_iso, args.data)
        print(f"wrote {args.data / 'ran.iso'} with {args.ran_iso}")


if __name__ == "__main__":
    main()
