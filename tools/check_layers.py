#!/usr/bin/env python3
"""The layer check: every #include of the project's own headers must go one
way down, from the programs and tools to the game, the game to the machine
it was written for, and the hosts only to that machine. Prints the include
graph between folders (how many includes go from each folder to each) and
every include that crosses a layer the wrong way; exits 1 when there is one.

Usage: tools/check_layers.py [--root DIR] [--quiet]
"""
import argparse
import os
import re
import sys

# What each folder may include, besides itself. A folder not named here is
# checked as the nearest named folder above it; a folder allowed is allowed
# with every folder below it.
ALLOWED = {
    "platform": [],
    "level": ["platform"],
    "play": ["level", "platform"],
    "shell": ["play", "level", "platform"],
    "host": ["platform"],
    "host/common": ["platform"],
    # The shared host pieces, a room for each concern, one way down too.
    "host/common/clock": ["platform"],
    "host/common/picture": ["platform"],
    "host/common/settings": ["host/common/picture", "platform"],
    "host/common/input": ["host/common/settings", "host/common/picture", "platform"],
    "host/common/sound": ["host/common/input", "platform"],
    "host/common/runs": ["host/common/sound", "host/common/input", "host/common/settings",
                         "host/common/clock", "platform"],
    "host/capture": ["platform"],
    "host/headless": ["host/capture", "host/common", "platform"],
    "host/sdl": ["host/capture", "host/common", "platform"],
    "host/web": ["host/capture", "host/common", "platform"],
    "levelkit": ["shell", "play", "level", "platform", "host/headless", "host/capture", "host/common"],
    "front": ["shell", "play", "level", "platform", "host/headless", "host/capture", "host/common"],
    "app": ["front", "levelkit", "shell", "play", "level", "platform", "host/headless", "host/capture",
            "host/common", "host/sdl", "host/web"],
    "bench": None,  # benchmarks and tests may reach anything
    "tests": None,
}

# System headers that only one folder may take: the window library only in
# its host, the PNG library only with the captures.
CONFINED = [
    (re.compile(r"^SDL"), ["host/sdl", "tests"]),
    (re.compile(r"^png\.h$"), ["host/capture"]),
    (re.compile(r"^emscripten"), ["host/web"]),
]

SOURCES = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def folder_of(path):
    """The checked folder a file (relative to the root) belongs to."""
    parts = path.split("/")[:-1]
    while parts:
        name = "/".join(parts)
        if name in ALLOWED:
            return name
        parts.pop()
    return None


def reaches(allowed, target):
    """Whether a folder allowed these folders may include from target."""
    return any(target == a or target.startswith(a + "/") for a in allowed)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    ap.add_argument("--quiet", action="store_true", help="print only what is wrong")
    args = ap.parse_args()
    root = os.path.abspath(args.root)

    graph = {}
    wrong = []
    for top in sorted(set(k.split("/")[0] for k in ALLOWED)):
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames.sort()
            for name in sorted(filenames):
                if not name.endswith(SOURCES):
                    continue
                path = os.path.relpath(os.path.join(dirpath, name), root)
                source = folder_of(path)
                if source is None:
                    continue
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        kind, header = m.groups()
                        if kind == "<":
                            for pattern, folders in CONFINED:
                                if pattern.search(header) and source not in folders:
                                    wrong.append(f"{path}:{number}: <{header}> belongs only to {', '.join(folders)}")
                            continue
                        target = folder_of(header)
                        if target is None:
                            continue  # a header beside the file, or not the project's
                        graph[(source, target)] = graph.get((source, target), 0) + 1
                        allowed = ALLOWED[source]
                        if target != source and allowed is not None and not reaches(allowed, target):
                            wrong.append(f"{path}:{number}: {source}/ includes {header}, which {source}/ may not reach")

    if not args.quiet:
        print("Includes between folders (count):")
        for (source, target), count in sorted(graph.items()):
            if source != target:
                print(f"  {source:20} -> {target:20} {count}")
    for w in wrong:
        print(w)
    if wrong:
        print(f"{len(wrong)} include(s) cross a layer the wrong way")
        return 1
    if not args.quiet:
        print("Every include goes one way down.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
