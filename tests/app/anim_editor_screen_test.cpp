// The animation editor screen end to end on the headless editor: in by F4
// and Alt+Tab, its layout, a link row made by clicks, lists and the B key,
// and the main screen back after F3.
#include <cstring>
#include <string>

#include "screen/screen_layout.h"
#include "app/shell_fixture.h"

namespace {

const uint8 K_F3 = 0x3D, K_F4 = 0x3E, K_B = 0x30, K_TAB = 0x0F;

class AnimEditorScreen : public StartedEditorTest {
protected:
    void SetUp() override {
        StartedEditorTest::SetUp();
        const sint32 frames[3] = {10, 4, 33};
        for (int i = 0; i < 3; i++) {
            anim_table[i].used = 1;
            anim_table[i].frame_count = frames[i];
        }
        anim_count = 3;
    }
    void key(uint8 scan) {
        headless_script_key(scan);
        headless_script_idle(2);
    }
    void tap(int x, int y, int bits) {
        headless_script_tap(x, y, bits);
        headless_script_idle(2);
    }
    void expect_main_screen() {
        EXPECT_EQ(anim_editor_active, 0);
        EXPECT_EQ(display_mode, 4);
        EXPECT_EQ(editor_state, 0);
        ASSERT_NE(current_screen, nullptr);
        EXPECT_EQ(current_screen->menus, &main_layout().main_menu);
        EXPECT_EQ(current_screen->gadgets, &main_layout().gadgets[0]);
        EXPECT_EQ(view3d.grid_on, 0);
    }
    void make_row_zero();
    // Runs look (which sets `looked`) from the Space key inside the screen's
    // loop, between F4 and F3.
    void look_on_screen(KEY_HANDLER look) {
        looked = false;
        const KEY_HANDLER saved = key_table[24].handler;
        key_table[24].handler = look;
        key(K_F4);
        key(0x39);
        key(K_F3);
        EXPECT_EQ(run_script(), -1);
        key_table[24].handler = saved;
        EXPECT_TRUE(looked);
    }
    // What the screen's loop saw while it ran: checked from a handler inside it.
    static void look_inside();
    static bool looked;
};

bool AnimEditorScreen::looked = false;

TEST_F(AnimEditorScreen, LayoutMenuPanelAndGadgets) {
    ASSERT_NE(current_screen, nullptr);
    setup_anim_editor_screen(current_screen);
    const ANIM_LAYOUT& l = anim_layout();
    EXPECT_EQ(current_screen->menus, &l.menu);
    EXPECT_STREQ(l.menu.title, "MAIN");
    EXPECT_EQ(l.menu.width, 80);
    EXPECT_EQ(l.menu.height, 128);
    struct Item {
        const char* text;
        uint8 mask, scan;
    } items[] = {{"COLOR", 8, 0x2E}, {"ABOUT", 4, 0x30}, {"WIRE ONLY", 8, 0x11}, {"WIRE", 4, 0x11},
                 {"OBJ EDITOR", 8, 0x0F}, {" ", 0, 0}, {" ", 0, 0}, {" ", 0, 0}};
    int n = 0;
    for (const MENU_ITEM* i = l.menu.items; i; i = i->next, n++) {
        ASSERT_LT(n, 8);
        EXPECT_STREQ(i->text, items[n].text);
        EXPECT_EQ(i->qualifier_mask, items[n].mask) << i->text;
        EXPECT_EQ(i->scan_code, items[n].scan) << i->text;
    }
    EXPECT_EQ(n, 8);
    EXPECT_EQ(l.items[4].handler, HANDLER(leave_anim_editor));
    const char* entries[14] = {"TIDY UP", "CLR ANIM", "GRID x2", "GRID x0.5", "SET TYPE", "UN/LOCK", " ",
                               "FORWARD", "BACK", "LEFT", "RIGHT", " ", "DEL ANIM", "UNUSED?"};
    EXPECT_STREQ(l.title.text, "ANIM STUFF");
    ASSERT_EQ(l.title.entry_count, 14);
    for (int i = 0; i < 14; i++) EXPECT_STREQ(l.entries[i].text, entries[i]);
    EXPECT_EQ(l.entries[0].handler, HANDLER(tidy_links));
    EXPECT_EQ(l.entries[4].handler, HANDLER(rename_anim_type));
    EXPECT_EQ(l.entries[5].handler, HANDLER(toggle_link_lock));
    EXPECT_EQ(l.entries[6].handler, nullptr);
    struct Place {
        int index, x, y, w, h;
    } places[] = {{AG_LIGHT_SLIDER_A, 0, 508, 472, 8}, {AG_LIGHT_SLIDER_B, 474, 10, 8, 496},
                  {AG_LIST_SLIDER, 495, 40, 8, 470},   {AG_RULER_SLIDER, 810, 20, 120, 8},
                  {AG_ROW_SLIDER, 949, 40, 8, 200},    {AG_LINKS_UP, 949, 34, 8, 6},
                  {AG_LINKS_DOWN, 949, 240, 8, 6},     {AG_RULER_LEFT, 799, 20, 6, 8},
                  {AG_RULER_RIGHT, 934, 20, 6, 8},     {AG_LIST_SWAP, 495, 30, 6, 8},
                  {AG_FOV_DOWN, 300, 638, 6, 8},       {AG_FOV_UP, 330, 638, 6, 8},
                  {AG_CAM_DOWN, 300, 658, 6, 8},       {AG_CAM_UP, 330, 658, 6, 8},
                  {AG_ALL_ON, 512, 10, 16, 10},        {AG_ALL_OFF, 534, 10, 17, 10},
                  {AG_INTERP, 496, 10, 10, 10},        {AG_FIRST_FRAME, 380, 642, 18, 17},
                  {AG_PING_PONG, 400, 642, 18, 17},    {AG_PLAY, 420, 642, 18, 17},
                  {AG_LOOP, 440, 642, 18, 17},         {AG_LAST_FRAME, 460, 642, 18, 17},
                  {AG_FOLLOW, 480, 642, 18, 17}};
    int count = 0;
    for (const GADGET* g = current_screen->gadgets; g; g = g->next) count++;
    EXPECT_EQ(count, ANIM_GADGETS);
    for (const Place& p : places) {
        const GADGET& g = anim_gadget(p.index);
        EXPECT_EQ(g.left, p.x) << p.index;
        EXPECT_EQ(g.top, p.y) << p.index;
        EXPECT_EQ(g.width, p.w) << p.index;
        EXPECT_EQ(g.height, p.h) << p.index;
    }
    for (int i : {AG_LINKS_UP, AG_LINKS_DOWN, AG_RULER_LEFT, AG_RULER_RIGHT, AG_FIRST_FRAME, AG_PLAY})
        EXPECT_TRUE(anim_gadget(i).flags & GADGET_REPEAT) << i;
    EXPECT_EQ(anim_gadget(AG_FOLLOW).handler, nullptr);
    EXPECT_TRUE(anim_gadget(AG_FOLLOW).flags & GADGET_TOGGLE);
    EXPECT_EQ(link_panel.row_slider.total, 50);
    EXPECT_EQ(link_panel.row_slider.visible, 20);
}

void AnimEditorScreen::look_inside() {
    looked = true;
    EXPECT_EQ(anim_editor_active, 1);
    EXPECT_EQ(display_mode, 4);
    EXPECT_EQ(view3d.grid_on, 1);
    EXPECT_EQ(current_screen->menus, &anim_layout().menu);
}

// Row 0 of animation 0: type 3, to animation 1 at frame 1, over frames 2 to 6.
void AnimEditorScreen::make_row_zero() {
    tap(700, 45, 1);   // select row 0
    tap(740, 45, 2);   // SET LINK ANIMATION: "Empty", then the animations
    script_list_pick(2);
    tap(700, 45, 2);   // SET LINK TYPE
    script_list_pick(3);
    tap(808 + 4 * 6 + 1, 45, 2);  // range end 6
    tap(808 + 4 * 2 + 1, 45, 1);  // range start 2
    tap(800, 45, 2);   // target frame 0 -> 1, then a wait of 6 frames
    headless_script_idle(6);
}

TEST_F(AnimEditorScreen, F4MakesALinkRowAndF3GoesBack) {
    key(K_F4);
    make_row_zero();
    key(K_B);          // lock
    key(K_F3);
    EXPECT_EQ(run_script(), -1);
    const ANIM_RANGE& r = anim_ranges[0].rows[0];
    ByteWriter w;
    write_anim_range(w, r);
    EXPECT_EQ(std::vector<uint8>(w.buf.begin(), w.buf.end()),
              (std::vector<uint8>{2, 0, 2, 0, 6, 0, 1, 0, 3, 0x80}));
    EXPECT_EQ(selected_link_row, 0);
    EXPECT_EQ(current_anim, 0);
    expect_main_screen();
    // Back on the main screen B does nothing.
    key(K_B);
    EXPECT_EQ(run_script(), -1);
    EXPECT_EQ(anim_ranges[0].rows[0].state, 0x8003);
}

TEST_F(AnimEditorScreen, FollowingStepsThroughTheLinkWithFullStop) {
    const uint8 K_FULL_STOP = 0x34;
    key(K_F4);
    make_row_zero();
    key(K_B);
    headless_script_idle(20);  // the target cell's wait is over
    tap(480 + 12, 642 + 8, 1);  // follow on
    key(K_FULL_STOP);          // frame 1: outside the range
    key(K_FULL_STOP);          // frame 2: inside, so on to animation 1 at frame 1
    key(K_F3);
    EXPECT_EQ(run_script(), -1);
    EXPECT_EQ(current_anim, 1);
    EXPECT_EQ(current_frame, 1);
    EXPECT_EQ(jump_flag, 1);
    EXPECT_FALSE(follow_toggle_on());  // a taken link switches following off
    expect_main_screen();
}

TEST_F(AnimEditorScreen, AltTabBothWays) {
    looked = false;
    // OBJ EDITOR looks around before it leaves, from inside the screen's loop.
    MENU_ITEM& back = anim_layout().items[4];
    const HANDLER saved = back.handler;
    back.handler = [](void* arg) {
        look_inside();
        return leave_anim_editor(arg);
    };
    headless_key_down(SC_LALT);
    key(K_TAB);
    key(K_TAB);
    EXPECT_EQ(run_script(), -1);
    headless_key_up(SC_LALT);
    back.handler = saved;
    EXPECT_TRUE(looked);
    expect_main_screen();
}

TEST_F(AnimEditorScreen, EnteringWithTheObjectListDrawsTheLinkPanel) {
    object_list.list_mode = LIST_OBJECTS;
    std::snprintf(anim_table[0].name, sizeof anim_table[0].name, "Walk");
    look_on_screen([] {
        looked = true;
        // The name box and the rows are drawn, not left black.
        int ink = 0;
        for (uint8 p : screen_pixels(684, 20, 64, 10)) ink += p != 0;
        EXPECT_GT(ink, 0);
        EXPECT_EQ(screen_pixel(684 + 10, 40), 4);  // row 0 selected
    });
}

// With nothing loaded the screen's view shows no floor seen edge-on; tilted,
// the grid this screen turns on is there.
TEST_F(AnimEditorScreen, AnEmptyViewDrawsNoBrokenGrid) {
    ASSERT_EQ(object_count, 0);
    look_on_screen([] {
        looked = true;
        auto ink = [] {
            int n = 0;
            for (uint8 p : screen_pixels(0, 10, 472, 496)) n += p != view_colour;
            return n;
        };
        print_objects();
        EXPECT_EQ(ink(), 0);
        object_view.rot_x = 1820;
        print_objects();
        EXPECT_GT(ink(), 1000);
    });
}

}  // namespace
