#!/usr/bin/env python3
"""The layer check: every #include of the project's own headers must go one
way down, from the programs and tools to the game, the game to the machine
it was written for, and the hosts only to that machine; and within a folder
the files must include one another one way too, without a circle. Prints
the include graph between folders (how many includes go from each folder to
each), the graph between the files of each folder, every include that
crosses a layer the wrong way and every circle of folders or of files;
exits 1 when there is one.

A file's module is its name without the ending: x.h and x.cpp are one
module, so x.cpp including x.h is no circle, but a.cpp including b.h while
b.h (or b.cpp) includes a.h is.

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

# Modules that may include one another, each group counted as one module:
# the machine record (platform/machine) and the operations on it (its
# screens' drawing, and the services: files, keyboard, clock, music), whose
# declarations take the record and whose code uses the record's other
# operations, are one piece of the platform.
ONE_MODULE = [
    {"platform/machine", "platform/services", "platform/screen"},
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


def module_of(path):
    """A file's module: its path without the ending, or the group it is in."""
    stem = os.path.splitext(path)[0]
    for group in ONE_MODULE:
        if stem in group:
            return " + ".join(sorted(group))
    return stem


def circles(edges):
    """The circles of a graph given as {node: set of nodes}: each strongly
    connected part of more than one node, sorted."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []

    def enter(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        return (v, iter(sorted(edges.get(v, ()))))

    # Tarjan's search, with a stack of its own rather than recursion.
    for start in sorted(set(edges) | {w for ws in edges.values() for w in ws}):
        if start in index:
            continue
        work = [enter(start)]
        while work:
            node, successors = work[-1]
            for w in successors:
                if w not in index:
                    work.append(enter(w))
                    break
                if w in on_stack:
                    low[node] = min(low[node], index[w])
            else:
                work.pop()
                if work:
                    low[work[-1][0]] = min(low[work[-1][0]], low[node])
                if low[node] == index[node]:
                    part = []
                    while True:
                        w = stack.pop()
                        on_stack.discard(w)
                        part.append(w)
                        if w == node:
                            break
                    if len(part) > 1:
                        found.append(sorted(part))
    return sorted(found)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    ap.add_argument("--quiet", action="store_true", help="print only what is wrong")
    args = ap.parse_args()
    root = os.path.abspath(args.root)

    graph = {}
    files = {}  # folder -> {module: the modules of the same folder it includes}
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
                        beside = os.path.normpath(os.path.join(os.path.dirname(path), header))
                        if folder_of(header) is None and os.path.isfile(os.path.join(root, beside)):
                            header = beside  # a header named from beside the file
                        target = folder_of(header)
                        if target is None:
                            continue  # not the project's
                        if target == source:
                            mine, theirs = module_of(path), module_of(header)
                            modules = files.setdefault(source, {})
                            modules.setdefault(mine, set())
                            if theirs != mine:
                                modules[mine].add(theirs)
                        graph[(source, target)] = graph.get((source, target), 0) + 1
                        allowed = ALLOWED[source]
                        if target != source and allowed is not None and not reaches(allowed, target):
                            wrong.append(f"{path}:{number}: {source}/ includes {header}, which {source}/ may not reach")

    folder_edges = {}
    for source, target in graph:
        if source != target:
            folder_edges.setdefault(source, set()).add(target)
    folder_circles = circles(folder_edges)
    file_circles = [(folder, c) for folder, modules in sorted(files.items()) for c in circles(modules)]

    def short(folder, module):
        return module.replace(folder + "/", "")

    if not args.quiet:
        print("Includes between folders (count):")
        for (source, target), count in sorted(graph.items()):
            if source != target:
                print(f"  {source:20} -> {target:20} {count}")
        print("Includes between the files of a folder (module -> the modules it includes):")
        for folder, modules in sorted(files.items()):
            if ALLOWED[folder] is None:
                continue  # the tests' and benchmarks' own helpers
            print(f"  {folder}/")
            for module, targets in sorted(modules.items()):
                if targets:
                    print(f"    {short(folder, module)} -> {', '.join(short(folder, t) for t in sorted(targets))}")
    for w in wrong:
        print(w)
    for c in folder_circles:
        print(f"folders in a circle: {', '.join(c)}")
    for folder, c in file_circles:
        print(f"files of {folder}/ in a circle: {', '.join(short(folder, m) for m in c)}")
    if wrong:
        print(f"{len(wrong)} include(s) cross a layer the wrong way")
    if folder_circles or file_circles:
        print(f"{len(folder_circles) + len(file_circles)} circle(s) of includes")
    if wrong or folder_circles or file_circles:
        return 1
    if not args.quiet:
        print("Every include goes one way down, and no files include one another in a circle.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
