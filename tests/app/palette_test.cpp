/*
 * Tests the palette tools through the editor's entry points and scripted input: choosing left and
 * right colours from the palette grid, picking a colour from the screen, making the right colour
 * the view background, switching between editor and game colours, and loading and saving palette
 * files. PaletteTest records the grid origin in X and Y and queues box answers. PaletteFileTest
 * installs recording_dialog, which logs each file dialog's title and pre-filled path in the global
 * seen and answers with seen.answer or cancels when it is empty. SetUp resets seen before
 * installing the provider, and TearDown registers the file selector again before the base
 * teardown.
 */
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/shell_fixture.h"
#include "textures/image_fixtures.h"

namespace {

// Key codes for the scripted key presses below.
enum : uint8 { SC_P = 0x19, SC_O = 0x18, SC_6 = 0x07 };

// Copies raw palette memory into a vector so EXPECT_EQ can compare it and print it on failure.
std::vector<uint8> bytes_of(const uint8* p, size_t n) { return std::vector<uint8>(p, p + n); }

// A 40 x 30 PCX of literal pixels.
std::vector<uint8> make_test_pcx() {
    // xmax and ymax are inclusive, giving 40 by 30 pixels with 40 bytes per line; make_pcx appends
    // the palette that the Alt+P test reads from the file's last 768 bytes.
    PcxHeader header;
    header.xmax = 39, header.ymax = 29, header.line_bytes = 40;
    std::vector<uint8> data(40 * 30);
    // Pixel values cycle through 0 to 191; pixel 200, for example, holds 8.
    for (size_t i = 0; i < data.size(); i++) data[i] = uint8(i % 0xC0);
    return make_pcx(header, data);
}

// A 6-bit palette unlike the start-up ramps.
std::vector<uint8> some_palette(int seed) {
    std::vector<uint8> p(PALETTE_BYTES);
    // Every value stays within 0 to 63 as a 6-bit palette needs; with seed 3, entry 1 is 14.
    for (int i = 0; i < PALETTE_BYTES; i++) p[i] = uint8((i * 11 + seed) % 64);
    return p;
}

class PaletteTest : public StartedEditorTest {
protected:
    void SetUp() override {
        StartedEditorTest::SetUp();
        X = palette_state.grid_x;
        Y = palette_state.grid_y;
        // Sixteen answers of 1 are queued for any message boxes the tests raise.
        for (int i = 0; i < 16; i++) box_script_answer(1);
    }
    void point(int x, int y) { mouse_x = sint16(x), mouse_y = sint16(y); }
    // Returns an empty string when no box was logged, since back() on an empty vector is
    // undefined.
    std::string last_box() const { return box_log().empty() ? std::string() : box_log().back(); }
    int X = 0, Y = 0;
};

// Every title and pre-filled path the file dialog was opened with.
struct DialogSeen {
    // Kept at namespace scope so the plain function recording_dialog can reach it.
    std::vector<std::string> titles, paths;
    std::string answer;  // empty: Cancel
} seen;
// Logs the call, then returns 0 for Cancel when no answer is set; otherwise it writes the answer
// into the caller's buffer, truncated to PATH_CAPACITY, and returns 1.
int recording_dialog(const char* title, char* path) {
    seen.titles.push_back(title);
    seen.paths.push_back(path);
    if (seen.answer.empty()) return 0;
    std::snprintf(path, PATH_CAPACITY, "%s", seen.answer.c_str());
    return 1;
}

class PaletteFileTest : public PaletteTest {
protected:
    void SetUp() override {
        PaletteTest::SetUp();
        // Reset before the provider is installed, so records from an earlier test never leak into
        // this one.
        seen = DialogSeen{};
        set_file_dialog_provider(recording_dialog);
        // Snapshot of the start-up palette for the unchanged checks.
        start_palette = bytes_of(game_palette, PALETTE_BYTES);
        // A 2 by 1 sheet with pixels 7 and 8 marks the texture sheet, which no palette command may
        // touch.
        texture_sheet.width = 2, texture_sheet.height = 1, texture_sheet.pixels = {7, 8};
    }
    void TearDown() override {
        // Registers the program's file selector in place of recording_dialog.
        register_file_selector();
        PaletteTest::TearDown();
    }
    // overlay_palette on a file of these bytes.
    void overlay_from(const std::string& name, const std::vector<uint8>& bytes) {
        // Writes the file, answers the dialog with its full path, then runs the overlay command.
        write_bytes(path(name), bytes);
        seen.answer = path(name);
        overlay_palette(nullptr);
    }
    // A refused load must leave both the palette and the sheet as they were.
    void expect_palette_unchanged() {
        EXPECT_EQ(bytes_of(game_palette, PALETTE_BYTES), start_palette);
        EXPECT_EQ(texture_sheet.pixels, (std::vector<uint8>{7, 8}));
    }
    std::vector<uint8> start_palette;
};

}  // namespace

// Cells are 8 by 8 pixels, 32 to a row over 8 rows, so the index is dx/8 + 32*(dy/8): 17,9 gives 2
// + 32 = 34 and 0,56 gives 224. Anything outside the 256 by 64 grid (left of -1 marks it) must
// change neither colour.
TEST_F(PaletteTest, GridClicksChooseTheCellUnderTheMouse) {
    struct Case { int dx, dy, left; };
    const Case cases[] = {
        {17, 9, 34}, {0, 0, 0}, {255, 63, 255}, {8, 0, 1}, {7, 7, 0}, {0, 56, 224},
        {256, 0, -1}, {0, 64, -1}, {-1, 10, -1}, {10, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        // Reset on each pass so a miss can be told apart from a hit.
        left_colour = 1, right_colour = 2;
        point(X + c.dx, Y + c.dy);
        palette_left_click();
        EXPECT_EQ(left_colour, c.left < 0 ? 1 : c.left);
        // A right click sets only the right colour; the left one stays.
        palette_right_click();
        EXPECT_EQ(right_colour, c.left < 0 ? 2 : c.left);
        EXPECT_EQ(left_colour, c.left < 0 ? 1 : c.left);
    }
    // The swatches show the choice.
    point(X + 17, Y + 9);
    palette_left_click();
    point(X + 255, Y + 63);
    palette_right_click();
    // The left swatch sits at X+90 and the right one at X+160, both 7 pixels above the grid.
    EXPECT_EQ(px(X + 90, Y - 7), 34);
    EXPECT_EQ(px(X + 160, Y - 7), 255);
}

// The pick remembers the state it started from (6 here) and returns to it after one pick. The 6 by
// 6 rectangles cover 40..45 and 50..55 across by 300..305 down, so clicks at 42,302 and 52,302
// land on colours 200 and 99; button 1 sets the left colour and button 2 the right.
TEST_F(PaletteTest, PickTakesAScreenPixelAndReturnsToTheStateBefore) {
    editor_state = 6;
    // Filled before the pick starts, so the pixels are on the screen when the click reads them.
    fill_rect(40, 300, 6, 6, 200);
    fill_rect(50, 300, 6, 6, 99);
    headless_script_key(SC_P);
    headless_script_idle(1);
    EXPECT_EQ(run_script(), -1);
    EXPECT_EQ(editor_state, SCREEN_PICK_STATE);
    EXPECT_STREQ(status_line.text, " Pick A Color !!");

    headless_script_click(42, 302, 1);
    headless_script_idle(2);
    EXPECT_EQ(run_script(), -1);
    EXPECT_EQ(left_colour, 200);
    EXPECT_EQ(editor_state, 6);
    EXPECT_STREQ(status_line.text, " New Left Color Selected ");
    EXPECT_EQ(px(X + 90, Y - 7), 200);

    // Back in state 6 a click picks nothing.
    headless_script_click(52, 302, 1);
    // Back in state 6 the click goes to normal handling, so the left colour stays 200.
    headless_script_idle(2);
    run_script();
    EXPECT_EQ(left_colour, 200);

    headless_script_key(SC_P);
    headless_script_click(52, 302, 2);
    headless_script_idle(2);
    EXPECT_EQ(run_script(), -1);
    EXPECT_EQ(right_colour, 99);
    EXPECT_EQ(editor_state, 6);
    EXPECT_STREQ(status_line.text, " New Right Color Selected ");
}

// The second start must not save SCREEN_PICK_STATE as the state to return to, or a pick would
// leave the editor stuck in picking.
TEST_F(PaletteTest, PickPressedTwiceKeepsTheFirstSavedState) {
    editor_state = 7;
    start_pick_colour();
    start_pick_colour();
    EXPECT_EQ(editor_state, SCREEN_PICK_STATE);
    point(5, 5);
    pick_left_from_screen();
    EXPECT_EQ(editor_state, 7);
}

TEST_F(PaletteTest, PickOffTheSurfaceDoesNothing) {
    editor_state = 0;
    start_pick_colour();
    left_colour = 9, right_colour = 10;
    // The surface is 1024 by 768, so x runs from 0 to 1023 and y from 0 to 767; a point off it
    // picks nothing and the pick stays armed.
    for (auto [x, y] : {std::pair{-1, 5}, {5, -1}, {1024, 5}, {5, 768}, {-30000, -30000}}) {
        point(x, y);
        pick_left_from_screen();
        pick_right_from_screen();
        EXPECT_EQ(left_colour, 9);
        EXPECT_EQ(right_colour, 10);
        EXPECT_EQ(editor_state, SCREEN_PICK_STATE);
    }
}

// While the animation editor is active, the pick neither changes state nor shows its prompt.
TEST_F(PaletteTest, PickIsOffInTheAnimationEditor) {
    anim_editor_active = 1;
    editor_state = 0;
    start_pick_colour();
    EXPECT_EQ(editor_state, 0);
    EXPECT_STRNE(status_line.text, " Pick A Color !!");
}

// The view background takes the right colour and the view is redrawn, as the higher redraw count
// shows.
TEST_F(PaletteTest, KeyOMakesTheRightColourTheViewBackground) {
    right_colour = 77;
    const sint32 redraws = view3d.redraws;
    headless_script_key(SC_O);
    headless_script_idle(1);
    EXPECT_EQ(run_script(), -1);
    EXPECT_EQ(view_colour, 77);
    EXPECT_GT(view3d.redraws, redraws);
}

TEST_F(PaletteTest, ToggleEditorColoursSwitchesThePresentedPalette) {
    // Entry 1 is black in both; entry 2 differs: (31, 63, 63) against the red ramp's (2, 0, 0).
    ASSERT_EQ(editor_colours, 1);
    // The window pixel is 0xRRGGBB with each 6-bit value times 4: (31, 63, 63) shows as 124, 252,
    // 252.
    fill_rect(0, 0, 4, 4, 2);
    refresh_rect(0, 0, 4, 4);
    EXPECT_EQ(window_pixel(1, 1), uint32(31 * 4) << 16 | uint32(63 * 4) << 8 | uint32(63 * 4));
    toggle_editor_colours(nullptr);
    EXPECT_EQ(editor_colours, 0);
    // Game colours show entry 2 as (2, 0, 0), which is 8 in the red byte.
    EXPECT_EQ(window_pixel(1, 1), uint32(2 * 4) << 16);
    EXPECT_EQ(std::memcmp(current_screen->palette, game_palette, PALETTE_BYTES), 0);
    game_palette[3 * 3] = 60;  // a later load: the toggle back rebuilds the editor palette
    // The argument can be left out here.
    toggle_editor_colours();
    EXPECT_EQ(editor_colours, 1);
    EXPECT_EQ(window_pixel(1, 1), uint32(31 * 4) << 16 | uint32(63 * 4) << 8 | uint32(63 * 4));
    // The palette on the screen is the editor palette again.
    EXPECT_EQ(std::memcmp(current_screen->palette, editor_palette, PALETTE_BYTES), 0);
}

TEST_F(PaletteFileTest, RawFileOf768BytesLoads) {
    const std::vector<uint8> raw = some_palette(3);
    overlay_from("ramp.pal", raw);
    EXPECT_EQ(seen.titles, std::vector<std::string>{"OVERLAY PALETTE"});
    // The overlay dialog is pre-filled with "*.PCX" under the title "OVERLAY PALETTE".
    EXPECT_EQ(seen.paths, std::vector<std::string>{"*.PCX"});
    EXPECT_EQ(bytes_of(game_palette, PALETTE_BYTES), raw);
    EXPECT_STREQ(status_line.text, "Raw Palette Loaded");
    // The editor palette follows, keeping its five colours, and is on the screen.
    EXPECT_EQ(bytes_of(editor_palette + 15, PALETTE_BYTES - 15), std::vector<uint8>(raw.begin() + 15, raw.end()));
    // Byte 6 is entry 2's red, still the editor's own 31 from the toggle test rather than the raw
    // file's value.
    EXPECT_EQ(editor_palette[6], 31);
    EXPECT_EQ(std::memcmp(current_screen->palette, editor_palette, PALETTE_BYTES), 0);
    EXPECT_EQ(texture_sheet.pixels, (std::vector<uint8>{7, 8}));
}

TEST_F(PaletteFileTest, PillowWrittenPcxGivesItsPaletteAndLeavesTheSheet) {
    std::vector<uint8> indices(30 * 7), palette(768);
    for (size_t i = 0; i < indices.size(); i++) indices[i] = uint8(i % 256);
    // An 8-bit palette running down from 255; loading shifts each byte right by 2, so 255 becomes
    // 63.
    for (size_t i = 0; i < palette.size(); i++) palette[i] = uint8(255 - i % 256);
    write_bytes(path("idx"), indices);
    write_bytes(path("pal"), palette);
    const std::string tool = std::string("/usr/bin/python3 ") + KINETOR_SOURCE_DIR + "/tests/textures/pillow_tool.py";
    ASSERT_EQ(std::system((tool + " write_p " + path("idx") + " " + path("pal") + " 30 7 " + path("p.pcx")).c_str()), 0);
    // A marker that a palette taken from a PCX must leave rgb_mirror alone, just as it leaves the
    // sheet.
    rgb_mirror.rgb = {1, 2, 3};
    seen.answer = path("p.pcx");
    overlay_palette(nullptr);
    for (int i = 0; i < PALETTE_BYTES; i++) ASSERT_EQ(game_palette[i], palette[i] >> 2) << i;
    EXPECT_STREQ(status_line.text, "Palette Loaded from PCX");
    EXPECT_EQ(texture_sheet.pixels, (std::vector<uint8>{7, 8}));
    EXPECT_EQ(texture_sheet.width, 2);
    EXPECT_EQ(rgb_mirror.rgb, (std::vector<uint8>{1, 2, 3}));
}

TEST_F(PaletteFileTest, RefusedFilesChangeNoPaletteAndSayWhy) {
    std::vector<uint8> high = some_palette(1);
    // Raw palette values must be at most 63.
    high[100] = 64;
    std::vector<uint8> cut = make_test_pcx();
    // Dropping the last 1000 bytes removes the whole 768-byte palette at the end of the file,
    // together with its marker.
    cut.resize(cut.size() - 1000);
    struct Case { const char* what; std::vector<uint8> bytes; const char* why; };
    const Case cases[] = {
        {"769 bytes", std::vector<uint8>(769, 1), "neither a PCX image nor a raw palette of 768 bytes (769 bytes)"},
        {"a byte above 63", high, "raw palette byte 100 is 64, above 63"},
        {"a truncated PCX", cut, "PCX palette marker 0x0C is missing"},
        {"767 bytes", std::vector<uint8>(767, 1), "neither a PCX image nor a raw palette of 768 bytes (767 bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        overlay_from("bad.pal", c.bytes);
        expect_palette_unchanged();
        // Each refusal raises one box: the command's message, the file's path and the reason, one
        // per line.
        EXPECT_EQ(last_box(), "Cant Overlay Palette!!\n" + path("bad.pal") + "\n" + c.why);
    }
    // An unreadable file: the file's own error, then the command's.
    seen.answer = path("missing.pcx");
    // Counted first so the two new boxes can be found by position.
    const size_t boxes = box_log().size();
    overlay_palette(nullptr);
    expect_palette_unchanged();
    ASSERT_EQ(box_log().size(), boxes + 2);
    EXPECT_EQ(box_log()[boxes], "  No such file or directory\n" + path("missing.pcx"));
    EXPECT_EQ(box_log()[boxes + 1], "Cant Load File!");
}

TEST_F(PaletteFileTest, RawSaveThenLoadGivesTheSameBytes) {
    const std::vector<uint8> mine = some_palette(5);
    std::memcpy(game_palette, mine.data(), PALETTE_BYTES);
    std::snprintf(base_name, sizeof base_name, "robot");
    seen.answer = path("robot.PAL");
    save_palette_raw(nullptr);
    EXPECT_EQ(seen.titles, std::vector<std::string>{"SAVE RAW PALETTE"});
    // The save dialog is pre-filled from base_name with ".PAL".
    EXPECT_EQ(seen.paths, std::vector<std::string>{"robot.PAL"});
    EXPECT_EQ(read_bytes(path("robot.PAL")), mine);

    // init_palette resets the palette first, so the overlay must bring back the saved bytes;
    // seen.answer still names robot.PAL.
    init_palette();
    overlay_palette(nullptr);  // the dialog answers the same file
    // The overlay suggests the base name with ".PCX".
    EXPECT_EQ(seen.paths.back(), "robot.PCX");
    EXPECT_EQ(bytes_of(game_palette, PALETTE_BYTES), mine);
}

TEST_F(PaletteFileTest, ProjectModeSavesToThePathGiven) {
    project_mode = 1;
    std::snprintf(path_buffer, PATH_CAPACITY, "%s", path("set.PAL").c_str());
    save_palette_raw(nullptr);
    // Reset at once so the global does not affect the checks or later tests.
    project_mode = 0;
    EXPECT_TRUE(seen.titles.empty());
    EXPECT_EQ(read_bytes(path("set.PAL")), start_palette);
}

// seen.answer is empty from SetUp, so both dialogs cancel. The overlay leaves the status line
// untouched, while the save shows its abort message; neither raises a box.
TEST_F(PaletteFileTest, CancelChangesNothing) {
    const std::string status = status_line.text;
    const size_t boxes = box_log().size();
    overlay_palette(nullptr);
    expect_palette_unchanged();
    EXPECT_EQ(status_line.text, status);
    save_palette_raw(nullptr);
    EXPECT_STREQ(status_line.text, " Save Aborted !");
    EXPECT_EQ(box_log().size(), boxes);
    EXPECT_EQ(seen.titles, (std::vector<std::string>{"OVERLAY PALETTE", "SAVE RAW PALETTE"}));
}

// Through the keys and the program's own file selector, as an artist does it.
TEST_F(PaletteTest, AltPLoadsAPcxPaletteThroughTheFileSelectorAndAlt6SavesIt) {
    // A PCX with a trailing palette; pixel value 200 at 0,0 shows how its entry 200 reaches the
    // screen.
    std::vector<uint8> file = make_test_pcx();
    write_bytes(path("pal.pcx"), file);
    fill_rect(0, 0, 4, 4, 200);
    refresh_rect(0, 0, 4, 4);
    const uint32 shown_before = window_pixel(2, 2);
    // Alt is held across the scripted key press, so the key runs the Alt+P command through the
    // file selector.
    headless_key_down(SC_LALT);
    headless_script_key(SC_P);
    headless_script_idle(3);
    // The selector lists "../" and pal.pcx: a click selects, a second takes it.
    const int SX = (1024 - 560) / 2, SY = (768 - 256) / 2;
    // SX and SY centre a 560 by 256 selector on the 1024 by 768 screen, at 232 and 256.
    headless_script_click(SX + 100, SY + 28 + 9 + 4);
    headless_script_idle(2);
    headless_script_click(SX + 100, SY + 28 + 9 + 4);
    headless_script_idle(3);
    EXPECT_EQ(run_script(), -1);
    headless_key_up(SC_LALT);
    EXPECT_STREQ(status_line.text, "Palette Loaded from PCX");
    // Entry 200 starts 600 bytes into the file's last 768; game_palette keeps each byte shifted
    // right by 2.
    const uint8* entry = &file[file.size() - 768 + 3 * 200];
    EXPECT_EQ(game_palette[600], entry[0] >> 2);
    const uint32 shown_after = window_pixel(2, 2);
    EXPECT_NE(shown_after, shown_before);
    // Only the low two bits are lost on screen: a file byte of 255 is stored as 63 and shown as
    // 252.
    EXPECT_EQ(shown_after, uint32(entry[0] >> 2 << 2) << 16 | uint32(entry[1] >> 2 << 2) << 8 | uint32(entry[2] >> 2 << 2));

    // Alt+6 over an older palette file, chosen in the selector.
    write_bytes(path("saved.pal"), std::vector<uint8>(768, 1));
    // saved.pal already holds 768 bytes of 1 so the selector has it to choose; afterwards it must
    // hold the current palette.
    headless_key_down(SC_LALT);
    headless_script_key(SC_6);
    headless_script_idle(3);
    headless_script_click(SX + 100, SY + 28 + 9 + 4);
    headless_script_idle(2);
    headless_script_click(SX + 100, SY + 28 + 9 + 4);
    headless_script_idle(3);
    EXPECT_EQ(run_script(), -1);
    headless_key_up(SC_LALT);
    // The saved file is exactly the 768 palette bytes.
    EXPECT_EQ(read_bytes(path("saved.pal")), bytes_of(game_palette, PALETTE_BYTES));
}
