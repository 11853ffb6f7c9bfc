// Animated objects through the whole build, read back by the independent
// reader: bones, key frames decoded to angles, changes, ranges, commands.
#include <cmath>

#include "wad_fixture.h"

namespace {

class WadAnimExport : public WadBuildTest {};

// Slot 0 takes a two-node object with one animation and slot 10 a one-node static, each from its
// own project. The reader then checks bones, frames, the change, range and command tables, and the
// static's record.
TEST_F(WadAnimExport, TwoNodeHeroAndStaticRockByValue) {
    make_project({{}, {}});
    object_table[1].offset = {2, -3, 0.5};
    EDIT_ANIM& a = anim_table[0];
    a.used = 1;
    a.interp_step = 0;
    a.frame_count = 2;
    std::snprintf(a.name, sizeof a.name, "TURN");
    // Each frame holds anim_frame_triples(object_count) vectors, all zero, so frame 0 stays the
    // rest pose.
    a.frames.assign(size_t(2 * anim_frame_triples(object_count)), EDIT_VECTOR{0, 0, 0});
    anim_frame(a, 1, object_count).root() = {10, 0, 0};
    // Only node 1 turns in frame 1. The reader is expected to decode its angles back to [30, 45,
    // 0] as a "packed" rotation, while the zero rotations stay "single".
    anim_frame(a, 1, object_count).rotation(1) = {30 * M_PI / 180, 45 * M_PI / 180, 0};
    anim_count = 1;
    // The expected change with state 3 and its one range, 0 to 1 into frame 1 of animation 0, come
    // from this row.
    anim_ranges[0].rows[0] = ANIM_RANGE{1, 0, 1, 1, 3};
    anim_commands[0].command_count = 1;
    anim_commands[0].commands[0] = ANIM_COMMAND{ANIM_CMD_SFX, 1, 12, 0, {}};
    save_project("hero");
    make_project({{}});
    save_project("rock");
    // Slot 10 and above make a static, so the rock's one mesh follows the hero's two, as mesh 2 in
    // the second reader check.
    ASSERT_EQ(build_wad("game.was", {{"hero", 0}, {"rock", 10}}), 1) << boxes();
    EXPECT_TRUE(reader_says_ok("game.WAD", R"({
        "bone_words": 4,
        "bones": [0, 2, -3, 1],
        "frame_words": 24,
        "anims": [{"frame_offset": 0, "frame_rate": 1, "frame_size": 12, "state": 0, "first_frame": 0,
                   "last_frame": 1, "next_anim": 0, "next_frame": 0, "change_count": 1, "first_change": 0,
                   "command_count": 1, "first_command": 0}],
        "changes": [{"state": 3, "range_count": 1, "first_range": 0}],
        "ranges": [{"from": 0, "to": 1, "target_anim": 0, "target_frame": 1}],
        "commands": [5, 1, 12],
        "normal_objects": [{"slot": 0, "mesh_count": 2, "bone_index": 0, "frame_offset": 0, "first_anim": 0}],
        "objects": [{"anims": [{"frames": [
            {"rotations": [[0, 0, 0], [0, 0, 0]], "kinds": ["single", "single"], "fillers": 1, "filler_values": [0]},
            {"rotations": [[0, 0, 0], [30, 45, 0]], "kinds": ["single", "packed"], "fillers": 0}]}]}]
    })")) << boxes();
    EXPECT_TRUE(reader_says_ok("game.WAD", R"({"static_objects": [{"static_index": 0, "mesh": 2, "flags": 2}]})"));
}

TEST_F(WadAnimExport, ObjectsWithoutAnimationsKeepTheirBones) {
    make_project({{}, {}, {}});
    save_project("trio");
    make_project({{}, {}});
    EDIT_ANIM& a = anim_table[0];
    a.used = 1;
    a.frame_count = 3;
    a.interp_step = 0;
    a.frames.assign(size_t(3 * anim_frame_triples(object_count)), EDIT_VECTOR{0, 0, 0});
    anim_count = 1;
    save_project("duo");
    // Each node after the root takes 4 bone words: trio's two give 8 and duo's one gives 4, so
    // duo's bone_index is 8 and there are 12 in all.
    ASSERT_EQ(build_wad("game.was", {{"trio", 0}, {"duo", 1}}), 1) << boxes();
    EXPECT_TRUE(reader_says_ok("game.WAD", R"({
        "bone_words": 12,
        "normal_objects": [{"slot": 0, "bone_index": 0, "frame_offset": 0, "first_anim": -1},
                           {"slot": 1, "bone_index": 8, "frame_offset": 0, "first_anim": 0}],
        "bones": [2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0],
        "frame_words": 33
    })")) << boxes();
}

}  // namespace
