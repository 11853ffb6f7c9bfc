#!/usr/bin/env python3
"""Print the rooms' include graph bottom up.

A room is a top-level folder holding .cpp or .h files (tests, bench, fuzz,
scripts, examples and build folders are not rooms). Each file's
`#include "room/..."` lines are edges from its room to the named room.
Prints the rooms in an order where every room comes after the rooms it
includes, each with what it includes and how many lines do. If the rooms
include each other in a circle, prints the circle with one file for each
edge and exits 1.

Run from the repository root: python3 scripts/room_graph.py
"""
import os
import re
import sys

NOT_ROOMS = {"tests", "bench", "fuzz", "scripts", "examples"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([A-Za-z0-9_]+)/[^"]+"')


def is_source(name):
    return name.endswith((".cpp", ".h"))


def find_rooms(root):
    rooms = []
    for name in sorted(os.listdir(root)):
        path = os.path.join(root, name)
        if (not os.path.isdir(path) or name.startswith(".")
                or name in NOT_ROOMS or name.startswith("build")):
            continue
        for _dir, _subdirs, files in os.walk(path):
            if any(is_source(f) for f in files):
                rooms.append(name)
                break
    return rooms


def read_edges(root, rooms):
    """edges[a][b] = list of files in a that include b (a != b)."""
    known = set(rooms)
    edges = {room: {} for room in rooms}
    for room in rooms:
        for dirpath, subdirs, files in os.walk(os.path.join(root, room)):
            subdirs.sort()
            for name in sorted(files):
                if not is_source(name):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for line in f:
                        m = INCLUDE.match(line)
                        if m and m.group(1) in known and m.group(1) != room:
                            rel = os.path.relpath(path, root)
                            edges[room].setdefault(m.group(1), []).append(rel)
    return edges


def find_circle(rooms, edges):
    """Return a list of rooms forming a circle, or None."""
    state = {room: 0 for room in rooms}  # 0 new, 1 on the path, 2 done
    path = []

    def visit(room):
        state[room] = 1
        path.append(room)
        for other in sorted(edges[room]):
            if state[other] == 1:
                return path[path.index(other):] + [other]
            if state[other] == 0:
                found = visit(other)
                if found:
                    return found
        path.pop()
        state[room] = 2
        return None

    for room in rooms:
        if state[room] == 0:
            found = visit(room)
            if found:
                return found
    return None


def bottom_up(rooms, edges):
    """Rooms in dependency order (lowest first); ties by name."""
    order, placed = [], set()
    while len(order) < len(rooms):
        ready = [r for r in rooms
                 if r not in placed and all(o in placed for o in edges[r])]
        if not ready:
            return None
        ready.sort()
        order.extend(ready)
        placed.update(ready)
    return order


def main():
    root = os.getcwd()
    rooms = find_rooms(root)
    edges = read_edges(root, rooms)

    circle = find_circle(rooms, edges)
    if circle:
        print("Circle: " + " -> ".join(circle))
        for a, b in zip(circle, circle[1:]):
            files = edges[a][b]
            print("  %s -> %s: %s (%d line%s)" % (
                a, b, files[0], len(files), "" if len(files) == 1 else "s"))
        return 1

    for room in bottom_up(rooms, edges):
        uses = ", ".join("%s (%d)" % (o, len(edges[room][o]))
                         for o in sorted(edges[room]))
        print("%s -> %s" % (room, uses if uses else "-"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
