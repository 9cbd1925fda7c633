#!/usr/bin/env python3
"""Writes placeholder boards into data/: one for every level file the catalogue
names, and a ran.iso for the first random game to delete. Each is a safe board
of path, grass and gravel only, 20 rows of 32 items, one tile code a line with
CR LF endings, the last item the end marker "*", so that every level can be set
up and played until the real campaign boards replace them.

Usage: tools/make_placeholder_boards.py [DATA_DIR]   (default: data/ beside tools/)
"""

import pathlib
import sys

# The files the catalogue names, and the random level file.
BOARD_NAMES = [
    "l1.txt", "le1.iso", "le2.iso", "le4.iso", "le5.iso", "le6.iso", "ll7.iso",
    "zub.iso", "s.iso", "ll9.iso", "ll10.iso", "ll11.iso", "l12.iso", "ll12.iso",
    "ran.iso",
]

ROWS, COLUMNS = 20, 32
PATH, GRASS, GRAVEL = "6", "2", "7"


def board_items(number):
    """The 640 items of placeholder board `number`: grass with a diagonal
    path every fifth tile and a gravel column that moves from board to board."""
    items = []
    for row in range(ROWS):
        for column in range(COLUMNS):
            if (row + column + number) % 5 == 0:
                items.append(PATH)
            elif column == 4 + (3 * number) % 24:
                items.append(GRAVEL)
            else:
                items.append(GRASS)
    items[-1] = "*"
    return items


def main():
    here = pathlib.Path(__file__).resolve().parent
    data = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else here.parent / "data"
    data.mkdir(parents=True, exist_ok=True)
    for number, name in enumerate(BOARD_NAMES):
        text = "".join(item + "\r\n" for item in board_items(number))
        (data / name).write_bytes(text.encode("ascii"))
    print(f"wrote {len(BOARD_NAMES)} boards to {data}")


if __name__ == "__main__":
    main()
