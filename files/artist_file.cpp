// The artist file: written from the model in one piece, read whole into a
// staged copy that is checked before anything in the model changes.
#include "files/artist_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "editor/build_object.h"
#include "editor/model_check.h"
#include "editor/model_records.h"
#include "editor/shell.h"
#include "editor/view3d.h"
#include "files/project_set.h"
#include "files/node_frames.h"
#include "winsys/files.h"

namespace {
const char MAGIC_CURRENT[4] = {'P', 'J', 'A', 'M'};
const char MAGIC_OLD[4] = {'P', 'D', 'A', 'M'};

// Frame data of an animation as the file holds it: none for 0 or fewer frames.
uint64_t anim_triples(const EDIT_ANIM& anim, sint32 object_count) {
    if (anim.frame_count <= 0) return 0;
    return uint64_t(anim.frame_count) * uint64_t(anim_frame_triples(object_count));
}

void read_old_face(ByteReader& r, EDIT_FACE& face) {
    // Only the corner count survives from the old flags.
    face.flags = r.u32() & FACE_CORNERS;
    for (int i = 0; i < 4; i++) face.vertex[i] = r.s16();
    face.type = r.s16();
    face.colour = r.s16();
    face.saved_type = 0;
    face.saved_colour = 0;
}

// The object's vertices and faces; refused before allocating when the counts
// are negative or run past the end.
int read_arrays(ByteReader& r, EDIT_OBJECT& obj, int slot, bool old_layout, bool keep,
                std::string& problem) {
    if (obj.vertex_count < 0 || obj.face_count < 0)
        return refuse_problem(problem, "object %d: vertex count %d or face count %d is negative", slot,
                      obj.vertex_count, obj.face_count);
    const uint64_t face_size = old_layout ? uint64_t(PDAM_FACE_DISK_SIZE) : uint64_t(EDIT_FACE_DISK_SIZE);
    const uint64_t need = uint64_t(obj.vertex_count) * EDIT_VERTEX_DISK_SIZE +
                          uint64_t(obj.face_count) * face_size;
    if (need > r.remaining())
        return refuse_problem(problem, "object %d: %d vertices and %d faces run past the end of the file", slot,
                      obj.vertex_count, obj.face_count);
    if (!keep) {
        r.skip(size_t(need));
        return 1;
    }
    if (!old_layout) return read_object_arrays(r, obj) ? 1 : refuse_problem(problem, "object %d: arrays cut short", slot);
    obj.vertices.resize(size_t(obj.vertex_count));
    for (EDIT_VERTEX& v : obj.vertices) read_edit_vertex(r, v);
    obj.faces.resize(size_t(obj.face_count));
    for (EDIT_FACE& f : obj.faces) read_old_face(r, f);
    return 1;
}

// Blanks and tabs in every animation name become '_', all 32 bytes of
// every slot, also past the terminator.
void underscore_anim_names() {
    for (EDIT_ANIM& anim : anim_table) {
        for (char& c : anim.name) {
            if (c == ' ' || c == '\t') c = '_';
        }
    }
}

// Compiles slots 0 .. count-1 with the view's redraw held back, then
// redraws once.
void build_objects(sint32 count) {
    const sint32 saved = redraw_switch;
    redraw_switch = 0;
    for (int i = 0; i < count; i++) build_object(i, nullptr);
    redraw_switch = saved;
    print_objects();
}

void empty_object_slots() {
    for (EDIT_OBJECT& obj : object_table) {
        free_object_arrays(obj);
        obj.used = 0;
        obj.shown = 0;
    }
}

void empty_anim_slots() {
    for (EDIT_ANIM& anim : anim_table) {
        free_anim_frames(anim);
        anim.used = 0;
    }
}

void take_objects(STAGED_ARTIST& staged) {
    empty_object_slots();
    for (int i = 0; i < staged.object_count; i++) {
        object_table[i] = std::move(staged.objects[i]);
        object_table[i].mesh = MESH_BUFFER();
    }
}

void take_anims(STAGED_ARTIST& staged) {
    empty_anim_slots();
    for (int i = 0; i < staged.anim_count; i++) anim_table[i] = std::move(staged.anims[i]);
    anim_count = staged.anim_count;
    current_frame = staged.current_frame;
    current_anim = staged.current_anim;
}

void show_pam_fault(const char* path, const std::string& problem) {
    char text[PATH_CAPACITY + 256];
    std::snprintf(text, sizeof text, "Error loading PAM file %s:\n%s", path, problem.c_str());
    show_message(text);
}

// The old layout is kept beside the file, unchanged, under the extension POL.
void keep_old_layout_copy(const char* path, const uint8* data, size_t size) {
    char copy[PATH_CAPACITY];
    std::snprintf(copy, sizeof copy, "%s", path);
    if (change_ext(copy, "POL", sizeof copy)) save_file(copy, data, size);
}

}  // namespace

std::unique_ptr<STAGED_ARTIST> stage_artist_file(const char* path, int what, sint32 required,
                                                 const char* mismatch) {
    uint8* data = load_file(path);
    if (!data) {
        show_message("LoadFail in load_artist()");
        return nullptr;
    }
    const size_t size = size_t(last_io_size);
    std::unique_ptr<STAGED_ARTIST> staged;
    std::string problem;
    int ok = 0;
    try {
        if (size >= 4 && std::memcmp(data, MAGIC_OLD, 4) == 0) keep_old_layout_copy(path, data, size);
        ByteReader header(data, size);
        header.skip(12);
        const sint32 count = header.s32();
        if (required >= 0 && header.ok() && count != required &&
            (std::memcmp(data, MAGIC_OLD, 4) == 0 || std::memcmp(data, MAGIC_CURRENT, 4) == 0)) {
            std::free(data);
            char text[PATH_CAPACITY + 128];
            std::snprintf(text, sizeof text, "%s\n%s has %d, the model %d", mismatch, path, count, required);
            show_message(text);
            return nullptr;
        }
        staged = std::make_unique<STAGED_ARTIST>();
        ok = parse_artist(data, size, what, *staged, problem);
    } catch (const std::bad_alloc&) {
        std::free(data);
        show_status("AllocFail in load_artist()");
        return nullptr;
    }
    std::free(data);
    if (!ok) {
        show_pam_fault(path, problem);
        return nullptr;
    }
    return staged;
}

uint64_t artist_file_size() {
    const sint32 n = object_count;
    uint64_t size = PAM_HEADER_SIZE + uint64_t(n) * EDIT_OBJECT_DISK_SIZE;
    for (int i = 0; i < n; i++) {
        size += uint64_t(object_table[i].vertices.size()) * EDIT_VERTEX_DISK_SIZE;
        size += uint64_t(object_table[i].faces.size()) * EDIT_FACE_DISK_SIZE;
    }
    size += uint64_t(anim_count) * EDIT_ANIM_DISK_SIZE;
    for (int i = 0; i < anim_count; i++) size += anim_triples(anim_table[i], n) * ANIM_TRIPLE_DISK_SIZE;
    return size;
}

void write_artist(ByteWriter& out) {
    const sint32 n = object_count;
    out.bytes(MAGIC_CURRENT, 4);
    out.f64(scale_factor);
    out.s32(n);
    out.s32(anim_count);
    out.s32(current_frame);
    out.s32(current_anim);
    out.s32(origin_flag);
    for (int i = 0; i < n; i++) write_edit_object(out, object_table[i]);
    for (int i = 0; i < n; i++) write_object_arrays(out, object_table[i]);
    for (int i = 0; i < anim_count; i++) write_edit_anim(out, anim_table[i]);
    for (int i = 0; i < anim_count; i++) {
        // Exactly the frames the record counts, so the file always reads back.
        const EDIT_ANIM& anim = anim_table[i];
        const uint64_t want = anim_triples(anim, n);
        const uint64_t have = std::min<uint64_t>(want, anim.frames.size());
        write_vectors(out, anim.frames.data(), size_t(have));
        out.zeros(size_t(want - have) * ANIM_TRIPLE_DISK_SIZE);
    }
}

int parse_artist(const uint8* data, size_t size, int what, STAGED_ARTIST& staged, std::string& problem) {
    ByteReader r(data, size);
    if (size < 4) return refuse_problem(problem, "the file is too short to be an artist file");
    char magic[4];
    get_bytes(data, magic, 4);
    if (std::memcmp(magic, MAGIC_CURRENT, 4) == 0) {
        staged.old_layout = false;
    } else if (std::memcmp(magic, MAGIC_OLD, 4) == 0) {
        staged.old_layout = true;
    } else {
        return refuse_problem(problem, "not an artist file (magic is neither PJAM nor PDAM)");
    }
    r.skip(4);
    if (r.remaining() < PAM_HEADER_SIZE - 4) return refuse_problem(problem, "the header is cut short");
    staged.scale_factor = r.f64();
    staged.object_count = r.s32();
    staged.anim_count = r.s32();
    staged.current_frame = r.s32();
    staged.current_anim = r.s32();
    staged.origin_flag = r.s32();

    const sint32 n = staged.object_count, a = staged.anim_count;
    const bool objects = (what & PAM_OBJECTS) != 0, anims = (what & PAM_ANIMS) != 0;
    if (n < 0 || n > MAX_OBJECTS)
        return refuse_problem(problem, "object count %d is outside 0 to %d", n, MAX_OBJECTS);
    if (anims && (a < 0 || a > MAX_ANIMS))
        return refuse_problem(problem, "animation count %d is outside 0 to %d", a, MAX_ANIMS);
    if (objects && (!std::isfinite(staged.scale_factor) || staged.scale_factor == 0.0))
        return refuse_problem(problem, "scale factor %g is not a usable number", staged.scale_factor);

    if (uint64_t(n) * EDIT_OBJECT_DISK_SIZE > r.remaining())
        return refuse_problem(problem, "%d object records run past the end of the file", n);
    for (int i = 0; i < n; i++) read_edit_object(r, staged.objects[i]);
    for (int i = 0; i < n; i++) {
        if (!read_arrays(r, staged.objects[i], i, staged.old_layout, objects, problem)) return 0;
    }
    if (objects && !check_objects(staged.objects, n, problem)) return 0;
    if (!anims) return 1;

    if (uint64_t(a) * EDIT_ANIM_DISK_SIZE > r.remaining())
        return refuse_problem(problem, "%d animation records run past the end of the file", a);
    for (int i = 0; i < a; i++) read_edit_anim(r, staged.anims[i]);
    for (int i = 0; i < a; i++) {
        if (!read_anim_frames(r, staged.anims[i], n))
            return refuse_problem(problem, "animation %d: %d frames run past the end of the file", i,
                          staged.anims[i].frame_count);
    }
    if (!check_animations(staged.anims, a, n, problem)) return 0;
    if (staged.current_anim < 0 || staged.current_anim >= a) staged.current_anim = 0;
    return 1;
}

int save_artist() {
    ByteWriter out;
    try {
        out.buf.reserve(size_t(artist_file_size()));
        write_artist(out);
    } catch (const std::bad_alloc&) {
        show_message("AllocFail in save_artist()");
        return 0;
    }
    return save_file(path_buffer, out.data(), out.size()) > 0 ? 1 : 0;
}

void commit_artist(STAGED_ARTIST& staged, int what) {
    if (what & PAM_OBJECTS) {
        take_objects(staged);
        object_count = staged.object_count;
        scale_factor = staged.scale_factor;
    }
    origin_flag = staged.origin_flag;
    if (what & PAM_ANIMS) take_anims(staged);
    build_objects(object_count);
    if (what & PAM_ANIMS) underscore_anim_names();
}

int load_artist() {
    const bool overlay = project_set_state.overlay_mode != 0;
    const int what = overlay ? PAM_OBJECTS : PAM_FULL;
    std::unique_ptr<STAGED_ARTIST> staged =
        overlay ? stage_artist_file(path_buffer, what, object_count, "Different number of nodes in PRK")
                : stage_artist_file(path_buffer, what, -1, nullptr);
    if (!staged) return 0;
    commit_artist(*staged, what);
    return 1;
}

int import_pam_anims() {
    std::unique_ptr<STAGED_ARTIST> staged =
        stage_artist_file(path_buffer, PAM_ANIMS, object_count, "ERROR: Inconsistant number of nodes");
    if (!staged) return 0;
    commit_artist(*staged, PAM_ANIMS);
    return 1;
}

uint8* put_bytes(uint8* position, const void* source, size_t n) {
    if (!position || !source || n == 0) return position;
    std::memcpy(position, source, n);
    return position + n;
}

const uint8* get_bytes(const uint8* position, void* destination, size_t n) {
    if (!position || !destination || n == 0) return position;
    std::memcpy(destination, position, n);
    return position + n;
}

const uint8* skip_bytes(const uint8* position, size_t n) {
    if (!position) return position;
    return position + n;
}
