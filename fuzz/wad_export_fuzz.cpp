// A WAD build of models, texture tables and mirrors made from the bytes:
// each model passes the one model check first (as every loader's does), then
// is exported into a build and the WAD assembled. Nothing may crash, and a
// WAD that is written must be whole: its blocks add up to its length.
// Input: a settings byte, the mirror's rows, up to 8 maps (index, offset,
// fields), then per export a slot byte and the object records.
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app.h"
#include "anim_editor/anim_editor.h"
#include "screen/screen.h"
#include "model/model_check.h"
#include "model/model_records.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/wad_files.h"
#include "platform/byte_io.h"
#include "textures/textures.h"
#include "wad/wad.h"
#include "winsys/winsys.h"

namespace {

// Animations with their link rows and commands, any values, after the
// objects when bytes are left: steps, end jumps, targets, states, command
// counts and velocities outside what the editor makes included.
void load_animations(ByteReader& r, sint32 count) {
    if (r.remaining() == 0) return;
    const sint32 anims = r.u8() % 5;
    for (sint32 a = 0; a < anims; a++) {
        EDIT_ANIM& anim = anim_table[a];
        anim.used = 1;
        anim.interp_step = sint16(r.s8() % 7);
        anim.frame_count = r.u8() % 5;
        anim.frames.resize(size_t(anim.frame_count) * size_t(anim_frame_triples(count)));
        for (EDIT_VECTOR& v : anim.frames) v = EDIT_VECTOR{r.s16() / 512.0, r.s16() / 512.0, r.s16() / 512.0};
        ANIM_COMMANDS& c = anim_commands[a];
        c.end_anim = sint16(r.s8());
        c.end_frame = r.s16();
        c.state = sint16(r.u8());
        c.forward_start = r.s16() * 1000.0;
        c.forward_end = r.s16() / 64.0;
        c.lateral_start = r.s16() / 64.0;
        c.lateral_end = r.s16() * 1e30;
        c.command_count = sint16(r.u8() % 14);
        for (ANIM_COMMAND& op : c.commands) op = ANIM_COMMAND{sint16(r.u8() % 8), r.s16(), r.s16(), r.s16(), {}};
        const int rows = r.u8() % 4;
        for (int k = 0; k < rows; k++) {
            ANIM_RANGE& row = anim_ranges[a].rows[r.u8() % ANIM_RANGE_ROWS];
            row.target = sint16(r.u8() % 7);
            row.start = r.s16();
            row.end = r.s16();
            row.target_frame = r.s16();
            row.state = r.u16();
        }
    }
    anim_count = anims;
}

// Objects from the records; false when short or not a sound model.
bool load_model(ByteReader& r) {
    std::vector<EDIT_OBJECT> objects(MAX_OBJECTS);
    std::vector<EDIT_ANIM> anims(1);
    sint32 count = r.u8() % 8;
    for (sint32 i = 0; i < count; i++) {
        read_edit_object(r, objects[size_t(i)]);
        if (!r.ok() || !read_object_arrays(r, objects[size_t(i)])) return false;
    }
    std::string problem;
    if (check_model(objects.data(), count, anims.data(), 0, problem) != 1) return false;
    reset_object_model();
    for (sint32 i = 0; i < count; i++) object_table[i] = std::move(objects[size_t(i)]);
    object_count = count;
    for (sint32 i = 0; i < count; i++) build_object(i, nullptr);  // as a load compiles
    load_animations(r, count);
    return true;
}

}  // namespace

static FuzzFolder& started_editor() {
    static FuzzFolder folder("wad");
    static bool started = [] {
        folder.enter();
        setenv("TMPDIR", folder.path.c_str(), 1);  // the build folders stay private
        headless_start();
        headless_set_unattended(true);
        install_hooks();
        bool ok = start_editor();
        folder.leave();
        return ok;
    }();
    if (!started) std::abort();
    return folder;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzFolder& folder = started_editor();
    folder.enter();
    std::unique_ptr<uint8_t[]> copy = exact_copy(data, size);
    FuzzBytes in(copy.get(), size);
    const uint8_t flags = in.u8();
    reset_wad_state();
    wad_state.normal_slot_count = flags & 7;

    // The mirror: up to 300 rows of 256 texels, colours from the bytes.
    const int rows = in.range(0, 300);
    rgb_mirror = RGB_MIRROR{};
    rgb_mirror.width = 256;
    rgb_mirror.height = rows;
    rgb_mirror.rgb.resize(size_t(rows) * 256 * 3);
    for (size_t i = 0; i < rgb_mirror.rgb.size(); i++) rgb_mirror.rgb[i] = uint8_t(i * 31 + (flags & 0xF0));
    init_system();
    const int maps = in.range(0, 8);
    for (int m = 0; m < maps; m++) {
        const int index = in.range(0, TEXTURE_INFO_COUNT - 1);
        texture_info[index] = TEXTURE_INFO{in.s32(), in.u16(), in.u16()};
    }

    WAD_BUILD* build = open_wad_parts("fuzz.was");
    FUZZ_CHECK(build != nullptr);
    bool ok = true;
    const int exports = 1 + (flags >> 3 & 1);
    for (int e = 0; e < exports && ok; e++) {
        const int slot = in.range(0, 11);
        ByteReader r(in.rest(), in.remaining());
        if (!load_model(r)) break;
        in.pos += r.pos;
        model.scale_factor = (flags & 0x40) ? 1e6 : 1.0;
        ok = export_loaded_project("fuzz.prk", build, slot) != 0;
    }
    if (ok && build->normal_count + build->static_count > 0) {
        if (assemble_wad(build)) {
            FUZZ_CHECK(whole_wad(read_fuzz_file("fuzz.WAD")));
#ifdef FUZZ_TRACE
            std::fprintf(stderr, "assembled %d normal, %d static\n", build->normal_count, build->static_count);
#endif
        }
    }
    remove_wad_parts(build);
    FUZZ_CHECK(!wad_state.build_folder[0]);
    unlink("fuzz.WAD");
    unlink("fuzz.TGA");
    folder.leave();
    return 0;
}
