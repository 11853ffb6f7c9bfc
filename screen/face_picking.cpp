/*
 * Finds the face under a screen point by letting the renderer do the work. The view is cleared and
 * the pixel under the point is set to PICK_MARKER. Each used and shown object in the node tree is
 * then built into the shared picking mesh, projected, and turned into one flat draw record per
 * front-facing face. After the draw list is sorted, find_picked_face draws those records one at a
 * time and stops at the first one that turns the marker into PICK_COLOUR. That record's last two
 * words give the object slot and the face index. The marker pointer is set only while pick_face_at
 * runs, and the view is then redrawn normally.
 */
#include "screen/face_picking.h"

#include "model/build_object.h"
#include "model/node_walk.h"
#include "model/object_model.h"
#include "screen/shell.h"
#include "screen/view3d.h"
#include "render3d/render3d.h"
#include "winsys/winsys.h"

// reset_face_picking replaces the whole struct, which empties the mesh and nulls the marker.
FACE_PICKING face_picking;

void reset_face_picking() { face_picking = FACE_PICKING{}; }

namespace {
// Sort-key mode of the mesh being listed: bit 1 of its flags word, as the
// renderer keys its faces.
bool farthest_corner_key = false;

// A vertex number is valid only in 0 to count - 1.
bool corner_in_range(sint16 v, sint32 count) { return v >= 0 && v < count; }

// The four vertex words of a face's record, or false for a face that gets none.
bool pick_corners(const EDIT_FACE& f, sint32 vertex_count, sint16 out[4]) {
    // Every record gets four corners: a two-corner face repeats v0 for corners 2 and 3, and a
    // triangle repeats v2. Any other corner count, or any out-of-range corner, drops the face.
    const sint16* v = f.vertex;
    switch (face_corners(f)) {
    case 2:
        out[0] = v[0], out[1] = v[1], out[2] = v[0], out[3] = v[0];
        break;
    case 3:
        out[0] = v[0], out[1] = v[1], out[2] = v[2], out[3] = v[2];
        break;
    case 4:
        out[0] = v[0], out[1] = v[1], out[2] = v[2], out[3] = v[3];
        break;
    default:
        return false;
    }
    for (int c = 0; c < 4; c++)
        if (!corner_in_range(out[c], vertex_count)) return false;
    return true;
}
}  // namespace

// The mesh is cleared first, so a bad slot or an object without vertices leaves it empty, and
// list_pick_faces then ignores it. Both counts are clamped to the stored vectors.
void build_pick_mesh(int slot) {
    MESH_BUFFER& mesh = face_picking.pick_mesh;
    mesh.clear();
    if (slot < 0 || slot >= MAX_OBJECTS) return;
    const EDIT_OBJECT& obj = object_table[slot];
    const sint32 nv = std::min<sint32>(obj.vertex_count, sint32(obj.vertices.size()));
    const sint32 nf = std::min<sint32>(obj.face_count, sint32(obj.faces.size()));
    if (nv <= 0 || nv > MESH_MAX_VERTICES) return;
    // Sized to the object: header, N, vertices, M, F, the records, the closing 0.
    mesh.resize(size_t(MESH_HEADER_WORDS + 3 * nv + 2 + PICK_RECORD_WORDS * std::max<sint32>(nf, 0) + 1));
    sint16* out = write_mesh_header(mesh.data(), slot);
    *out++ = sint16(get_subdivide_flag());
    *out++ = sint16(nv);
    // Each coordinate is scaled by scale_factor, rounded, and only its low 16 bits are stored.
    for (sint32 i = 0; i < nv; i++) {
        const EDIT_VERTEX& v = obj.vertices[size_t(i)];
        *out++ = lo16(round_to_int(v.x * scale_factor));
        *out++ = lo16(round_to_int(v.y * scale_factor));
        *out++ = lo16(round_to_int(v.z * scale_factor));
    }
    *out++ = 0;  // M: no normals or shades
    // The F word is reserved here and filled after the loop, because skipped faces make the count
    // unknown until then.
    sint16* count_word = out++;
    sint32 records = 0;
    // At most MESH_MAX_RECORDS records are written.
    for (sint32 f = 0; f < nf && records < MESH_MAX_RECORDS; f++) {
        sint16 corners[4];
        if (!pick_corners(obj.faces[size_t(f)], nv, corners)) continue;
        for (int c = 0; c < 4; c++) *out++ = corners[c];
        *out++ = PICK_COLOUR;
        *out++ = sint16(slot);
        *out++ = sint16(f);
        records++;
    }
    *count_word = sint16(records);
    *out++ = 0;
    // Shrinks the mesh to the words actually written, dropping the room left by skipped faces.
    mesh.resize(size_t(out - mesh.data()));
}

// Must run right after build_pick_mesh for the same slot, since every slot shares one mesh.
void list_pick_faces() {
    const MESH_BUFFER& mesh = face_picking.pick_mesh;
    if (mesh.size() < size_t(MESH_HEADER_WORDS + 3)) return;
    const sint16* flags = mesh.data() + 4;
    // Bit 1 of this word sets the sort-key mode that add_pick_face reads.
    farthest_corner_key = (flags[0] & 2) != 0;
    const sint16* normals = project_vertices_clipped(flags);
    if (!normals) return;
    const sint16* p = shade_mesh_vertices(normals);
    const sint16* end = mesh.data() + mesh.size();
    // The record count sits where vertex shading leaves p. The loop also stops once fewer than
    // PICK_RECORD_WORDS words remain.
    sint32 records = *p++;
    for (sint32 i = 0; i < records && end - p >= PICK_RECORD_WORDS; i++) p = add_pick_face(p);
}

const sint16* add_pick_face(const sint16* record) {
    const sint16* next = record + PICK_RECORD_WORDS;
    const VIEW_VERTEX* v[4];
    for (int c = 0; c < 4; c++) {
        sint32 n = record[c];
        if (n < 0 || n >= VIEW_VERTEX_CAPACITY) return next;
        v[c] = &view_vertices[n];
    }
    const VIEW_VERTEX &a = *v[0], &b = *v[1], &c = *v[2], &d = *v[3];
    // Corners that share a clip bit all lie beyond one edge, so the face is dropped. A face with
    // any corner clipped at the near plane is dropped too.
    if ((a.flags & b.flags & c.flags & d.flags) != 0) return next;
    if ((a.flags | b.flags | c.flags | d.flags) & CLIP_NEAR) return next;
    // Faces seen from behind are never picked, double-sided ones included.
    sint64 cross = sint64(a.sy - b.sy) * (c.sx - b.sx) - sint64(c.sy - b.sy) * (a.sx - b.sx);
    // For a = (0, 0), b = (10, 0), c = (10, 10) the cross value is 0 - (10 × -10) = 100, so the
    // face is kept.
    if (cross < 0) return next;
    // For corner depths 100, 200, 300 and 400 the key is 400 in farthest-corner mode, and (1000 >>
    // 2) = 250 otherwise.
    sint64 key = farthest_corner_key ? std::max(std::max(a.z, b.z), std::max(c.z, d.z))
                                     : (sint64(a.z) + b.z + c.z + d.z) >> 2;
    // Negated: the farthest-first sort becomes nearest first.
    sint16* out = append_draw_record(-key, PICK_DRAW_WORDS);
    // If the draw list can't take the record, the face is skipped.
    if (!out) return next;
    // Layout: kind, corner count, four screen x/y pairs, colour, then the slot and face index
    // copied from record words 5 and 6.
    out[0] = DRAW_FLAT;
    out[1] = 4;
    for (int k = 0; k < 4; k++) {
        out[2 + 2 * k] = v[k]->sx;
        out[3 + 2 * k] = v[k]->sy;
    }
    out[10] = PICK_COLOUR;
    out[11] = record[5];
    out[12] = record[6];
    return next;
}

// Only entries exactly PICK_DRAW_WORDS long are drawn. Each is rasterised with the flat routine,
// skipping the kind word, and the marker is checked after every one. If nothing covers it,
// picked_flag stays 0.
void find_picked_face() {
    uint8* marker = face_picking.marker;
    if (!marker) return;
    for (sint32 i = 0; i < draw_state.entry_count; i++) {
        const sint16* rec = draw_list_record(i);
        if (!rec || draw_state.entries[i].words != PICK_DRAW_WORDS) continue;
        draw_kind_table[DRAW_FLAT](rec + 1);
        if (*marker == PICK_COLOUR) {
            picked_object = rec[11];
            picked_face = rec[12];
            picked_flag = 1;
            return;
        }
    }
}

// Each visited slot overwrites the shared mesh, so the build and listing stay paired here.
void pick_node_tree(int slot) {
    walk_tree(slot, [](int s) {
        const EDIT_OBJECT& obj = object_table[s];
        if (!obj.used || !obj.shown) return;
        build_pick_mesh(s);
        list_pick_faces();
    });
}

// The bounds test also accepts the pixel one past the right and bottom edges of the view.
// Mesh-offset bounds mode picks nothing.
void pick_face_at(int x, int y) {
    picked_flag = 0;
    if (x < view_x || x > view_x + view_width || y < view_y || y > view_y + view_height) return;
    if (bounds_display_mode == BOUNDS_MESH_OFFSET) return;
    // The marker is written only where the surface has a pixel (the lo-res
    // view's edges lie one past it).
    SCREEN* screen = current_screen;
    if (!screen || !screen->pixels || x < 0 || y < 0 || x >= screen->width || y >= screen->height) return;

    // Clearing to colour 0 means only a picking polygon can change the marker. The user's view
    // colour is restored right after.
    uint8 kept_colour = view_colour;
    view_colour = 0;
    clear_view();
    view_colour = kept_colour;
    uint8* marker = screen->pixels + sint64(y) * screen->width + x;
    *marker = PICK_MARKER;
    face_picking.marker = marker;

    // Uses the same placement as the normal draw, so picking polygons land where faces are shown.
    start_view_placement();
    translate_rel(fit_centre.x, fit_centre.y, fit_centre.z);
    pick_node_tree(0);
    pop_matrix();
    sort_draw_list();
    find_picked_face();
    // The marker is dropped before print_objects draws the ordinary view over the picking image.
    face_picking.marker = nullptr;
    print_objects();
}

// Picks at the current event's position.
void pick_face() { pick_face_at(event.x, event.y); }
