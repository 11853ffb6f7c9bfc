// Bones, key frames and animations as the game reads them from the parts.
#include "wad_anims_fixture.h"

#include <cmath>

namespace {

// kSingle turns about one axis only. kPacked turns about two, which takes two words per node.
const double kQuarter = M_PI / 2;  // y10 = 255: single axis
const EDIT_VECTOR kSingle{0, kQuarter, 0};
const EDIT_VECTOR kPacked{0.5, 0.5, 0};  // two axes: two words

// The frame's words after its header, as single-axis words (top bits set)
// or packed pairs; the rest are fillers.
struct DecodedFrame {
    std::vector<sint16> header;
    int singles = 0, packed = 0, fillers = 0;
    std::vector<sint16> filler_values;
};

// After the optional nine header words, a word with either of its top two bits set is a one-word
// node, and anything else starts a two-word pair. Words left before at+size are fillers.
DecodedFrame decode_frame(const std::vector<sint16>& w, size_t at, int size, int nodes, bool header) {
    DecodedFrame d;
    size_t end = at + size_t(size), p = at;
    if (header) {
        d.header.assign(w.begin() + long(p), w.begin() + long(p) + 9);
        p += 9;
    }
    for (int n = 0; n < nodes; n++) {
        if ((uint16(w[p]) >> 14) != 0) { d.singles++; p += 1; }
        else { d.packed++; p += 2; }
    }
    for (; p < end; p++) { d.fillers++; d.filler_values.push_back(w[p]); }
    return d;
}

using WadFramesTest = WadPartsTest;

TEST_F(WadFramesTest, FrameSizeFromTheFewestSingleAxisNodes) {
    // Four nodes in a chain, with 1, 3 and 2 one-word nodes in the three frames. The size follows
    // the frame with the fewest: 9 header words + 1 + 3*2 = 16. Frames 1 and 2 need 14 and 15
    // words, so they get 2 and 1 zero fillers.
    make_tree({-1, 0, 1, 2});
    EDIT_ANIM& a = make_anim(0, 3, 0);
    const int singles[3] = {1, 3, 2};
    for (int f = 0; f < 3; f++) {
        ANIM_FRAME fr = anim_frame(a, f, object_count);
        for (int i = 0; i < 4; i++) fr.rotation(i) = i < singles[f] ? kSingle : kPacked;
    }
    // The offset of the first frame continues from the frames part's existing length, while the
    // part file itself holds only these 48 words.
    build.parts[PART_FRA].length = 100;  // an earlier project's frames
    ASSERT_EQ(write_bones_and_frames(&build), 1);
    EXPECT_EQ(wad_state.frame_size[0], 16);
    EXPECT_EQ(wad_state.frame_offset[0], 100);
    std::vector<sint16> w = words(PART_FRA);
    ASSERT_EQ(w.size(), 48u);
    const int fillers[3] = {0, 2, 1};
    for (int f = 0; f < 3; f++) {
        DecodedFrame d = decode_frame(w, size_t(16 * f), 16, 4, true);
        EXPECT_EQ(d.singles, singles[f]) << f;
        EXPECT_EQ(d.fillers, fillers[f]) << f;
        for (sint16 v : d.filler_values) EXPECT_EQ(v, 0);
    }
}

TEST_F(WadFramesTest, FiftyFiveSingleAxisNodesCapAtFifty) {
    // With zero rotations all 55 nodes are one-word nodes, but the saving counts at most 50:
    // 2*55-50+9 = 69. Each frame writes 9+55 words, so 5 fillers follow.
    std::vector<int> parents(55);
    for (int i = 0; i < 55; i++) parents[size_t(i)] = i - 1;
    make_tree(parents);
    make_anim(0, 2, 0);
    ASSERT_EQ(write_bones_and_frames(&build), 1);
    EXPECT_EQ(wad_state.frame_size[0], 2 * 55 - 50 + 9);
    std::vector<sint16> w = words(PART_FRA);
    ASSERT_EQ(w.size(), 2u * 69u);
    DecodedFrame d = decode_frame(w, 69, 69, 55, true);
    EXPECT_EQ(d.singles, 55);
    EXPECT_EQ(d.fillers, 5);
}

TEST_F(WadFramesTest, HiddenOrUnusedSlotsArePaddedToTheSize) {
    make_tree({-1, 0, 0});
    object_table[1].shown = 0;
    EDIT_ANIM& a = make_anim(0, 2, 0);
    for (int f = 0; f < 2; f++)
        for (int i = 0; i < 3; i++) anim_frame(a, f, 3).rotation(i) = kPacked;
    ASSERT_EQ(write_bones_and_frames(&build), 1);
    // The size counts all three slots as pairs, 9 + 3*2 = 15, though the hidden slot writes
    // nothing. Each frame therefore ends with 2 fillers.
    EXPECT_EQ(wad_state.frame_size[0], 15);
    std::vector<sint16> w = words(PART_FRA);
    ASSERT_EQ(w.size(), 30u);  // each frame steps by the size
    DecodedFrame d = decode_frame(w, 15, 15, 2, true);
    EXPECT_EQ(d.packed, 2);
    EXPECT_EQ(d.fillers, 2);

}

TEST_F(WadFramesTest, HiddenRootLeavesOutTheHeaderNotTheLength) {
    make_tree({-1, 0, 0});
    object_table[0].shown = 0;
    make_anim(0, 1, 0);
    ASSERT_EQ(write_bones_and_frames(&build), 1);
    // Nothing is written for the hidden root, but the size still includes its 9 header words: 9 +
    // 2*3 - 2 = 13. The zero rotations of the two shown children come out as the two 0xC000 words.
    EXPECT_EQ(wad_state.frame_size[0], 2 * 3 - 2 + 9);
    std::vector<sint16> w = words(PART_FRA);
    ASSERT_EQ(w.size(), size_t(wad_state.frame_size[0]));
    EXPECT_EQ(uint16(w[0]), 0xC000);  // straight into the rotations
    EXPECT_EQ(uint16(w[1]), 0xC000);
    for (size_t i = 2; i < w.size(); i++) EXPECT_EQ(w[i], 0) << i;
}

TEST_F(WadFramesTest, OnlyKeyFramesAreWritten) {
    make_tree({-1});
    // With step 2, a key falls on every third frame, plus the last frame: 0, 3, 6, 7. Word 6 of
    // each written frame is the root's x, f, scaled by 3.
    EDIT_ANIM& a = make_anim(0, 8, 2);
    for (int f = 0; f < 8; f++) anim_frame(a, f, 1).root().x = f;
    scale_factor = 3.0;
    ASSERT_EQ(write_bones_and_frames(&build), 1);
    const int size = wad_state.frame_size[0];
    EXPECT_EQ(size, 2 - 1 + 9);
    std::vector<sint16> w = words(PART_FRA);
    ASSERT_EQ(w.size(), size_t(4 * size));
    const int keys[4] = {0, 3, 6, 7};
    for (int k = 0; k < 4; k++) EXPECT_EQ(w[size_t(k * size + 6)], keys[k] * 3) << k;
    EXPECT_EQ(current_anim, 0);
}

TEST_F(WadFramesTest, InterpolationBufferStepsOverride) {
    make_tree({-1});
    make_anim(0, 4, 0);
    make_anim(1, 4, 3);
    // The buffer's steps replace each animation's own: anim 0 takes 4, and anim 1's 3 becomes 0. A
    // step-4 animation writes no frames and gets size 0 and offset 0, and its record's rate is
    // step+1 = 5.
    wad_state.interp_present = true;
    wad_state.interp[0] = 4;
    wad_state.interp[1] = 0;
    build.parts[PART_FRA].length = 0;
    ASSERT_EQ(write_bones_and_frames(&build), 1);
    EXPECT_EQ(anim_table[0].interp_step, 4);
    EXPECT_EQ(wad_state.frame_size[0], 0);
    EXPECT_EQ(wad_state.frame_offset[0], 0);
    EXPECT_EQ(wad_state.frame_offset[1], 0);
    EXPECT_EQ(words(PART_FRA).size(), size_t(4 * wad_state.frame_size[1]));
    ASSERT_EQ(write_anims(&build), 1);
    std::vector<ANIM_RECORD> r = anim_records();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].frame_rate, 5);
    EXPECT_EQ(r[0].frame_size, 0);
    EXPECT_EQ(r[1].first_frame, 0);  // the step-4 animation adds no frames
}

TEST_F(WadFramesTest, BonesFlagsOffsetsAndTheObjectFields) {
    // Three non-root nodes give three 16-byte rows: a flag word, then the offset scaled by 3 and
    // rounded. For node 1 that is 4.5 → 5 and -1.5 → -2, and node 2's z is 2*3 = 6. bone_index
    // moves on by four words per row, from 12 to 24.
    make_tree({-1, 0, 1, 0});
    object_table[1].offset = {1.5, -0.5, 0};
    object_table[2].offset = {0, 0, 2};
    object_table[3].offset = {-1, 0, 0};
    scale_factor = 3.0;
    build.bone_index = 12;
    build.parts[PART_FRA].length = 64;
    ASSERT_EQ(write_bones_and_frames(&build), 1);
    std::vector<uint8_t> b = part(PART_BON);
    ASSERT_EQ(b.size(), 48u);
    ByteReader r(b.data(), b.size());
    const sint32 expect[3][4] = {{2, 5, -2, 0}, {0, 0, 0, 6}, {1, -3, 0, 0}};
    for (const auto& row : expect)
        for (sint32 v : row) EXPECT_EQ(r.s32(), v);
    EXPECT_EQ(build.bone_index, 24);
    ASSERT_EQ(write_anims(&build), 1);  // no animations
    // The 10 bytes hold the first bone index, the frames part's starting length and, with no
    // animation, -1 in place of the first animation index.
    std::vector<uint8_t> o = part(PART_OBS);
    ASSERT_EQ(o.size(), 10u);
    ByteReader obs(o.data(), o.size());
    EXPECT_EQ(obs.s32(), 12);
    EXPECT_EQ(obs.s32(), 64);
    EXPECT_EQ(obs.s16(), -1);
    EXPECT_TRUE(part(PART_ANI).empty());
}

TEST_F(WadFramesTest, HiddenSlotMovesTheStackWritesNothing) {
    make_tree({-1, 0, 1, 0});
    object_table[2].shown = 0;
    ASSERT_EQ(write_bones_and_frames(&build), 1);
    std::vector<uint8_t> b = part(PART_BON);
    // The hidden slot writes no row, so only two rows of 16 bytes are written and bone_index
    // advances by 8.
    ASSERT_EQ(b.size(), 32u);
    ByteReader r(b.data(), b.size());
    EXPECT_EQ(r.s32(), 2);
    r.skip(12);
    EXPECT_EQ(r.s32(), 1);  // slot 3 still pops after the hidden slot 2
    EXPECT_EQ(build.bone_index, 8);
}

TEST_F(WadFramesTest, OutOfOrderNodeFailsTheBuildAndIsLogged) {
    make_tree({-1, 0, 0});
    // Slot 0's children are listed 2 then 1, so a depth-first walk reaches slot 2 first. The build
    // fails before any bone or object bytes are written.
    object_table[0].children[0] = 2;
    object_table[0].children[1] = 1;
    std::snprintf(path_buffer, PATH_CAPACITY, "robot.prk");
    EXPECT_EQ(write_bones_and_frames(&build), 0);
    EXPECT_TRUE(build.failed);
    ASSERT_FALSE(box_log().empty());
    EXPECT_EQ(box_log().back(),
              "ERROR: Node 1 Out Of Tree Order in robot.prk\nthe slots must follow the tree depth first from slot 0");
    EXPECT_NE(log_text().find("Node 1 Out Of Tree Order \n"), std::string::npos) << log_text();
    EXPECT_TRUE(part(PART_BON).empty());
    EXPECT_TRUE(part(PART_OBS).empty());
}

using WadAnimsTest = WadPartsTest;

TEST_F(WadAnimsTest, BaseFramesSkipStepFourAnimations) {
    make_tree({-1});
    // Step 1 keys frames 0, 2, 4, 6, 8 and 9, so anim 1's frames begin 6*10*2 bytes in.
    // first_frame and last_frame count every frame, not only keys. The step-4 animation takes
    // frame 10 as its first but adds no frames, and its range and command are dropped.
    make_anim(0, 10, 1);
    make_anim(1, 5, 4);
    make_anim(2, 8, 0);
    anim_ranges[1].rows[0] = ANIM_RANGE{1, 0, 4, 0, 3};
    anim_commands[1].command_count = 1;
    anim_commands[1].commands[0].opcode = ANIM_CMD_HANDS_FREE;
    ASSERT_EQ(write_bones_and_frames(&build), 1);
    ASSERT_EQ(write_anims(&build), 1);
    std::vector<ANIM_RECORD> r = anim_records();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].first_frame, 0);
    EXPECT_EQ(r[0].last_frame, 9);
    EXPECT_EQ(r[0].frame_rate, 2);
    EXPECT_EQ(r[1].first_frame, 10);
    EXPECT_EQ(r[1].change_count, 0);
    EXPECT_EQ(r[1].command_count, 0);
    EXPECT_EQ(r[2].first_frame, 10);
    EXPECT_EQ(r[2].last_frame, 17);
    EXPECT_TRUE(part(PART_CHA).empty());
    EXPECT_TRUE(part(PART_COM).empty());
    // Frame offsets in bytes of the frame words.
    EXPECT_EQ(r[0].frame_offset, 0);
    EXPECT_EQ(r[0].frame_size, 10);
    EXPECT_EQ(r[1].frame_offset, 6 * 10 * 2);  // keys 0, 2, 4, 6, 8, 9
    EXPECT_EQ(r[1].frame_size, 0);
    EXPECT_EQ(r[2].frame_offset, 6 * 10 * 2);
}

TEST_F(WadAnimsTest, ChangesByStateRangesOffsetByTheFirstAnimation) {
    make_tree({-1});
    make_anim(0, 40, 0);
    make_anim(1, 6, 0);
    make_anim(2, 3, 0);
    // All three indices start past earlier projects and are advanced by what this build writes.
    build.anim_index = 7;
    build.change_index = 2;
    build.range_index = 5;
    // Rows of states 5 then 2, and a second row of state 5.
    anim_ranges[1].rows[0] = ANIM_RANGE{3, 1, 2, 1, 5};           // to anim 2
    anim_ranges[1].rows[1] = ANIM_RANGE{1, 3, 4, 0, 2 | RANGE_LOCK};  // to anim 0; lock ignored
    anim_ranges[1].rows[2] = ANIM_RANGE{2, 0, 5, 2, 5};           // to anim 1
    ASSERT_EQ(write_bones_and_frames(&build), 1);
    ASSERT_EQ(write_anims(&build), 1);
    std::vector<ANIM_RECORD> r = anim_records();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[1].change_count, 2);
    EXPECT_EQ(r[1].first_change, 2);
    EXPECT_EQ(r[2].first_change, 4);
    std::vector<sint16> c = words(PART_CHA);
    ASSERT_EQ(c.size(), 6u);
    // Changes are grouped by state, lowest first, as triples of state, row count and first range
    // index: state 2 has one row at range 5, state 5 two rows from 6.
    EXPECT_EQ(c, (std::vector<sint16>{2, 1, 5, 5, 2, 6}));
    std::vector<sint16> g = words(PART_RAN);
    ASSERT_EQ(g.size(), 12u);
    EXPECT_EQ(g, (std::vector<sint16>{43, 44, 7, 0,       // state 2: to anim 0 frame 0
                                      41, 42, 9, 47,      // state 5: to anim 2 (base 46) frame 1
                                      40, 45, 8, 42}));   // to anim 1 (base 40) frame 2
    EXPECT_EQ(build.change_index, 4);
    EXPECT_EQ(build.range_index, 8);
    EXPECT_EQ(build.anim_index, 10);
    std::vector<uint8_t> o = part(PART_OBS);
    ASSERT_EQ(o.size(), 10u);
    EXPECT_EQ(sint16(o[8] | o[9] << 8), 7);
    // End jumps: each animation to itself by default, frame offset by its base.
    EXPECT_EQ(r[1].next_anim, 8);
    EXPECT_EQ(r[1].next_frame, 40);
}

TEST_F(WadAnimsTest, CommandWordsVelocitiesAndEndJump) {
    make_tree({-1});
    make_anim(0, 40, 0);
    make_anim(1, 5, 0);
    // Velocity is start*65536*3: 1.0 → 196608. Acceleration is the change spread over the four
    // steps between five frames: 2*196608/4 = 98304. For lateral, -1.5 truncates to -1, and 1.5/4
    // to 0.
    scale_factor = 3.0;
    build.command_index = 3;
    ANIM_COMMANDS& c = anim_commands[1];
    c.state = 9;
    c.end_anim = 0;
    c.end_frame = 6;
    c.forward_start = 1.0;
    c.forward_end = 3.0;
    c.lateral_start = -1.0 / 65536.0 / 3.0 * 1.5;  // -1.5 units: truncates to -1
    c.lateral_end = 0;
    c.command_count = 5;
    c.commands[0] = ANIM_COMMAND{ANIM_CMD_MOVE_ORG, 1, 2, 3, {}};
    c.commands[1] = ANIM_COMMAND{ANIM_CMD_JMP_VEL, 4, 5, 6, {}};
    c.commands[2] = ANIM_COMMAND{ANIM_CMD_SFX, 3, 77, 9, {}};
    c.commands[3] = ANIM_COMMAND{ANIM_CMD_FX, 1, 8, 9, {}};
    c.commands[4] = ANIM_COMMAND{ANIM_CMD_DEACTIVATE, 1, 2, 3, {}};
    ASSERT_EQ(write_bones_and_frames(&build), 1);
    ASSERT_EQ(write_anims(&build), 1);
    std::vector<ANIM_RECORD> r = anim_records();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].state, 9);
    EXPECT_EQ(r[1].forward_velocity, 196608);
    EXPECT_EQ(r[1].forward_acceleration, 98304);
    EXPECT_EQ(r[1].lateral_velocity, -1);
    EXPECT_EQ(r[1].lateral_acceleration, 0);  // 1.5 / 4 truncates to 0
    EXPECT_EQ(r[1].next_anim, 0);
    EXPECT_EQ(r[1].next_frame, 6);
    EXPECT_EQ(r[1].command_count, 5);
    EXPECT_EQ(r[1].first_command, 3);
    // As the words show, MOVE_ORG writes three arguments, JMP_VEL two, SFX and FX two with their
    // frame offset by the animation's base 40 (3 → 43, 1 → 41), and DEACTIVATE none. That makes
    // 4+3+3+3+1 = 14 words.
    EXPECT_EQ(words(PART_COM), (std::vector<sint16>{1, 1, 2, 3, 2, 4, 5, 5, 43, 77, 6, 41, 8, 4}));
    EXPECT_EQ(build.command_index, 3 + 14);
}

TEST_F(WadAnimsTest, BadValuesAreLoggedAndNeverOverrun) {
    make_tree({-1});
    // A step of -1 still yields rate 1. Each bad value is replaced or skipped and logged, and the
    // build still succeeds.
    make_anim(0, 4, -1);
    make_anim(1, 3, 0);
    ANIM_COMMANDS& c = anim_commands[0];
    c.end_anim = 900;
    c.end_frame = 30000;
    c.command_count = 12;
    c.forward_start = 1e300;
    c.lateral_start = -1e300;
    c.lateral_end = NAN;
    anim_ranges[0].rows[0] = ANIM_RANGE{9, 0, 1, 0, 0};    // anim 8: none
    anim_ranges[0].rows[1] = ANIM_RANGE{2, 0, 1, 0, 200};  // state 200
    // The one kept row targets anim 1, whose base is 4 after anim 0's four frames, hence words 0,
    // 1, 1 and 5.
    anim_ranges[0].rows[2] = ANIM_RANGE{2, 0, 1, 1, 3};
    ASSERT_EQ(write_bones_and_frames(&build), 1);
    ASSERT_EQ(write_anims(&build), 1);
    std::vector<ANIM_RECORD> r = anim_records();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].frame_rate, 1);
    EXPECT_EQ(r[0].next_anim, 0);
    EXPECT_EQ(r[0].next_frame, 0);
    EXPECT_EQ(r[0].command_count, 11);
    EXPECT_EQ(r[0].forward_velocity, 2147483647);
    EXPECT_EQ(r[0].lateral_velocity, -2147483647 - 1);
    EXPECT_EQ(r[0].change_count, 1);
    EXPECT_EQ(words(PART_RAN), (std::vector<sint16>{0, 1, 1, 5}));
    EXPECT_EQ(words(PART_COM).size(), 11u);  // eleven empty commands: opcodes only
    std::string log = log_text();
    for (const char* line : {"Anim 0: end jump to 900 is no animation, jumps to itself \n",
                             "Anim 0 Range 0: target 8 is no animation, skipped \n",
                             "Anim 0 Range 1: state 200 past 127, skipped \n",
                             "Anim 0: velocity saturated \n", "Anim 0: 12 commands, 11 written \n"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "in\n" << log;
    }
}

TEST_F(WadAnimsTest, FrameNumbersPast32767FailTheBuild) {
    make_tree({-1});
    make_anim(2, 1, 0);
    // 30000 + 3000 frames push anim 1's frames past 32767. The build fails with no record written
    // and anim_index left at 0.
    for (int a = 0; a < 2; a++) {  // frame counts without frame data
        anim_table[a].used = 1;
        anim_table[a].frame_count = a == 0 ? 30000 : 3000;
    }
    ASSERT_EQ(write_bones_and_frames(&build), 1);
    EXPECT_EQ(write_anims(&build), 0);
    EXPECT_TRUE(build.failed);
    ASSERT_FALSE(box_log().empty());
    EXPECT_EQ(box_log().back(), "Frame Number Past 32767 In Anim 1 !");
    EXPECT_TRUE(part(PART_ANI).empty());
    EXPECT_EQ(build.anim_index, 0);
}

}  // namespace
