#include "files/point_exports.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "screen/anim_list.h"
#include "model/anim_pose.h"
#include "model/build_object.h"
#include "model/node_walk.h"
#include "screen/shell.h"
#include "screen/status_line.h"
#include "screen/view3d.h"
#include "files/project_set.h"
#include "winsys/winsys.h"

POINT_EXPORTS point_exports;
const char POINT_PAST_WORD[] = "Object %d: a point lies at %d, past what a word holds";

void reset_point_exports() { point_exports = POINT_EXPORTS{}; }

namespace {

enum { SHADE_BIAS = 0x10000000 };

void refuse(const char* format, sint32 a, sint32 b = 0) {
    POINT_EXPORTS& pe = point_exports;
    if (pe.refused) return;  // the first fault is the one worth reading
    pe.refused = true;
    std::snprintf(pe.fault, sizeof pe.fault, format, a, b);
}

// The slot's mesh words when it takes part in the exports, else null; its
// vertex count goes to count. The mesh's own N decides, so the points, the
// vertex base and the face records always agree with what was compiled.
const MESH_BUFFER* exported_mesh(int slot, sint32& count) {
    count = 0;
    if (slot < 0 || slot >= object_count || slot >= MAX_OBJECTS) return nullptr;
    const EDIT_OBJECT& obj = object_table[slot];
    if (!obj.used || !obj.shown || obj.mesh.size() < MESH_HEADER_WORDS) return nullptr;
    const sint32 n = obj.mesh[MESH_HEADER_WORDS - 1];
    if (n < 0 || obj.mesh.size() < MESH_HEADER_WORDS + 3 * size_t(n)) return nullptr;
    count = n;
    return &obj.mesh;
}

// Counts the slot's vertices into the walk's total; false (and refused) when
// the total would pass its word.
bool add_vertices(sint32 count) {
    POINT_EXPORTS& pe = point_exports;
    if (sint64(pe.vertices) + count > EXPORT_MAX_WORD) {
        refuse("Too Many Vertices To Export: more than %d", EXPORT_MAX_WORD);
        return false;
    }
    pe.vertices += count;
    return true;
}

// One point (x, y, z) through the top matrix, rotation and translation, in
// 64 bits; a result past an int16 word refuses the export.
void put_transformed(std::vector<sint16>& out, sint32 x, sint32 y, sint32 z, int slot) {
    const MATRIX_3X4& m = current_matrix();
    for (int r = 0; r < 3; r++) {
        sint64 v = asr64(sint64(x) * m.m[r][0] + sint64(y) * m.m[r][1] + sint64(z) * m.m[r][2] +
                         sint64(m.m[r][3]), FIXED_SHIFT);
        if (v < -32768 || v > 32767) {
            refuse(POINT_PAST_WORD, slot, sat32(v));
            v = 0;
        }
        out.push_back(sint16(v));
    }
}

// The camera from an all-zero placement and the project's light: the model
// in its own frame.
void start_export_camera() {
    set_camera(POSITION_3D{});
    set_light_direction(light_angle_1, light_angle_2);
}

sint16 face_attribute(const EDIT_FACE& f) { return lo16(sint32((f.flags >> 4) & 0xFB)); }

// The face's vertex numbers plus the base: false when one lies outside the
// slot's vertices (left out, as the compiler leaves it out) or past a word.
bool face_vertices(const EDIT_FACE& f, int corners, sint32 vertex_count, sint16 out[4]) {
    for (int c = 0; c < corners; c++) {
        const sint32 v = f.vertex[c];
        if (v < 0 || v >= vertex_count) return false;
        const sint64 index = sint64(point_exports.vertex_base) + v;
        if (index > EXPORT_MAX_WORD) {
            refuse("Vertex Index %d Too Big To Export (at most %d)", sint32(index), EXPORT_MAX_WORD);
            return false;
        }
        out[c] = sint16(index);
    }
    return true;
}

void put_record(std::vector<sint16>& out, int type, const sint16* v, int corners, sint16 texture,
                sint16 attribute) {
    out.push_back(sint16(type));
    for (int c = 0; c < corners; c++) out.push_back(v[c]);
    out.push_back(texture);
    out.push_back(attribute);
    point_exports.records++;
}

// The textured records of one face: single and double-sided GTMAP and
// WGTMAP kinds only; the W kinds without gouraud stay out.
void write_face_records(std::vector<sint16>& out, const EDIT_FACE& f, sint32 vertex_count,
                        const sint16* remap) {
    sint16 v[4];
    const sint16 a = face_attribute(f);
    switch (f.type) {
    case 6: case 8: case 16:  // TMAP3, GTMAP3, WGTMAP3
        if (!face_vertices(f, 3, vertex_count, v)) return;
        put_record(out, MESH_GTMAP3, v, 3, remap_tri_texture(f.colour, remap), a);
        break;
    case 7: case 9: case 17:  // TMAP4, GTMAP4, WGTMAP4
        if (!face_vertices(f, 4, vertex_count, v)) return;
        put_record(out, MESH_GTMAP4, v, 4, remap_quad_texture(f.colour, remap), a);
        break;
    case 22: case 24: case 32: {  // DS_TMAP3, DS_GTMAP3, DS_WGTMAP3
        if (!face_vertices(f, 3, vertex_count, v)) return;
        put_record(out, MESH_GTMAP3, v, 3, remap_tri_texture(f.colour, remap), a);
        const sint16 back[3] = {v[0], v[2], v[1]};
        put_record(out, MESH_GTMAP3, back, 3, remap_back_tri_texture(f.colour, remap), a);
        break;
    }
    case 23: case 25: case 33: {  // DS_TMAP4, DS_GTMAP4, DS_WGTMAP4
        if (!face_vertices(f, 4, vertex_count, v)) return;
        put_record(out, MESH_GTMAP4, v, 4, remap_quad_texture(f.colour, remap), a);
        const sint16 back[4] = {v[1], v[0], v[3], v[2]};
        put_record(out, MESH_GTMAP4, back, 4, remap_back_quad_texture(f.colour, remap), a);
        break;
    }
    default:
        break;
    }
}

// s = n . L with the normal at 16300 and L about 16384 long; the bias puts
// the result in 0 to 8191.
sint16 vertex_shade(const EDIT_VERTEX& v) {
    const sint64 s = sint64(round_to_int(v.nx * MESH_NORMAL_ONE)) * light_vector[0] +
                     sint64(round_to_int(v.ny * MESH_NORMAL_ONE)) * light_vector[1] +
                     sint64(round_to_int(v.nz * MESH_NORMAL_ONE)) * light_vector[2];
    const sint64 shade = asr64(s + SHADE_BIAS, 16);
    return sint16(std::clamp<sint64>(shade, 0, SHADE_MAX));
}

// The frame count the point files write: 1 for the rest pose when the first
// animation has no frames (or there is none).
sint32 export_frame_count() {
    sint32 frames = current_anim_valid() ? anim_table[current_anim].frame_count : 0;
    if (frames < 0) frames = 0;
    if (frames == 0 && current_anim == 0) frames = 1;
    return frames;
}

// A word written now and filled in when its count is known.
size_t reserve_word(std::vector<sint16>& out) {
    out.push_back(0);
    return out.size() - 1;
}

void start_walk() {
    POINT_EXPORTS& pe = point_exports;
    pe.vertices = 0;
    pe.records = 0;
    pe.vertex_base = 0;
}

bool fits_records() {
    if (point_exports.records > EXPORT_MAX_WORD)
        refuse("Too Many Faces To Export: %d records (at most %d)", point_exports.records, EXPORT_MAX_WORD);
    return !point_exports.refused;
}

// The prefill of a save: a safe prefix of name, then the extension.
void prefill(const char* name, const char* extension) {
    char prefix[PATH_CAPACITY];
    safe_file_prefix(prefix, name, sizeof prefix);
    if (!make_file_name(path_buffer, prefix, extension)) make_file_name(path_buffer, "*", extension);
}

// The words as a little-endian file at path_buffer; the box of save_file
// tells a failure, and the old file stays whole.
bool save_words(const std::vector<sint16>& words) {
    ByteWriter out;
    try {
        out.buf.reserve(words.size() * 2);
        for (sint16 w : words) out.s16(w);
    } catch (const std::bad_alloc&) {
        show_message("Cant Alloc Mem!");
        return false;
    }
    return save_file(path_buffer, out.data(), out.size()) == sint32(out.size());
}

int save_points(bool with_normals) {
    if (!build_point_anim(with_normals)) {
        if (point_exports.refused) show_message(point_exports.fault);
        return 0;
    }
    if (with_normals) {
        const bool named = anim_count > 0 && current_anim_valid();
        prefill(named ? anim_table[current_anim].name : base_name, "ANM");
    } else {
        prefill(base_name, "*");
    }
    if (!save_request("SAVE ANIM POINTS", path_buffer)) return 0;
    if (save_words(point_exports.words))
        show_status(with_normals ? "Anim Points+Normals File Saved...." : "Anim Points File Saved....");
    return 0;
}

}  // namespace

void safe_file_prefix(char* destination, const char* name, size_t capacity) {
    if (capacity == 0) return;
    size_t n = 0;
    for (; name && name[n] && n + 1 < capacity; n++) {
        const uint8 c = uint8(name[n]);
        destination[n] = (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') ? '_' : char(c);
    }
    destination[n] = 0;
}

void write_mesh_points(int slot) {
    sint32 n = 0;
    const MESH_BUFFER* mesh = exported_mesh(slot, n);
    if (!mesh || !add_vertices(n)) return;
    const sint16* p = mesh->data() + MESH_HEADER_WORDS;
    for (sint32 i = 0; i < n; i++, p += 3) put_transformed(point_exports.words, p[0], p[1], p[2], slot);
}

void write_mesh_normals(int slot) {
    sint32 n = 0;
    const MESH_BUFFER* mesh = exported_mesh(slot, n);
    if (!mesh) return;
    const size_t at = MESH_HEADER_WORDS + 3 * size_t(n);
    if (mesh->size() <= at) return;
    // Shades (negative) or nothing (0) give no normals.
    const sint32 count = (*mesh)[at];
    if (count <= 0 || mesh->size() < at + 1 + 3 * size_t(count)) return;
    const sint16* p = mesh->data() + at + 1;
    // Turned and moved as a vertex is.
    for (sint32 i = 0; i < count; i++, p += 3) put_transformed(point_exports.words, p[0], p[1], p[2], slot);
}

void write_node_points(int slot) {
    walk_tree(slot, [](int s) { write_mesh_points(s); });
}

void write_node_normals(int slot) {
    walk_tree(slot, [](int s) { write_mesh_normals(s); });
}

size_t write_face_list(int slot, std::vector<sint16>& out, const sint16* remap) {
    walk_tree(slot, [&out, remap](int s) {
        sint32 n = 0;
        if (!exported_mesh(s, n)) return;
        const EDIT_OBJECT& obj = object_table[s];
        for (const EDIT_FACE& f : obj.faces) write_face_records(out, f, n, remap);
        // A slot without textured faces still moves the base.
        point_exports.vertex_base += n;
    });
    return out.size();
}

void write_node_shades(int slot) {
    walk_tree(slot, [](int s) {
        sint32 n = 0;
        if (!exported_mesh(s, n)) return;
        calc_vertex_normals(s);
        const EDIT_OBJECT& obj = object_table[s];
        for (sint32 i = 0; i < n; i++)
            point_exports.words.push_back(size_t(i) < obj.vertices.size() ? vertex_shade(obj.vertices[size_t(i)])
                                                                          : sint16(SHADE_UNLIT));
    });
}

int build_point_anim(bool with_normals) {
    POINT_EXPORTS& pe = point_exports;
    pe.words.clear();
    pe.refused = false;
    pe.fault[0] = 0;
    const sint32 frames = export_frame_count();
    if (frames > EXPORT_MAX_WORD) {
        refuse("Too Many Frames To Export: %d (at most %d)", frames, EXPORT_MAX_WORD);
        return 0;
    }
    try {
        pe.words.push_back(sint16(frames));
        for (sint32 f = 0; f < frames; f++) {
            current_frame = f;
            apply_anim_frame();
            start_export_camera();
            start_walk();
            const size_t count = reserve_word(pe.words);
            write_node_points(0);
            if (pe.refused) return 0;
            pe.words[count] = sint16(pe.vertices);
            if (with_normals) {
                pe.words.push_back(sint16(pe.vertices));
                write_node_normals(0);
                if (pe.refused) return 0;
            }
        }
    } catch (const std::bad_alloc&) {
        pe.words = std::vector<sint16>();
        show_message("Cant Alloc Mem!");
        return 0;
    }
    return 1;
}

int build_merged_mesh() {
    POINT_EXPORTS& pe = point_exports;
    pe.words.clear();
    pe.refused = false;
    pe.fault[0] = 0;
    start_walk();
    try {
        const size_t count = reserve_word(pe.words);
        write_face_list(0, pe.words, nullptr);
        if (!fits_records()) return 0;
        pe.words[count] = sint16(pe.records);
    } catch (const std::bad_alloc&) {
        pe.words = std::vector<sint16>();
        show_message("Cant Alloc Mem!");
        return 0;
    }
    return 1;
}

int write_single_mesh(std::vector<sint16>& mesh_words, const sint16* remap) {
    POINT_EXPORTS& pe = point_exports;
    pe.words.clear();
    pe.refused = false;
    pe.fault[0] = 0;
    apply_anim_frame();
    start_export_camera();
    start_walk();
    try {
        // Centre and radius 0, then the flags.
        for (int i = 0; i < 4; i++) pe.words.push_back(0);
        pe.words.push_back(sint16(get_subdivide_flag()));
        const size_t count = reserve_word(pe.words);
        write_node_points(0);
        if (pe.refused) {
            show_message(pe.fault);
            return 0;
        }
        if (pe.vertices == 0) {
            show_message("No Vertices In Single Mesh");
            return 0;
        }
        pe.words[count] = sint16(pe.vertices);
        pe.words.push_back(sint16(-pe.vertices));
        write_node_shades(0);
        const size_t records = reserve_word(pe.words);
        write_face_list(0, pe.words, remap);
        if (!fits_records()) {
            show_message(pe.fault);
            return 0;
        }
        pe.words[records] = sint16(pe.records);
        if (pe.words.size() % 2) pe.words.push_back(0);
        mesh_words.insert(mesh_words.end(), pe.words.begin(), pe.words.end());
    } catch (const std::bad_alloc&) {
        pe.words = std::vector<sint16>();
        show_message("Cant Alloc Mem!");
        return 0;
    }
    return 1;
}

int save_point_anim(void*) { return save_points(false); }

int save_lit_point_anim(void*) { return save_points(true); }

int save_merged_mesh(void*) {
    if (!build_merged_mesh()) {
        if (point_exports.refused) show_message(point_exports.fault);
        return 0;
    }
    prefill(base_name, "MSH");
    if (!save_request("SAVE GLOBAL MESH", path_buffer)) return 0;
    if (point_exports.records == 0) {
        show_status("No Textured Faces To Save");
        return 0;
    }
    if (save_words(point_exports.words)) show_status("Global Mesh Is Saved....");
    return 0;
}
