/*
 * Builds the file images for the game-side exports from the live model tables and writes each one
 * after a single file request. save_with_status reports success only when the file was actually
 * written. The PPA export poses every frame of every animation in turn, so it saves the current
 * animation, frame and redraw switch before the loop and restores them after. The PPM export
 * clears the wire flags while it builds the meshes and rebuilds every object afterwards. PPB
 * records come from the derived bone flags and scaled offsets, VSK holds one step byte per
 * animation, and the text lists each animation's name with its state.
 */
#include "files/game_exports.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#include "screen/screen.h"
#include "files/project_set.h"
#include "mesh_tools/bounds_display.h"
#include "model/interp_file.h"
#include "platform/byte_io.h"
#include "platform/numbers.h"
#include "model/rotation_words.h"
#include "winsys/winsys.h"

// The VSK image built here must match the size the WAD side uses, so a mismatch stops compilation.
static_assert(int(INTERP_FILE_SIZE) == int(WAD_INTERP_SIZE), "one interpolation file size");

uint32 packed_rotation_word(const EDIT_VECTOR& r) { return packed_rotation(rotation_angles(r)); }

// --- Helpers ----------------------------------------------------------------------

namespace {
bool slot_shown(sint32 slot) {
    const EDIT_OBJECT& o = object_table[slot];
    return o.used && o.shown;
}

// An animation counts only when its frame array holds exactly frame_count frames of
// anim_frame_triples(object_count) triples each; an array laid out for another object count is
// passed over rather than read past its end.
bool anim_has_frames(const EDIT_ANIM& anim) {
    return anim.used && anim.frame_count > 0 && !anim.frames.empty() &&
           anim.frames.size() == size_t(anim.frame_count) * size_t(anim_frame_triples(object_count));
}

void prefill(const char* extension) { make_file_name(path_buffer, base_name, extension, sizeof path_buffer); }

// save_file and the status only when written: true then.
bool save_with_status(const void* data, size_t size, const char* status) {
    bool written;
    if (size > 0) {
        written = save_file(path_buffer, data, size) > 0;
    } else {
        // An empty file (no animations): save_file's steps, whose result is not a size.
        SAVE_STAGE stage;
        written = stage_save(path_buffer, data, 0, stage) && commit_save(stage);
        if (!written) show_file_error(path_buffer);
    }
    if (written) show_status(status);
    return written;
}
}  // namespace

// --- PPA ------------------------------------------------------------------------------

int build_anim_prog(std::vector<uint8>& bytes) {
    bytes.clear();
    sint64 size = 0;
    // The reserve is an upper bound. Each frame takes a 20-byte header (PPA_HEADER_WORDS 16-bit
    // words) plus 4 bytes per object, although only shown objects get a word. For example, 2
    // frames with 3 objects reserve 2 × (3 × 4 + 20) = 64 bytes.
    for (sint32 a = 0; a < anim_count; a++)
        if (anim_has_frames(anim_table[a])) size += sint64(anim_table[a].frame_count) * (sint64(object_count) * 4 + 20);
    // When no animation passes anim_has_frames, nothing is reserved or written, and save_anim_prog
    // asks for no file name.
    if (size == 0) return 0;
    // reserve takes a size_t, so a total past the vector's limit throws length_error, which
    // save_anim_prog catches alongside bad_alloc.
    bytes.reserve(size_t(size));

    sint16 shown = 0;
    for (sint32 i = 0; i < object_count; i++)
        if (slot_shown(i)) shown++;

    // Each frame is posed in turn while the image is built, so these three values are restored
    // after the loop, and redraws stay off until then.
    const sint32 saved_anim = current_anim, saved_frame = current_frame, saved_switch = redraw_switch;
    redraw_switch = 0;
    ByteWriter w;
    // The reserved buffer is swapped into the writer so its appends reuse that capacity; it is
    // swapped back once every frame is written.
    w.buf.swap(bytes);
    for (sint32 a = 0; a < anim_count; a++) {
        EDIT_ANIM& anim = anim_table[a];
        if (!anim_has_frames(anim)) continue;
        for (sint32 f = 0; f < anim.frame_count; f++) {
            current_anim = a;
            current_frame = f;
            ANIM_FRAME frame = anim_frame(anim, f, object_count);
            // The 10-word header is written only when object 0 is shown; otherwise the frame holds
            // rotation words alone. Per axis it gives bound_min then bound_max, then the root
            // position scaled by scale_factor, then the count of shown objects.
            if (object_count > 0 && slot_shown(0)) {
                measure_object_bounds();
                const BOUNDS_DISPLAY& b = bounds_display;
                for (int k = 0; k < 3; k++) {
                    w.s16(lo16(b.bound_min[k]));
                    w.s16(lo16(b.bound_max[k]));
                }
                w.s16(lo16(round_to_int(frame.root().x * scale_factor)));
                w.s16(lo16(round_to_int(frame.root().y * scale_factor)));
                w.s16(lo16(round_to_int(frame.root().z * scale_factor)));
                w.s16(shown);
            }
            // One packed word per shown object, in slot order, so a reader pairs the words with
            // shown objects by counting them.
            for (sint32 i = 0; i < object_count; i++)
                if (slot_shown(i)) w.u32(packed_rotation_word(frame.rotation(i)));
        }
    }
    w.buf.swap(bytes);
    // The model keeps the last pose written; only the indices go back.
    current_anim = saved_anim;
    current_frame = saved_frame;
    redraw_switch = saved_switch;
    // The redraw runs only after the indices and the redraw switch are back.
    print_objects();
    // bytes stay empty when object_count is 0, even when an animation passed the frame check.
    return bytes.empty() ? 0 : 1;
}

int save_anim_prog(void*) {
    std::vector<uint8> bytes;
    try {
        // The image is built before the name request, so an export with no frames asks for no
        // file. The handler returns 0 whether or not the file was written.
        if (!build_anim_prog(bytes)) return 0;
    } catch (const std::bad_alloc&) {
        show_message("AllocFail in save_anim_prog()");
        return 0;
    } catch (const std::length_error&) {
        show_message("AllocFail in save_anim_prog()");
        return 0;
    }
    prefill("PPA");
    if (!save_request("SAVE ANIMS *.PPA", path_buffer)) return 0;
    save_with_status(bytes.data(), bytes.size(), "Anim File Saved....");
    return 0;
}

// --- PPB ------------------------------------------------------------------------------

void build_bones_prog(std::vector<uint8>& bytes) {
    bytes.clear();
    // Slot 0 gets no record, so a single object gives an empty image, which save_bones_prog still
    // writes as a zero-length file through save_with_status.
    if (object_count <= 1) return;
    BONE_FLAGS bones;
    derive_bone_flags(object_table, object_count, bones);
    ByteWriter w;
    for (sint32 i = 1; i < object_count; i++) {
        // A slot out of depth-first order is only logged; its record is still written with the
        // flags derive_bone_flags gave it.
        if (bones.out_of_order[i]) {
            char note[96];
            std::snprintf(note, sizeof note, "SAVE BONES: slot %d is out of depth-first order; its flags may be wrong", i);
            write_log(note);
        }
        const EDIT_VECTOR& o = object_table[i].offset;
        // Each record is four 32-bit values, PPB_RECORD_SIZE bytes in all: the flags, then x, y
        // and z of the offset scaled by scale_factor and rounded.
        w.s32(bones.flags[i]);
        w.s32(round_to_int(o.x * scale_factor));
        w.s32(round_to_int(o.y * scale_factor));
        w.s32(round_to_int(o.z * scale_factor));
    }
    bytes.swap(w.buf);
}

int save_bones_prog(void*) {
    if (object_count <= 0) return 0;
    std::vector<uint8> bytes;
    try {
        build_bones_prog(bytes);
    } catch (const std::bad_alloc&) {
        show_message("AllocFail in save_bones_prog()");
        return 0;
    }
    prefill("PPB");
    if (!save_request("SAVE BONES *.PPB", path_buffer)) return 0;
    save_with_status(bytes.data(), bytes.size(), "Bones File Saved....");
    return 0;
}

// --- PPM ------------------------------------------------------------------------------

void mesh_file_name(char* out, size_t capacity, const char* base, int slot) {
    // Two digits: slots are 0 to 59.
    std::snprintf(out, capacity, "%.6s%02d", base, (slot % 100 + 100) % 100);
}

int save_mesh_files(void*) {
    const sint32 saved_wire = wire_flag, saved_wire_only = wire_only_flag;
    // Both wire flags are 0 while the meshes are built for writing; they are restored and every
    // object is rebuilt after the loop, so the displayed meshes follow the restored flags.
    wire_flag = 0;
    wire_only_flag = 0;
    sint32 saved = 0;
    for (sint32 i = 0; i < object_count; i++) {
        if (!slot_shown(i)) continue;
        char name[24];
        mesh_file_name(name, sizeof name, base_name, i);
        show_status(object_table[i].name);
        make_file_name(path_buffer, name, "PPM", sizeof path_buffer);
        if (!save_request("SAVE MESH *.PPM", path_buffer)) continue;
        // The pointer build_object returns marks the end of the data in the object's mesh buffer.
        // A null end, or one not past mesh.data(), skips the slot without writing a file.
        const sint16* end = build_object(i, nullptr);
        const MESH_BUFFER& mesh = object_table[i].mesh;
        if (!end || end <= mesh.data()) continue;
        ByteWriter w;
        // The values go through the writer one at a time, in ByteWriter's byte order, rather than
        // as a raw copy of the buffer.
        for (const sint16* p = mesh.data(); p < end; p++) w.s16(*p);
        if (save_with_status(w.data(), w.size(), "Mesh File Saved....")) saved++;
    }
    wire_flag = saved_wire;
    wire_only_flag = saved_wire_only;
    for (sint32 i = 0; i < object_count; i++) build_object(i, nullptr);
    // After the redraws, which may write the status line; not the name of
    // the object last asked about.
    show_status(saved ? "Mesh File Saved...." : "Mesh Files Not Saved");
    return 0;
}

// --- VSK ------------------------------------------------------------------------------

void build_interpolation(uint8 out[INTERP_FILE_SIZE]) {
    std::memset(out, 0, INTERP_FILE_SIZE);
    // Only the low byte of each step is kept: a step of 260 is written as 4. At most
    // INTERP_FILE_SIZE animations fit.
    for (sint32 a = 0; a < anim_count && a < INTERP_FILE_SIZE; a++) out[a] = uint8(anim_table[a].interp_step);
}

void apply_interpolation(const uint8 in[INTERP_FILE_SIZE]) {
    // No range check: the WAD treats steps of 4 and above alike.
    for (sint32 a = 0; a < anim_count && a < INTERP_FILE_SIZE; a++) anim_table[a].interp_step = sint16(in[a]);
}

int save_interpolation(void*) {
    uint8 bytes[INTERP_FILE_SIZE];
    build_interpolation(bytes);
    prefill("VSK");
    if (!save_request("SAVE VESK *.VSK", path_buffer)) return 0;
    save_with_status(bytes, sizeof bytes, "Vesk Interpolation File Saved");
    return 0;
}

int load_interpolation_file(const char* path) {
    uint8 bytes[INTERP_FILE_SIZE];
    // On a failed read nothing is applied, so every animation keeps its step.
    if (!read_interpolation_file(path, bytes)) {
        show_message("Couldn't Load Vesk Interpolation File");
        show_load_failed(path);
        return 0;
    }
    apply_interpolation(bytes);
    draw_anim_list();
    // After the list, whose redraw of the view may write the status line.
    show_status("Vesk Interpolation File Loaded");
    return 1;
}

int load_interpolation(void*) {
    prefill("VSK");
    if (file_request("LOAD VESK *.VSK", path_buffer)) load_interpolation_file(path_buffer);
    return 0;
}

// --- Animation text ---------------------------------------------------------------------

void build_anim_text(std::vector<uint8>& bytes) {
    bytes.clear();
    for (sint32 a = 0; a < anim_count; a++) {
        char state[32];
        const sint32 s = anim_commands[a].state;
        // A state outside the name table is printed as its number, such as "NO STATE 7"; %.*s
        // stops each name at STATE_NAME_SIZE characters.
        if (s >= 0 && s < STATE_NAME_COUNT)
            std::snprintf(state, sizeof state, "%.*s", int(STATE_NAME_SIZE), STATE_NAMES[s]);
        else
            std::snprintf(state, sizeof state, "NO STATE %d", s);
        char line[128];
        int n = std::snprintf(line, sizeof line, "%3.d %-16s%-16s\r\n", a, anim_table[a].name, state);
        // When the line was cut, snprintf returns the length it wanted, so only the sizeof line -
        // 1 characters actually in the buffer are copied.
        if (n > 0) bytes.insert(bytes.end(), line, line + (n < int(sizeof line) ? n : int(sizeof line) - 1));
    }
}

void save_anim_text() {
    prefill("TXT");
    if (!save_request("SAVE ANIMATION TEXT *.TXT", path_buffer)) return;
    std::vector<uint8> bytes;
    build_anim_text(bytes);
    save_with_status(bytes.data(), bytes.size(), "Animation Text File Saved");
}
