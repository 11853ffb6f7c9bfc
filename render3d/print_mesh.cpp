// print_mesh: project and shade one compiled mesh, then hand each face to
// the handler of its face type. Meshes come from files, so the layout is
// checked against the mesh's length before anything reads it.
#include "render3d/face_types.h"

namespace {

enum { MESH_HEADER_WORDS = 4 };  // centre x, y, z and radius

}  // namespace

void print_mesh(const sint16* mesh, sint32 words) {
    if (!mesh || words < MESH_HEADER_WORDS + 2) return;
    if (render_context.print_mesh_hook) render_context.print_mesh_hook(mesh);
    const sint16* end = mesh + words;
    const sint16* flags = mesh + MESH_HEADER_WORDS;
    sint32 n = flags[1];
    if (n <= 0 || n > VIEW_VERTEX_CAPACITY) return;
    // Vertices, the normal count, its normals or shades and the face count
    // must all lie inside the mesh.
    sint64 at = MESH_HEADER_WORDS + 2 + sint64(n) * 3;
    if (at + 1 > words) return;
    sint32 m = mesh[at];
    if (m > VIEW_VERTEX_CAPACITY || m < -VIEW_VERTEX_CAPACITY) return;
    at += 1 + (m > 0 ? sint64(m) * 3 : m < 0 ? -sint64(m) : 0);
    if (at + 1 > words) return;

    farthest_key = flags[0] & 2;
    const sint16* normals = project_vertices_clipped(flags);
    if (!normals) return;
    if (vertex_numbers) start_vertex_tags(m);
    const sint16* p = shade_mesh_vertices(normals);

    sint32 faces = *p++;
    draw_state.face_vertex_limit = n;
    for (sint32 f = 0; f < faces && p < end; f++) {
        sint32 type = *p++;
        if (type < 0 || type >= FACE_TYPE_COUNT) break;
        if (end - p < face_type_info[type].words) break;
        p = face_type_table[type](p);
    }
    draw_state.face_vertex_limit = VIEW_VERTEX_CAPACITY;
    if (vertex_numbers) keep_vertex_tags();
}
