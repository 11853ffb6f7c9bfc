// Clicks as a user makes them on the editor screen: quick taps, held toggles
// and arrows, the panel page across screen changes, hover after a box, box
// text with control bytes and the lo-res menu's marks.
#include "app/shell_fixture.h"

#include <cstring>

namespace {

enum : uint8 { SC_V = 0x2F };

int runs;
int count_run(void*) {
    runs++;
    return 0;
}
int ask_and_count(void*) {
    runs++;
    system_request("Sure?", 0, 0, 15);
    return 0;
}

class Clicks : public StartedEditorTest {
protected:
    void SetUp() override {
        StartedEditorTest::SetUp();
        runs = 0;
    }
    void TearDown() override {
        reset_main_layout();
        StartedEditorTest::TearDown();
    }
    static GADGET& gadget(int i) { return main_layout().gadgets[i]; }
    // A point inside a main-screen gadget.
    static void centre(int i, int& x, int& y) {
        x = gadget(i).left + gadget(i).width / 2;
        y = gadget(i).top + gadget(i).height / 2;
    }
    static int title_y(int row) { return PANEL_ROW_HEIGHT * row + 4; }
    static int entry_y(int n) { return PANEL_ROW_HEIGHT * (PANEL_TITLES + n) + 4; }
    static const int panel_x = 1024 - 64 + 10;
};

// A press and its release that both come between two polls still count.
TEST_F(Clicks, TapsWithinOnePollReachMenusGadgetsAndThePanel) {
    headless_script_tap(10, 4);  // the MAIN title
    headless_script_idle(2);
    EXPECT_EQ(run_script(), -1);
    EXPECT_EQ(open_menu, &main_layout().main_menu);
    headless_script_tap(700, 300);  // outside: the menu closes
    headless_script_idle(2);
    EXPECT_EQ(run_script(), -1);
    EXPECT_EQ(open_menu, nullptr);

    gadget(G_WINDOWED).handler = count_run;
    const IMAGE* off = gadget(G_WINDOWED).image;
    int x, y;
    centre(G_WINDOWED, x, y);
    headless_script_tap(x, y);
    headless_script_idle(2);
    EXPECT_EQ(run_script(), -1);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(gadget(G_WINDOWED).image, &gadget_images().windowed_on);
    EXPECT_EQ(gadget(G_WINDOWED).alt_image, off);

    main_layout().output[0].handler = count_run;
    headless_script_tap(panel_x, title_y(1));  // OUTPUT
    headless_script_idle(2);
    headless_script_tap(panel_x, entry_y(0));  // its first entry
    headless_script_idle(2);
    EXPECT_EQ(run_script(), -1);
    EXPECT_EQ(current_screen->panel_selected, 1);
    EXPECT_EQ(runs, 2);
}

// Held for a second (60 polls), a toggle flips once and calls once; arrows repeat.
// The preview toggle starts on, so a press shows its off picture.
TEST_F(Clicks, HeldTogglesFlipOnceAndArrowsRepeat) {
    const struct { int gadget; const IMAGE* on; } toggles[] = {
        {G_WINDOWED, &gadget_images().windowed_on},
        {G_DOUBLE_SIDED, &gadget_images().double_sided_on},
        {G_INTERP, &gadget_images().interp_off}};
    for (const auto& t : toggles) {
        SCOPED_TRACE(t.gadget);
        runs = 0;
        gadget(t.gadget).handler = count_run;
        int x, y;
        centre(t.gadget, x, y);
        headless_script_pointer(x, y);
        headless_script_hold(1, 60);
        headless_script_idle(3);
        EXPECT_EQ(run_script(), -1);
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(gadget(t.gadget).image, t.on);
        // The screen shows the on picture.
        EXPECT_EQ(screen_pixels(gadget(t.gadget).left, gadget(t.gadget).top, t.on->width, t.on->height),
                  std::vector<uint8>(t.on->pixels, t.on->pixels + t.on->width * t.on->height));
    }
    for (int arrow : {G_FOV_UP, G_PAGE_DOWN, G_PLAY}) {
        SCOPED_TRACE(arrow);
        runs = 0;
        gadget(arrow).handler = count_run;
        int x, y;
        centre(arrow, x, y);
        headless_script_pointer(x, y);
        headless_script_hold(1, 2 * REPEAT_DELAY_FRAMES + 60);  // past the first repeat's delay
        headless_script_idle(10);  // a repeat wait may run past the release
        EXPECT_EQ(run_script(), -1);
        EXPECT_GE(runs, 5);
    }
}

// The on pictures of the text toggles keep their text readable: the label's
// pixels differ from the face around them, and off and on differ.
TEST_F(Clicks, ToggleOnPicturesHaveReadableText) {
    const GADGET_IMAGES& im = gadget_images();
    const struct { const IMAGE *off, *on; } pairs[] = {
        {&im.windowed, &im.windowed_on}, {&im.double_sided, &im.double_sided_on}};
    for (const auto& p : pairs) {
        ASSERT_EQ(p.on->width, p.off->width);
        ASSERT_EQ(p.on->height, p.off->height);
        int w = p.on->width, h = p.on->height, ink = 0, face_differs = 0;
        for (int i = 0; i < w * h; i++) {
            bool label = p.off->pixels[i] == 1 && i / w > 1 && i / w < h - 2 && i % w > 1 && i % w < w - 2;
            if (!label) continue;
            ink++;
            // Where the off picture has its text, the on one has text too, on a face of another colour.
            EXPECT_EQ(p.on->pixels[i], 1);
            if (p.on->pixels[i] != p.on->pixels[w * (h / 2) + 2]) face_differs++;
        }
        EXPECT_GT(ink, 20);
        EXPECT_EQ(face_differs, ink);
        EXPECT_NE(std::memcmp(p.on->pixels, p.off->pixels, size_t(w * h)), 0);
    }
}

TEST_F(Clicks, PanelPageSurvivesTheLoResRoundTrip) {
    headless_script_click(panel_x, title_y(3));  // MISC
    headless_script_idle(2);
    EXPECT_EQ(run_script(), -1);
    ASSERT_EQ(current_screen->panel_selected, 3);
    headless_key_down(SC_LALT);
    headless_script_key(SC_V);  // lo-res view
    headless_script_idle(3);
    headless_script_key(SC_V);  // "EDIT" back
    headless_script_idle(3);
    EXPECT_EQ(run_script(), -1);
    headless_key_up(SC_LALT);
    ASSERT_EQ(display_mode, DISPLAY_HIRES);
    EXPECT_EQ(current_screen->panel_selected, 3);
    EXPECT_EQ(menu_state.page_entry_count, main_layout().titles[3].entry_count);
}

// An entry opens a box; Okay closes it; a second click on the same pixel
// is a click there, not the entry hovered before the box opened.
TEST_F(Clicks, HoverIsTrackedAfreshWhenTheLastBoxCloses) {
    main_layout().output[0].handler = ask_and_count;
    int w, h;
    system_request_size("Sure?", &w, &h);
    const int okay_x = (1024 - w) / 2 + 2 + 4, okay_y = (768 - h) / 2 + h - 14 + 4;
    headless_script_click(panel_x, title_y(1));
    headless_script_idle(2);
    headless_script_click(panel_x, entry_y(0));
    headless_script_idle(2);
    headless_script_click(okay_x, okay_y);  // inside the box
    headless_script_idle(2);
    headless_script_hold(1, 2);             // the same pixel, the box gone
    headless_script_idle(2);
    EXPECT_EQ(run_script(), -1);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(current_screen->requesters, nullptr);
    EXPECT_EQ(hovered_entry, nullptr);
}

TEST_F(Clicks, BoxWithTabsAndReturnsLeavesTheScreenAsItWas) {
    std::vector<uint8> before = screen_pixels(0, 0, 1024, 768);
    const char* text = "Cannot read\tC:\\art\rmodels\\a.pdm\nline two\x01\x1f end";
    int w, h;
    system_request_size(text, &w, &h);
    headless_script_click((1024 - w) / 2 + 6, (768 - h) / 2 + h - 10);  // Okay
    headless_script_idle(2);
    EXPECT_EQ(system_request(text, 0, 0, 15), 1);
    EXPECT_EQ(screen_pixels(0, 0, 1024, 768), before);
    EXPECT_EQ(box_log().back(), text);  // the log keeps the text as given
}

TEST_F(Clicks, ListNamesAndTitleShowControlBytesAsBlanks) {
    clear_list();
    add_list_item("walk\tcycle\r", 7);
    EXPECT_STREQ(requester_state.insertion[0].name, "walk cycle ");
    EXPECT_STREQ(requester_state.sorted[0].name, "walk cycle ");
    headless_script_tap(1024 / 2 - 250 + 3 + 2, 768 / 2 - 98 + 3 + 2);  // the close box
    headless_script_idle(2);
    EXPECT_EQ(list_request("pick\tone", 1), -2);
    EXPECT_STREQ(requester_state.title, "pick one");
}

// Every lo-res item's text ends before its shortcut mark begins.
TEST_F(Clicks, LoResMenuMarksClearTheItemTexts) {
    const MENU& m = main_layout().lores_menu;
    int items = 0;
    for (const MENU_ITEM* item = m.items; item; item = item->next, items++) {
        int text_end = m.x + 2;
        for (const char* p = item->text; *p; p++) text_end += char_width(uint8(*p));
        EXPECT_LT(text_end, m.x + 2 + m.width - 17) << item->text;
        EXPECT_LE(m.x + 2 + m.width - 11 + char_width('M'), m.x + m.width - 1) << item->text;
    }
    EXPECT_EQ(items, LORES_ITEMS);
}

TEST(GadgetStateStart, BevelPenStartsAtThree) {
    GADGET_STATE fresh{};  // as the program's own record starts, before any reset
    EXPECT_EQ(fresh.bevel_pen, 3);
}

}  // namespace
