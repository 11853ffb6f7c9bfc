// The animation list: its drawing, clicks and slider, and the statistics page.
#include "app/anim_fixture.h"

SHOWN_FRAMES shown_frames;

namespace {

class AnimList : public AnimTest {};

TEST_F(AnimList, RowsShowIndexNameFramesMarkAndStep) {
    make_objects(1);
    make_anim(0, 5, 0);
    make_anim(1, 12, 3);
    make_anim(2, 7, 4);
    current_anim = 1;
    reset_anim_list();
    EXPECT_EQ(list_mode, LIST_ANIMATIONS);
    const int x = 504, y = 30;
    EXPECT_TRUE(shows_text(x + 2, y + 1, "     ANIMATIONS", 120));
    EXPECT_TRUE(shows_text(x + 6, y + 10, "No.", 20));
    EXPECT_TRUE(shows_text(x + 100, y + 10, "Frms", 24));
    EXPECT_TRUE(shows_text(x + 125, y + 10, "I", 5));
    const int row1 = y + 20 + 9;
    EXPECT_TRUE(shows_text(x + 6, row1, "1:", 12));
    EXPECT_TRUE(shows_text(x + 29, row1, "A1", 14));
    EXPECT_TRUE(shows_text(x + 100, row1, "12", 14));
    EXPECT_TRUE(shows_text(x + 125, row1, "3", 5));
    EXPECT_TRUE(shows_text(x + 1, row1 - 1, ">", 5));
    EXPECT_FALSE(shows_text(x + 1, y + 20 - 1, ">", 5));  // not the current one
    EXPECT_TRUE(shows_text(x + 125, y + 20 + 18, "-", 5));  // step 4
}

TEST_F(AnimList, ResetSetsBothSlidersAndListsFromTheCurrentAnimation) {
    make_objects(1);
    for (int i = 0; i < 30; i++) make_anim(i, 2);
    current_anim = 7;
    reset_anim_list();
    for (GADGET* g : {&main_list_slider(), &object_list.anim_list_slider}) {
        EXPECT_EQ(g->total, 30);
        EXPECT_EQ(g->visible, 19);
        EXPECT_EQ(g->slider_top, 7);
    }
    EXPECT_TRUE(shows_text(504 + 6, 50, "7:", 12));  // the first row shows the current animation

    anim_count = 0;
    current_anim = 600;  // from a file: no slot to list from
    reset_anim_list();
    EXPECT_EQ(object_list.anim_list_slider.total, 1);  // the main one is drawn, which raises it to the rows shown
    EXPECT_EQ(main_list_slider().slider_top, 0);
}

TEST_F(AnimList, ClicksByColumnAndRow) {
    make_objects(1);
    for (int i = 0; i < 3; i++) make_anim(i, 4, 2);
    struct Case {
        int dx, row_dy, buttons;
        sint32 current;     // afterwards
        sint16 step1;       // slot 1's step afterwards
        bool redrawn;
    };
    const Case cases[] = {
        {99, 9, 1, 1, 2, true},     // name column: slot 1 selected
        {100, 9, 1, 0, 2, false},   // the gap: ignored, no redraw
        {105, 9, 2, 0, 2, false},
        {106, 9, 1, 0, 1, true},    // step column: lowered
        {106, 9, 2, 0, 3, true},    // raised
        {130, 9, 2, 0, 3, true},    // the panel's right edge still counts
        {131, 9, 1, 0, 2, false},   // past it
        {50, 450, 1, 0, 2, true},   // the last row (slot 50): unused, redrawn
        {50, 451, 1, 0, 2, false},  // below the rows
        {50, -1, 1, 0, 2, false},   // on the header
    };
    for (const Case& c : cases) {
        current_anim = 0;
        anim_table[1].interp_step = 2;
        draw_anim_list();
        headless_clear_presented();
        mouse_x = sint16(504 + c.dx);
        mouse_y = sint16(30 + 20 + c.row_dy);
        if (c.buttons == 1)
            anim_list_left_click();
        else if (c.dx >= 100)
            anim_list_right_click();  // step column: no playing
        EXPECT_EQ(current_anim, c.current) << c.dx << "," << c.row_dy;
        EXPECT_EQ(anim_table[1].interp_step, c.step1) << c.dx << "," << c.row_dy;
        bool list_presented = false;
        for (const PRESENTED_RECT& r : headless_presented())
            if (r.x == 504 && r.y == 30 && r.width == 130) list_presented = true;
        EXPECT_EQ(list_presented, c.redrawn) << c.dx << "," << c.row_dy;
    }
}

TEST_F(AnimList, StepsStopAtZeroAndFour) {
    make_objects(1);
    make_anim(0, 4, 1);
    reset_anim_list();
    for (int i = 0; i < 3; i++) {
        point_at_row(0, 110);
        anim_list_left_click();
    }
    EXPECT_EQ(anim_table[0].interp_step, 0);
    for (int i = 0; i < 6; i++) {
        point_at_row(0, 110);
        anim_list_right_click();
    }
    EXPECT_EQ(anim_table[0].interp_step, 4);
    EXPECT_TRUE(shows_text(504 + 125, 50, "-", 5));
    // An unused slot's step changes too.
    point_at_row(3, 110);
    anim_list_right_click();
    EXPECT_EQ(anim_table[3].interp_step, 1);
    EXPECT_EQ(anim_table[3].used, 0);
}

TEST_F(AnimList, NameClickSelectsWithFrameZeroAndIgnoresUnusedSlots) {
    make_objects(1);
    make_anim(0, 4);
    make_anim(1, 6);
    reset_anim_list();
    current_frame = 3;
    point_at_row(1, 10);
    anim_list_left_click();
    EXPECT_EQ(current_anim, 1);
    EXPECT_EQ(current_frame, 0);
    EXPECT_EQ(object_table[0].offset.x, 0.0);  // posed from frame 0

    current_frame = 5;
    point_at_row(1, 10);  // the current one again: nothing changes
    anim_list_left_click();
    EXPECT_EQ(current_frame, 5);

    anim_table[4].used = 1;  // a used flag past the count is no animation
    point_at_row(4, 10);
    anim_list_left_click();
    EXPECT_EQ(current_anim, 1);
    point_at_row(4, 10);
    anim_list_right_click();
    EXPECT_TRUE(shown_frames.frames.empty());
}

TEST_F(AnimList, RightClickOnANamePlaysItOnce) {
    make_objects(1);
    make_anim(0, 8);
    make_anim(1, 5);
    reset_anim_list();
    point_at_row(1, 10);
    anim_list_right_click();
    EXPECT_EQ(current_anim, 1);
    EXPECT_EQ(shown_frames.frames, (std::vector<sint32>{0, 1, 2, 3, 4}));
    EXPECT_EQ(current_frame, 4);
}

// On the animation editor screen with follow on, the player puts the frame
// back afterwards: there the lowering before playing shows.
TEST_F(AnimList, RightClickLowersTheFrameToTheTargetsLastBeforePlaying) {
    make_objects(1);
    make_anim(0, 12);
    make_anim(1, 5);
    reset_anim_list();
    current_frame = 9;
    anim_editor_active = 1;
    flip_follow_toggle();
    headless_script_idle(6);
    headless_script_key(0x39);  // a key stops the link-following player
    headless_script_idle(4);
    point_at_row(1, 10);
    anim_list_right_click();
    EXPECT_EQ(current_anim, 1);
    EXPECT_EQ(current_frame, 4);
    ASSERT_FALSE(shown_frames.frames.empty());
    EXPECT_EQ(shown_frames.frames[0], 0);  // the frame after 4 wraps to 0
    EXPECT_EQ(playing_flag, 0);
    anim_editor_active = 0;
}

TEST_F(AnimList, SwapArrowSwitchesBetweenTheTwoLists) {
    make_objects(1);
    make_anim(0, 3);
    ASSERT_EQ(list_mode, LIST_OBJECTS);
    swap_list_panel(nullptr);
    EXPECT_EQ(list_mode, LIST_ANIMATIONS);
    EXPECT_TRUE(shows_text(504 + 2, 31, "     ANIMATIONS", 120));
    swap_list_panel(nullptr);
    EXPECT_EQ(list_mode, LIST_OBJECTS);
    EXPECT_TRUE(shows_text(504 + 2, 31, "        OBJECTS", 120));
}

TEST_F(AnimList, StatisticsPage) {
    make_objects(3);
    make_anim(0, 5, 1);
    make_anim(1, 8, 1);
    anim_commands[1].forward_start = 1.0;
    anim_commands[1].forward_end = 3.0;
    current_anim = 1;
    current_frame = 2;
    info_panel_mode = INFO_ANIM_STATS;
    print_info_panel();
    // B = 4 x 3 + 20 = 32; T = 13; I = 2 + 3 = 5; J = 3.
    const int x = 32 + 2, y = 531;
    EXPECT_TRUE(shows_text(x, y + 2, "   ANIM INFORMATION", 190));
    EXPECT_TRUE(shows_text(x, y + 22, "Number Anims:2 ", 190));
    EXPECT_TRUE(shows_text(x, y + 32, "Total Frames:13 OR 8", 190));
    EXPECT_TRUE(shows_text(x, y + 42, "TotMem: 0K OR 0K ", 190));
    EXPECT_TRUE(shows_text(x, y + 62, "Interpolation:1 in 2 ", 190));
    EXPECT_TRUE(shows_text(x, y + 72, "Interpolated: 3 OF 8", 190));
    // Frame 2 of 8: 1 + 2 x 2 / 7, times the scale factor 3.
    char velocity[64];
    std::snprintf(velocity, sizeof velocity, "Current Velocity: %.3f", (1.0 + 2.0 * 2.0 / 7.0) * 3.0);
    EXPECT_TRUE(shows_text(x, y + 82, velocity, 190));
    EXPECT_TRUE(shows_text(x, y + 92, "Mem: 256 OR 160", 190));
    EXPECT_TRUE(shows_text(x, y + 112, "Current Frame: 3 OF 8 ", 190));
    EXPECT_TRUE(shows_text(x, y + 122, "Anim:1 Frame: 7", 190));  // 2 + the 5 frames before

    anim_table[1].interp_step = 0;
    print_info_panel();
    EXPECT_TRUE(shows_text(x, y + 62, "Interpolation: None ", 190));
}

TEST_F(AnimList, StatisticsProductsDoNotWrap) {
    make_objects(59);
    // A frame count no real file gives, with frame data of one triple per frame slot.
    EDIT_ANIM& a = make_anim(0, 2);
    a.frame_count = 40000000;  // x B = 256 bytes: past 32 bits
    info_panel_mode = INFO_ANIM_STATS;
    print_info_panel();
    char text[64];
    std::snprintf(text, sizeof text, "TotMem: %lldK OR %lldK ", 40000000LL * 256 / 1024, 40000000LL * 256 / 1024);
    EXPECT_TRUE(shows_text(34, 531 + 42, text, 190));
}

}  // namespace
