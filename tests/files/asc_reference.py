#!/usr/bin/env python3
"""Independent reading of a 3D Studio ASCII scene for the ASC importer's test.

Each "Tri-mesh, Vertices: N  Faces: M" starts a mesh; "Vertex i: X:x Y:y Z:z"
lines give its vertices and "Face i: A:a B:b C:c ..." lines its triangles,
whose indices count within the mesh. Writes the vertex and face totals and
every triangle's corners counted over the whole file to OUTPUT, prints OK.

Usage: asc_reference.py FILE OUTPUT
"""
import re
import sys

HEADER = re.compile(r'Tri-mesh,\s*Vertices:\s*(\d+)\s+Faces:\s*(\d+)')
VERTEX = re.compile(r'^Vertex\s+\d+:\s*X:\s*(\S+)\s+Y:\s*(\S+)\s+Z:\s*(\S+)')
FACE = re.compile(r'^Face\s+\d+:\s*A:\s*(\d+)\s+B:\s*(\d+)\s+C:\s*(\d+)')


def main():
    with open(sys.argv[1], encoding='ascii') as f:
        lines = f.read().splitlines()
    base = 0
    mesh_vertices = None
    vertices = 0
    faces = []
    for line in lines:
        header = HEADER.search(line)
        if header:
            if mesh_vertices is not None:
                base += mesh_vertices
            mesh_vertices = int(header.group(1))
            continue
        if VERTEX.match(line):
            vertices += 1
            continue
        face = FACE.match(line)
        if face:
            corners = [int(g) for g in face.groups()]
            assert all(0 <= c < mesh_vertices for c in corners), line
            faces.append([base + c for c in corners])
    with open(sys.argv[2], 'w') as f:
        f.write('vertices %d\nfaces %d\n' % (vertices, len(faces)))
        for c in faces:
            f.write('face %d %d %d\n' % tuple(c))
    print('OK')


if __name__ == '__main__':
    main()
