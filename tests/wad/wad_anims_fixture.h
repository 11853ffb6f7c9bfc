// A WAD build over part files of the test's own folder, a model made in
// memory, and readers for what the bones, frames and animations parts hold.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/fresh_wad.h"
#include "support/test_support.h"
#include "wad/wad.h"

// One ani part record, in the order read_anim_record takes the fields.
struct ANIM_RECORD {
    sint32 frame_offset;
    int frame_rate, frame_size;
    sint16 state;
    sint32 forward_velocity, forward_acceleration, lateral_velocity, lateral_acceleration;
    sint16 first_frame, last_frame, next_anim, next_frame;
    sint16 change_count, first_change, command_count, first_command;
};

// A record is 40 bytes: s32 frame offset, one byte each for rate and size, s16 state, four s32
// velocity fields, then eight s16 words.
inline ANIM_RECORD read_anim_record(ByteReader& r) {
    ANIM_RECORD a;
    a.frame_offset = r.s32();
    a.frame_rate = r.u8();
    a.frame_size = r.u8();
    a.state = r.s16();
    a.forward_velocity = r.s32();
    a.forward_acceleration = r.s32();
    a.lateral_velocity = r.s32();
    a.lateral_acceleration = r.s32();
    a.first_frame = r.s16();
    a.last_frame = r.s16();
    a.next_anim = r.s16();
    a.next_frame = r.s16();
    a.change_count = r.s16();
    a.first_change = r.s16();
    a.command_count = r.s16();
    a.first_command = r.s16();
    return a;
}

class WadPartsTest : public TempDirTest {
protected:
    // Part files and log for one build. SetUp opens every part, and TearDown closes those still
    // open.
    WAD_BUILD build;

    void SetUp() override {
        TempDirTest::SetUp();
        wad_fresh_state();
        reset_wad_state();
        clear_box_log();
        // The extensions must stay in the order of the part ids, because part i is opened under
        // names[i] and read back by id.
        static const char* names[WAD_PART_COUNT] = {"tfo", "mfo", "mpg", "ani", "cha", "ran",
                                                    "com", "fra", "bon", "obs", "stt", "tru"};
        for (int i = 0; i < WAD_PART_COUNT; i++) {
            std::string p = path(std::string("stower.") + names[i]);
            std::snprintf(build.parts[i].path, sizeof build.parts[i].path, "%s", p.c_str());
            build.parts[i].file = std::fopen(p.c_str(), "wb");
            ASSERT_NE(build.parts[i].file, nullptr);
        }
        // The log is opened as text, and log_text reads it back through the same path.
        build.log = std::fopen(path("stower.log").c_str(), "w");
    }
    void TearDown() override {
        close_parts();
        wad_fresh_state();
        reset_wad_state();
        TempDirTest::TearDown();
    }
    void close_parts() {
        for (WAD_PART& p : build.parts) {
            if (p.file) std::fclose(p.file);
            p.file = nullptr;
        }
        if (build.log) std::fclose(build.log);
        build.log = nullptr;
    }
    std::vector<uint8_t> part(int id) {
        // Flushed first, so bytes still buffered by the open FILE are included in what read_bytes
        // sees.
        if (build.parts[id].file) std::fflush(build.parts[id].file);
        return read_bytes(build.parts[id].path);
    }
    std::string log_text() {
        if (build.log) std::fflush(build.log);
        std::vector<uint8_t> b = read_bytes(path("stower.log"));
        return std::string(b.begin(), b.end());
    }
    // Reads a part as consecutive s16 words. An odd trailing byte is dropped.
    std::vector<sint16> words(int id) {
        std::vector<uint8_t> b = part(id);
        ByteReader r(b.data(), b.size());
        std::vector<sint16> w;
        while (r.remaining() >= 2) w.push_back(r.s16());
        return w;
    }
    std::vector<ANIM_RECORD> anim_records() {
        std::vector<uint8_t> b = part(PART_ANI);
        // A part whose length is not a multiple of 40 fails the check, and only whole records are
        // returned.
        EXPECT_EQ(b.size() % 40, 0u);
        ByteReader r(b.data(), b.size());
        std::vector<ANIM_RECORD> out;
        while (r.remaining() >= 40) out.push_back(read_anim_record(r));
        return out;
    }

    // count used and shown slots with the given parents (-1 for the root).
    static void make_tree(const std::vector<int>& parents) {
        // Each slot's parent must come before it, because a parent's child_count is reset to zero
        // when the parent itself is visited. The children go in slot order.
        object_count = sint32(parents.size());
        for (size_t i = 0; i < parents.size(); i++) {
            EDIT_OBJECT& o = object_table[i];
            o.used = 1;
            o.shown = 1;
            o.parent = parents[i];
            o.child_count = 0;
            if (parents[i] >= 0) {
                EDIT_OBJECT& p = object_table[parents[i]];
                p.children[p.child_count++] = sint32(i);
            }
        }
    }
    // An animation slot with frame_count frames, every triple zero.
    static EDIT_ANIM& make_anim(int slot, sint32 frames, sint16 step) {
        // The frame storage is sized from the current object_count, so make_tree must run first.
        // anim_count grows to cover the slot.
        EDIT_ANIM& a = anim_table[slot];
        a.used = 1;
        a.interp_step = step;
        a.frame_count = frames;
        a.frames.assign(size_t(frames) * size_t(anim_frame_triples(object_count)), EDIT_VECTOR{0, 0, 0});
        if (anim_count <= slot) anim_count = slot + 1;
        return a;
    }
};
