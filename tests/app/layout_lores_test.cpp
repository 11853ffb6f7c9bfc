/*
 * Tests the lo-res view that the editor switches into, driving it with scripted keys, clicks and
 * idle frames. A lo-res menu handler, look_around, copies the display globals into seen while the
 * loop is still running, so the test can check the full-screen layout after the loop has returned.
 * SetUp saves the F4 key binding and the first state handlers before the tests swap them, and
 * TearDown puts both back. TearDown also calls reset_main_layout to restore the menu handler that
 * SetUp replaced.
 */
#include "app/shell_fixture.h"

namespace {

enum : uint8 { SC_V = 0x2F, SC_M = 0x32, SC_F4 = 0x3E };

// A snapshot of the display globals taken while a lo-res menu item runs; runs counts how many
// times the item ran.
struct SEEN {
    int runs;
    sint32 display_mode, view_x, view_y, view_width, view_height;
    sint32 viewport_width, viewport_height;
    MENU* menus;
    GADGET* gadgets;
};
SEEN seen;

// Increments the run count and refreshes the snapshot on each call, and returns 0.
int look_around(void*) {
    seen = SEEN{seen.runs + 1, display_mode, view_x, view_y, view_width, view_height,
                viewport.width, viewport.height, current_screen->menus, current_screen->gadgets};
    return 0;
}

// Both state_table[0] handlers point here in the F4 test, which expects zero calls because held
// buttons do nothing in the lo-res view.
int held_calls;
void count_held() { held_calls++; }
sint32 mode_at_f4;
// Bound to key_table[17] in the F4 test; it records the mode at the time of the key press, and the
// test checks that switching back here ends the loop with lores_done still 0.
void leave_to_hires() {
    mode_at_f4 = display_mode;
    display_mode = DISPLAY_HIRES;
}

class LoRes : public StartedEditorTest {
protected:
    void SetUp() override {
        StartedEditorTest::SetUp();
        seen = SEEN{};
        held_calls = 0;
        mode_at_f4 = -1;
        // Kept so TearDown can undo the swaps; the handlers are globals shared with later tests.
        kept_f4 = key_table[17];
        kept_state = state_table[0];
        main_layout().lores_items[1].handler = look_around;  // LOAD PDM, Alt+M
    }
    void TearDown() override {
        key_table[17] = kept_f4;
        state_table[0] = kept_state;
        reset_main_layout();
        StartedEditorTest::TearDown();
    }
    KEY_BINDING kept_f4{};
    STATE_HANDLERS kept_state{};
};

TEST_F(LoRes, AltVShowsTheViewOverTheWholeScreenAndEditReturns) {
    headless_key_down(SC_LALT);
    headless_script_key(SC_V);
    headless_script_idle(3);
    headless_script_key(SC_M);
    headless_script_idle(3);
    headless_script_key(SC_V);  // "EDIT"
    headless_script_idle(3);
    EXPECT_EQ(run_script(), -1);
    headless_key_up(SC_LALT);

    // Exactly one run, made by Alt+M inside the lo-res loop: the view and viewport cover the whole
    // 1024×768 screen, the screen shows the lo-res menu and it has no gadgets.
    EXPECT_EQ(seen.runs, 1);
    EXPECT_EQ(seen.display_mode, DISPLAY_LORES);
    EXPECT_EQ(seen.view_x, 0);
    EXPECT_EQ(seen.view_y, 0);
    EXPECT_EQ(seen.view_width, 1024);
    EXPECT_EQ(seen.view_height, 768);
    EXPECT_EQ(seen.viewport_width, 1024);
    EXPECT_EQ(seen.viewport_height, 768);
    EXPECT_EQ(seen.menus, &main_layout().lores_menu);
    EXPECT_EQ(seen.gadgets, nullptr);

    // Back on the editor screen, laid out again.
    EXPECT_EQ(display_mode, DISPLAY_HIRES);
    // Leaving through EDIT sets lores_done to 1; the F4 path below leaves it at 0.
    EXPECT_EQ(lores_done, 1);
    EXPECT_EQ(current_screen->menus, &main_layout().main_menu);
    EXPECT_EQ(current_screen->gadgets, &main_layout().gadgets[0]);
    EXPECT_EQ(view_width, 472);
    EXPECT_EQ(viewport.width, 472);
}

TEST_F(LoRes, F4EndsTheLoopWithoutEdit) {
    key_table[17].handler = leave_to_hires;
    state_table[0] = {count_held, count_held};
    // "LO-RES VIEW" picked from the dropped MAIN menu.
    headless_script_click(10, 4);
    headless_script_idle(2);
    // Row y is 12 + 8 × item + 4, the middle of item 1 ("LO-RES VIEW") in the dropped MAIN menu.
    headless_script_click(30, 12 + 8 * 1 + 4);
    headless_script_idle(2);
    headless_script_pointer(500, 400);
    headless_script_hold(1, 5);  // held buttons do nothing in the lo-res view
    headless_script_idle(2);
    headless_script_key(SC_F4);
    headless_script_idle(3);
    EXPECT_EQ(run_script(), -1);
    // Proves that F4 was handled while the lo-res view was still on.
    EXPECT_EQ(mode_at_f4, DISPLAY_LORES);
    EXPECT_EQ(lores_done, 0);
    EXPECT_EQ(display_mode, DISPLAY_HIRES);
    EXPECT_EQ(current_screen->menus, &main_layout().main_menu);
    EXPECT_EQ(held_calls, 0);
}

}  // namespace
