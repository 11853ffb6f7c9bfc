// The animation list and players driven as a user drives them: the swap
// arrow, a pick in the list, the step keys, the loop button stopped by the
// right button, and DEL ANIM from the command panel.
#include <cstdlib>
#include <cstring>

#include "app/anim_fixture.h"

namespace {

class AnimEndToEnd : public AnimTest {
protected:
    static int entry_y(int n) { return PANEL_ROW_HEIGHT * (PANEL_TITLES + n) + 4; }
    static int title_y(int row) { return PANEL_ROW_HEIGHT * row + 4; }
    static const int panel_x = 1024 - 64 + 10;
    static constexpr int list_x = 504, list_y = 30;
};

TEST_F(AnimEndToEnd, PickStepLoopAndDelete) {
    make_objects(3);
    make_anim(0, 4);
    make_anim(1, 6);
    make_anim(2, 5);
    strcpy(anim_table[1].name, "WALK");
    anim_commands[1].forward_start = anim_commands[1].forward_end = 2.0;
    view3d.grid_on = 1;
    print_objects();

    headless_script_tap(495 + 3, 30 + 4);          // the swap arrow (its handler runs 6 frames later)
    headless_script_idle(12);
    headless_script_tap(list_x + 10, list_y + 20 + 9 + 4);  // row 1's name
    headless_script_idle(2);
    headless_script_key(0x34);                     // full stop
    headless_script_key(0x34);
    headless_script_key(0x33);                     // comma
    headless_script_idle(2);
    EXPECT_EQ(run_script(), -1);
    EXPECT_EQ(list_mode, LIST_ANIMATIONS);
    EXPECT_EQ(current_anim, 1);
    EXPECT_EQ(current_frame, 1);
    EXPECT_EQ(object_table[0].offset.x, 1.0);
    EXPECT_DOUBLE_EQ(floor_scroll_z, 2.0 * 3.0);  // two steps forward, one back
    EXPECT_TRUE(shows_text(list_x + 29, list_y + 20 + 9, "WALK", 30));
    EXPECT_TRUE(shows_text(list_x + 1, list_y + 20 + 9 - 1, ">", 5));

    // The loop button, then the right button some frames later.
    headless_script_tap(440 + 9, 642 + 8);
    headless_script_idle(6);
    headless_script_pointer(200, 200);  // over the view
    headless_script_idle(20);
    headless_script_hold(2, 2);
    headless_script_idle(2);
    EXPECT_EQ(run_script(), -1);
    EXPECT_STREQ(status_line.text, "Ready...");
    EXPECT_GE(shown_frames.frames.size(), 5u);
    const std::vector<uint8> view_before = screen_pixels(0, 10, 472, 496);

    // MISC, then DEL ANIM, with Okay.
    box_script_answer(1);
    headless_script_tap(panel_x, title_y(3));
    headless_script_idle(2);
    headless_script_tap(panel_x, entry_y(0));
    headless_script_idle(2);
    EXPECT_EQ(run_script(), -1);
    EXPECT_EQ(box_log().back(), "Delete Current Animation ?");
    EXPECT_EQ(anim_count, 2);
    EXPECT_EQ(current_anim, 0);
    EXPECT_TRUE(shows_text(list_x + 6, list_y + 20 + 9, "1:", 12));
    EXPECT_FALSE(shows_text(list_x + 29, list_y + 20 + 9, "WALK", 30));
    EXPECT_TRUE(shows_text(list_x + 29, list_y + 20 + 9, "A2", 30));
    EXPECT_TRUE(shows_text(list_x + 1, list_y + 20 - 1, ">", 5));
    // The view shows animation 0's first pose now.
    EXPECT_EQ(object_table[0].offset.x, 0.0);
    EXPECT_NE(screen_pixels(0, 10, 472, 496), view_before);
    if (std::getenv("KINETOR_DUMP")) write_screen_ppm("/tmp/faces/anim_end_to_end.ppm");
}

}  // namespace
