// The export of one project into the part files of a WAD build.
#include "wad/wad_build.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "screen/screen.h"
#include "screen/status_line.h"
#include "files/files.h"
#include "mesh_tools/mesh_tools.h"
#include "platform/byte_io.h"
#include "render3d/face_types.h"
#include "textures/textures.h"

namespace {
// WAD_TEXTURE_MAX caps the next WAD texture index in write_textures, and POLY_TYPE_LIMIT sizes the
// type counts in find_bad_poly_type, so face types outside 1 to 99 are never counted there.
enum {
    WAD_TEXTURE_MAX = 8191,    // the triangle texture word keeps 13 bits of index
    WAD_VERTEX_NOTE = 105,     // the game's vertex budget per mesh
    MIRROR_ROW_BYTES = 768,    // 256 texels of R G B
    POLY_TYPE_LIMIT = 100
};

// Both strings go through printable_text into a format with two %s; callers with one path pass
// "%s%s" and let b default to empty, and a long text is cut at the buffer size.
void show_fault(const char* format, const char* a, const char* b = "") {
    char text[8 * PATH_CAPACITY + 160];
    std::snprintf(text, sizeof text, format, printable_text(a).c_str(), printable_text(b).c_str());
    show_message(text);
}

// Face types the game's renderer draws.
bool wad_takes_type(int t) {
    // For example, types 6, 12 and 34 are refused while 40 and 67 are taken.
    return (t >= 2 && t <= 5) || (t >= 8 && t <= 11) || (t >= 16 && t <= 21) || (t >= 24 && t <= 27) ||
           t == 32 || t == 33 || (t >= 40 && t <= 67);
}

bool has_face_array(const EDIT_OBJECT& obj) { return !obj.faces.empty() || !obj.vertices.empty(); }

sint16 saturate16(double v) {
    if (std::isnan(v)) return 0;
    double t = std::trunc(v);
    if (t > 32767.0) return 32767;
    if (t < -32768.0) return -32768;
    return sint16(t);
}

sint16 saturate16(sint64 v) { return sint16(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

int append_s32(WAD_BUILD* build, int part, sint32 v) {
    ByteWriter out;
    out.s32(v);
    return wad_part_append(build, part, out.data(), out.size());
}

// The mesh words of one mesh, padded with zeros to a multiple of 4 bytes.
int append_mesh(WAD_BUILD* build, const sint16* words, size_t count) {
    ByteWriter out;
    for (size_t i = 0; i < count; i++) out.s16(words[i]);
    while (out.size() % 4) out.u8(0);
    return wad_part_append(build, PART_MPG, out.data(), out.size());
}

// The mesh-word part's length as a mesh pointer: 0 when it no longer fits.
bool mesh_pointer(WAD_BUILD* build, sint32& pointer) {
    // The pointer is the mesh part's byte length before this mesh is appended, which is the offset
    // the mesh will start at; it must fit a sint32.
    uint64_t length = build->parts[PART_MPG].length;
    if (length > uint64_t(INT32_MAX)) {
        show_fault("ERROR: The meshes of the WAD pass 2 GB\n%s%s", build->script_path);
        build->failed = true;
        return false;
    }
    pointer = sint32(length);
    return true;
}

// A mesh whose points do not fit their words fails the build; the point's
// own fault is shown first.
int refuse_mesh_words(WAD_BUILD* build, const char* mesh, const char* project) {
    show_fault("ERROR: %s does not fit its words\n%s", mesh, project);
    build->failed = true;
    return 0;
}

// The compiler keeps the low 16 bits of each scaled vertex coordinate, so
// one past a word would come out as another point: false, after the fault,
// when one of the slot's vertices lies there.
bool vertex_words_fit(int slot) {
    const EDIT_OBJECT& obj = object_table[slot];
    // A negative vertex_count counts as no vertices, and the count never passes the vertices
    // actually held.
    const size_t n = obj.vertex_count < 0 ? 0 : std::min(size_t(obj.vertex_count), obj.vertices.size());
    for (size_t i = 0; i < n; i++) {
        const EDIT_VERTEX& v = obj.vertices[i];
        for (double c : {v.x, v.y, v.z}) {
            const sint32 word = round_to_int(c * model.scale_factor);
            if (word >= -EXPORT_MAX_WORD - 1 && word <= EXPORT_MAX_WORD) continue;
            char text[EXPORT_FAULT_SIZE];
            std::snprintf(text, sizeof text, POINT_PAST_WORD, slot, word);
            show_message(text);
            return false;
        }
    }
    return true;
}

bool grow_mesh_index(WAD_BUILD* build, sint32 by, const char* project) {
    // The sum is taken in sint32 so it cannot wrap: with mesh_index 32760, growing by 8 gives
    // 32768 and is refused.
    if (sint32(build->mesh_index) + by > 32767) {
        show_fault("ERROR: More than 32767 meshes in the WAD\n%s%s", project);
        build->failed = true;
        return false;
    }
    return true;
}
}  // namespace

// Only used, shown objects with faces or vertices are counted; the smallest type in use that the
// game does not draw is returned, 0 when there is none.
int find_bad_poly_type() {
    sint32 counts[POLY_TYPE_LIMIT] = {};
    for (int slot = 0; slot < MAX_OBJECTS && slot < object_count; slot++) {
        const EDIT_OBJECT& obj = object_table[slot];
        if (!obj.used || !obj.shown || !has_face_array(obj)) continue;
        for (const EDIT_FACE& f : obj.faces)
            if (f.type >= 1 && f.type < POLY_TYPE_LIMIT) counts[f.type]++;
    }
    for (int t = 1; t < POLY_TYPE_LIMIT; t++)
        if (counts[t] && !wad_takes_type(t)) return t;
    return 0;
}

int is_null_node(int slot) {
    // A slot out of range counts as null, and a single face of any listed type makes the whole
    // node null.
    if (slot < 0 || slot >= MAX_OBJECTS) return 1;
    const EDIT_OBJECT& obj = object_table[slot];
    if (!obj.used || !obj.shown || obj.kind == KIND_NULL || !has_face_array(obj)) return 1;
    for (const EDIT_FACE& f : obj.faces)
        switch (f.type) {
        case 2: case 3: case 10: case 11: case 18: case 19: case 26: case 27:
            return 1;
        default:
            break;
        }
    return 0;
}

int has_null_node() {
    // Unused or hidden slots below object_count also make is_null_node return 1, so any such slot
    // makes this 1.
    for (int slot = 0; slot < MAX_OBJECTS && slot < object_count; slot++)
        if (is_null_node(slot)) return 1;
    return 0;
}

int write_textures(WAD_BUILD* build) {
    // The first call of a build writes entry 0 (offset -1, sizes 0) so a remap of 0 has an entry
    // to point at; later calls take the next index from the part's length, as each entry is 8
    // bytes: 24 bytes give index 3.
    if (build->parts[PART_TFO].length == 0) {
        ByteWriter zero;
        zero.s32(-1); zero.u16(0); zero.u16(0);
        if (!wad_part_append(build, PART_TFO, zero.data(), zero.size())) return 0;
        build->next_texture = 1;
    } else {
        build->next_texture = sint32(build->parts[PART_TFO].length / 8);
    }
    sint32 uses[TEXTURE_INFO_COUNT];
    texture_use_counts(uses);
    for (int index = 1; index < WAD_REMAP_SIZE && index < TEXTURE_INFO_COUNT; index++) {
        if (!uses[index]) continue;
        const TEXTURE_INFO& map = texture_info[index];
        // The sizes hold the last texel in their high byte: a u_max of 0x3F00 gives a width of 64.
        const int w = (map.u_max >> 8) + 1, h = (map.v_max >> 8) + 1;
        const sint64 first = map.offset == TEXTURE_FREE ? -1 : page_to_rgb_address(map.offset);
        // The whole map must lie in the mirror: its first row inside one
        // row of 256 texels, its last row inside the mirror.
        const bool inside = first >= 0 && map.offset % TEXTURE_PAGE_WIDTH + w <= TEXTURE_PAGE_WIDTH &&
                            first + sint64(h - 1) * MIRROR_ROW_BYTES + sint64(w) * 3 <= sint64(rgb_mirror.rgb.size());
        // A map that is free or reaches past its page row or the mirror is remapped to entry 0 and
        // logged; the build goes on.
        if (!inside) {
            wad_state.remap[index] = 0;
            wad_log(build, "Texture %d outside the texture page: remap 0\n", index);
            continue;
        }
        if (build->next_texture > WAD_TEXTURE_MAX) {
            show_fault("ERROR: More than 8191 textures in the WAD\n%s%s", path_buffer);
            build->failed = true;
            return 0;
        }
        // texel_counter counts texels over the whole build, and its value before this map is
        // stored as the map's offset.
        if (sint64(wad_state.texel_counter) + sint64(w) * h > INT32_MAX) {
            show_fault("ERROR: The textures of the WAD pass their offsets\n%s%s", path_buffer);
            build->failed = true;
            return 0;
        }
        // The remap turns this project's texture info index into the WAD-wide index the compiled
        // meshes use.
        wad_state.remap[index] = sint16(build->next_texture++);
        ByteWriter info;
        info.s32(wad_state.texel_counter);
        info.u16(map.u_max);
        info.u16(map.v_max);
        if (!wad_part_append(build, PART_TFO, info.data(), info.size())) return 0;
        // The map is w texels of each 256-texel mirror row, so it is copied row by row at the
        // mirror's row stride.
        for (int row = 0; row < h; row++) {
            const uint8* texels = rgb_mirror.rgb.data() + first + sint64(row) * MIRROR_ROW_BYTES;
            if (!wad_part_append(build, PART_TRU, texels, size_t(w) * 3)) return 0;
            wad_state.texel_counter += w;
        }
    }
    return 1;
}

namespace {
// Each used, shown node gets one mesh pointer: 0 for a null node, otherwise the offset of its
// compiled mesh. One object record then gives the slot, the node count and the first mesh index,
// and the bones, frames and animations follow.
int export_normal(WAD_BUILD* build, int slot, const char* project) {
    wad_log(build, "Normal Object: %s \n", build->slot_line[0] ? build->slot_line : project);
    sint32 count = 0;
    const sint16 first_mesh = build->mesh_index;
    for (int node = 0; node < MAX_OBJECTS && node < object_count; node++) {
        const EDIT_OBJECT& obj = object_table[node];
        if (!obj.used || !obj.shown) continue;
        // The limit is checked for count + 1 before counting, as mesh_index itself grows only once
        // every node is written.
        if (!grow_mesh_index(build, count + 1, project)) return 0;
        count++;
        if (is_null_node(node)) {
            wad_log(build, "NULL Node %d \n", node);
            if (!append_s32(build, PART_MFO, 0)) return 0;
            continue;
        }
        if (!vertex_words_fit(node)) {
            char mesh[OBJECT_NAME_SIZE + 32];
            std::snprintf(mesh, sizeof mesh, "Node %d (%s)", node, obj.name);
            return refuse_mesh_words(build, mesh, project);
        }
        sint32 pointer;
        if (!mesh_pointer(build, pointer) || !append_s32(build, PART_MFO, pointer)) return 0;
        // wad_mode is 1 only around build_object and is reset before the result is checked, so a
        // failed compile leaves it 0.
        wad_mode = 1;
        sint16* end = build_object(node, wad_state.remap);
        wad_mode = 0;
        if (!end) {
            char text[PATH_CAPACITY + 120];
            std::snprintf(text, sizeof text, "ERROR: Node %d (%s) did not compile\n%s", node, obj.name, project);
            show_message(text);
            build->failed = true;
            return 0;
        }
        const MESH_BUFFER& mesh = object_table[node].mesh;
        if (!append_mesh(build, mesh.data(), mesh.size())) return 0;
        // Passing 105 vertices is only logged; the mesh is still written.
        if (mesh.size() > 5 && mesh[5] > WAD_VERTEX_NOTE) wad_log(build, "Node %d > 105 vertices (%d)\n", node, mesh[5]);
    }
    // The record is 8 bytes: the slot as s32, the node count and the first mesh index as s16 each.
    ByteWriter info;
    info.s32(slot);
    info.s16(sint16(count));
    info.s16(first_mesh);
    if (!wad_part_append(build, PART_OBS, info.data(), info.size())) return 0;
    build->mesh_index = sint16(build->mesh_index + count);
    if (!write_bones_and_frames(build) || !write_anims(build)) {
        build->failed = true;
        return 0;
    }
    build->normal_count++;
    return 1;
}

int export_static(WAD_BUILD* build, int slot, const char* project) {
    if (!grow_mesh_index(build, 1, project)) return 0;
    bool has_mesh = false;
    // The nodes are merged into one mesh only when no slot counts as null; otherwise the static
    // object gets pointer 0.
    if (!has_null_node()) {
        for (int node = 0; node < MAX_OBJECTS && node < object_count; node++)
            if (object_table[node].used && object_table[node].shown && !vertex_words_fit(node))
                return refuse_mesh_words(build, "The static mesh", project);
        std::vector<sint16> words;
        if (write_single_mesh(words, wad_state.remap)) {
            has_mesh = true;
            sint32 pointer;
            if (!mesh_pointer(build, pointer) || !append_s32(build, PART_MFO, pointer) ||
                !append_mesh(build, words.data(), words.size()))
                return 0;
        } else if (point_exports.refused) {
            return refuse_mesh_words(build, "The static mesh", project);
        }
        // No vertices at all: written as a static object without a mesh.
    }
    if (!has_mesh && !append_s32(build, PART_MFO, 0)) return 0;

    // Static indexes count from the first static slot: slot 12 with 10 normal slots gives 2.
    const sint32 index = slot - wad_state.normal_slot_count;
    wad_log(build, "Static Object: %d \n", index);
    measure_object_bounds();
    // The record holds the index, the mesh index, the display box as min and max per axis, the
    // collision box the same way, then a flag word.
    ByteWriter info;
    info.s32(index);
    info.s16(build->mesh_index);
    for (int a = 0; a < 3; a++) {
        info.s16(saturate16(sint64(bounds_display.bound_min[a])));
        info.s16(saturate16(sint64(bounds_display.bound_max[a])));
    }
    // A negative scale factor mirrors the box: its sides swap, so each
    // axis still reads min then max.
    for (int side = 0; side < BOX_SIDES; side += 2) {
        // With scale -2, sides 10 and 20 give -20 and -40, swapped to -40 and -20.
        sint16 lo = saturate16(collide_bounds[side] * model.scale_factor);
        sint16 hi = saturate16(collide_bounds[side + 1] * model.scale_factor);
        if (lo > hi) std::swap(lo, hi);
        info.s16(lo);
        info.s16(hi);
    }
    // 0 without a mesh, 2 with one, 3 when collision_off is set.
    info.s16(sint16(has_mesh ? 2 + (collision_off ? 1 : 0) : 0));
    if (!wad_part_append(build, PART_STT, info.data(), info.size())) return 0;
    // A mesh index is taken even without a mesh, matching the 0 pointer written for it.
    build->mesh_index++;
    build->static_count++;
    return 1;
}
}  // namespace

int export_project(const char* project_path, WAD_BUILD* build, int slot) {
    if (!build || build->failed) return 0;
    if (std::strlen(project_path) >= PATH_CAPACITY) {
        show_fault("ERROR: Project path too long\n%s%s", project_path);
        return 0;
    }
    // The project is named before it loads, so a preview of this build never replaces it or one of
    // its sections.
    add_named_file(project_path);
    std::snprintf(path_buffer, PATH_CAPACITY, "%s", project_path);
    {
        // Every section parsed and checked before any replaces the last project's.
        PROJECT_STAGE_PTR stage;
        // A failed stage returns before commit_project, so the project in memory and last_project
        // stay as they were.
        if (!stage_project(path_buffer, LOAD_WAD, stage)) return 0;
        commit_project(*stage);
        std::snprintf(wad_state.last_project, WAD_PATH_CAPACITY, "%s", project_path);
    }
    return export_loaded_project(project_path, build, slot);
}

int export_loaded_project(const char* project_path, WAD_BUILD* build, int slot) {
    if (!build || build->failed) return 0;
    std::snprintf(path_buffer, PATH_CAPACITY, "%s", project_path);
    wire_flag = 0;
    wire_only_flag = 0;

    // A bad face type only shows a message; the export still goes on.
    const int bad = find_bad_poly_type();
    if (bad > 0) {
        // path_buffer keeps the PRK name afterwards, so write_textures' messages name that file.
        change_ext(path_buffer, "PRK");
        char name[16];
        const char* type_name = bad < FACE_TYPE_NAMED ? face_type_names[bad] : "";
        if (!type_name[0]) {
            std::snprintf(name, sizeof name, "%d", bad);
            type_name = name;
        }
        char text[4 * PATH_CAPACITY + 64];
        std::snprintf(text, sizeof text, "Bad Poly Type( %s ) in %s", type_name, printable_text(path_buffer).c_str());
        show_message(text);
    }

    if (!write_textures(build)) return 0;
    // Slots at or past normal_slot_count are static objects; the rest are normal ones.
    if (slot >= wad_state.normal_slot_count) return export_static(build, slot, project_path);
    return export_normal(build, slot, project_path);
}
