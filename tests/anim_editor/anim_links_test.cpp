// The link table's disk rows, the rebuilt-frame count, and following links
// and end jumps on the animation editor screen.
#include <gtest/gtest.h>

#include <vector>

#include "anim_editor/anim_editor.h"
#include "screen/screen.h"
#include "support/fresh_anim_editor.h"
#include "support/winsys_support.h"

namespace {

class AnimLinks : public ::testing::Test {
protected:
    void SetUp() override { anim_editor_fresh_state(); }
    void TearDown() override {
        winsys_close_test_screen();
        anim_editor_fresh_state();
    }
    // n animations of the given frame counts (no frame data: nothing to pose).
    void make_anims(std::vector<sint32> frames) {
        anim_count = sint32(frames.size());
        for (size_t i = 0; i < frames.size(); i++) {
            anim_table[i].used = 1;
            anim_table[i].frame_count = frames[i];
        }
    }
};

TEST_F(AnimLinks, RowIsTenLittleEndianBytes) {
    ANIM_RANGE row{0x0102, 0x0304, -2, 7, 0x8005};
    ByteWriter w;
    write_anim_range(w, row);
    EXPECT_EQ(std::vector<uint8_t>(w.buf.begin(), w.buf.end()),
              (std::vector<uint8_t>{0x02, 0x01, 0x04, 0x03, 0xFE, 0xFF, 0x07, 0x00, 0x05, 0x80}));
    static_assert(ANIM_RANGE_DISK_SIZE == 10 && ANIM_RANGES_DISK_SIZE == 500, "row and block sizes");
}

TEST_F(AnimLinks, BlockIsFiftyRowsInOrderAndReadsBack) {
    ANIM_RANGES block{};
    for (int i = 0; i < ANIM_RANGE_ROWS; i++)
        block.rows[i] = ANIM_RANGE{sint16(i + 1), sint16(i), sint16(2 * i), sint16(-i), uint16(0x8000 | i)};
    ByteWriter w;
    write_anim_ranges(w, block);
    ASSERT_EQ(w.size(), size_t(ANIM_RANGES_DISK_SIZE));
    // Row 37 starts at 370: its target field is 38.
    EXPECT_EQ(w.buf[370], 38);
    EXPECT_EQ(w.buf[371], 0);
    EXPECT_EQ(w.buf[499], 0x80);  // the last row's lock bit is the last byte

    ANIM_RANGES back{};
    ByteReader r(w.data(), w.size());
    read_anim_ranges(r, back);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.remaining(), 0u);
    for (int i = 0; i < ANIM_RANGE_ROWS; i++) {
        EXPECT_EQ(back.rows[i].target, block.rows[i].target);
        EXPECT_EQ(back.rows[i].end, block.rows[i].end);
        EXPECT_EQ(back.rows[i].target_frame, block.rows[i].target_frame);
        EXPECT_EQ(back.rows[i].state, block.rows[i].state);
    }

    // A short block fails instead of reading past the data.
    ByteReader short_reader(w.data(), 499);
    read_anim_ranges(short_reader, back);
    EXPECT_FALSE(short_reader.ok());
}

TEST_F(AnimLinks, TargetIsStoredAsIndexPlusOne) {
    ANIM_RANGE row{};
    EXPECT_TRUE(range_empty(row));
    EXPECT_EQ(range_target(row), -1);
    set_range_target(row, 0);  // animation 0 is a real target, not an empty row
    EXPECT_EQ(row.target, 1);
    EXPECT_FALSE(range_empty(row));
    EXPECT_EQ(range_target(row), 0);
    row.state = RANGE_LOCK | 12;
    EXPECT_TRUE(range_locked(row));
    EXPECT_EQ(row.state & RANGE_STATE_MASK, 12);
}

TEST_F(AnimLinks, ModelResetClearsEveryBlock) {
    anim_ranges[0].rows[0] = ANIM_RANGE{3, 1, 2, 3, 4};
    anim_ranges[MAX_ANIMS - 1].rows[ANIM_RANGE_ROWS - 1] = ANIM_RANGE{1, 0, 0, 0, 0x8000};
    reset_object_model();
    EXPECT_TRUE(range_empty(anim_ranges[0].rows[0]));
    EXPECT_EQ(anim_ranges[MAX_ANIMS - 1].rows[ANIM_RANGE_ROWS - 1].state, 0);
}

TEST_F(AnimLinks, InterpolatedFrameCount) {
    struct Case { sint32 frames; sint16 step; sint32 rebuilt; };
    const Case cases[] = {
        {11, 1, 5}, {10, 1, 4}, {10, 2, 6}, {10, 0, 0}, {1, 3, 0}, {0, 2, 0}, {-5, 2, 0},
        {8, 4, 5},   // step 4 still counts (the list shows it as "-")
        {10, -1, 0}, // a step from a file below 0 must not divide by zero
        {0x7FFFFFFF, 4, sint32((sint64(0x7FFFFFFF) - 1) * 4 / 5)},  // no 32-bit overflow
    };
    for (const Case& c : cases) {
        anim_table[7].frame_count = c.frames;
        anim_table[7].interp_step = c.step;
        EXPECT_EQ(interpolated_frame_count(7), c.rebuilt) << c.frames << " frames, step " << c.step;
    }
    EXPECT_EQ(interpolated_frame_count(-1), 0);
    EXPECT_EQ(interpolated_frame_count(MAX_ANIMS), 0);
}

// Following: the toggle, the selected row, the end jump and the jump flag.
TEST_F(AnimLinks, FollowTakesTheSelectedRowAndSwitchesTheToggleOff) {
    make_anims({5, 8, 6});
    anim_editor_active = 1;
    flip_follow_toggle();
    ASSERT_TRUE(follow_toggle_on());
    selected_link_row = 3;
    ANIM_RANGE& row = anim_ranges[0].rows[3];
    set_range_target(row, 2);
    row.start = 1, row.end = 3, row.target_frame = 4;
    current_anim = 0, current_frame = 2;
    follow_anim_links();
    EXPECT_EQ(current_anim, 2);
    EXPECT_EQ(current_frame, 4);
    EXPECT_EQ(jump_flag, 1);
    EXPECT_FALSE(follow_toggle_on());

    // Toggle now off, jump flag set: running past the last frame takes the end jump.
    anim_commands[2].end_anim = 1;
    anim_commands[2].end_frame = 6;
    current_frame = 6;
    follow_anim_links();
    EXPECT_EQ(current_anim, 1);
    EXPECT_EQ(current_frame, 6);
}

TEST_F(AnimLinks, FollowOutsideTheRangeTakesTheEndJumpPastTheLastFrame) {
    make_anims({5, 8});
    anim_editor_active = 1;
    flip_follow_toggle();
    ANIM_RANGE& row = anim_ranges[0].rows[0];
    set_range_target(row, 1);
    row.start = 0, row.end = 2;
    anim_commands[0].end_anim = 1;
    anim_commands[0].end_frame = 3;

    current_anim = 0, current_frame = 4;  // outside the range, not past the end
    follow_anim_links();
    EXPECT_EQ(current_anim, 0);
    EXPECT_EQ(current_frame, 4);
    EXPECT_TRUE(follow_toggle_on());

    current_frame = 5;  // one past the last frame, as the forward step leaves it
    follow_anim_links();
    EXPECT_EQ(current_anim, 1);
    EXPECT_EQ(current_frame, 3);
    EXPECT_EQ(jump_flag, 1);
    EXPECT_FALSE(follow_toggle_on());
}

TEST_F(AnimLinks, EndJumpToItselfKeepsTheToggleOn) {
    make_anims({5});
    anim_editor_active = 1;
    flip_follow_toggle();
    anim_commands[0].end_anim = 0;
    anim_commands[0].end_frame = 2;
    current_frame = 5;
    follow_anim_links();
    EXPECT_EQ(current_anim, 0);
    EXPECT_EQ(current_frame, 2);
    EXPECT_EQ(jump_flag, 0);
    EXPECT_TRUE(follow_toggle_on());
}

TEST_F(AnimLinks, WithoutToggleOrJumpNothingIsFollowed) {
    make_anims({5, 8});
    anim_commands[0].end_anim = 1;
    set_range_target(anim_ranges[0].rows[0], 1);
    anim_ranges[0].rows[0].end = 10;
    struct Case { uint8 active; bool toggle; };
    for (Case c : {Case{1, false}, Case{0, true}, Case{0, false}}) {
        anim_editor_active = c.active;
        if (follow_toggle_on() != c.toggle) flip_follow_toggle();
        current_anim = 0, current_frame = 5;
        follow_anim_links();
        EXPECT_EQ(current_anim, 0) << int(c.active) << c.toggle;
        EXPECT_EQ(current_frame, 5);
    }
}

TEST_F(AnimLinks, TargetsFromAFileOutsideTheAnimationsAreNotFollowed) {
    make_anims({5, 8});
    anim_editor_active = 1;
    struct Case { sint16 row_target; sint16 end_anim; sint32 selected; sint32 current; };
    const Case cases[] = {
        {3, 900, 0, 0},    // row aimed past the count, end jump past the table
        {-7, -3, 0, 0},    // negative fields
        {2, 1, 50, 0},     // selected row past the block (the end jump still holds)
        {2, 1, -1, 0},
        {2, 1, 0, 600},    // current animation past the table
        {2, 1, 0, -1},
    };
    for (const Case& c : cases) {
        if (!follow_toggle_on()) flip_follow_toggle();
        anim_ranges[0].rows[0] = ANIM_RANGE{c.row_target, 0, 10, 0, 0};
        anim_commands[0].end_anim = c.end_anim;
        selected_link_row = c.selected;
        current_anim = c.current, current_frame = 5;
        follow_anim_links();
        const bool end_jump_ok = c.end_anim >= 0 && c.end_anim < anim_count && c.current == 0;
        EXPECT_EQ(current_anim, end_jump_ok ? c.end_anim : c.current) << c.row_target << " " << c.end_anim;
    }
}

TEST_F(AnimLinks, FrameCursorInvertsItsColumnAndTwiceRestores) {
    ASSERT_TRUE(winsys_open_test_screen());
    make_anims({40});
    const std::vector<uint8> before = screen_pixels(RULER_X, RULER_Y, 120, RULER_HEIGHT);
    xor_frame_cursor();  // screen closed: nothing
    EXPECT_EQ(screen_pixels(RULER_X, RULER_Y, 120, RULER_HEIGHT), before);

    anim_editor_active = 1;
    current_frame = 3;
    const uint8 column = screen_pixel(RULER_X + 12, RULER_Y + 5);
    xor_frame_cursor();
    EXPECT_EQ(screen_pixel(RULER_X + 12, RULER_Y + 5), uint8(~column));
    EXPECT_EQ(screen_pixel(RULER_X + 15, RULER_Y + RULER_HEIGHT - 1), uint8(~column));
    EXPECT_EQ(screen_pixel(RULER_X + 16, RULER_Y + 5), before[16 + 5 * 120]);  // next column untouched
    xor_frame_cursor();
    EXPECT_EQ(screen_pixels(RULER_X, RULER_Y, 120, RULER_HEIGHT), before);

    // Off the ruler, or while the link-following player runs: nothing.
    for (sint32 frame : {30, -1, 0x7FFFFFFF}) {
        current_frame = frame;
        xor_frame_cursor();
        EXPECT_EQ(screen_pixels(RULER_X, RULER_Y, 120, RULER_HEIGHT), before) << frame;
    }
    current_frame = 3;
    playing_flag = 1;
    xor_frame_cursor();
    EXPECT_EQ(screen_pixels(RULER_X, RULER_Y, 120, RULER_HEIGHT), before);
}

TEST_F(AnimLinks, PanelsResetTheRuler) {
    struct Case { sint32 frames; sint32 total; };
    for (Case c : {Case{12, 30}, Case{33, 35}, Case{30, 35}, Case{0, 30}, Case{-4, 30}}) {
        make_anims({c.frames});
        anim_screen.ruler_slider.slider_top = 15;
        anim_editor_active = 1;
        draw_anim_editor_panels();
        EXPECT_EQ(anim_screen.ruler_slider.total, c.total) << c.frames;
        EXPECT_EQ(anim_screen.ruler_slider.visible, 30);
        EXPECT_EQ(ruler_first_frame(), 0);
    }
    anim_editor_active = 0;
    anim_screen.ruler_slider.slider_top = 15;
    draw_anim_editor_panels();
    EXPECT_EQ(ruler_first_frame(), 15);  // main screen: not this screen's ruler
}

TEST_F(AnimLinks, TheScreenHasItsOwnListSlider) {
    EXPECT_EQ(&shown_list_slider(), &main_list_slider());
    anim_editor_active = 1;
    EXPECT_EQ(&shown_list_slider(), &object_list.anim_list_slider);
    EXPECT_EQ(object_list.anim_list_slider.left, 495);
    EXPECT_EQ(object_list.anim_list_slider.height, 470);
}

}  // namespace
