#!/usr/bin/env python3
"""An independent reader of the game's WAD, written from the format's tables.

    wad_reader.py FILE.WAD [EXPECT.json]
    wad_reader.py FILE.SWD [EXPECT.json]

Decodes every block, checks that the blocks add up to the file, that mesh
pointers are multiples of 4 inside the mesh words and that the objects'
meshes lie inside the mesh pointers; that every animation's frames, state
changes, ranges, commands and next animation lie inside their blocks, and
decodes each object's key frames (rotation words back to whole degrees).
A sprite WAD (extension SWD) is read the same way: sprites inside the
pages, sequences inside the sprites. With EXPECT.json, every key there must
equal the decoded value of the same name (a list compares element by
element; a dict in it names only the fields it checks). Prints OK, or the
first fault.
"""
import math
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


ANIM_FIELDS = ("frame_offset", "frame_rate", "frame_size", "state", "forward_velocity",
               "forward_acceleration", "lateral_velocity", "lateral_acceleration", "first_frame",
               "last_frame", "next_anim", "next_frame", "change_count", "first_change",
               "command_count", "first_command")


def read_anims(r):  # block 8: ANIM_STRUCT, 40 bytes
    return [dict(zip(ANIM_FIELDS, rec)) for rec in r.records("<iBBhiiiihhhhhhhh")]


def read_changes(r):  # block 7: CHANGE_STRUCT
    return [{"state": s, "range_count": n, "first_range": f} for s, n, f in r.records("<hhh")]


def read_ranges(r):  # block 6: RANGE_STRUCT
    return [{"from": a, "to": b, "target_anim": t, "target_frame": f} for a, b, t, f in r.records("<hhhh")]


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
    wad["bone_words"] = len(wad["bones"])
    wad["frame_words"] = len(wad["frames"])
    return wad


# --- Animation data: blocks 8 to 3 ---------------------------------------------

# Arguments after each opcode; opcodes 5 and 6 carry a frame first.
COMMAND_ARGS = {1: 3, 2: 2, 5: 2, 6: 2}


def walk_commands(wad, anim, k):
    """An animation's commands as [opcode, args...] lists, inside block 5."""
    words = wad["commands"]
    i = anim["first_command"]
    out = []
    for _ in range(anim["command_count"]):
        if not 0 <= i < len(words):
            raise Fault("anim %d: command word %d past %d" % (k, i, len(words)))
        n = COMMAND_ARGS.get(words[i], 0)
        if i + 1 + n > len(words):
            raise Fault("anim %d: command at %d runs past the commands" % (k, i))
        out.append(words[i:i + 1 + n])
        i += 1 + n
    return out


def sext(v, bits):
    return v - (1 << bits) if v & (1 << (bits - 1)) else v


def degrees(units):
    """16-bit angle units (65536 a turn, 10430 a radian) as whole degrees."""
    return int(round(math.degrees(units / 10430.0)))


def decode_rotation(words, i):
    """One node's rotation at word i: ([x, y, z] in degrees, kind, words used)."""
    w = words[i] & 0xFFFF
    axis = w >> 14
    if axis:
        angle = [0, 0, 0]
        angle[axis - 1] = degrees(sext(w & 0xFFF, 12) * 16)
        return angle, "single", 1
    if i + 1 >= len(words):
        raise Fault("packed rotation at word %d runs past the frame" % i)
    v = w << 16 | (words[i + 1] & 0xFFFF)
    a10 = [(v >> 20) & 0x3FF, (v >> 10) & 0x3FF, v & 0x3FF]
    return [degrees(sext(a, 10) * 64) for a in a10], "packed", 2


def object_anims(wad):
    """(object index, first anim, anim count) for each object with animations."""
    objs = wad["normal_objects"]
    firsts = sorted(o["first_anim"] for o in objs if o["first_anim"] >= 0)
    out = []
    for k, o in enumerate(objs):
        a = o["first_anim"]
        if a < 0:
            continue
        later = [f for f in firsts if f > a]
        out.append((k, a, (later[0] if later else len(wad["anims"])) - a))
    return out


def decode_frames(wad, first, count, end_word, nodes, header=True):
    """Per animation, its frames: header, rotations, filler count."""
    words = wad["frames"]
    anims = wad["anims"]
    out = []
    for a in range(first, first + count):
        anim = anims[a]
        start = anim["frame_offset"] // 2
        stop = anims[a + 1]["frame_offset"] // 2 if a + 1 < first + count else end_word
        size = anim["frame_size"]
        span = stop - start
        if span and (size == 0 or span % size):
            raise Fault("anim %d: %d frame words are no whole number of %d-word frames" % (a, span, size))
        frames = []
        for f in range(start, stop, size or 1):
            i = f + (9 if header else 0)
            rot, kinds = [], []
            for _ in range(nodes):
                if i >= f + size:
                    raise Fault("anim %d: frame at word %d shorter than its nodes" % (a, f))
                r, kind, n = decode_rotation(words, i)
                rot.append(r)
                kinds.append(kind)
                i += n
            frames.append({"header": words[f:f + 9] if header else [], "rotations": rot, "kinds": kinds,
                           "fillers": f + size - i, "filler_values": words[i:f + size]})
        out.append({"frames": frames, "commands": walk_commands(wad, anim, a),
                    "changes": [dict(c, ranges=wad["ranges"][c["first_range"]:c["first_range"] + c["range_count"]])
                                for c in wad["changes"][anim["first_change"]:anim["first_change"] + anim["change_count"]]]})
    return out


def check_anims(wad):
    anims, changes, ranges = wad["anims"], wad["changes"], wad["ranges"]
    frame_bytes = 2 * len(wad["frames"])
    for k, a in enumerate(anims):
        if a["frame_offset"] < 0 or a["frame_offset"] % 2 or a["frame_offset"] > frame_bytes:
            raise Fault("anim %d: frame offset %d outside %d frame bytes" % (k, a["frame_offset"], frame_bytes))
        if a["change_count"] < 0 or a["first_change"] < 0 or a["first_change"] + a["change_count"] > len(changes):
            raise Fault("anim %d: changes %d+%d past %d" % (k, a["first_change"], a["change_count"], len(changes)))
        if not 0 <= a["next_anim"] < len(anims):
            raise Fault("anim %d: next animation %d past %d" % (k, a["next_anim"], len(anims)))
        if a["last_frame"] < a["first_frame"] - 1:
            raise Fault("anim %d: frames %d to %d" % (k, a["first_frame"], a["last_frame"]))
        walk_commands(wad, a, k)
    for k, c in enumerate(changes):
        if c["range_count"] <= 0 or c["first_range"] < 0 or c["first_range"] + c["range_count"] > len(ranges):
            raise Fault("change %d: ranges %d+%d past %d" % (k, c["first_range"], c["range_count"], len(ranges)))
    for k, g in enumerate(ranges):
        if not 0 <= g["target_anim"] < len(anims):
            raise Fault("range %d: target animation %d past %d" % (k, g["target_anim"], len(anims)))
    if len(wad["bones"]) % 4:
        raise Fault("%d bone words: no whole number of bones" % len(wad["bones"]))
    for o in wad["normal_objects"]:
        if not 0 <= o["bone_index"] <= len(wad["bones"]) or not 0 <= o["frame_offset"] <= frame_bytes:
            raise Fault("object in slot %d: bones at %d, frames at %d" % (o["slot"], o["bone_index"], o["frame_offset"]))
    # Each object's key frames, its nodes read from its mesh count.
    objs = wad["normal_objects"]
    decoded = [None] * len(objs)
    for k, first, count in object_anims(wad):
        later = [o["frame_offset"] // 2 for o in objs if o["frame_offset"] > objs[k]["frame_offset"]]
        end = min(later) if later else len(wad["frames"])
        decoded[k] = decode_frames(wad, first, count, end, objs[k]["mesh_count"])
    wad["objects"] = [{"bones": wad["bones"][o["bone_index"]:(objs[k + 1]["bone_index"] if k + 1 < len(objs)
                                                           else len(wad["bones"]))],
                       "anims": decoded[k] or []} for k, o in enumerate(objs)]


# --- The sprite WAD ----------------------------------------------------------------

def read_swd(data):
    r = Reader(data)
    swd = {"version": r.u32()}
    swd["sprites"] = [{"offset": o, "width_field": w, "height_field": h, "words": list(q)}
                      for o, w, h, *q in r.records("<iHH4h")]
    swd["texels"] = read_texels(r)
    swd["sequences"] = [{"slot": s, "count": n, "first": f} for s, n, f in r.records("<ihh")]
    if r.pos != len(data):
        raise Fault("%d bytes after the last block" % (len(data) - r.pos))
    texel_bytes = len(swd["texels"])
    for k, sp in enumerate(swd["sprites"]):
        w, h = (sp["width_field"] >> 8) + 1, (sp["height_field"] >> 8) + 1
        o = sp["offset"]
        if o < 0 or (o % 65536) % 256 + w > 256 or (o % 65536) // 256 + h > 256 or \
                3 * (o + 256 * (h - 1) + w) > texel_bytes:
            raise Fault("sprite %d at %d (%dx%d) leaves the pages" % (k, o, w, h))
        if sp["words"] != [0, 0, 0, 0]:
            raise Fault("sprite %d: words %r" % (k, sp["words"]))
    for q in swd["sequences"]:
        if q["count"] >= 0 or q["first"] < 0 or q["first"] - q["count"] > len(swd["sprites"]):
            raise Fault("sequence of slot %d: %d sprites from %d past %d" %
                        (q["slot"], -q["count"], q["first"], len(swd["sprites"])))
    return swd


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


def matches(got, want):
    """want's fields in got: a dict names only the fields it checks."""
    if isinstance(want, dict) and isinstance(got, dict):
        return all(k in got and matches(got[k], v) for k, v in want.items())
    if isinstance(want, list) and isinstance(got, list):
        return len(got) == len(want) and all(matches(g, w) for g, w in zip(got, want))
    return got == want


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
        if not matches(got, want):
            raise Fault("%s is %r, not %r" % (key, got, want))


def main(argv):
    try:
        with open(argv[1], "rb") as f:
            data = f.read()
        if argv[1].upper().endswith(".SWD"):
            wad = read_swd(data)
        else:
            wad = read_wad(data)
            check(wad)
            check_anims(wad)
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
