#!/usr/bin/env python3
"""Decodes the PRK (project settings) and SPC (animation records) sections of
a project set with nothing but the struct module, independently of the
program, one field a line. The section is told by its extension (any case).
Usage: scripts/decode_project.py FILE.PRK|FILE.SPC"""
import os
import struct
import sys

PRK_SIZE = 5234
SPC_RECORD = 232
SPC_OLD_RECORD = 216
SPC_VERSION_BASE = 0x30303056


def fmt(v):
    return repr(v) if isinstance(v, float) else str(v)


def placement(b, at):
    x, y, z, rx, ry, rz = struct.unpack_from("<iiihhh", b, at)
    return "%d %d %d %d %d %d" % (x, y, z, rx, ry, rz)


def decode_prk(b, out):
    if len(b) != PRK_SIZE:
        out.append("size %d (not %d)" % (len(b), PRK_SIZE))
        return 1
    out.append("tag %s" % b[0:4].decode("latin-1"))
    width, height, shade = struct.unpack_from("<iii", b, 4)
    out.append("tile %d %d" % (width, height))
    out.append("shade %d" % shade)
    for name, at in (("camera", 16), ("object_view", 34), ("fit_centre", 52)):
        out.append("%s %s" % (name, placement(b, at)))
    out.append("tag %s" % b[70:74].decode("latin-1"))
    for i in range(128):
        raw = b[74 + 16 * i:74 + 16 * (i + 1)]
        out.append("state %d %s" % (i, raw.split(b"\0")[0].decode("latin-1")))
    out.append("spare_tag %s" % b[2122:2126].decode("latin-1"))
    (spare_value,) = struct.unpack_from("<i", b, 2122 + 4 + 80 + 2880)
    out.append("spare_value %d" % spare_value)
    out.append("tag %s" % b[5090:5094].decode("latin-1"))
    bits, marker, zero = struct.unpack_from("<iii", b, 5094)
    out.append("options carried1 %d subdivide %d static_collision_off %d carried2 %d other %d" % (
        bits & 1, (bits >> 1) & 1, (bits >> 2) & 1, (bits >> 3) & 1, bits & ~0xF))
    out.append("marker %d" % marker)
    out.append("after_marker %d" % zero)
    box = struct.unpack_from("<6d", b, 5106)
    out.append("collision_box %s" % " ".join(fmt(v) for v in box))
    out.append("zero_run %s" % ("zero" if b[5154:5226] == bytes(72) else "not zero"))
    out.append("tag %s" % b[5226:5230].decode("latin-1"))
    a1, a2 = struct.unpack_from("<hh", b, 5230)
    out.append("light %d %d" % (a1, a2))
    return 0


def decode_spc(b, out):
    version = 0
    at = 0
    if len(b) >= 4:
        (first,) = struct.unpack_from("<i", b, 0)
        if first - SPC_VERSION_BASE > 0:
            version = (first - SPC_VERSION_BASE) >> 24
            at = 4
    out.append("version %d" % version)
    if version not in (0, 1):
        return 0
    size = SPC_RECORD if version == 1 else SPC_OLD_RECORD
    count = (len(b) - at) // size
    out.append("records %d" % count)
    for i in range(count):
        r = b[at + i * size:at + (i + 1) * size]
        _, end_anim, end_frame, state = struct.unpack_from("<hhhh", r, 0)
        fwd = struct.unpack_from("<2d", r, 8)
        lat = struct.unpack_from("<2d", r, 24) if version == 1 else (0.0, 0.0)
        pos = 40 if version == 1 else 24
        (ncmd,) = struct.unpack_from("<h", r, pos)
        cmds = []
        for c in range(max(0, min(ncmd, 11))):
            op, a, bb, cc = struct.unpack_from("<hhhh", r, pos + 2 + 16 * c)
            cmds.append("%d,%d,%d,%d" % (op, a, bb, cc))
        out.append("record %d end %d %d state %d forward %s %s lateral %s %s commands %d%s" % (
            i, end_anim, end_frame, state, fmt(fwd[0]), fmt(fwd[1]),
            fmt(lat[0]), fmt(lat[1]), ncmd, "".join(" " + c for c in cmds)))
    return 0


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1])
        return 2
    path = sys.argv[1]
    with open(path, "rb") as f:
        data = f.read()
    ext = os.path.splitext(path)[1].lower()
    out = []
    if ext == ".prk":
        status = decode_prk(data, out)
    elif ext == ".spc":
        status = decode_spc(data, out)
    else:
        print("unknown section %s" % ext)
        return 2
    print("\n".join(out))
    return status


if __name__ == "__main__":
    sys.exit(main())
