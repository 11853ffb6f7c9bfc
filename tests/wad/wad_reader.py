#!/usr/bin/env python3
"""An independent reader of the game's WAD, written from the format's tables.

    wad_reader.py FILE.WAD [EXPECT.json]

Decodes every block, checks that the blocks add up to the file, that mesh
pointers are multiples of 4 inside the mesh words and that the objects'
meshes lie inside the mesh pointers. With EXPECT.json, every key there must
equal the decoded value of the same name (a list compares element by
element). Prints OK, or the first fault.
"""
import json
import struct
import sys


class Fault(Exception):
    pass


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, n):
        if n < 0 or self.pos + n > len(self.data):
            raise Fault("block runs past the end at byte %d (wants %d)" % (self.pos, n))
        b = self.data[self.pos:self.pos + n]
        self.pos += n
        return b

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def records(self, fmt):
        """A count word, then that many records of struct format fmt."""
        n = self.u32()
        size = struct.calcsize(fmt)
        raw = self.take(n * size)
        return [struct.unpack_from(fmt, raw, i * size) for i in range(n)]


# One function per block, in the file's order.

def read_version(r):
    return r.u32()


def read_texture_infos(r):  # block 12: QVXTEXTURESTRUCT
    return [{"offset": o, "width_field": w, "height_field": h} for o, w, h in r.records("<iHH")]


def read_texels(r):  # block 11: a byte count, R G B per texel
    n = r.u32()
    return r.take(n)


def read_mesh_pointers(r):  # block 10
    return [p for (p,) in r.records("<i")]


def read_mesh_words(r):  # block 9
    return [w for (w,) in r.records("<h")]


def read_anims(r):  # block 8: ANIM_STRUCT, 40 bytes (fields read by a later reader)
    return r.records("<40s")


def read_changes(r):  # block 7: CHANGE_STRUCT
    return r.records("<6s")


def read_ranges(r):  # block 6: RANGE_STRUCT
    return r.records("<8s")


def read_commands(r):  # block 5
    return [w for (w,) in r.records("<h")]


def read_bones(r):  # block 4
    return [w for (w,) in r.records("<i")]


def read_frames(r):  # block 3
    return [w for (w,) in r.records("<h")]


def read_normal_objects(r):  # block 2: OBJECT_INFO, 18 bytes
    return [{"slot": s, "mesh_count": c, "first_mesh": m, "bone_index": b,
             "frame_offset": f, "first_anim": a}
            for s, c, m, b, f, a in r.records("<ihhiih")]


def read_static_objects(r):  # block 1: STATIC_INFO, 32 bytes
    out = []
    for rec in r.records("<ih6h6hh"):
        out.append({"static_index": rec[0], "mesh": rec[1], "visibility": list(rec[2:8]),
                    "collision": list(rec[8:14]), "flags": rec[14]})
    return out


def read_wad(data):
    r = Reader(data)
    wad = {"version": read_version(r)}
    wad["texture_infos"] = read_texture_infos(r)
    wad["texels"] = read_texels(r)
    wad["mesh_pointers"] = read_mesh_pointers(r)
    wad["mesh_words"] = read_mesh_words(r)
    wad["anims"] = read_anims(r)
    wad["changes"] = read_changes(r)
    wad["ranges"] = read_ranges(r)
    wad["commands"] = read_commands(r)
    wad["bones"] = read_bones(r)
    wad["frames"] = read_frames(r)
    wad["normal_objects"] = read_normal_objects(r)
    wad["static_objects"] = read_static_objects(r)
    if r.pos != len(data):
        raise Fault("%d bytes after the last block" % (len(data) - r.pos))
    return wad


def mesh_at(wad, pointer):
    """The mesh words from a pointer: header, vertices, normals or shades, records."""
    words = wad["mesh_words"]
    i = pointer // 2
    if i + 6 > len(words):
        raise Fault("mesh at %d: header past the mesh words" % pointer)
    n = words[i + 5]
    if n < 0:
        raise Fault("mesh at %d: vertex count %d" % (pointer, n))
    return {"vertex_count": n, "radius": words[i + 3], "flags": words[i + 4]}


def check(wad):
    mesh_bytes = 2 * len(wad["mesh_words"])
    for k, p in enumerate(wad["mesh_pointers"]):
        if p % 4 or p < 0 or (p >= mesh_bytes and not (p == 0 and mesh_bytes == 0)):
            raise Fault("mesh pointer %d is %d (mesh words: %d bytes)" % (k, p, mesh_bytes))
    pointers = len(wad["mesh_pointers"])
    for o in wad["normal_objects"]:
        if o["first_mesh"] < 0 or o["mesh_count"] < 0 or o["first_mesh"] + o["mesh_count"] > pointers:
            raise Fault("object in slot %d: meshes %d+%d past %d pointers" %
                        (o["slot"], o["first_mesh"], o["mesh_count"], pointers))
    for s in wad["static_objects"]:
        if not 0 <= s["mesh"] < pointers:
            raise Fault("static %d: mesh %d past %d pointers" % (s["static_index"], s["mesh"], pointers))
    texel_bytes = len(wad["texels"])
    for k, t in enumerate(wad["texture_infos"][1:], 1):
        w, h = (t["width_field"] >> 8) + 1, (t["height_field"] >> 8) + 1
        o = t["offset"]
        if (o % 65536) % 256 + w > 256 or (o % 65536) // 256 + h > 256 or 3 * (o + 256 * (h - 1) + w) > texel_bytes:
            raise Fault("texture %d at %d (%dx%d) leaves the pages" % (k, o, w, h))


def compare(wad, expect):
    for key, want in expect.items():
        if key == "meshes":  # pointer -> expected header values
            for p, fields in want.items():
                got = mesh_at(wad, int(p))
                for f, v in fields.items():
                    if got[f] != v:
                        raise Fault("mesh at %s: %s is %r, not %r" % (p, f, got[f], v))
            continue
        got = wad[key]
        if key == "texels":
            got = len(got)
        if got != want:
            raise Fault("%s is %r, not %r" % (key, got, want))


def main(argv):
    try:
        with open(argv[1], "rb") as f:
            wad = read_wad(f.read())
        check(wad)
        if len(argv) > 2:
            with open(argv[2]) as f:
                compare(wad, json.load(f))
    except (Fault, OSError, ValueError) as e:
        print("FAULT:", e)
        return 1
    print("OK")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
