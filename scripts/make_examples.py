#!/usr/bin/env python3
"""Writes the example figure and its pictures into a folder (default examples/):

    walker.pdm       a figure of seven boxes: hips, chest, head, two arms, two legs
    walker_walk.pda  an eight-frame walk of that figure
    walker_skin.tga  its texture sheet: four 64 x 64 maps in the top row
    sparks.tga       a sprite sheet of six sparks in 64 x 64 cells, key colour around them

Everything is drawn here from numbers; the same folder gets the same bytes
on every run. The project set is then saved by the editor (make_examples.sh).
Usage: make_examples.py [FOLDER]
"""
import math
import os
import struct
import sys

# File axes: x across the figure, y forward, z up. Units as the editor shows them.
# name, parent, box corner min, box corner max, joint (the node's pivot)
NODES = [
    ("Hips", None, (-10, -6, 28), (10, 6, 36), (0, 0, 32)),
    ("Chest", "Hips", (-12, -7, 36), (12, 7, 56), (0, 0, 36)),
    ("Head", "Chest", (-6, -6, 58), (6, 6, 70), (0, 0, 57)),
    ("ArmL", "Chest", (13, -3, 36), (18, 3, 55), (15.5, 0, 54)),
    ("ArmR", "Chest", (-18, -3, 36), (-13, 3, 55), (-15.5, 0, 54)),
    ("LegL", "Hips", (2, -4, 0), (9, 4, 28), (5.5, 0, 28)),
    ("LegR", "Hips", (-9, -4, 0), (-2, 4, 28), (-5.5, 0, 28)),
]
FRAMES = 8
ONE = 16384.0  # 1.0 in the matrix lines

# Corner k of a box: bit 0 x, bit 1 y, bit 2 z. Each side as two triangles,
# counter-clockwise seen from outside.
SIDES = [(0, 2, 6, 4), (1, 5, 7, 3), (0, 4, 5, 1), (2, 3, 7, 6), (0, 1, 3, 2), (4, 6, 7, 5)]


def number(v):
    """A decimal the figure readers take: no exponent, no needless zeros."""
    text = "%.4f" % v
    text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def line(*values):
    return " ".join(number(v) for v in values)


def box_corners(lo, hi):
    return [(hi[0] if k & 1 else lo[0], hi[1] if k & 2 else lo[1], hi[2] if k & 4 else lo[2]) for k in range(8)]


def box_triangles():
    tris = []
    for a, b, c, d in SIDES:
        tris += [(a, b, c), (a, c, d)]
    return tris


def mat_mul(a, b):
    return [[sum(a[r][k] * b[k][c] for k in range(3)) for c in range(3)] for r in range(3)]


def mat_vec(a, v):
    return [sum(a[r][k] * v[k] for k in range(3)) for r in range(3)]


def rot_x(degrees):
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))
    return [[1, 0, 0], [0, c, -s], [0, s, c]]


def rot_z(degrees):
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))
    return [[c, -s, 0], [s, c, 0], [0, 0, 1]]


IDENTITY = [[1, 0, 0], [0, 1, 0], [0, 0, 1]]


def pose(phase):
    """Each node's local rotation and the hips' lift at a phase of the step (0 to 1)."""
    swing = math.sin(2 * math.pi * phase)
    local = {
        "Hips": rot_z(4 * swing),
        "Chest": rot_z(-6 * swing),
        "Head": rot_z(3 * swing),
        "ArmL": rot_x(-24 * swing),
        "ArmR": rot_x(24 * swing),
        "LegL": rot_x(28 * swing),
        "LegR": rot_x(-28 * swing),
    }
    lift = 1.5 * abs(math.cos(2 * math.pi * phase))
    return local, lift


def world_frames(local, lift):
    """Per node the matrix and translation that take its rest corners to the pose."""
    index = {n[0]: i for i, n in enumerate(NODES)}
    out = [None] * len(NODES)
    for i, (name, parent, _lo, _hi, joint) in enumerate(NODES):
        r = local[name]
        if parent is None:
            a_parent, b_parent = IDENTITY, [0, 0, lift]
        else:
            a_parent, b_parent = out[index[parent]]
        a = mat_mul(a_parent, r)
        turned = mat_vec(r, joint)
        b = [x + y for x, y in zip(mat_vec(a_parent, [j - t for j, t in zip(joint, turned)]), b_parent)]
        out[i] = (a, b)
    return out


def frame_block(keyword, frames):
    """A frame block: the origin, then per node its name, three matrix columns, translation."""
    lines = [keyword, "*Origin", line(ONE, 0, 0), line(0, ONE, 0), line(0, 0, ONE), line(0, 0, 0)]
    for (name, *_), (a, b) in zip(NODES, frames):
        lines.append("*" + name)
        for col in range(3):
            lines.append(line(*(ONE * a[row][col] for row in range(3))))
        lines.append(line(*b))
    return lines


def rest():
    return [(IDENTITY, [0, 0, 0]) for _ in NODES]


def pdm_text():
    tris = box_triangles()
    lines = ["PDM Mesh File.", "PDA-Nodes %d" % len(NODES), "PDA-Vertices %d" % (8 * len(NODES)),
             "PDA-Faces %d" % (len(tris) * len(NODES)), "PDA-Origin 1"]
    lines += frame_block("PDA.FRAME 0", rest())
    lines.append("PDA.HIERARCHY")
    for name, *_ in NODES:
        lines.append(name)
        lines += ["    " + child for child, parent, *_ in NODES if parent == name]
    lines.append("PDA.MESH")
    for name, *_ in NODES:
        lines.append("%d %s" % (len(tris), name))
        lines += ["%d %d %d" % t for t in tris]
    lines.append("PDA.NODES")
    for name, _parent, lo, hi, _joint in NODES:
        lines.append("8 " + name)
        lines += [line(*c) for c in box_corners(lo, hi)]
    lines.append("PDA.PIVOTS")
    lines.append("0 0 0 Origin")
    lines += [line(*joint) + " " + name for name, _p, _lo, _hi, joint in NODES]
    return "\r\n".join(lines) + "\r\n"


def pda_text():
    lines = ["PDA Animation File.", "PDA-Nodes %d" % len(NODES), "PDA-Frames %d" % FRAMES,
             "PDA-Origin 1", "PDA-NAME Walk"]
    for f in range(FRAMES):
        local, lift = pose(f / FRAMES)
        lines += frame_block("PDA.FRAME %d" % f, world_frames(local, lift))
    return "\r\n".join(lines) + "\r\n"


def tga(width, height, texel):
    """A 24-bit TGA, top row first; texel(x, y) gives (r, g, b)."""
    out = bytearray(struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 24, 0x20))
    for y in range(height):
        for x in range(width):
            r, g, b = texel(x, y)
            out += bytes((b, g, r))
    return bytes(out)


def clamp(v):
    return max(0, min(255, int(v)))


def skin_texel(x, y):
    """Map 1 plates with rivets, map 2 a face, map 3 ribbed limbs, map 4 a tread."""
    if y >= 64:
        return (24, 24, 32)
    u, v = x % 64, y
    tile = x // 64
    if tile == 0:
        edge = min(u % 32, v % 32, 31 - u % 32, 31 - v % 32)
        rivet = (u % 32 - 4) ** 2 + (v % 32 - 4) ** 2 < 5
        base = 150 + 30 * math.sin(u * 0.3) * math.sin(v * 0.2)
        if rivet:
            return (230, 220, 160)
        if edge < 2:
            return (60, 70, 90)
        return (clamp(base * 0.55), clamp(base * 0.7), clamp(base))
    if tile == 1:
        v = 63 - v  # the head's quads take the map bottom up
        eye = min((u - 20) ** 2 + (v - 24) ** 2, (u - 44) ** 2 + (v - 24) ** 2)
        if eye < 30:
            return (255, 230, 40) if eye < 12 else (40, 30, 10)
        if 16 < u < 48 and 42 < v < 48:
            return (30, 30, 40) if (u // 4) % 2 else (200, 200, 210)
        return (clamp(190 - v), clamp(120 - v // 2), 70)
    if tile == 2:
        rib = (v // 6) % 2
        return (200, 90, 40) if rib else (150, 60, 30)
    tread = (u // 8 + v // 8) % 2
    return (70, 70, 70) if tread else (110, 110, 100)


KEY = (255, 0, 255)


def sparks_texel(x, y):
    """Six sparks growing and fading, one per cell; cells 6 and 7 empty."""
    cell = (y // 64) * 4 + x // 64
    if cell >= 6:
        return KEY
    u, v = x % 64 - 31.5, y % 64 - 31.5
    r = math.hypot(u, v)
    size = 8 + 4 * cell
    if r > size:
        return KEY
    angle = math.atan2(v, u)
    ray = 0.5 + 0.5 * math.cos(angle * 6 + cell)
    if r > size * (0.55 + 0.45 * ray):
        return KEY
    heat = 1.0 - r / size
    fade = 1.0 - cell / 7.0
    return (clamp(255 - 12 * cell), clamp((60 + 195 * heat) * fade), clamp(60 * heat * fade))


def main(argv):
    folder = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples")
    os.makedirs(folder, exist_ok=True)
    files = {
        "walker.pdm": pdm_text().encode("ascii"),
        "walker_walk.pda": pda_text().encode("ascii"),
        "walker_skin.tga": tga(256, 128, skin_texel),
        "sparks.tga": tga(256, 128, sparks_texel),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        print("%s: %d bytes" % (name, len(data)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
