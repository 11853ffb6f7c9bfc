// The main screen after the animation editor, the lo-res view or a box is
// the screen that was left: the panel page with its entries and marks, the
// texture window with the selection's frame, and the rest, pixel for pixel;
// on the surface and, through SDL's dummy driver, in the window itself.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/view_fixture.h"
#include "platform/sdl_window.h"
#include "support/sdl_events.h"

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
    // The surface with the pointer off it and the clock box blanked.
    std::vector<uint8> settled_surface() {
        hide_pointer();
        fill_rect(screen_regions.clock_box.x, screen_regions.clock_box.y, screen_regions.clock_box.width,
                  screen_regions.clock_box.height, 0);
        std::vector<uint8> out = screen_pixels(0, 0, current_screen->width, current_screen->height);
        show_pointer();
        return out;
    }
};

// The pixels of the selection's frame over the page view, as the page view
// draws it: the top and bottom edges from x0 for x1 - x0 pixels, the sides at
// x0 and x1 from the top to the bottom row.
std::vector<bool> selection_frame_mask() {
    std::vector<bool> mask(size_t(1024 * 768), false);
    const REGION& w = screen_regions.texture_window;
    const TEXTURE_RECT r = texture_selection();
    const int top = r.y0 - texture_page.scroll_row, bottom = r.y1 - texture_page.scroll_row;
    auto mark = [&](int x, int y) {
        if (y >= 0 && y <= TEXTURE_WINDOW_ROWS) mask[size_t((w.y + y) * 1024 + w.x + x)] = true;
    };
    for (int x = r.x0; x < r.x1; x++) mark(x, top), mark(x, bottom);
    for (int y = top; y <= bottom; y++) mark(r.x0, y), mark(r.x1, y);
    return mask;
}

// "" when after is before, the frame's pixels aside; with frame, each of
// the two shows the frame: its pixels all of one colour (the colour itself
// is drawn anew every time). Else the first difference.
template <typename PIXEL>
std::string screen_difference(const std::vector<PIXEL>& before, const std::vector<PIXEL>& after, bool frame) {
    if (before.size() != after.size() || before.size() != size_t(1024 * 768)) return "sizes differ";
    const std::vector<bool> mask = frame ? selection_frame_mask() : std::vector<bool>(before.size(), false);
    int count = 0, first = -1;
    for (size_t i = 0; i < before.size(); i++)
        if (!mask[i] && before[i] != after[i]) {
            if (first < 0) first = int(i);
            count++;
        }
    if (first >= 0)
        return std::to_string(count) + " pixels differ, the first at (" + std::to_string(first % 1024) + ", " +
               std::to_string(first / 1024) + ")";
    if (!frame) return "";
    for (const std::vector<PIXEL>* image : {&before, &after}) {
        size_t one = 0;
        while (one < mask.size() && !mask[one]) one++;
        for (size_t i = one; i < mask.size(); i++)
            if (mask[i] && (*image)[i] != (*image)[one])
                return std::string(image == &before ? "before" : "after") + ": no frame round the selection at (" +
                       std::to_string(i % 1024) + ", " + std::to_string(i / 1024) + ")";
    }
    return "";
}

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
// zoom, and FACETYPE? over either (the state moves on, the window keeps its
// view). A step is a call or a left click.
struct MODE_STEP {
    void (*call)();
    int x, y;
};
void page_view_after_load() {
    editor_state = 0;
    texture_mode_on();
}
const MODE_STEP LOAD_VIEW = {page_view_after_load, 0, 0};
const MODE_STEP TEXTURE_ENTRY = {nullptr, PANEL_X + 20, entry_y(16)};
const MODE_STEP CORNER = {nullptr, 672 + 60, 24 + 90};
const MODE_STEP EDIT_ENTRY = {nullptr, PANEL_X + 20, entry_y(17)};
const MODE_STEP FACETYPE_ENTRY = {nullptr, PANEL_X + 20, entry_y(14)};
enum { MODE_STEPS = 2 };

struct MODE_CASE {
    const char* name;
    MODE_STEP steps[MODE_STEPS];
    sint32 state;
    // The info page of the map leaves the general page's three option boxes
    // on the screen it found; a screen built again has none.
    bool without_option_boxes;
    bool page_view;  // the selection's frame over the page is on the screen
};

const MODE_CASE modes[] = {
    {"page view after a load", {LOAD_VIEW}, 6, false, true},
    {"TEXTURE with the preview", {TEXTURE_ENTRY, CORNER}, 7, false, true},
    {"EDIT", {EDIT_ENTRY}, 9, true, false},
    {"FACETYPE? over the page view", {LOAD_VIEW, FACETYPE_ENTRY}, 17, false, true},
    {"FACETYPE? over the zoom", {EDIT_ENTRY, FACETYPE_ENTRY}, 17, true, false},
};

void script_mode(const MODE_CASE& m) {
    for (const MODE_STEP& step : m.steps) {
        if (step.call) step.call();
        if (step.call || !step.x) continue;
        headless_script_click(step.x, step.y);
        headless_script_idle(10);
    }
}

TEST_F(ScreenReturn, MainScreenComesBackAsItWasLeft) {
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
            script_mode(m);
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
            EXPECT_EQ(screen_difference(before, after, m.page_view), "");
        }
}

// The same through the window: SDL's dummy driver, the keys as SDL key
// events the window side turns into key messages, and what the window shows
// read back after the window side has taken the presentations.
class WindowReturn : public ScreenReturn {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ScreenReturn::SetUp();
        ASSERT_TRUE(sdl_open_window(false));
        window_id = SDL_GetWindowID(sdl_window());
        pointer(REST_X, REST_Y);
        refresh_screen(current_screen);
        pump();
    }
    void TearDown() override {
        sdl_close_window();
        ScreenReturn::TearDown();
    }
    void pointer(int x, int y) {
        ASSERT_TRUE(push_sdl_motion(window_id, x, y));
        pump();
    }
    void key(SDL_Scancode code, bool down) { ASSERT_TRUE(push_sdl_key(window_id, code, down)); }
    void button(bool down, int x, int y) { ASSERT_TRUE(push_sdl_button(window_id, SDL_BUTTON_LEFT, down, x, y)); }
    // Every waiting event through the window side, presentations shown.
    void pump() {
        for (int i = 0; i < 4; i++) ASSERT_TRUE(process_message_within(0));
    }
    // Press and release, taken by one pass (the press is latched).
    void window_click(int x, int y) {
        button(true, x, y);
        button(false, x, y);
        pump();
        main_loop_pass();
        pointer(REST_X, REST_Y);
    }
    // What the window shows, the clock box blanked.
    std::vector<uint32> shown() {
        pump();
        std::vector<uint32> out(size_t(1024 * 768));
        for (int y = 0; y < 768; y++)
            for (int x = 0; x < 1024; x++) out[size_t(y * 1024 + x)] = sdl_shown_pixel(x, y);
        const REGION& c = screen_regions.clock_box;
        for (int y = c.y; y < c.y + c.height; y++)
            for (int x = c.x; x < c.x + c.width; x++) out[size_t(y * 1024 + x)] = 0;
        return out;
    }
    Uint32 window_id = 0;
};

TEST_F(WindowReturn, AnimationEditorGivesBackTheWindowItShowed) {
    for (const MODE_CASE& m : modes) {
        SCOPED_TRACE(m.name);
        window_click(PANEL_X + 20, title_y(1));  // OUTPUT
        ASSERT_EQ(current_screen->panel_selected, 1);
        for (const MODE_STEP& step : m.steps) {
            if (step.call) step.call();
            if (!step.call && step.x) window_click(step.x, step.y);
        }
        ASSERT_EQ(editor_state, m.state);
        if (m.without_option_boxes) {
            fill_rect(255, 539, 82, 34, 0);
            refresh_rect(255, 539, 82, 34);
        }
        const std::vector<uint32> before = shown();
        // A mark only a screen built again takes away: the switch happened.
        fill_rect(REST_X, REST_Y - 20, 4, 4, uint8(px(REST_X, REST_Y - 20) + 1));
        refresh_rect(REST_X, REST_Y - 20, 4, 4);

        // F4 and F3 as the window gets them, all four messages before the
        // editor's first poll.
        key(SDL_SCANCODE_F4, true);
        key(SDL_SCANCODE_F4, false);
        key(SDL_SCANCODE_F3, true);
        key(SDL_SCANCODE_F3, false);
        pump();
        main_loop_pass();
        ASSERT_EQ(anim_editor_active, 0);
        EXPECT_EQ(editor_state, m.state);
        const std::vector<uint32> after = shown();
        EXPECT_EQ(screen_difference(before, after, m.page_view), "");
    }
}

}  // namespace
