#!/usr/bin/env python3
"""Independent reading of a Wavefront OBJ file for the importer's interop test.

Written from the format's rules (a statement is the first blank-separated
word of a line; "v x y z [w] [colours]"; "f" and "l" take references
"v", "v/vt", "v//vn" or "v/vt/vn", one-based, negative ones counted back
from the last vertex read) and from the importer's limits (at most 8096
vertices and 8096 face lines, at least 4 vertices; faces of 3 corners are
triangles, of 4 or more quads of their first four, lines need exactly two
references; lines after faces; vertex (a, b, c) becomes (a, -b, c); the
scale is 500 over the largest extent).

Usage: obj_reference.py FILE OUTPUT. Writes "key value" lines to OUTPUT and
prints OK.
"""
import math
import re
import sys

NUMBER = re.compile(rb'[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?')
WHOLE = re.compile(rb'[+-]?\d+')
MAX_VERTICES = 8096
MAX_FACES = 8096
MIN_VERTICES = 4


def verdict(data):
    """(verdict, vertices, faces) where verdict is 'ok' or why the file is refused."""
    if data[:2] in (b'\xff\xfe', b'\xfe\xff') or b'\0' in data:
        return 'foreign-text', [], []
    if data[:3] == b'\xef\xbb\xbf':
        data = data[3:]
    # Lines end at LF; a CR (of CR LF, or stray) separates words like a blank.
    lines = data.split(b'\n')
    statements = []
    for line in lines:
        words = re.split(rb'[ \t\r]+', line.strip(b' \t\r'))
        if words and words[0] in (b'v', b'f', b'l'):
            statements.append((words[0], words[1:]))
    n_vertices = sum(1 for s in statements if s[0] == b'v')
    n_faces = sum(1 for s in statements if s[0] != b'v')
    if n_vertices > MAX_VERTICES:
        return 'too-many-vertices', [], []
    if n_vertices < MIN_VERTICES:
        return 'too-few-vertices', [], []
    if n_faces > MAX_FACES:
        return 'too-many-faces', [], []
    if n_faces == 0:
        return 'no-faces', [], []
    vertices, faces, line_faces = [], [], []
    for kind, args in statements:
        if kind == b'v':
            if len(args) < 3:
                return 'bad-number', [], []
            xyz = []
            for a in args[:3]:
                if not NUMBER.fullmatch(a):
                    return 'bad-number', [], []
                value = float(a)
                if math.isinf(value):
                    return 'bad-number', [], []
                xyz.append(value)
            vertices.append((xyz[0], -xyz[1], xyz[2]))
            continue
        corners = []
        for a in args:
            parts = a.split(b'/')
            if not WHOLE.fullmatch(parts[0]) or any(p and not WHOLE.fullmatch(p) for p in parts[1:]):
                return 'bad-reference', [], []
            ref = int(parts[0])
            index = ref - 1 if ref > 0 else len(vertices) + ref
            if ref == 0 or index < 0 or index >= n_vertices:
                return 'bad-reference', [], []
            corners.append(index)
        if kind == b'f' and len(corners) >= 3:
            faces.append(corners[:4])
        elif kind == b'l' and len(corners) == 2:
            line_faces.append(corners)
    faces += line_faces
    if not faces:
        return 'no-faces', [], []
    return 'ok', vertices, faces


def main():
    with open(sys.argv[1], 'rb') as f:
        data = f.read()
    result, vertices, faces = verdict(data)
    out = ['verdict %s' % result]
    if result == 'ok':
        out.append('vertices %d' % len(vertices))
        out.append('faces %d' % len(faces))
        for name, i in (('first', 0), ('middle', len(vertices) // 2), ('last', len(vertices) - 1)):
            out.append('%s %d %r %r %r' % ((name, i) + vertices[i]))
        out.append('face0 ' + ' '.join(str(c) for c in faces[0]))
        out.append('facelast ' + ' '.join(str(c) for c in faces[-1]))
        extent = max(max(v[k] for v in vertices) - min(v[k] for v in vertices) for k in range(3))
        if extent > 0 and math.isfinite(extent) and math.isfinite(500.0 / extent):
            out.append('scale %r' % (500.0 / extent))
        else:
            out.append('scale kept')
    with open(sys.argv[2], 'w') as f:
        f.write('\n'.join(out) + '\n')
    print('OK')


if __name__ == '__main__':
    main()
