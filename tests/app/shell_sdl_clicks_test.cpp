// The editor screen over SDL's dummy driver: pushed press and release events
// that both arrive before the editor polls still reach the menu bar, a
// gadget and the command panel.
#include "app/shell_fixture.h"
#include "platform/sdl_window.h"
#include "support/sdl_events.h"

#include <cstdlib>

namespace {

int runs;
int count_run(void*) {
    runs++;
    return 0;
}

class SdlClicks : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_TRUE(sdl_open_window(false));
        window_id = SDL_GetWindowID(sdl_window());
        ASSERT_TRUE(start_editor());
        runs = 0;
    }
    void TearDown() override {
        if (current_screen) close_scrn(current_screen);
        sdl_close_window();
        reset_main_layout();
        EditorTest::TearDown();
    }
    void push_button(bool down, int x, int y) {
        ASSERT_TRUE(push_sdl_button(window_id, SDL_BUTTON_LEFT, down, x, y));
    }
    // Press and release handled by the window side, then editor passes.
    void click(int x, int y) {
        push_button(true, x, y);
        push_button(false, x, y);
        for (int i = 0; i < 3; i++) ASSERT_TRUE(process_message());
        ASSERT_EQ(button_bits.load(), 0);
        main_loop_pass();  // one poll takes the press
    }
    Uint32 window_id = 0;
};

TEST_F(SdlClicks, QuickClicksReachTheMenuBarAGadgetAndThePanel) {
    click(10, 4);
    EXPECT_EQ(open_menu, &main_layout().main_menu);
    click(700, 300);
    EXPECT_EQ(open_menu, nullptr);

    GADGET& windowed = main_layout().gadgets[G_WINDOWED];
    windowed.handler = count_run;
    click(windowed.left + 10, windowed.top + 5);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(windowed.image, &gadget_images().windowed_on);

    main_layout().output[0].handler = count_run;
    click(1024 - 54, PANEL_ROW_HEIGHT * 1 + 4);
    EXPECT_EQ(current_screen->panel_selected, 1);
    click(1024 - 54, PANEL_ROW_HEIGHT * PANEL_TITLES + 4);
    EXPECT_EQ(runs, 2);
}

}  // namespace
