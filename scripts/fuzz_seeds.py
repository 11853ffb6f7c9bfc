#!/usr/bin/env python3
"""Regenerates the generated seeds in fuzz/corpus/<reader>/ (files named
gen-*): small valid inputs so each fuzzer starts inside its format, and the
invalid ones worth starting from. Settings bytes follow the targets' own
FuzzBytes reads (u8/u16/u32 little-endian; range() takes the smallest that
holds the span)."""
import os
import struct
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


class Bytes:
    def __init__(self):
        self.b = bytearray()

    def u8(self, v): self.b += struct.pack("<B", v & 0xFF); return self
    def u16(self, v): self.b += struct.pack("<H", v & 0xFFFF); return self
    def u32(self, v): self.b += struct.pack("<I", v & 0xFFFFFFFF); return self
    def s16(self, v): return self.u16(v)
    def s32(self, v): return self.u32(v)
    def f64(self, v): self.b += struct.pack("<d", v); return self
    def raw(self, data): self.b += data; return self

    def range(self, low, high, v):
        span = high - low + 1
        x = v - low
        return self.u32(x) if span > 0xFFFF else self.u16(x) if span > 0xFF else self.u8(x)


def write(reader, name, data):
    folder = os.path.join(ROOT, "fuzz", "corpus", reader)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "gen-" + name), "wb") as f:
        f.write(bytes(data))


def clear(reader):
    folder = os.path.join(ROOT, "fuzz", "corpus", reader)
    if os.path.isdir(folder):
        for n in os.listdir(folder):
            if n.startswith("gen-"):
                os.remove(os.path.join(folder, n))


# --- spare block: 2968 bytes, "FDLG" first --------------------------------------
def spare_block():
    body = bytes((i * 7) & 0xFF for i in range(2964))
    block = b"FDLG" + body
    write("spare_block", "block", block)
    write("spare_block", "block-and-more", block + b"FDLG")
    write("spare_block", "short", block[:-1])
    write("spare_block", "wrong-tag", b"FDLH" + body)
    write("spare_block", "tag-only", b"FDLG")


# --- viewport and textures of the drawing targets ----------------------------------
def viewport(b, w, h, near=32, far=30000, fov=35):
    for size, largest in ((w, 1280), (h, 1024)):
        if size <= 48:
            b.u8(0).range(1, 48, size)
        else:
            b.u8(255).range(1, largest, size)
    b.range(-100, 400, near).range(-100, 40000, far).range(0, 200, fov)


def textures(b, maps, sprites=()):
    b.range(0, 8, len(maps))
    for off, um, vm in maps:
        b.s32(off).u16(um).u16(vm)
    b.range(0, 4, len(sprites))
    for s in sprites:
        b.s32(s[0]).u16(s[1]).u16(s[2])
        for v in s[3:]:
            b.s16(v)


def words(b, ws):
    for w in ws:
        b.s16(w)


def draw_record():
    maps = [(16 * 256 + 32, 16 * 256 - 1, 16 * 256 - 1)]
    sprites = [(0, 256, 256, 2, 2, 20, 20)]
    records = {
        "line": [1, 0, 0, 40, 30, 7],
        "flat": [2, 3, 2, 2, 40, 5, 20, 40, 9],
        "flat-outside": [2, 4, -50, -50, 300, -20, 200, 400, -40, 90, 3],
        "gouraud": [3, 3, 2, 2, 1000, 40, 5, 5000, 20, 40, 8000, 9],
        "tmap": [4, 4, 2, 2, 0, 0, 40, 2, 4095, 0, 40, 40, 4095, 4095, 2, 40, 0, 4095, 32 + 16 * 256, 0],
        "gtmap": [5, 3, 2, 2, 100, 0, 0, 40, 5, 4000, 4095, 0, 20, 40, 8000, 0, 4095, 32 + 16 * 256, 0, 3],
        "trans": [6, 3, 0, 0, 47, 0, 0, 47, 5],
        "wtmap": [7, 3, 2, 2, 0, 0, 40, 5, 4095, 0, 20, 40, 0, 4095, 32 + 16 * 256, 0],
        "wgtmap": [8, 3, 2, 2, 100, 0, 0, 40, 5, 4000, 4095, 0, 20, 40, 8000, 0, 4095, 32 + 16 * 256, 0, 3],
        "sprite": [10, -5, -5, 60, 60, 0, 4000],
        "too-many-points": [2, 40] + [1, 1] * 40 + [5],
        "cut-short": [3, 3, 2, 2, 1000, 40],
    }
    for name, rec in records.items():
        for w, h in ((48, 48), (1, 1), (640, 480)):
            b = Bytes()
            viewport(b, w, h)
            textures(b, maps, sprites)
            b.range(-4, 196, 5)
            words(b, rec)
            write("draw_record", "%s-%dx%d" % (name, w, h), b.b)


def lit_cube():
    text = open(os.path.join(ROOT, "tests", "data", "lit_cube_mesh.txt")).read()
    return [int(t) for line in text.splitlines() if not line.startswith("#") for t in line.split()]


def print_mesh():
    cube = lit_cube()
    # Room faces, a sprite and a line after the cube's faces.
    extra = cube[:]
    extra[extra.index(7, 6 + 3 * 8 + 1 + 3 * 8)] += 3
    extra += [1, 0, 6, 5, 39, 0, 0, 0, 0, 2, 0, 1, 2, 3]
    for name, mesh in (("cube", cube), ("cube-more-faces", extra), ("cube-cut", cube[:40])):
        for w, h, far, tags in ((48, 48, 30000, 0), (320, 200, 30000, 2), (1, 1, 30000, 0), (48, 48, 100, 6)):
            b = Bytes()
            viewport(b, w, h, far=far)
            textures(b, [(16 * 256, 4095, 4095)] * 8)
            b.s32(0).s32(0).s32(-200).s16(0).s16(0).s16(0)  # camera
            b.u8(1).s32(0).s32(0).s32(0).s16(0x1000).s16(0x0800).s16(0)  # a placed object
            b.s16(0x2000).s16(0x1000)  # light
            b.u8(1 | tags)
            b.range(-1, 60, 3)
            if tags & 4:
                b.range(0, 3, 1)
            b.range(0, 191, 10)
            words(b, mesh)
            write("print_mesh", "%s-%dx%d-%d" % (name, w, h, tags), b.b)


# --- object and animation records --------------------------------------------------
def edit_object(b, name, vertices, faces, children=(), kind=1, parent=-1, radius=1.0):
    b.s32(1).s32(1).s32(len(vertices)).s32(len(faces)).u16(kind).u16(0).f64(radius)
    for v in ((0, 0, 0), (0, 0, 0), (0, 0, 0)):
        for c in v:
            b.f64(c)
    b.raw(name.encode().ljust(32, b"\0")[:32])
    b.u32(0).u32(0).u32(0).s32(parent).s32(len(children))
    for i in range(60):
        b.s32(children[i] if i < len(children) else 0)


def arrays(b, vertices, faces):
    for v in vertices:
        for c in v + (0.0, 0.0, 0.0):
            b.f64(c)
    for flags, vs, ftype, colour in faces:
        b.u32(flags)
        for v in vs:
            b.s16(v)
        b.s16(ftype).s16(colour).s16(0).s16(0)


def edit_anim(b, name, frames, objects):
    b.s16(1).s16(0).s32(frames).raw(name.encode().ljust(32, b"\0")[:32]).u32(0)
    for f in range(frames * (objects + 1)):
        b.f64(f).f64(0.5).f64(-f)


def pam(objects, anims, scale=3.0, origin=1, old=False):
    """An artist file: the header, every object record, then each object's
    arrays, the animation records, then each animation's frames."""
    b = Bytes().raw(b"PDAM" if old else b"PJAM").f64(scale).s32(len(objects)).s32(len(anims))
    b.s32(0).s32(0).s32(origin)
    for name, verts, faces, children, kind, parent in objects:
        edit_object(b, name, verts, faces, children=children, kind=kind, parent=parent)
    for name, verts, faces, children, kind, parent in objects:
        arrays(b, verts, faces)
    for name, frames in anims:
        b.s16(1).s16(0).s32(frames).raw(name.encode().ljust(32, b"\0")[:32]).u32(0)
    for name, frames in anims:
        for f in range(frames * (len(objects) + 1)):
            b.f64(f).f64(0.5).f64(-f)
    return b.b


def pam_cases():
    cube_v = [(x, y, z) for z in (-1.0, 1.0) for y in (-1.0, 1.0) for x in (-1.0, 1.0)]
    cube_f = [(4, (0, 1, 3, 2), 11, 255), (4, (4, 6, 7, 5), 9, 3), (3, (0, 4, 5, 0), 8, 2),
              (4, (2, 3, 7, 6), 17, 0x4005), (2, (0, 7, 0, 0), 1, 4), (3, (1, 5, 7, 0), 24, 0x2001)]
    tri_v = [(0.0, 0.0, 0.0), (10.0, 0.0, 0.0), (0.0, 10.0, 0.0)]
    tri_f = [(3, (0, 1, 2, 0), 10, 255)]
    cases = {}
    cases["two-objects"] = pam([("body", cube_v, cube_f, [1], 1, -1), ("arm", tri_v, tri_f, [], 2, 0)],
                               [("walk", 3)])
    cases["three-objects"] = pam([("Body", tri_v, tri_f, [1, 2], 1, -1), ("Head", tri_v, tri_f, [], 1, 0),
                                  ("Arm", cube_v, cube_f, [], 1, 0)], [("walk", 2), ("run", 1)])
    cases["null-kind"] = pam([("null", cube_v, cube_f, [], 0, -1)], [])
    cases["cycle"] = pam([("a", tri_v, tri_f, [1], 1, -1), ("b", tri_v, tri_f, [0], 1, -1)], [])
    bad_f = [(3, (0, 1, 9, 0), 10, 255), (4, (0, 1, 2, -1), 7, 3)]
    cases["bad-vertex-numbers"] = pam([("bad", tri_v, bad_f, [], 1, -1)], [])
    short = pam([("o", tri_v, tri_f, [], 1, -1)], [("short", 2)])
    cases["frames-short"] = short[:-8]
    cases["trailing-byte"] = short + b"\0"
    cases["empty"] = pam([], [])
    cases["counts-too-large"] = Bytes().raw(b"PJAM").f64(3.0).s32(61).s32(501).s32(0).s32(0).s32(1).b
    return cases


def model_records():
    for name, data in pam_cases().items():
        for flags in (0x00, 0x11, 0x2E):
            write("model_records", "%s-%02x" % (name, flags), bytes([flags]) + bytes(data))


def artist_load():
    for name, data in pam_cases().items():
        for command, what in enumerate(("load", "overlay", "import")):
            write("artist_load", "%s-%s" % (name, what), bytes([command]) + bytes(data))


def pda_text(names, frames, origin=1):
    t = "PDA Animation File.\nPDA-Nodes %d\nPDA-Frames %d\nPDA-Origin %d\nPDA-NAME Made\n" % (
        len(names), frames, origin)
    for f in range(frames):
        t += "PDA.FRAME %d\n" % f
        for n in (["Origin"] if origin else []) + names:
            t += "*%s\n16384 0 0\n0 16384 0\n0 0 16384\n%d 0 0\n" % (n, f)
    return t.encode()


def text_load():
    data = os.path.join(ROOT, "tests", "data")
    for name in sorted(os.listdir(data)):
        if name.endswith(".pdm"):
            pdm = open(os.path.join(data, name), "rb").read()
            write("text_load", name + "-load", bytes([0]) + pdm)
            write("text_load", name + "-overlay", bytes([1]) + pdm)
    write("text_load", "pda-three-nodes", bytes([2]) + pda_text(["Body", "Head", "Arm"], 3))
    write("text_load", "pda-no-origin", bytes([2]) + pda_text(["body", "HEAD", "Arm"], 1, origin=0))
    write("text_load", "pda-two-nodes", bytes([2]) + pda_text(["Body", "Head"], 2))


def project_set(anims, tga=None, rng_extra=0):
    """The six sections of a set: a free texture table (no page needed
    without a TGA), the TGA when given, a three-object PAM, an untagged
    zero PRK, and RNG and SPC for the animations."""
    tri_v = [(0.0, 0.0, 0.0), (10.0, 0.0, 0.0), (0.0, 10.0, 0.0)]
    tri_f = [(3, (0, 1, 2, 0), 10, 255)]
    inf = Bytes()
    for _ in range(512):
        inf.s32(-1).u16(0).u16(0)
    model = pam([("Body", tri_v, tri_f, [1, 2], 1, -1), ("Head", tri_v, tri_f, [], 1, 0),
                 ("Arm", tri_v, tri_f, [], 1, 0)], [("a%d" % i, 2) for i in range(anims)])
    prk = bytes(12 + 3 * 18)
    rng = bytes(anims * 500 + rng_extra)
    spc = b"V001" + bytes(anims * 232)
    return [inf.b, tga, model, prk, rng, spc]


def sections(b, parts):
    for section in parts:
        b.u8(0 if section is None else 1).u32(len(section or b"")).raw(section or b"")
    return b


def project_load():
    tga = Bytes().u8(0).u8(0).u8(2).raw(bytes(9)).u16(4).u16(2).u8(24).u8(0x20).raw(bytes(range(24))).b
    sets = {"no-page": project_set(2), "with-page": project_set(1, tga), "no-animations": project_set(0),
            "rng-over-long": project_set(1, rng_extra=1)}
    for name, parts in sets.items():
        for command, what in enumerate(("load", "overlay", "import")):
            write("project_load", "%s-%s" % (name, what), sections(Bytes().u8(command), parts).b)


def tga_24(width, height, texel):
    """An uncompressed 24-bit TGA, top row first; texel(x, y) gives R, G, B."""
    b = Bytes().u8(0).u8(0).u8(2).raw(bytes(9)).u16(width).u16(height).u8(24).u8(0x20)
    for y in range(height):
        for x in range(width):
            r, g, bl = texel(x, y)
            b.u8(bl).u8(g).u8(r)
    return b.b


def wad_project():
    # Three nodes with a textured triangle naming map 1 and a plain one; map 1
    # is the page's first 16 by 16 texels.
    tri_v = [(0.0, 0.0, 0.0), (10.0, 0.0, 0.0), (0.0, 10.0, 0.0)]
    faces = [(3, (0, 1, 2, 0), 16, 1), (3, (0, 2, 1, 0), 4, 7)]
    model = pam([("Body", tri_v, faces, [1, 2], 1, -1), ("Head", tri_v, faces, [], 1, 0),
                 ("Arm", tri_v, faces[1:], [], 1, 0)], [("walk", 2)])
    inf = Bytes().s32(-1).u16(0).u16(0).s32(0).u16(15 << 8).u16(15 << 8)
    for _ in range(510):
        inf.s32(-1).u16(0).u16(0)
    tga = tga_24(256, 16, lambda x, y: (x, y * 16, 255 - x))
    prk = bytes(12 + 3 * 18)
    textured = [inf.b, tga, model, prk, bytes(500), b"V001" + bytes(232)]
    missing_tga = textured[:1] + [None] + textured[2:]
    sets = {"textured-normal": (0, textured), "textured-static": (1, textured),
            "script-named-like-the-set": (2, textured), "no-page": (0, project_set(1)),
            "no-animations-static": (1, project_set(0)), "missing-tga": (0, missing_tga)}
    for name, (flags, parts) in sets.items():
        write("wad_project", name, sections(Bytes().u8(flags), parts).b)


def sprite_sheet():
    # Four cells in a row: a box of its own size in each, a cyan frame on the
    # second, the key colour around them; the rows the file lacks are padding
    # (the key colour), so the cells below are empty.
    key, cyan = (255, 0, 255), (0, 255, 255)

    def texel(x, y):
        cell, cx = x // 64, x % 64
        lo, hi = 1 + 2 * cell, 14 + 3 * cell
        if lo <= cx < hi and lo <= y < hi:
            if cell == 1 and (cx == lo or y == lo):
                return cyan
            return (40 * cell, 200 - cx, 3 * y)
        return key
    sheet = tga_24(256, 24, texel)
    short = tga_24(256, 8, lambda x, y: key if x % 64 > 20 else (x, y, 9))
    cases = {
        "four-cells": (0, [b"SPRITE0 TO SPRITE3 sheet"], sheet),
        "script-named-like-the-sheet": (4, [b"SPRITE0 TO SPRITE3 sheet.tga"], sheet),
        "two-entries": (1, [b"SPRITE0 TO SPRITE1 sheet", b"SPRITE2   sheet.TGA"], sheet),
        "null-sprite": (0, [b"SPRITE2 TO SPRITE5 sheet"], short),
        "too-many": (0, [b"SPRITE0 TO SPRITE300 sheet"], short),
        "bad-entry": (1, [b"SPRITE1 TO SPRITE3 sheet", b"SPRITE3 TO SPRITE1 sheet"], short),
        "not-sprites": (2, [b"robot.prk", b"SPRITE0 sheet", b"<Undefined>"], short),
        "truncated": (0, [b"SPRITE0 sheet"], short[:5000]),
        "no-sheet": (0, [b"SPRITE0 other"], sheet[:18]),
    }
    for name, (flags, entries, tga) in cases.items():
        b = Bytes().u8(flags | len(entries) - 1).u8(8).u8(8)
        for e in entries:
            b.raw(e + b"\n")
        write("sprite_sheet", name, b.raw(tga).b)


def merge_script():
    # Against the target's objects.h: CRATE, CRATE_LID, ROBOT, then TREE, ROCK.
    cases = {
        "defaults-over-game": (b"CRATE:def_crate.prk\r\nTREE:SPRITE2   tree.tga\r\n",
                               b"CRATE:my_crate.prk\r\nROBOT:robot.prk\r\n"),
        "no-defaults": (b"just notes\n", b"ROBOT:robot.prk\nnotes\n"),
        "equal": (b"CRATE:c.prk\n", b"CRATE:c.prk\n"),
        "later-line-wins": (b"ROCK:a.prk\nROCK:b.prk\nROCK\n:\n", b"ROCK:c.prk\r\nCRATE_LID:<Undefined>\n"),
        "bad-default": (b"CRATE:e:\\c.prk\n", b"ROBOT:robot.prk\n"),
        "long-comment": (b"# " + b"x" * 300 + b"\nCRATE:c.prk\n", b"ROBOT:r.prk\n"),
        "bad-game": (b"CRATE:c.prk\n", b"ROBOT:robot.prk\n" + b"x" * 300 + b"\n"),
        "nul-byte": (b"CRATE:c\0.prk\n", b"ROBOT:r.prk\n"),
        "empty": (b"", b""),
    }
    for name, (default, game) in cases.items():
        write("merge_script", name, Bytes().u16(len(default)).raw(default).raw(game).b)
    default = b"TREE:SPRITE0 TO SPRITE3 trees\n"
    write("merge_script", "no-game-script", Bytes().u16(0x8000 | len(default)).raw(default).b)


def pcx_tga():
    folder = os.path.join(ROOT, "fuzz", "corpus", "pcx")
    for name in sorted(os.listdir(folder)):
        write("pcx_tga", name, open(os.path.join(folder, name), "rb").read())


def name_lists():
    sounds = b"footstep:1\r\nexplode:2\r\n:::lead\n\nno colon here\nlast:"
    effects = b"smoke\nfire:x:y\r" + b"long" * 120 + b"\n::::"
    for how in (0, 1, 2, 5):
        b = Bytes().u8(how).u16(len(sounds)).raw(sounds).raw(effects)
        write("name_lists", "lists-%d" % how, b.b)
    write("name_lists", "many-lines", Bytes().u8(0).u16(3000).raw(b"n:\n" * 1000).raw(b"e\n" * 600).b)


def number_field():
    for i, text in enumerate([b"42", b"  -17", b"+2147483647", b"-2147483648", b"99999999999999",
                              b"-99999999999999999999", b"\t\n 7x", b"--5", b"", b"0000000000000000012",
                              b"12\x00" + b"34", b"4294967296", b"-"]):
        write("number_field", "text-%02d" % i, text)


def text_field():
    # left, top, width, height (max length), cursor, scroll, text bytes, clipboard, flag, then keys.
    def field(maxlen, text, keys, left=100, top=100, width=120):
        b = Bytes().range(-200, 1200, left).range(-100, 900, top).range(-10, 1100, width)
        b.range(-2, 264, maxlen).s16(0).s16(0)
        n = max(0, min(maxlen, 256))
        b.raw(text.ljust(n, b"\0")[:n])
        b.raw(b"clip".ljust(256, b"\0")).u8(1)
        for q, scan, ch in keys:
            b.u8(q).u8(scan).u8(ch)
        return b.b
    typing = [(0, 0x1E, ord("a")), (0, 0x30, ord("b")), (0, 0x4B, 0), (0x80, 0x2E, ord("c")),
              (0, 0x0E, 0), (0, 0x53, 0), (0x03, 0x4B, 0), (0x03, 0x4D, 0), (0, 0x4D, 0)]
    clip = [(0x30, 0x2D, ord("x")), (0x30, 0x10, ord("q")), (0, 0x1C, 13), (0, 0x1E, ord("z"))]
    write("text_field", "typing", field(16, b"hello world", typing))
    write("text_field", "clipboard", field(8, b"abcdef", clip))
    write("text_field", "one-byte", field(1, b"", typing))
    write("text_field", "full", field(256, b"w " * 127, typing * 3, left=1000, top=760, width=300))
    write("text_field", "offscreen", field(12, b"abc", typing, left=-150, top=-50))


READERS = {"spare_block": spare_block, "draw_record": draw_record, "print_mesh": print_mesh,
           "model_records": model_records, "name_lists": name_lists, "number_field": number_field,
           "text_field": text_field, "artist_load": artist_load, "text_load": text_load,
           "project_load": project_load, "pcx_tga": pcx_tga, "wad_project": wad_project,
           "sprite_sheet": sprite_sheet, "merge_script": merge_script}

if __name__ == "__main__":
    for reader in sys.argv[1:] or READERS:
        clear(reader)
        READERS[reader]()
