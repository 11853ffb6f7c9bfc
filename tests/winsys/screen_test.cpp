/*
 * Exercises the screen layer on a headless surface. Some mode indices are refused and leave
 * current_screen unchanged, while a successful open fills the SCREEN record, a default palette and
 * a title box. Primitives are checked by comparing the surface with a snapshot and measuring the
 * box and count of changed pixels. Presenting is checked through the rectangles the headless
 * backend records and the colours its window shows. Tests either use ScreenFixture, whose screen
 * is open at 1024×768 when each test starts, or call reset_window_system before and after so no
 * screen is left for the next test.
 */
#include <cstring>

#include "winsys/screen_fixture.h"

namespace {

// --- Opening and closing -----------------------------------------------------

TEST(ScreenOpen, RefusesModesOutsideTheTableAndDeepSurfaces) {
    reset_window_system();
    // Each index here is expected to be refused, whether it lies outside the table or names a deep
    // surface, and each refusal must leave current_screen null.
    for (int index : {-1, 21, 6, 11, 16, 20}) {
        EXPECT_EQ(open_screen(index, " "), nullptr) << "mode index " << index;
        EXPECT_EQ(current_screen, nullptr);
    }
    SCREEN* s = open_screen(EDITOR_SCREEN_MODE, " ");
    ASSERT_NE(s, nullptr);
    // With a screen already open, a refused index returns null without closing or replacing the
    // current screen.
    EXPECT_EQ(open_screen(21, " "), nullptr);
    EXPECT_EQ(current_screen, s);
    EXPECT_EQ(close_scrn(s), 0);
    reset_window_system();
}

TEST(ScreenOpen, SmallModeGetsItsOwnSize) {
    reset_window_system();
    // Mode index 0 is expected to open at 320×200 rather than the editor's 1024×768, so its row
    // stride is 320.
    SCREEN* s = open_screen(0, "LO");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, 320);
    EXPECT_EQ(s->height, 200);
    EXPECT_EQ(s->mode, 0x13);
    // Centring uses half the row stride.
    text_pen = 2;
    // An x of -1 asks print_string to centre. The expected apex sits at column 160 - 3 + 2 = 159
    // of row 100, so centring is measured from 160, half of 320, and not from half of 1024.
    print_string("A", -1, 100);
    EXPECT_EQ(s->pixels[100 * 320 + 160 - 3 + 2], 2);  // A's apex at column 2 of the glyph
    close_scrn(s);
    reset_window_system();
}

using ScreenFresh = ScreenFixture;

TEST_F(ScreenFresh, RecordFieldsAndDefaultPalette) {
    EXPECT_EQ(screen->magic, 0x5343524Eu);
    EXPECT_EQ(screen->pen, 1);
    EXPECT_EQ(screen->background, 0);
    EXPECT_EQ(screen->repeat_frames, 6);
    EXPECT_EQ(screen->width, 1024);
    EXPECT_EQ(screen->height, 768);
    EXPECT_EQ(screen->bytes_per_pixel, 1);
    EXPECT_EQ(screen->mode, 0x105);
    EXPECT_STREQ(screen->title, " ");
    EXPECT_EQ(screen->pixels, headless_surface());
    // Palette bytes are 6-bit components, three per colour, so these twelve bytes set colours 0 to
    // 3 and the other 756 of the 768 bytes must stay zero.
    const uint8 first[12] = {40, 40, 40, 0, 0, 0, 63, 63, 63, 0, 32, 63};
    EXPECT_EQ(std::memcmp(screen->palette, first, 12), 0);
    for (int i = 12; i < 768; i++) ASSERT_EQ(screen->palette[i], 0) << "palette byte " << i;
    EXPECT_EQ(screen->menus, nullptr);
    EXPECT_EQ(screen->gadgets, nullptr);
    EXPECT_EQ(screen->requesters, nullptr);
}

TEST_F(ScreenFresh, BlackWithTitleBoxAndWindowShowsIt) {
    // The title box is 96×10 in pen 0 at the top left; the rest of the top strip and all 758 rows
    // below it are pen 1.
    EXPECT_TRUE(all_pen(0, 0, 96, 10, 0));
    EXPECT_TRUE(all_pen(96, 0, 1024 - 96, 10, 1));
    EXPECT_TRUE(all_pen(0, 10, 1024, 758, 1));
    // The palette went up with the whole surface: grey box, black elsewhere.
    EXPECT_EQ(window_pixel(5, 5), 0xA0A0A0u);
    EXPECT_EQ(window_pixel(500, 500), 0x000000u);
}

TEST(ScreenOpen, TitleIsPrintedInThePenInsideTheBox) {
    reset_window_system();
    SCREEN* s = open_screen(EDITOR_SCREEN_MODE, "AB");
    ASSERT_NE(s, nullptr);
    // Inside the title box, pen 1 marks the printed title and pen 0 the box; any other value would
    // mean the title was drawn in another pen.
    int pen_pixels = 0, other = 0;
    for (int y = 0; y < 10; y++) {
        for (int x = 0; x < 96; x++) {
            uint8 p = s->pixels[y * 1024 + x];
            if (p == 1) pen_pixels++;
            else if (p != 0) other++;
        }
    }
    EXPECT_GT(pen_pixels, 10);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(s->pixels[0 * 1024 + 2], 1);  // apex of A
    close_scrn(s);
    reset_window_system();
}

TEST_F(ScreenFresh, CloseChecksPointerAndMagic) {
    // close_scrn returns -1 both for a null pointer and for a record whose magic was overwritten;
    // in the second case the screen stays current and can still be drawn on.
    EXPECT_EQ(close_scrn(nullptr), -1);
    screen->magic = 0x12345678;
    EXPECT_EQ(close_scrn(screen), -1);
    EXPECT_EQ(current_screen, screen);  // nothing freed: still usable
    fill_rect(0, 0, 4, 4, 7);
    EXPECT_EQ(px(3, 3), 7);
    // Putting SCREEN_MAGIC back makes the same record closable, after which current_screen is
    // null.
    screen->magic = SCREEN_MAGIC;
    EXPECT_EQ(close_scrn(screen), 0);
    EXPECT_EQ(current_screen, nullptr);
    screen = nullptr;
}

TEST_F(ScreenFresh, NothingDrawsOrPresentsWithoutAScreen) {
    // The surface pointer is kept before closing so the test can check that no later call writes
    // into it.
    uint8* pixels = screen->pixels;
    ASSERT_EQ(close_scrn(screen), 0);
    screen = nullptr;
    std::vector<uint8> before(pixels, pixels + 1024 * 768);
    // Every call below must do nothing without a current screen: the surface bytes must equal the
    // copy and nothing may be presented.
    headless_clear_presented();
    fill_rect(0, 0, 100, 100, 9);
    draw_frame(0, 0, 10, 10, 9);
    invert_rect(0, 0, 10, 10);
    text_pen = 9;
    print_string("ABC", 0, 20);
    print_fmt(0, 30, "%d", 5);
    refresh_rect(0, 0, 10, 10);
    show_pointer();
    hide_pointer();
    EXPECT_EQ(std::memcmp(before.data(), pixels, before.size()), 0);
    EXPECT_TRUE(headless_presented().empty());
    EXPECT_FALSE(pointer_shown);
}

TEST_F(ScreenFresh, CloseClosesRequestersNewestFirst) {
    const std::vector<uint8> before = snapshot();
    // Static storage keeps the requesters alive after the test body returns; they are reset below
    // because a static keeps its values between runs.
    static REQUESTER older{}, newer{};
    older = REQUESTER{};
    newer = REQUESTER{};
    // The requesters overlap, the newer one covering part of the older one, so the order in which
    // they are restored decides what ends up on the surface.
    older.x = 100, older.y = 100, older.width = 60, older.height = 40, older.border_pen = 5, older.fill_pen = 6;
    newer.x = 130, newer.y = 120, newer.width = 60, newer.height = 40, newer.border_pen = 7, newer.fill_pen = 8;
    ASSERT_NE(open_requester(&older), nullptr);
    ASSERT_NE(open_requester(&newer), nullptr);
    uint8* pixels = screen->pixels;
    ASSERT_EQ(close_scrn(screen), 0);
    screen = nullptr;
    // After close_scrn, each requester's saved_pixels is expected to be back to null.
    EXPECT_EQ(older.saved_pixels, nullptr);
    EXPECT_EQ(newer.saved_pixels, nullptr);
    // Closing the newer one first lets the older one restore what lay beneath both.
    EXPECT_EQ(std::memcmp(before.data(), pixels, before.size()), 0);
}

// --- Palette -------------------------------------------------------------------

TEST_F(ScreenFresh, PaletteIsCopiedAndShown) {
    uint8 palette[768] = {};
    palette[3 * 1 + 0] = 63;  // colour 1 red
    set_screen_palette(palette);
    EXPECT_EQ(screen->palette[3], 63);
    EXPECT_EQ(window_pixel(500, 500), 0xFC0000u);
    set_screen_palette(nullptr);
    EXPECT_EQ(screen->palette[3], 63);
}

// --- Primitives -------------------------------------------------------------------

struct SHAPE_CASE {
    // name labels failures, draw performs the primitive, and expected holds the inclusive left,
    // top, right and bottom of the changed pixels followed by their count.
    const char* name;
    void (*draw)();
    PIXEL_BOX expected;
};

// Boxes are inclusive. A 5-pixel hline from x 10 ends at 14, a 4×3 frame changes its 10 perimeter
// pixels, and a 10×10 fill from (-5,-5) clips to 0..4 on both axes for 25 pixels. Cases that
// change nothing carry {1024, 768, -1, -1, 0}, whose corners are never compared. The long lines
// check that an x plus a length near INT32_MAX clips to the right edge: from 1000 the line covers
// 24 pixels, from -1000 all 1024, and from -0x7FFFFFFF it ends at -1 and draws nothing.
const SHAPE_CASE shape_cases[] = {
    {"hline", [] { draw_hline(10, 20, 5, 9); }, {10, 20, 14, 20, 5}},
    {"vline", [] { draw_vline(10, 20, 5, 9); }, {10, 20, 10, 24, 5}},
    {"fill", [] { fill_rect(10, 20, 4, 3, 9); }, {10, 20, 13, 22, 12}},
    {"fill zero height", [] { fill_rect(10, 20, 4, 0, 9); }, {1024, 768, -1, -1, 0}},
    {"fill negative width", [] { fill_rect(10, 20, -4, 3, 9); }, {1024, 768, -1, -1, 0}},
    {"frame", [] { draw_frame(10, 20, 4, 3, 9); }, {10, 20, 13, 22, 10}},
    {"fill across top left", [] { fill_rect(-5, -5, 10, 10, 9); }, {0, 0, 4, 4, 25}},
    {"fill across bottom right", [] { fill_rect(1020, 765, 10, 10, 9); }, {1020, 765, 1023, 767, 12}},
    {"hline very long", [] { draw_hline(1000, 700, 0x7FFFFFFF, 9); }, {1000, 700, 1023, 700, 24}},
    {"hline from far left", [] { draw_hline(-1000, 700, 0x7FFFFFFF, 9); }, {0, 700, 1023, 700, 1024}},
    {"hline ending left of the surface", [] { draw_hline(-0x7FFFFFFF, 700, 0x7FFFFFFF, 9); }, {1024, 768, -1, -1, 0}},
    {"vline off the left", [] { draw_vline(-1, 100, 10, 9); }, {1024, 768, -1, -1, 0}},
    {"vline below the bottom", [] { draw_vline(5, 768, 10, 9); }, {1024, 768, -1, -1, 0}},
    {"frame around the surface", [] { draw_frame(-1, -1, 1026, 770, 9); }, {1024, 768, -1, -1, 0}},
    {"frame on the edges", [] { draw_frame(0, 0, 1024, 768, 9); }, {0, 0, 1023, 767, 2 * 1024 + 2 * 766}},
};

TEST_F(ScreenFresh, PrimitivesTouchExactlyTheirPixelsClippedToTheSurface) {
    const std::vector<uint8> blank = snapshot();
    for (const SHAPE_CASE& c : shape_cases) {
        // Each case starts from the same blank surface, so only its own changes are measured.
        std::memcpy(screen->pixels, blank.data(), blank.size());
        c.draw();
        PIXEL_BOX box = changed_since(blank);
        EXPECT_EQ(box.count, c.expected.count) << c.name;
        // The box corners mean something only when at least one pixel changed.
        if (c.expected.count > 0) {
            EXPECT_EQ(box.left, c.expected.left) << c.name;
            EXPECT_EQ(box.top, c.expected.top) << c.name;
            EXPECT_EQ(box.right, c.expected.right) << c.name;
            EXPECT_EQ(box.bottom, c.expected.bottom) << c.name;
        }
    }
}

TEST_F(ScreenFresh, BevelDarkPenWinsTwoCorners) {
    // A 10×6 bevel at (100,200) uses light pen 2 and dark pen 3. Where the edges meet, the top
    // right and bottom left corners take the dark pen, and the inside keeps background pen 1.
    draw_bevel(100, 200, 10, 6, 2, 3);
    EXPECT_EQ(px(100, 200), 2);  // top left: light
    EXPECT_EQ(px(109, 200), 3);  // top right: dark
    EXPECT_EQ(px(100, 205), 3);  // bottom left: dark
    EXPECT_EQ(px(109, 205), 3);  // bottom right: dark
    EXPECT_TRUE(all_pen(101, 200, 8, 1, 2));
    EXPECT_TRUE(all_pen(100, 201, 1, 4, 2));
    EXPECT_TRUE(all_pen(101, 205, 8, 1, 3));
    EXPECT_TRUE(all_pen(109, 201, 1, 4, 3));
    EXPECT_TRUE(all_pen(101, 201, 8, 4, 1));  // inside untouched
}

TEST_F(ScreenFresh, InvertTwiceRestoresAndClips) {
    // Fills a 16×16 block at (500,300) with the values 0 to 255, row by row, so every byte value
    // is inverted once.
    for (int i = 0; i < 256; i++) screen->pixels[300 * 1024 + 500 + i % 16 + (i / 16) * 1024] = uint8(i);
    const std::vector<uint8> before = snapshot();
    invert_rect(500, 300, 16, 16);
    // Inversion maps v to 255 - v: 0 becomes 255, 1 becomes 254, and the 255 at (515,315) becomes
    // 0.
    EXPECT_EQ(px(500, 300), 255);
    EXPECT_EQ(px(515, 315), 0);
    EXPECT_EQ(px(501, 300), 254);
    invert_rect(500, 300, 16, 16);
    EXPECT_EQ(changed_since(before).count, 0);
    // The rectangle clips to columns 1020..1023 and rows 760..767, which is 4×8 = 32 pixels; the
    // corner was pen 1 and becomes 254.
    invert_rect(1020, 760, 100, 100);
    PIXEL_BOX box = changed_since(before);
    EXPECT_EQ(box.count, 4 * 8);
    EXPECT_EQ(px(1023, 767), 254);
}

// --- Presenting -------------------------------------------------------------------

TEST_F(ScreenFresh, RefreshRectAcceptsInsideAndClipsAtTheEdges) {
    // A rectangle that lies inside is presented exactly as given. (1000,760,100,100) is cut to
    // 24×8, and (1023,767,5,5) to the single last pixel.
    refresh_rect(10, 20, 30, 40);
    EXPECT_TRUE(presented(10, 20, 30, 40));
    headless_clear_presented();
    refresh_rect(1000, 760, 100, 100);
    EXPECT_TRUE(presented(1000, 760, 24, 8));
    headless_clear_presented();
    refresh_rect(1023, 767, 5, 5);
    EXPECT_TRUE(presented(1023, 767, 1, 1));
    headless_clear_presented();
    // Refused or empty once clipped.
    refresh_rect(-1, 0, 10, 10);
    refresh_rect(0, -1, 10, 10);
    refresh_rect(1024, 0, 10, 10);
    refresh_rect(1025, 0, 10, 10);
    refresh_rect(0, 769, 10, 10);
    refresh_rect(5, 5, -3, 10);
    EXPECT_TRUE(headless_presented().empty());
}

TEST_F(ScreenFresh, RefreshRectShowsTheDrawing) {
    fill_rect(200, 200, 4, 4, 3);
    EXPECT_EQ(window_pixel(201, 201), 0x000000u);  // drawing never presents by itself
    refresh_rect(200, 200, 4, 4);
    // Pen 3's default components (0, 32, 63), scaled by four, give 0x0080FC once presented.
    EXPECT_EQ(window_pixel(201, 201), 0x0080FCu);
    refresh_screen(screen);
    EXPECT_TRUE(presented(0, 0, 1024, 768));
}

// --- Pointer -------------------------------------------------------------------

TEST_F(ScreenFresh, HidePresentsTheShapeRectangleCutAtTheEdges) {
    // Hiding presents the area under the pointer: an 11×19 rectangle that starts one pixel up and
    // left of the mouse, so (99,49) for (100,50). At the origin it starts at (0,0) with the full
    // size, and at (1020,760) the right and bottom edges cut it to 5×9.
    struct { int x, y; PRESENTED_RECT rect; } cases[] = {
        {100, 50, {99, 49, 11, 19}},
        {0, 0, {0, 0, 11, 19}},
        {1020, 760, {1019, 759, 5, 9}},
    };
    for (const auto& c : cases) {
        mouse_x = sint16(c.x);
        mouse_y = sint16(c.y);
        show_pointer();
        EXPECT_TRUE(pointer_shown);
        headless_clear_presented();
        hide_pointer();
        EXPECT_FALSE(pointer_shown);
        ASSERT_EQ(headless_presented().size(), 1u) << c.x << "," << c.y;
        EXPECT_TRUE(presented(c.rect.x, c.rect.y, c.rect.width, c.rect.height)) << c.x << "," << c.y;
        headless_clear_presented();
        hide_pointer();  // already hidden: presents nothing
        EXPECT_TRUE(headless_presented().empty());
    }
}

TEST_F(ScreenFresh, PointerOutsideTheSurfaceDoesNothing) {
    hide_pointer();
    // Positions past an edge or negative are expected to leave the pointer hidden.
    for (auto pos : {std::pair<int, int>{-1, 10}, {10, -3}, {1025, 10}, {10, 769}}) {
        mouse_x = sint16(pos.first);
        mouse_y = sint16(pos.second);
        show_pointer();
        EXPECT_FALSE(pointer_shown) << pos.first << "," << pos.second;
    }
    mouse_x = 10;
    mouse_y = 10;
    show_pointer();
    // If the mouse moves off the surface after the pointer is shown, hide_pointer presents nothing
    // and pointer_shown stays true.
    mouse_x = -5;
    headless_clear_presented();
    hide_pointer();
    EXPECT_TRUE(pointer_shown);  // hiding outside leaves the flag alone
    EXPECT_TRUE(headless_presented().empty());
}

TEST(ScreenPointer, NothingBeforeTheFirstScreen) {
    reset_window_system();
    // With no screen opened since the reset, neither show_pointer nor def_pointer is expected to
    // set pointer_shown.
    show_pointer();
    hide_pointer();
    EXPECT_FALSE(pointer_shown);
    def_pointer();
    show_pointer();
    EXPECT_FALSE(pointer_shown);
    reset_window_system();
}

TEST_F(ScreenFresh, NewShapeHidesTheOldOne) {
    static const uint8 dot[4] = {1, 1, 1, 1};
    mouse_x = 300;
    mouse_y = 300;
    show_pointer();
    headless_clear_presented();
    // Changing the shape while the pointer is shown presents the old 11×19 rectangle. The next
    // hide presents only the 2×2 area at the mouse itself, because the new shape's third and
    // fourth arguments are 0.
    set_pointer_shape(2, 2, 0, 0, dot);
    EXPECT_TRUE(presented(299, 299, 11, 19));
    show_pointer();
    headless_clear_presented();
    hide_pointer();
    EXPECT_TRUE(presented(300, 300, 2, 2));
}

}  // namespace
