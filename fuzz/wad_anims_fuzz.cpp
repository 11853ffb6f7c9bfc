// Any tree, animations, link rows, commands and interpolation steps through
// the WAD's bones, frames and animations: no read outside, and every index
// the records hold points inside the blocks written with them.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/app.h"
#include "anim_editor/anim_editor.h"
#include "screen/screen.h"
#include "fuzz/fuzz_support.h"
#include "platform/platform.h"
#include "wad/wad.h"

namespace {

// One byte picks the case from its low three bits: 0, 1 and 2 give +1e300, -1e300 and NaN, and the
// five other values read a signed word scaled by 1/512 (1024 gives 2.0). So three of every eight
// values are extreme.
double fuzz_double(FuzzBytes& in) {
    switch (in.u8() & 7) {
    case 0: return 1e300;
    case 1: return -1e300;
    case 2: return NAN;
    default: return double(in.s16()) / 512.0;
    }
}

// The elements of a braced list are evaluated left to right, so x, y and z take their bytes in
// that order.
EDIT_VECTOR fuzz_vector(FuzzBytes& in) {
    return EDIT_VECTOR{fuzz_double(in), fuzz_double(in), fuzz_double(in)};
}

// A buffer and its length that open_memstream fills while a part is written; the buffer is
// released with std::free at the end of each run.
struct Part {
    char* data = nullptr;
    size_t size = 0;
};

// Reads little-endian words (bytes 0x34 then 0x12 give 0x1234); an odd trailing byte is dropped.
std::vector<sint16> words_of(const Part& p) {
    std::vector<sint16> w(p.size / 2);
    for (size_t i = 0; i < w.size(); i++) w[i] = sint16(uint8(p.data[2 * i]) | uint8(p.data[2 * i + 1]) << 8);
    return w;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    headless_start();
    headless_set_unattended(true);
    install_hooks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzBytes in(data, size);
    reset_object_model();
    reset_wad_state();
    const int count = in.range(0, MAX_OBJECTS);
    object_count = count;
    for (int i = 0; i < count; i++) {
        EDIT_OBJECT& o = object_table[i];
        const uint8 bits = in.u8();
        o.used = bits & 1 ? 0 : 1;
        o.shown = bits & 2 ? 0 : 1;
        o.offset = fuzz_vector(in);
        // The parent is always an earlier slot, so slot 0 is the root and the tree cannot loop.
        o.parent = i ? in.range(0, i - 1) : -1;
        if (i) {
            EDIT_OBJECT& p = object_table[o.parent];
            // Children listed in slot order or reversed: not always depth-first.
            if ((bits & 4) && p.child_count > 0) {
                // Shifts the existing children up one place to put the new one first: children {3,
                // 5} become {i, 3, 5}.
                for (int c = p.child_count; c > 0; c--) p.children[c] = p.children[c - 1];
                p.children[0] = i;
                p.child_count++;
            } else {
                p.children[p.child_count++] = i;
            }
        }
    }
    const int anims = in.range(0, 24);
    anim_count = anims;
    for (int a = 0; a < anims; a++) {
        EDIT_ANIM& anim = anim_table[a];
        const uint8 bits = in.u8();
        anim.used = bits & 1 ? 0 : 1;
        // The step range reaches past both ends of a byte: below 0 and above 255.
        anim.interp_step = sint16(in.range(-3, 260));
        anim.frame_count = in.range(0, 12);
        if (!(bits & 2)) {
            // Frames are sized from the object count; when bit 1 is set they stay empty even
            // though frame_count is not zero.
            anim.frames.resize(size_t(anim.frame_count) * size_t(anim_frame_triples(count)));
            // Once the input is used up, the remaining frames are zero.
            for (EDIT_VECTOR& v : anim.frames) v = in.remaining() ? fuzz_vector(in) : EDIT_VECTOR{0, 0, 0};
        }
        if (bits & 4) anim.frame_count = in.range(0, 40000);  // a count past its data
        ANIM_COMMANDS& c = anim_commands[a];
        c.end_anim = sint16(in.range(-5, 40));
        c.end_frame = in.s16();
        c.state = in.s16();
        c.forward_start = fuzz_double(in);
        c.forward_end = fuzz_double(in);
        c.lateral_start = fuzz_double(in);
        c.lateral_end = fuzz_double(in);
        // The count can be negative or larger than the commands actually filled below.
        c.command_count = sint16(in.range(-3, 14));
        // Every command slot is filled, including those past command_count.
        for (ANIM_COMMAND& op : c.commands) {
            op.opcode = sint16(in.range(0, 8));
            op.a = in.s16();
            op.b = in.s16();
            op.c = in.s16();
        }
        const int rows = in.range(0, 6);
        for (int r = 0; r < rows; r++) {
            // The row index is drawn from the input, so rows can repeat and overwrite each other
            // while others keep their reset values.
            ANIM_RANGE& row = anim_ranges[a].rows[in.range(0, ANIM_RANGE_ROWS - 1)];
            row.target = sint16(in.range(0, 40));
            row.start = in.s16();
            row.end = in.s16();
            row.target_frame = in.s16();
            row.state = in.u16();
        }
    }
    if (in.u8() & 1) {
        wad_state.interp_present = true;
        for (uint8& b : wad_state.interp) b = in.u8();
    }

    WAD_BUILD build;
    Part parts[WAD_PART_COUNT];
    // Each part writes to its own memory stream; the log is thrown away.
    for (int i = 0; i < WAD_PART_COUNT; i++) build.parts[i].file = open_memstream(&parts[i].data, &parts[i].size);
    build.log = std::fopen("/dev/null", "w");
    build.anim_index = sint16(in.range(0, 100));
    // The first animation's index in the build; each record's next field is checked against the
    // range that starts here.
    const sint16 first = build.anim_index;
    int ok = write_bones_and_frames(&build);
    if (ok) ok = write_anims(&build);
    // The buffer and size of a memory stream are only final after fclose, so every part must be
    // closed before its size is read.
    for (WAD_PART& p : build.parts) std::fclose(p.file), p.file = nullptr;
    std::fclose(build.log);

    if (ok) {
        // Each animation record is 40 bytes; the objects part has a fixed 10 bytes and bones come
        // in 16-byte records.
        FUZZ_CHECK(parts[PART_ANI].size == size_t(anims) * 40);
        FUZZ_CHECK(parts[PART_BON].size % 16 == 0);
        FUZZ_CHECK(parts[PART_OBS].size == 10);
        const std::vector<sint16> changes = words_of(parts[PART_CHA]), ranges = words_of(parts[PART_RAN]);
        const size_t commands = parts[PART_COM].size / 2, frame_bytes = parts[PART_FRA].size;
        // Record layout read below: s32 frame offset, one byte, frame size byte, 22 skipped bytes,
        // next animation, 2 skipped bytes, then change count and first change, command count and
        // first command, 40 bytes in all.
        ByteReader r(parts[PART_ANI].data, parts[PART_ANI].size);
        for (int a = 0; a < anims; a++) {
            const sint32 offset = r.s32();
            r.u8();
            const int frame_size = r.u8();
            r.skip(2 + 16 + 4);
            const sint16 next = r.s16();
            r.skip(2);
            const sint16 change_count = r.s16(), first_change = r.s16();
            const sint16 command_count = r.s16(), first_command = r.s16();
            FUZZ_CHECK(offset >= 0 && size_t(offset) <= frame_bytes && offset % 2 == 0);
            FUZZ_CHECK(frame_size <= 2 * count + 9);
            FUZZ_CHECK(next >= first && next < first + anims);
            // Change rows are three words each, so the last change named must end inside the
            // change part.
            FUZZ_CHECK(change_count >= 0 && first_change >= 0 && size_t(first_change + change_count) * 3 <= changes.size());
            FUZZ_CHECK(command_count >= 0 && command_count <= MAX_ANIM_COMMANDS);
            FUZZ_CHECK(first_command >= 0 && size_t(first_command) <= commands);
        }
        // Only whole three-word change rows are checked. A row's third and second words give a
        // span of four-word range rows that must lie inside the range part.
        for (size_t c = 0; c + 2 < changes.size(); c += 3) {
            FUZZ_CHECK(changes[c] >= 0 && changes[c] < 128 && changes[c + 1] > 0);
            FUZZ_CHECK(size_t(changes[c + 2] + changes[c + 1]) * 4 <= ranges.size());
        }
        // Word 2 of each four-word range row must name an animation in the block just written.
        for (size_t g = 0; g + 3 < ranges.size(); g += 4) FUZZ_CHECK(ranges[g + 2] >= first && ranges[g + 2] < first + anims);
    }
    for (Part& p : parts) std::free(p.data);
    return 0;
}
