// Paint mode: the brush pointers, painting into page and mirror, the zoom,
// the map buffer, clearing, the face picks of paint mode, the preview box
// and the snapshot read back by other programs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/view_fixture.h"
#include "textures/textures.h"

namespace {

// Checks the texture editor's paint mode on the headless view fixture. Each test builds a page and
// its RGB mirror with give_page, sets a selection through the two corners, drives the editor's
// handlers and compares page texels, mirror bytes, screen pixels, presented rectangles, status
// text and logged question boxes. SetUp fills game_palette from a formula, so an expected mirror
// colour is a palette entry times 4. The snapshot tests write a PCX file and read it back with a
// Python Pillow helper and with ImageMagick's convert, comparing palette and pixels with the view.
// WX, WY is the top-left of the texture window, 672, 24.
const int WX = 1024 - 352, WY = 24;          // the texture window
// Top-left of the preview box, read as 220 x 66 pixels below; it starts ten rows under row 536,
// the bottom row of the zoom's frame (WY - 1 + 514 - 1).
const int PX = 672, PY = 546;                // the preview box
// Command prefix for the Python helper in the source tree; run appends the arguments and sends
// stderr to a file in the test folder.
const std::string PILLOW = "/usr/bin/python3 " + std::string(KINETOR_SOURCE_DIR) + "/tests/textures/pillow_tool.py";

// Fixture for paint mode. Helpers set globals directly rather than going through the screen,
// except paint_click, which enters through the same handler a mouse press would reach.
class Paint : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        // Starts each test with an empty box log, so box_log() holds only the questions this test
        // asks.
        clear_box_log();
        // Each channel is (c + 20 k) % 64 and fits in 6 bits. Colour 9 uses entries 27, 28 and 29,
        // which hold 9, 29 and 49, so its mirror bytes are expected as 36, 116 and 196.
        for (int c = 0; c < 256; c++)
            for (int k = 0; k < 3; k++) game_palette[c * 3 + k] = uint8((c + 20 * k) % 64);
    }
    // A page of `rows` whose texel (x, y) is (x + 3 y) % 200 + 20, and a mirror
    // of `mirror_rows` rows of (x, y, 7).
    void give_page(int rows, int mirror_rows = -1) {
        // A negative count gives the mirror as many rows as the page; the copy test passes a
        // shorter mirror to reach past its end.
        if (mirror_rows < 0) mirror_rows = rows;
        texture_page.width = 256;
        texture_page.height = rows;
        // Rows of 256 texels, followed by TEXTURE_PAGE_TAIL zero bytes after the last row.
        texture_page.texels.assign(size_t(256 * rows + TEXTURE_PAGE_TAIL), 0);
        // Texel values stay in 20..219, for example (10, 5) gives 45. The paint colours 0, 9 and
        // 11 used below therefore never occur unpainted, so any texel holding one of them was
        // written by the code under test.
        for (int y = 0; y < rows; y++)
            for (int x = 0; x < 256; x++) texture_page.texels[size_t(y) * 256 + x] = uint8((x + 3 * y) % 200 + 20);
        rgb_mirror.width = 256;
        rgb_mirror.height = mirror_rows;
        // Three bytes per texel, in the same row-major order as the page.
        rgb_mirror.rgb.assign(size_t(256 * 3 * mirror_rows), 0);
        for (int y = 0; y < mirror_rows; y++)
            for (int x = 0; x < 256; x++) {
                uint8* m = &rgb_mirror.rgb[(size_t(y) * 256 + x) * 3];
                // Each mirror texel records its own column and row, so a copied RGB byte shows
                // which texel it came from. Rows stay under 256, so the row byte does not wrap.
                m[0] = uint8(x), m[1] = uint8(y), m[2] = 7;
            }
        lend_texture_page();
    }
    // The right corner is one past the last texel. select(0, 0, 16, 16) gives a 16-wide map in the
    // copy test.
    void select(int x0, int y0, int x1, int y1) {
        left_corner = TEXTURE_CORNER{x0, y0};
        right_corner = TEXTURE_CORNER{x1, y1};
    }
    uint8 page(int x, int y) const { return texture_page.texels[size_t(y) * 256 + x]; }
    const uint8* mirror(int x, int y) const { return &rgb_mirror.rgb[(size_t(y) * 256 + x) * 3]; }
    // Sets both the mouse globals and the event coordinates, because the click handler may read
    // either one.
    void paint_click(int x, int y, int bits) {
        mouse_x = sint16(x), mouse_y = sint16(y), mouse_buttons = sint16(bits);
        event.x = mouse_x, event.y = mouse_y;
        texture_paint_click();
        // Releases the buttons after the call, so the next helper call or handler does not see a
        // held button.
        mouse_buttons = 0;
    }
    // The zoom window with its frame.
    std::vector<uint8> zoom_pixels() { return screen_pixels(WX - 1, WY - 1, 258, 514); }
    // Returns the raw status from std::system, which is 0 when the command exits with 0.
    int run(const std::string& command) { return std::system((command + " 2>" + path("stderr.txt")).c_str()); }
};

// Each pointer is a 24 x 24 byte image compared with a golden file. The hot spot moves two pixels
// up and left for each size step, from 12 for 1x1 to 6 for 4x4.
TEST_F(Paint, BrushPointersArePixelExact) {
    const int hot[4] = {12, 10, 8, 6};
    // Per size: two diagonal pixels that must be 2, and the row and column where the arms must be
    // 1 (column 11 and row 12).
    const int low[4] = {10, 8, 6, 4}, high[4] = {13, 15, 17, 19}, arm_end[4] = {7, 5, 4, 2};
    for (int n = 1; n <= 4; n++) {
        const BRUSH_POINTER& p = brush_pointer(n);
        EXPECT_TRUE(matches_golden("brush_pointer_" + std::to_string(n), p.pixels, 24, 24, 24));
        EXPECT_EQ(p.hot_x, hot[n - 1]);
        EXPECT_EQ(p.hot_y, hot[n - 1]);
        auto at = [&](int x, int y) { return p.pixels[y * 24 + x]; };
        EXPECT_EQ(at(low[n - 1], low[n - 1]), 2);
        EXPECT_EQ(at(high[n - 1], high[n - 1]), 2);
        EXPECT_EQ(at(11, arm_end[n - 1]), 1);
        EXPECT_EQ(at(12, arm_end[n - 1] + 1), n == 1 ? 0 : 0);
        EXPECT_EQ(at(arm_end[n - 1], 12), 1);
        EXPECT_EQ(at(0, 0), 0);
        EXPECT_EQ(at(12, 12), n == 1 ? 0 : 0) << "the centre stays clear";
    }
}

// Each brush entry sets the size, switches to PAINT_STATE and installs that brush's pointer.
TEST_F(Paint, BrushEntriesSetSizeAndEnterPaintMode) {
    give_page(256);
    select(0, 0, 64, 64);
    const HANDLER entries[4] = {brush_1x1, brush_2x2, brush_3x3, brush_4x4};
    for (int n = 1; n <= 4; n++) {
        editor_state = 0;
        entries[n - 1](nullptr);
        EXPECT_EQ(brush_size, n);
        EXPECT_EQ(editor_state, PAINT_STATE);
        EXPECT_EQ(screen_state.pointer_hot_x, brush_pointer(n).hot_x);
        // Compares pointers, not bytes: the screen must use the brush's own pixel array.
        EXPECT_EQ(screen_state.pointer_pixels, brush_pointer(n).pixels);
    }
    // Without a page EDIT only sets the panel's mode.
    reset_texture_page();
    editor_state = 0;
    info_panel_mode = INFO_STATISTICS;
    // With no page, the paint-mode entry leaves editor_state at 0 and only switches the panel to
    // INFO_TEXTURE.
    texture_paint_mode_on(nullptr);
    EXPECT_EQ(editor_state, 0);
    EXPECT_EQ(info_panel_mode, INFO_TEXTURE);
}

TEST_F(Paint, PaintTexelsPerBrushSize) {
    struct Case {
        const char* what;
        int size, x, y;
        int x0, y0, x1, y1;  // selection
        std::vector<std::pair<int, int>> painted;  // map texels
    };
    // x and y are texels relative to the selection's top-left. A brush covers x to x + size - 1 on
    // each axis, clipped to the map. For example, size 3 at (-1, -1) covers -1..1 and keeps 0 and
    // 1 on each axis, four texels. Size 4 at (31, 31) in a 32 x 32 map keeps only (31, 31).
    const Case cases[] = {
        {"1x1 inside", 1, 3, 4, 0, 0, 32, 32, {{3, 4}}},
        {"2x2 inside", 2, 3, 4, 0, 0, 32, 32, {{3, 4}, {4, 4}, {3, 5}, {4, 5}}},
        {"3x3 at the corner", 3, -1, -1, 0, 0, 32, 32, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {"4x4 at dx -8 paints columns 0 and 1", 4, -2, 0, 0, 0, 32, 32,
         {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}}},
        {"4x4 at the map's last row and column", 4, 31, 31, 224, 224, 256, 256, {{31, 31}}},
        {"2x2 past the map paints nothing", 2, 32, 0, 0, 0, 32, 32, {}},
    };
    for (const Case& c : cases) {
        // Colour 0 is checked apart from the others because its mirror texel becomes the key
        // colour 255, 0, 255 instead of a palette colour.
        for (uint8 colour : {uint8(0), uint8(9)}) {
            give_page(256);
            select(c.x0, c.y0, c.x1, c.y1);
            brush_size = c.size;
            const std::vector<uint8> before = texture_page.texels;
            // The return value counts the texels the brush changed.
            EXPECT_EQ(paint_texels(c.x, c.y, colour), sint32(c.painted.size())) << c.what;
            std::vector<uint8> want = before;
            for (auto [x, y] : c.painted) {
                want[size_t(c.y0 + y) * 256 + size_t(c.x0 + x)] = colour;
                const uint8* m = mirror(c.x0 + x, c.y0 + y);
                if (colour == 0) {
                    EXPECT_EQ(m[0], 255);
                    EXPECT_EQ(m[1], 0);
                    EXPECT_EQ(m[2], 255);
                } else {
                    EXPECT_EQ(m[0], game_palette[27] * 4);
                    EXPECT_EQ(m[1], game_palette[28] * 4);
                    EXPECT_EQ(m[2], game_palette[29] * 4);
                }
            }
            EXPECT_EQ(texture_page.texels, want) << c.what;
            // The same stroke again changes no texel and must return 0, so the count covers only
            // texels whose value changed.
            EXPECT_EQ(paint_texels(c.x, c.y, colour), 0) << "a repaint: " << c.what;
        }
    }
}

TEST_F(Paint, ADragPaintsAndARepaintRedrawsNoZoom) {
    give_page(256);
    select(0, 0, 64, 64);
    // A click at window (9, 9) falls on texel (2, 2) at four screen pixels per texel, and the 3x3
    // brush then covers texels 2..4 on each axis.
    brush_3x3(nullptr);
    left_colour = 9;
    headless_clear_presented();
    paint_click(WX + 9, WY + 9, 1);
    EXPECT_EQ(page(2, 2), 9);
    EXPECT_EQ(page(4, 4), 9);
    EXPECT_EQ(px(WX + 9, WY + 9), 9);
    // True when one of the presented rectangles starts at the zoom frame's corner, meaning the
    // zoom was sent to the screen.
    auto zoom_presented = [] {
        for (const PRESENTED_RECT& r : headless_presented())
            if (r.x == WX - 1 && r.y == WY - 1) return true;
        return false;
    };
    EXPECT_TRUE(zoom_presented());
    headless_clear_presented();
    paint_click(WX + 9, WY + 9, 1);
    // An identical second click changes no texel, so the zoom must not be presented again.
    EXPECT_FALSE(zoom_presented());
    // Painting stops at dy 275; dx -1 to -3 paint column hs.
    brush_1x1(nullptr);
    select(0, 0, 64, 256);
    right_colour = 11;
    // Right button with right_colour. At four screen rows per texel, dy 275 lands on row 68 and
    // must be painted. dy 276 would reach row 69, which must stay unpainted.
    paint_click(WX - 3, WY + 275, 2);
    EXPECT_EQ(page(0, 68), 11);
    paint_click(WX, WY + 276, 2);
    EXPECT_NE(page(0, 69), 11);
}

TEST_F(Paint, ZoomFillsFourByFourAndScrolls) {
    give_page(256);
    select(0, 0, 64, 64);
    // Entering paint mode with a 64 x 64 selection draws the zoom. Each texel fills a 4 x 4 block,
    // so the map covers 256 x 256 pixels and the outline in colour 1 runs just outside it.
    texture_paint_mode_on(nullptr);
    std::vector<uint8> z = zoom_pixels();
    EXPECT_TRUE(matches_golden("texture_zoom_64x64", z.data(), 258, 514, 258));
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) ASSERT_EQ(px(WX + x, WY + y), page(x / 4, y / 4)) << x << "," << y;
    EXPECT_EQ(px(WX + 100, WY + 256), 1) << "the outline under the map";
    EXPECT_EQ(px(WX + 100, WY + 257), 0);
    EXPECT_EQ(px(WX - 1, WY + 100), 1) << "left of it";
    EXPECT_EQ(px(WX + 100, WY - 1), 1) << "above it";

    // A 32 x 96 map is taller than the zoom shows, so the page slider is given 96 rows in total
    // with 64 rows visible.
    select(0, 0, 32, 96);
    texture_paint_mode_on(nullptr);
    GADGET& slider = main_layout().gadgets[G_TEXTURE_SLIDER];
    EXPECT_EQ(slider.total, 96);
    EXPECT_EQ(slider.visible, 64);
    slider.slider_top = 32;
    const sint32 page_row = texture_page.scroll_row;
    EVENT e{};
    e.gadget = &slider;
    // With slider_top 32, the handler scrolls the zoom to map row 32 and leaves the page view's
    // scroll_row untouched.
    slider.handler(&e);  // the page slider scrolls the zoom in paint mode
    EXPECT_EQ(texture_page.scroll_row, page_row);
    // Window rows 4 r hold map row 32 + r. Rows 32 to 95 fill 256 pixels, so pixel row 256 is the
    // outline and row 257 lies past the map.
    for (int r = 0; r < 64; r++) ASSERT_EQ(px(WX + 1, WY + 4 * r + 1), page(0, 32 + r)) << r;
    EXPECT_EQ(px(WX + 1, WY + 4 * 64 + 1), 0) << "nothing past row 95";
    EXPECT_EQ(px(WX + 10, WY + 256), 1) << "the bottom edge";
    EXPECT_EQ(px(WX + 10, WY - 1), 0) << "the top edge is scrolled off";
    z = zoom_pixels();
    EXPECT_TRUE(matches_golden("texture_zoom_32x96_scrolled", z.data(), 258, 514, 258));
}

TEST_F(Paint, TheOutlineAtAndPastEachEdge) {
    give_page(256);
    struct Case {
        int w, h, hs, vs;
        bool top, bottom, left, right;
    };
    const Case cases[] = {
        {64, 128, 0, 0, true, true, true, true},    // R = 256, B = 512: both at the edge
        {128, 200, 64, 72, false, true, false, true},  // scrolled past the left and top; B = 512
        {32, 32, 0, 0, true, true, true, true},
    };
    for (const Case& c : cases) {
        select(0, 0, c.w, c.h);
        texture_paint_mode_on(nullptr);
        main_layout().gadgets[G_ZOOM_SLIDER].slider_top = c.hs;
        main_layout().gadgets[G_TEXTURE_SLIDER].slider_top = c.vs;
        draw_texture_zoom();
        // Zoom-space edges of the map after scrolling by hs columns and vs rows. For 128 x 200 at
        // (64, 72): L = -256, T = -288, R = 256 and B = 512, so only the right and bottom edges
        // fall in the 256 x 512 window.
        const int L = -4 * c.hs, T = -4 * c.vs, R = L + 4 * c.w, B = T + 4 * c.h;
        // Sample points two pixels inside the visible part of the map, along each edge.
        const int mx = std::max(L, 0) + 2, my = std::max(T, 0) + 2;
        // An edge counts as drawn only when it lies in the window and its pixel holds outline
        // colour 1.
        EXPECT_EQ(T >= 0 && px(WX + mx, WY + T - 1) == 1, c.top) << c.w << "x" << c.h;
        EXPECT_EQ(B <= 512 && px(WX + mx, WY + B) == 1, c.bottom) << c.w << "x" << c.h;
        EXPECT_EQ(L >= 0 && px(WX + L - 1, WY + my) == 1, c.left) << c.w << "x" << c.h;
        EXPECT_EQ(R <= 256 && px(WX + R, WY + my) == 1, c.right) << c.w << "x" << c.h;
    }
}

TEST_F(Paint, CopyAndPasteByteExactInPageAndMirror) {
    give_page(256);
    select(0, 0, 16, 16);
    copy_tmap_to_buffer(nullptr);
    EXPECT_STREQ(status_line.text, "Map Copied to Buffer..");
    ASSERT_EQ(map_buffer.width, 16);
    // The buffer is row-major at the map's width, so index 17 is texel (1, 1), and its mirror row
    // byte reads 1.
    EXPECT_EQ(map_buffer.texels[17], page(1, 1));
    EXPECT_EQ(map_buffer.rgb[17 * 3 + 1], 1);
    // The selection is 32 x 8 but the buffer is 16 x 16, so only the 16 x 8 overlap at (64, 128)
    // may change.
    select(64, 128, 96, 136);  // 32 x 8
    std::vector<uint8> page_before = texture_page.texels, mirror_before = rgb_mirror.rgb;
    paste_tmap_from_buffer(nullptr);
    EXPECT_STREQ(status_line.text, "Map Copied from Buffer..");
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            // Inside the overlap a pixel must equal the buffer's source texel. Everywhere else the
            // page and mirror must be unchanged.
            const bool inside = x >= 64 && x < 80 && y >= 128 && y < 136;
            const int sx = inside ? x - 64 : x, sy = inside ? y - 128 : y;
            ASSERT_EQ(page(x, y), page_before[size_t(sy) * 256 + sx]) << x << "," << y;
            ASSERT_EQ(0, std::memcmp(mirror(x, y), &mirror_before[(size_t(sy) * 256 + sx) * 3], 3)) << x << "," << y;
        }
    // A mirror shorter than the page: the unreadable bytes come as the key colour.
    give_page(256, 100);
    // Rows 96 to 103 are selected, but the mirror ends at row 99.
    select(0, 96, 8, 104);
    copy_tmap_to_buffer(nullptr);
    EXPECT_EQ(map_buffer.rgb[0], 0);
    // Buffer texel 0 is mirror (0, 96), which still exists, so its bytes are its own position.
    EXPECT_EQ(map_buffer.rgb[1], 96);
    // Buffer index 32 is map row 4, page row 100, which lies past the mirror and so reads as the
    // key colour.
    EXPECT_EQ(map_buffer.rgb[(4 * 8) * 3 + 0], 255);
    EXPECT_EQ(map_buffer.rgb[(4 * 8) * 3 + 1], 0);
    EXPECT_EQ(map_buffer.rgb[(4 * 8) * 3 + 2], 255);
    paste_tmap_from_buffer(nullptr);  // the rows past the mirror are not written
    // The paste must not grow the mirror to cover the rows it lacks.
    EXPECT_EQ(rgb_mirror.rgb.size(), size_t(256 * 3 * 100));
}

TEST_F(Paint, AnEmptyBufferPastesNothingAndSaysSo) {
    give_page(64);
    select(0, 0, 16, 16);
    const std::vector<uint8> before = texture_page.texels;
    // Nothing was copied in this test, so the buffer pastes nothing, yet the status still reads
    // the same as after a paste.
    paste_tmap_from_buffer(nullptr);
    EXPECT_STREQ(status_line.text, "Map Copied from Buffer..");
    EXPECT_EQ(texture_page.texels, before);
}

TEST_F(Paint, ClearAsksAndCancelChangesNothing) {
    give_page(64);
    select(8, 8, 16, 12);
    right_colour = 0;
    const std::vector<uint8> before = texture_page.texels, mirror_before = rgb_mirror.rgb;
    // The scripted answer 0 closes the question without clearing; the answer 1 below lets the
    // clear go ahead.
    box_script_answer(0);
    clear_texture_map(nullptr);
    EXPECT_EQ(box_log().back(), "Clear This Texture Map ?");
    EXPECT_EQ(texture_page.texels, before);
    EXPECT_EQ(rgb_mirror.rgb, mirror_before);
    box_script_answer(1);
    clear_texture_map(nullptr);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 256; x++) {
            const bool inside = x >= 8 && x < 16 && y >= 8 && y < 12;
            // Texels in 8..15 x 8..11 must read 0 with mirror red byte 255; all others keep their
            // values.
            ASSERT_EQ(page(x, y), inside ? 0 : before[size_t(y) * 256 + x]);
            if (inside) {
                ASSERT_EQ(mirror(x, y)[0], 255);
            }
        }
}

TEST_F(Paint, WithoutAMapNothingChangesAndTheReasonIsShown) {
    // No page.
    for (HANDLER command : {copy_tmap_to_buffer, paste_tmap_from_buffer, clear_texture_map}) {
        command(nullptr);
        EXPECT_STREQ(status_line.text, "No texture page: load textures before texturing faces");
    }
    // Clear must refuse before asking its question.
    EXPECT_TRUE(box_log().empty()) << "no question without a page";
    // A selection past the page: index 0.
    give_page(32);
    select(0, 16, 16, 48);
    const std::vector<uint8> before = texture_page.texels;
    for (HANDLER command : {copy_tmap_to_buffer, paste_tmap_from_buffer}) {
        command(nullptr);
        // Both commands show why they refused, and clear, even when answered yes, leaves the page
        // and the buffer unchanged.
        EXPECT_STREQ(status_line.text, "The selection is no texture map: face left as it was");
    }
    box_script_answer(1);
    clear_texture_map(nullptr);
    EXPECT_EQ(texture_page.texels, before);
    EXPECT_EQ(map_buffer.width, 0);
    // The zoom and the preview draw empty.
    editor_state = PAINT_STATE;
    draw_texture_zoom();
    for (uint8 p : screen_pixels(WX, WY, 256, 512)) ASSERT_EQ(p, 0);
    for (uint8 p : screen_pixels(PX, PY, 220, 66)) ASSERT_EQ(p, 0);
}

// A quad facing the camera at the view's centre with a texture word.
EDIT_OBJECT& textured(int slot, sint16 type, sint16 word, int corners) {
    // With 3 corners this builds a right triangle with legs of 120 units; any other count builds
    // an 80 x 80 square. Both lie in the z = 0 plane.
    if (corners == 3)
        return make_object(slot, KIND_LIGHT_SOURCED, {{-40, -40, 0}, {80, -40, 0}, {-40, 80, 0}},
                           {make_face(3, type, word, 0, 1, 2)});
    return make_object(slot, KIND_LIGHT_SOURCED, {{-40, -40, 0}, {40, -40, 0}, {40, 40, 0}, {-40, 40, 0}},
                       {make_face(4, type, word, 0, 1, 2, 3)});
}

TEST_F(Paint, PaintModePicksTakeAMapOnlyInUseAndInsideThePage) {
    give_page(256);
    // Reset before each case, because a search frees the maps no face names.
    auto give_maps = [] {  // each search frees the maps no face names
        // Offset is row * 256 + column, and each size field is (size << 8) - 1. So map 5 spans
        // columns 32..47 and rows 64..71, giving the rectangle {32, 64, 48, 72}.
        texture_info[5] = TEXTURE_INFO{64 * 256 + 32, (16 << 8) - 1, (8 << 8) - 1};
        texture_info[6] = TEXTURE_INFO{128 * 256 + 0, (32 << 8) - 1, (32 << 8) - 1};
        // Rows 250 to 281 run past the 256-row page.
        texture_info[7] = TEXTURE_INFO{250 * 256 + 240, (32 << 8) - 1, (32 << 8) - 1};  // past the page
    };
    struct Case {
        const char* what;
        sint16 type, word;
        int corners;
        TEXTURE_RECT want;
        sint32 flip, rotation;
    };
    // The selection set before each click. A pick that is refused must leave it as it was.
    const TEXTURE_RECT unchanged = {0, 0, 4, 4};
    const Case cases[] = {
        {"flipped quad", FT_GTMAP4, -5, 4, {32, 64, 48, 72}, 1, 0},
        {"triangle", FT_GTMAP3, sint16(0x8000 | (2 << 13) | 6), 3, {0, 128, 32, 160}, 1, 2},
        {"free map", FT_GTMAP4, 9, 4, unchanged, 0, 0},
        {"index 600", FT_GTMAP4, 600, 4, unchanged, 0, 0},
        {"past the page", FT_GTMAP4, 7, 4, unchanged, 0, 0},
    };
    for (const Case& c : cases) {
        reset_object_model();
        give_maps();
        textured(0, c.type, c.word, c.corners);
        compile_all();
        select(0, 0, 4, 4);
        texture_rotation = 0, texture_flip = 0;
        editor_state = PAINT_STATE;
        // The centre of the 3D view, 472 / 2 by 10 + 496 / 2, where the face lies.
        paint_click(236, 258, 1);
        const TEXTURE_RECT r = texture_selection();
        EXPECT_EQ(r.x0, c.want.x0) << c.what;
        EXPECT_EQ(r.y0, c.want.y0) << c.what;
        EXPECT_EQ(r.x1, c.want.x1) << c.what;
        EXPECT_EQ(r.y1, c.want.y1) << c.what;
        EXPECT_EQ(texture_flip, c.flip) << c.what;
        EXPECT_EQ(texture_rotation, c.rotation) << c.what;
        EXPECT_EQ(picked_flag, 0);
    }
    // A face not textured: the previous pick comes back.
    reset_object_model();
    make_object(0, KIND_LIGHT_SOURCED, {{-40, -40, 0}, {40, -40, 0}, {40, 40, 0}, {-40, 40, 0}},
                {make_face(4, FT_GOURAUD4, 3, 0, 1, 2, 3)});
    compile_all();
    // Clicking a face that is not textured must bring back the pick that was held before.
    picked_object = 17, picked_face = 4;
    paint_click(236, 258, 1);
    EXPECT_EQ(picked_object, 17);
    EXPECT_EQ(picked_face, 4);
}

TEST_F(Paint, OnlyThePreviousPickRotates) {
    give_page(256);
    textured(0, FT_GTMAP4, 5, 4);
    texture_info[5] = TEXTURE_INFO{0, (16 << 8) - 1, (16 << 8) - 1};
    compile_all();
    editor_state = PAINT_STATE;
    // The right button rotates only the face that was picked before, so face 0 must keep vertex 0
    // until the left button picks it.
    picked_object = 0, picked_face = 3;  // another face was picked before
    paint_click(236, 258, 2);
    EXPECT_EQ(object_table[0].faces[0].vertex[0], 0);
    EXPECT_EQ(picked_face, 3);
    paint_click(236, 258, 1);  // the left button picks it
    paint_click(236, 258, 2);
    EXPECT_EQ(object_table[0].faces[0].vertex[0], 1);
    EXPECT_STREQ(status_line.text, "Texture Rotated");
}

TEST_F(Paint, PreviewAtEachOrientation) {
    give_page(256);
    // A map whose texels tell their corner apart.
    select(0, 0, 64, 64);
    // Each 32 x 32 quadrant gets its own value (40, 60, 80, 100), so a sample shows which corner
    // of the map was drawn there.
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) texture_page.texels[size_t(y) * 256 + x] = uint8(x < 32 ? (y < 32 ? 40 : 60) : (y < 32 ? 80 : 100));
    for (int flip = 0; flip < 2; flip++)
        for (int rotation = 0; rotation < 4; rotation++) {
            texture_flip = flip, texture_rotation = rotation;
            draw_texture_preview();
            const std::vector<uint8> box = screen_pixels(PX, PY, 220, 66);
            EXPECT_TRUE(matches_golden("texture_preview_f" + std::to_string(flip) + "_r" + std::to_string(rotation),
                                       box.data(), 220, 66, 220));
            // The first sample is the map as stored; the second mirrored when flipped.
            EXPECT_EQ(px(PX + 5, PY + 5), 40);
            // The second view begins 74 pixels to the right. When flipped, its top-left sample
            // shows the top-right quadrant's 80.
            EXPECT_EQ(px(PX + 74 + 5, PY + 5), flip ? 80 : 40);
        }
}

TEST_F(Paint, PreviewClicksOnEachSideOfTheBoxEdges) {
    give_page(256);
    select(0, 0, 64, 64);
    struct Case {
        int dx, dy;
        int flip, rotation;
    };
    // Columns 74..137 toggle the flip and 148..211 step the rotation, on rows 0..63 of the box.
    // The cases sit one pixel on each side of those limits.
    const Case cases[] = {{73, 10, 0, 0},  {74, 10, 1, 0},  {137, 10, 1, 0}, {138, 10, 0, 0}, {147, 10, 0, 0},
                          {148, 10, 0, 1}, {211, 63, 0, 1}, {212, 10, 0, 0}, {100, -1, 0, 0}, {100, 64, 0, 0},
                          {150, 0, 0, 1}};
    for (const Case& c : cases) {
        texture_flip = 0, texture_rotation = 0;
        mouse_x = sint16(PX + c.dx), mouse_y = sint16(PY + c.dy);
        texture_preview_click();
        EXPECT_EQ(texture_flip, c.flip) << c.dx << "," << c.dy;
        EXPECT_EQ(texture_rotation, c.rotation) << c.dx << "," << c.dy;
    }
    // A step from rotation 3 wraps to 0.
    texture_rotation = 3;
    mouse_x = PX + 150, mouse_y = PY + 10;
    texture_preview_click();
    EXPECT_EQ(texture_rotation, 0);
}

TEST_F(Paint, APreviewClickInPaintModeOrientsTheLastPickedFaceIfStillThere) {
    give_page(256);
    select(0, 0, 16, 16);
    const int index = find_or_add_texture();
    textured(0, FT_GTMAP3, sint16(index), 3);
    compile_all();
    picked_object = 0, picked_face = 0;
    editor_state = PAINT_STATE;
    // Picked face 0 takes rotation 1 in bits 13 and 14 of its word, next to the map index.
    paint_click(PX + 150, PY + 10, 1);  // rotation 1
    EXPECT_EQ(object_table[0].faces[0].colour, sint16(index | (1 << 13)));
    // The picked face no longer exists, so the second click must leave the word as it is.
    picked_face = 5;  // gone
    paint_click(PX + 150, PY + 10, 1);
    EXPECT_EQ(object_table[0].faces[0].colour, sint16(index | (1 << 13)));
}

TEST_F(Paint, SnapshotIsTheViewAsItWasReadBackByPillowAndImageMagick) {
    textured(0, FT_GOURAUD4, 3, 4);
    // A flat face in one colour gives the snapshot a known view.
    object_table[0].faces[0].type = FT_FLAT4;
    object_table[0].faces[0].colour = 77;
    compile_all();
    print_objects();
    // The 472 x 496 view that starts on screen row 10. The snapshot must hold exactly these
    // pixels.
    const std::vector<uint8> view = screen_pixels(0, 10, 472, 496);
    headless_dialog_answer("snap");
    snapshot_to_pcx(nullptr);
    EXPECT_STREQ(status_line.text, " PCX File Saved");
    const std::string file = path("snap.PCX");
    std::vector<uint8> bytes = read_bytes(file);
    ASSERT_GT(bytes.size(), 128u + 769u);
    // PCX stores the inclusive maximum x and y little-endian at bytes 8 to 11, so 472 x 496 gives
    // 471 and 495.
    EXPECT_EQ(bytes[8] | bytes[9] << 8, 471);
    EXPECT_EQ(bytes[10] | bytes[11] << 8, 495);
    // The helper prints a header line, then 768 palette bytes, then one index per pixel.
    ASSERT_EQ(run(PILLOW + " decode '" + file + "' " + path("pillow.out") + " PCX"), 0);
    std::vector<uint8> out = read_bytes(path("pillow.out"));
    const std::string head = "OK P 472 496\n";
    ASSERT_GE(out.size(), head.size() + 768 + view.size());
    EXPECT_EQ(std::string(out.begin(), out.begin() + long(head.size())), head);
    // Palette entries are 6-bit values, so the file must hold each one times 4.
    for (int i = 0; i < 768; i++) ASSERT_EQ(out[head.size() + i], game_palette[i] * 4) << i;
    EXPECT_TRUE(std::equal(view.begin(), view.end(), out.begin() + long(head.size() + 768)));
    // ImageMagick: the same pixels through the palette.
    ASSERT_EQ(run("/usr/bin/convert '" + file + "' -depth 8 rgb:" + path("magick.rgb")), 0);
    std::vector<uint8> rgb = read_bytes(path("magick.rgb"));
    ASSERT_EQ(rgb.size(), view.size() * 3);
    for (size_t i = 0; i < view.size(); i++)
        for (int k = 0; k < 3; k++) ASSERT_EQ(rgb[i * 3 + k], game_palette[view[i] * 3 + k] * 4) << i;
}

// The snapshot writes the typed name with the extension PCX; the selector's
// question is about that file, not one that differs from it in case.
TEST_F(Paint, TheSnapshotsQuestionNamesTheFileItWrites) {
    // Points the file selector at the test folder, so the typed name resolves there.
    std::snprintf(shell.remembered_folder, PATH_CAPACITY, "%s", dir.c_str());
    shell.remembered_folder_set = true;
    struct Case {
        const char* present;
        const char* typed;
        const char* question;  // null: none
    } cases[] = {
        {"shot.PCX", "shot.pcx", "shot.PCX already exists.\nReplace it?"},
        {"shot.PCX", "shot", "shot.PCX already exists.\nReplace it?"},
        {"shot.pcx", "shot.pcx", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.present) + " / " + c.typed);
        // A file the test writes first, so that a case-differing name exists beside the one the
        // snapshot writes.
        write_text(path(c.present), "old");
        clear_box_log();
        // Only cases that expect a question queue an answer to it.
        if (c.question) box_script_answer(1);
        // Scripted input for the file selector: idle frames, the typed name, one key, more idle
        // frames, all queued before the call that consumes them.
        headless_script_idle(2);
        script_text(c.typed);
        headless_script_key(0x1C);
        headless_script_idle(2);
        snapshot_to_pcx(nullptr);
        EXPECT_STREQ(status_line.text, " PCX File Saved");
        if (c.question) {
            ASSERT_EQ(box_log().size(), 1u);
            EXPECT_EQ(box_log()[0], c.question);
        } else {
            EXPECT_TRUE(box_log().empty());
            // A lower-case file is a different file: it must keep its bytes, and no question is
            // asked about it.
            EXPECT_EQ(read_bytes(path(c.present)), std::vector<uint8>({'o', 'l', 'd'})) << "not the file written";
        }
        const std::vector<uint8> written = read_bytes(path("shot.PCX"));
        ASSERT_GT(written.size(), 128u);
        // The PCX signature byte.
        EXPECT_EQ(written[0], 0x0A);
        ::unlink(path("shot.PCX").c_str());
        ::unlink(path(c.present).c_str());
    }
}

TEST_F(Paint, SnapshotCancelWritesNothingAndAFolderGivesTheError) {
    headless_dialog_cancel();
    snapshot_to_pcx(nullptr);
    EXPECT_STREQ(status_line.text, " Save Aborted !");
    // A folder under the name the snapshot will write makes the save fail.
    ASSERT_EQ(mkdir(path("taken.PCX").c_str(), 0700), 0);
    headless_dialog_answer("taken.PCX");
    // Answers the error box the failed save shows.
    box_script_answer(1);  // the save's own error box
    snapshot_to_pcx(nullptr);
    EXPECT_STREQ(status_line.text, " PCX Saving Error");
    struct stat st {};
    ASSERT_EQ(stat(path("taken.PCX").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

}  // namespace
