// The main screen after the animation editor, the lo-res view or a box is
// the screen that was left: the panel page with its entries and marks, the
// texture window and the rest, pixel for pixel.
#include <cstring>
#include <string>
#include <vector>

#include "app/view_fixture.h"

namespace {

const uint8 SC_ESCAPE = 0x01, SC_V = 0x2F, SC_F3 = 0x3D, SC_F4 = 0x3E;
const int PANEL_X = 1024 - 64;
// Over nothing that lights up under the pointer.
const int REST_X = 600, REST_Y = 700;

// Row y of a panel title or of an entry of the page on show.
int title_y(int title) { return PANEL_ROW_HEIGHT * title + 4; }
int entry_y(int entry) { return PANEL_ROW_HEIGHT * (PANEL_TITLES + entry) + 4; }

class ScreenReturn : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        build_textured_figure(3, 60);
        lend_pattern_page(TEXTURE_CORNER{16, 40}, TEXTURE_CORNER{48, 72});
        show_list_panel();
        print_objects();
    }
    void click(int x, int y) {
        headless_script_click(x, y);
        headless_script_idle(10);
        ASSERT_EQ(run_script(), -1);
    }
    // The surface with the pointer off it and the two things that change on
    // their own (the clock, the selection's colour) drawn the same way.
    std::vector<uint8> settled_surface() {
        hide_pointer();
        seed_random(7);
        draw_texture_selection();
        fill_rect(screen_regions.clock_box.x, screen_regions.clock_box.y, screen_regions.clock_box.width,
                  screen_regions.clock_box.height, 0);
        std::vector<uint8> out = screen_pixels(0, 0, current_screen->width, current_screen->height);
        show_pointer();
        return out;
    }
    static std::string first_difference(const std::vector<uint8>& a, const std::vector<uint8>& b) {
        if (a.size() != b.size()) return "sizes differ";
        int count = 0, first = -1;
        for (size_t i = 0; i < a.size(); i++)
            if (a[i] != b[i]) {
                if (first < 0) first = int(i);
                count++;
            }
        if (first < 0) return "";
        return std::to_string(count) + " pixels differ, the first at (" + std::to_string(first % 1024) + ", " +
               std::to_string(first / 1024) + ")";
    }
};

struct RETURN_CASE {
    const char* name;
    void (*script)();
};

void anim_editor_and_back() {
    headless_script_key(SC_F4);
    headless_script_idle(4);
    headless_script_key(SC_F3);
    headless_script_idle(4);
}
void lores_and_back() {
    headless_script_key_down(SC_LALT);
    headless_script_key(SC_V);
    headless_script_idle(4);
    headless_script_key(SC_V);  // "EDIT"
    headless_script_key_up(SC_LALT);
    headless_script_idle(4);
}
void lores_anim_editor_and_back() {
    headless_script_key_down(SC_LALT);
    headless_script_key(SC_V);
    headless_script_key_up(SC_LALT);
    headless_script_idle(4);
    anim_editor_and_back();
}
// Escape: the quit question, answered Cancel with Escape.
void quit_question() {
    headless_script_key(SC_ESCAPE);
    headless_script_idle(4);
    headless_script_key(SC_ESCAPE);
    headless_script_idle(4);
}
// MISC "SCALE MAN": the number requester, left with Escape.
void number_requester() {
    headless_script_click(PANEL_X + 20, title_y(3));
    headless_script_idle(4);
    headless_script_click(PANEL_X + 20, entry_y(6));
    headless_script_idle(6);
    headless_script_key(SC_ESCAPE);
    headless_script_idle(4);
    headless_script_click(PANEL_X + 20, title_y(1));  // back to OUTPUT
    headless_script_idle(4);
}
// Ctrl+T: the tile size box, left with Escape.
void tile_size_box() {
    headless_script_key_down(SC_LCTRL);
    headless_script_key(0x14);
    headless_script_key_up(SC_LCTRL);
    headless_script_idle(4);
    headless_script_key(SC_ESCAPE);
    headless_script_idle(4);
}

// The modes the texture window has: the page view a load leaves, the
// TEXTURE entry with a corner placed (the preview box drawn), the EDIT entry's
// zoom.
void page_view_after_load() {
    editor_state = 0;
    texture_mode_on();
}
void select_mode_with_preview() {
    headless_script_click(PANEL_X + 20, entry_y(16));
    headless_script_idle(10);
    headless_script_click(screen_regions.texture_window.x + 60, screen_regions.texture_window.y + 90);
    headless_script_idle(10);
}
void paint_mode() {
    headless_script_click(PANEL_X + 20, entry_y(17));
    headless_script_idle(10);
}

struct MODE_CASE {
    const char* name;
    void (*enter)();
    sint32 state;
    // The info page of the map leaves the general page's three option boxes
    // on the screen it found; a screen built again has none.
    bool without_option_boxes;
};

TEST_F(ScreenReturn, MainScreenComesBackAsItWasLeft) {
    const MODE_CASE modes[] = {
        {"page view after a load", page_view_after_load, 6, false},
        {"TEXTURE with the preview", select_mode_with_preview, 7, false},
        {"EDIT", paint_mode, 9, true},
    };
    const RETURN_CASE ways[] = {
        {"animation editor (F4, F3)", anim_editor_and_back},
        {"lo-res view (Alt+V, EDIT)", lores_and_back},
        {"lo-res view, then the animation editor (Alt+V, F4, F3)", lores_anim_editor_and_back},
        {"question box (Escape, Cancel)", quit_question},
        {"number requester (SCALE MAN, Escape)", number_requester},
        {"tile size box (Ctrl+T, Escape)", tile_size_box},
    };
    for (const MODE_CASE& m : modes)
        for (const RETURN_CASE& w : ways) {
            SCOPED_TRACE(std::string(m.name) + ", back from the " + w.name);
            // The OUTPUT page open, then the mode.
            click(PANEL_X + 20, title_y(1));
            m.enter();
            headless_script_pointer(REST_X, REST_Y);
            headless_script_idle(4);
            ASSERT_EQ(run_script(), -1);
            ASSERT_EQ(editor_state, m.state);
            ASSERT_EQ(current_screen->panel_selected, 1);
            if (m.without_option_boxes) fill_rect(255, 539, 82, 34, 0);
            const std::vector<uint8> before = settled_surface();
            w.script();
            headless_script_pointer(REST_X, REST_Y);
            headless_script_idle(4);
            ASSERT_EQ(run_script(), -1);
            EXPECT_EQ(display_mode, DISPLAY_HIRES);
            EXPECT_EQ(current_screen->panel_titles, main_layout().titles);
            EXPECT_EQ(current_screen->panel_selected, 1);
            EXPECT_EQ(editor_state, m.state);
            const std::vector<uint8> after = settled_surface();
            const std::string difference = first_difference(before, after);
            EXPECT_EQ(difference, "");
        }
}

}  // namespace
