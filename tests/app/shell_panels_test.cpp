/*
 * Tests the colour and panel drawing of a started headless editor. The cases are the palettes set
 * at start-up, the palette grid with its swatches and marks, the object list and statistics
 * panels, the FOV and CAM boxes, and the quit path's release of every array. Drawn text is
 * verified by clearing the same area and printing the expected string with print_fmt, which must
 * reproduce the pixels exactly. Objects and animations come from the model fixture's helpers and
 * are written straight into the editor's tables before drawing.
 */
#include <cstring>

#include "model/model_fixture.h"
#include "app/shell_fixture.h"

namespace {

using Palette = StartedEditorTest;

TEST_F(Palette, StartUpRampsAndEditorColours) {
    // Reads entry i as three consecutive bytes. The values checked stay within 0..63.
    auto rgb = [](const uint8* p, int i) { return std::vector<int>{p[3 * i], p[3 * i + 1], p[3 * i + 2]}; };
    EXPECT_EQ(rgb(game_palette, 0), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(rgb(game_palette, 63), (std::vector<int>{63, 0, 0}));
    EXPECT_EQ(rgb(game_palette, 64), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(rgb(game_palette, 100), (std::vector<int>{0, 36, 0}));
    EXPECT_EQ(rgb(game_palette, 130), (std::vector<int>{0, 0, 2}));
    EXPECT_EQ(rgb(game_palette, 255), (std::vector<int>{63, 63, 63}));
    EXPECT_EQ(rgb(editor_palette, 0), (std::vector<int>{20, 40, 40}));
    EXPECT_EQ(rgb(editor_palette, 1), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(rgb(editor_palette, 2), (std::vector<int>{31, 63, 63}));
    EXPECT_EQ(rgb(editor_palette, 3), (std::vector<int>{15, 30, 30}));
    EXPECT_EQ(rgb(editor_palette, 4), (std::vector<int>{63, 0, 0}));
    // Past the first five entries (15 bytes), the editor palette is byte for byte the game
    // palette.
    EXPECT_EQ(std::memcmp(editor_palette + 15, game_palette + 15, 768 - 15), 0);
    EXPECT_EQ(editor_colours, 1);
    // The shade tables were built toward black: the darkest level of white is black.
    EXPECT_EQ(LIGHT_TABLE[31 * 256 + 255], 0);
}

// The grid at (672, 670) has 8-pixel cells, 32 per row, so colour c sits in column c & 31 and row
// c >> 5. Left colour 34 is row 1, column 2, and right colour 200 is row 6, column 8; their marks
// are checked at those cells' edges. The presented rectangle spans the swatch row 12 pixels above
// the grid: 257 by 77.
TEST_F(Palette, GridCellsSwatchesAndMarks) {
    left_colour = 34;
    right_colour = 200;
    draw_palette_grid();
    const int X = 672, Y = 670;
    // Colour c fills its cell inside the grid lines.
    for (int c : {5, 31, 32, 100, 255}) EXPECT_EQ(px(X + 8 * (c & 31) + 4, Y + 8 * (c >> 5) + 4), c) << c;
    EXPECT_EQ(px(X, Y + 4), 1);       // grid line
    EXPECT_EQ(px(X + 256, Y + 64), 1);
    EXPECT_EQ(px(X + 70, Y - 7), 34);   // left swatch
    EXPECT_EQ(px(X + 150, Y - 7), 200); // right swatch
    EXPECT_EQ(px(X + 64, Y - 12), 3);   // its frame
    EXPECT_EQ(px(X + 192, Y - 8), 4);
    // The left colour's cell is marked in 3, the right one's in 4.
    EXPECT_EQ(px(X + 8 * 2, Y + 8 * 1 + 3), 3);
    EXPECT_EQ(px(X + 8 * 8 + 3, Y + 8 * 6), 4);
    bool presented = false;
    for (const PRESENTED_RECT& r : headless_presented())
        presented |= r.x == X && r.y == Y - 12 && r.width == 257 && r.height == 77;
    EXPECT_TRUE(presented);
}

TEST_F(Palette, GridIsNotDrawnInTheLoResView) {
    display_mode = DISPLAY_LORES;
    fill_rect(600, 600, 400, 150, 9);
    draw_palette_grid();
    // In lo-res mode the grid area keeps its 9 fill.
    EXPECT_EQ(px(700, 700), 9);
}

using Panels = StartedEditorTest;

// Slots 0, 1 and 3 are used, slot 1 is hidden (its row reads OFF), and slot 2 stays empty. The
// statistics count shown objects only: 3 + 4 vertices and 1 + 2 faces give 7 and 3.
TEST_F(Panels, ObjectListShowsUsedSlotsAndInfoPanelTheirSums) {
    make_object(0, KIND_LIGHT_SOURCED, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                {make_face(3, 4, 1, 0, 1, 2)});
    EDIT_OBJECT& hidden = make_object(1, KIND_PRE_LIT, {{0, 0, 0}, {1, 0, 0}}, {});
    hidden.shown = 0;
    make_object(3, KIND_TRANSPARENT_ENV, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
                {make_face(3, 4, 1, 0, 1, 2), make_face(3, 4, 1, 1, 2, 3)});
    std::strcpy(object_table[0].name, "ROOT");
    fill_rect(504, 30, 130, 476, 9);
    show_list_panel();
    // Drawing the slider raises a total below the visible rows to them.
    EXPECT_EQ(main_list_slider().total, 19);
    EXPECT_EQ(main_list_slider().visible, 19);
    EXPECT_EQ(px(504, 30), 3);  // list background

    // Each row is what print_fmt gives for its texts.
    auto row_text_matches = [&](int row, int x_offset, const char* text) {
        // Rows are 9 pixels apart from y 50, and only a 10-pixel-wide span is compared, so a
        // longer text such as the name ROOT is checked by its first letters.
        int y = 30 + 20 + 9 * row, width = 10;
        auto drawn = screen_pixels(504 + x_offset, y, width, 8);
        fill_rect(504 + x_offset, y, width, 8, 3);
        text_pen = 1;
        print_fmt(504 + x_offset, y, "%s", text);
        auto expected = screen_pixels(504 + x_offset, y, width, 8);
        // The panel is repainted after each check so the next one compares against the list as
        // drawn, not the hand-printed text.
        fill_rect(504, 30, 130, 476, 3);
        show_list_panel();
        return drawn == expected;
    };
    EXPECT_TRUE(row_text_matches(0, 1, "ON"));
    EXPECT_TRUE(row_text_matches(0, 18, "L"));
    EXPECT_TRUE(row_text_matches(1, 1, "OFF"));
    EXPECT_TRUE(row_text_matches(3, 18, "TE"));
    EXPECT_TRUE(row_text_matches(0, 64, "RO"));
    // Slot 2 is unused: its row stays empty.
    for (int x = 505; x < 634; x++)
        for (int y = 50 + 18; y < 50 + 26; y++) ASSERT_EQ(px(x, y), 3);

    // Statistics: the first line sums the shown objects only (3 + 4 vertices, 1 + 2 faces).
    auto stats_line = screen_pixels(34, 533, 190, 8);
    fill_rect(34, 533, 190, 8, 3);
    text_pen = 1;
    print_fmt(34, 533, "Vertices:%d  Polygons:%d", 7, 3);
    EXPECT_EQ(screen_pixels(34, 533, 190, 8), stats_line);
}

TEST_F(Panels, QuitReleasesEveryArray) {
    make_object(0, KIND_LIGHT_SOURCED, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {make_face(3, 4, 1, 0, 1, 2)});
    anim_table[0].used = 1;
    anim_table[0].frame_count = 2;
    anim_table[0].frames.resize(4, EDIT_VECTOR{0, 0, 0});
    texture_page.texels.assign(256 * 64, 0);
    // Escape, then Return, ends the loop through the quit path with status 0. Afterwards every
    // array filled above is empty and no screen remains.
    headless_script_key(SC_ESCAPE);
    headless_script_idle(2);
    headless_script_key(SC_RETURN);
    headless_script_idle(3);
    EXPECT_EQ(run_script(), 0);
    EXPECT_TRUE(object_table[0].vertices.empty());
    EXPECT_TRUE(object_table[0].faces.empty());
    EXPECT_TRUE(anim_table[0].frames.empty());
    EXPECT_TRUE(texture_page.texels.empty());
    EXPECT_EQ(current_screen, nullptr);
}

// Each box is cleared to 0 and has its label at y + 2 and its value at y + 10, one pixel further
// right. The hand-drawn copies must match pixel for pixel.
TEST_F(Panels, FovAndCamBoxes) {
    field_of_view = 120;
    camera_step = 990;
    show_fov();
    show_cam_distance();
    auto fov = screen_pixels(310, 632, 18, 20);
    fill_rect(310, 632, 18, 20, 0);
    text_pen = 1;
    print_fmt(310, 634, "FOV");
    print_fmt(311, 642, "%d", 120);
    EXPECT_EQ(screen_pixels(310, 632, 18, 20), fov);
    auto cam = screen_pixels(310, 652, 18, 20);
    fill_rect(310, 652, 18, 20, 0);
    print_fmt(310, 654, "CAM");
    print_fmt(311, 662, "%d", 990);
    EXPECT_EQ(screen_pixels(310, 652, 18, 20), cam);
}

}  // namespace
