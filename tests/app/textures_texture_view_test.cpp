// The page view, the tile settings requester, the texture clicks on the page
// and on faces, and the information panel's checks, on the headless editor.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/view_fixture.h"
#include "textures/textures.h"

namespace {

// Checks the texture page view and its clicks on the headless fixture. It covers corner snapping
// and limits, texturing faces from a selection, rotating face textures, drawing and scrolling the
// page, clipping the selection outline, and the idle redraw rate. It also covers the tile-size
// requester, the model check line and the information panel. give_page lends a page whose texel
// (x, y) is (x + y) % 200 + 20. click_at feeds one press to texture_state_click, and face_click
// compiles the objects first so the click hits the current geometry. The requester test queues
// scripted clicks and keys before ask_tile_size runs and consumes them.
const int WX = 1024 - 352, WY = 24;          // the texture window
// The centre of the 3D view, 236 by 258.
const int CX = 472 / 2, CY = 10 + 496 / 2;    // the 3D view's centre

// A page of `rows` whose texel (x, y) is (x + y) % 200 + 20.
void give_page(int rows) {
    texture_page.width = 256;
    texture_page.height = rows;
    texture_page.texels.assign(size_t(256 * rows + TEXTURE_PAGE_TAIL), 0);
    for (int y = 0; y < rows; y++)
        for (int x = 0; x < 256; x++) texture_page.texels[size_t(y) * 256 + x] = uint8((x + y) % 200 + 20);
    lend_texture_page();
}

// Reads the low byte of the next random number and restores the generator, so the draw that
// follows takes the same value. The clipping test expects the selection outline in this colour.
uint8 next_selection_colour() {
    RANDOM_STATE saved = random_state;
    uint8 c = uint8(random_number() & 255);
    random_state = saved;
    return c;
}

class TextureView : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        clear_box_log();
    }
    void click_at(int x, int y, int bits) {
        mouse_x = sint16(x), mouse_y = sint16(y), mouse_buttons = sint16(bits);
        event.x = sint16(x), event.y = sint16(y);
        texture_state_click();
        mouse_buttons = 0;
    }
    // A square facing the camera at the view's centre.
    EDIT_OBJECT& square(int slot, int kind = KIND_LIGHT_SOURCED, uint32 flags = 4, double x = 0) {
        return make_object(slot, kind, {{x - 40, -40, 0}, {x + 40, -40, 0}, {x + 40, 40, 0}, {x - 40, 40, 0}},
                           {make_face(flags, FT_GOURAUD4, 100, 0, 1, 2, 3)});
    }
    EDIT_OBJECT& triangle(int slot) {
        return make_object(slot, KIND_LIGHT_SOURCED, {{-40, -40, 0}, {80, -40, 0}, {-40, 80, 0}},
                           {make_face(3, FT_GOURAUD3, 100, 0, 1, 2)});
    }
    // Compiles before the click, so the pick sees objects the test has just built or changed.
    void face_click(int x = CX, int y = CY) {
        compile_all();
        click_at(x, y, 1);
    }
};

TEST_F(TextureView, CornersSnapAndNeverMeet) {
    give_page(320);
    editor_state = 7;
    // Left corners snap down and right corners snap up, to multiples of 4: window (13, 13) becomes
    // 12 on the left and 16 on the right.
    click_at(WX + 13, WY + 13, 1);
    EXPECT_EQ(left_corner.x, 12);
    EXPECT_EQ(left_corner.y, 12);
    click_at(WX + 13, WY + 13, 2);
    EXPECT_EQ(right_corner.x, 16);
    EXPECT_EQ(right_corner.y, 16);
    // Scrolled: rows count from the scroll row.
    texture_page.scroll_row = 100;
    // Row 21 snaps to 20 and then adds scroll row 100, giving 120.
    click_at(WX + 40, WY + 21, 1);
    EXPECT_EQ(left_corner.x, 40);
    EXPECT_EQ(left_corner.y, 120);
}

TEST_F(TextureView, CornersStayOnThePageAndWithinOneLargestMap) {
    struct Case {
        const char* name;
        int rows, scroll;
        TEXTURE_CORNER other;  // right corner
        int dx, dy;            // left click in the window
        TEXTURE_CORNER left;
    } cases[] = {
        {"far edge: nudged back", 320, 0, {256, 64}, 256, 64, {252, 68}},
        {"rows past the page end", 64, 0, {32, 32}, 20, 300, {20, 64}},
        {"past the end on the other corner", 64, 0, {32, 64}, 20, 300, {20, 60}},
        {"taller than 256", 640, 300, {32, 0}, 20, 100, {20, 256}},
        {"taller than 256 upward", 640, 0, {32, 600}, 20, 4, {20, 344}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        give_page(c.rows);
        editor_state = 7;
        texture_page.scroll_row = c.scroll;
        right_corner = c.other;
        click_at(WX + c.dx, WY + c.dy, 1);
        EXPECT_EQ(left_corner.x, c.left.x);
        EXPECT_EQ(left_corner.y, c.left.y);
        // Every clamped selection must still be accepted as a map.
        EXPECT_GT(find_or_add_texture(), 0);
    }
}

TEST_F(TextureView, FaceClicksGiveTheTableTypesWordsAndOneMap) {
    give_page(320);
    editor_state = 7;
    square(0);
    texture_flip = 1;
    texture_rotation = 2;
    face_click();
    // The flipped quad must take map 1 as word -1, in both its current and saved type and word.
    const EDIT_FACE quad = object_table[0].faces[0];
    EXPECT_EQ(quad.type, FT_GTMAP4);
    EXPECT_EQ(quad.saved_type, FT_GTMAP4);
    EXPECT_EQ(quad.colour, -1);
    EXPECT_EQ(quad.saved_colour, -1);
    EXPECT_EQ(picked_flag, 0);
    EXPECT_EQ(texture_info[1].offset, 0);

    // The same object: the quad moved aside, a triangle under the pointer,
    // double-sided and windowed.
    make_object(0, KIND_LIGHT_SOURCED,
                {{-40, -40, 0}, {80, -40, 0}, {-40, 80, 0}, {400, 400, 0}, {420, 400, 0}, {420, 420, 0}, {400, 420, 0}},
                {make_face(3, FT_GOURAUD3, 100, 0, 1, 2), quad});
    // Moves the old quad to vertices 3 to 6, away from the pointer, so the click hits the
    // triangle.
    object_table[0].faces[1].vertex[0] = 3, object_table[0].faces[1].vertex[1] = 4;
    object_table[0].faces[1].vertex[2] = 5, object_table[0].faces[1].vertex[3] = 6;
    single_sided = 0;
    windowed_textures = 1;
    face_click();
    const EDIT_FACE& tri = object_table[0].faces[0];
    EXPECT_EQ(tri.type, FT_DS_WGTMAP3);
    // 0x8000 for the flip, 2 << 13 for rotation 2, and map 1 give 0xC001.
    EXPECT_EQ(uint16(tri.colour), 0xC000 | 1);
    // The same selection reuses map 1 instead of taking map 2.
    EXPECT_EQ(count_texture_uses(1), 2);  // one map for both faces
    EXPECT_EQ(texture_info[2].offset, TEXTURE_FREE);
}

TEST_F(TextureView, TransparencyIsSetByTheOptionAndNeverCleared) {
    give_page(320);
    editor_state = 7;
    square(0, KIND_LIGHT_SOURCED, 4 | FACE_TRANSPARENT);
    // A face already transparent keeps the flag; one without it gets the flag when trans_option is
    // 1.
    face_click();
    EXPECT_TRUE(object_table[0].faces[0].flags & FACE_TRANSPARENT);
    square(0);
    trans_option = 1;
    face_click();
    EXPECT_TRUE(object_table[0].faces[0].flags & FACE_TRANSPARENT);
}

TEST_F(TextureView, NullObjectsAndEnvModeDoNotTexture) {
    give_page(320);
    editor_state = 7;
    square(0, KIND_NULL);
    face_click();
    // A face on a KIND_NULL object must end as FT_NULL, not textured.
    EXPECT_EQ(object_table[0].faces[0].type, FT_NULL);

    // 0xF80 fills bits that the level field must replace.
    square(0, KIND_LIGHT_SOURCED, 4 | 0x40 | 0xF80);
    env_mode = 1;
    env_level = 9;
    face_click();
    const EDIT_FACE& f = object_table[0].faces[0];
    EXPECT_EQ(f.type, FT_GOURAUD4);
    // The face stays Gouraud, gets FACE_ENV_MAPPED and level 9 in bits 6 and up, and the bits
    // above the level are cleared.
    EXPECT_EQ(f.flags, uint32(4 | FACE_ENV_MAPPED | (9 << 6) | 0x40));
    // A second click clears the environment flag again.
    face_click();
    EXPECT_EQ(object_table[0].faces[0].flags & FACE_ENV_MAPPED, 0u);
}

TEST_F(TextureView, NoMapLeavesTheFaceAndSaysWhy) {
    editor_state = 7;
    square(0);
    face_click();  // no page
    EXPECT_EQ(object_table[0].faces[0].type, FT_GOURAUD4);
    EXPECT_NE(std::string(status_line.text).find("No texture page"), std::string::npos);

    give_page(320);
    // Every index from 1 upward gets a map, and a hidden object holds one face naming each, so no
    // index is free.
    for (int i = 1; i < TEXTURE_INFO_COUNT; i++) texture_info[i] = TEXTURE_INFO{i * 4 % 256, 1023, 1023};
    std::vector<EDIT_FACE> named;
    for (int i = 1; i < TEXTURE_INFO_COUNT; i++) named.push_back(make_face(4, FT_GTMAP4, sint16(i), 0, 1, 2, 3));
    EDIT_OBJECT& holder = square(1);
    holder.shown = 0;
    set_face_count(holder, sint32(named.size()));
    for (size_t i = 0; i < named.size(); i++) holder.faces[i] = named[i];
    face_click();
    EXPECT_EQ(object_table[0].faces[0].type, FT_GOURAUD4);
    EXPECT_EQ(object_table[0].faces[0].colour, 100);
    // With the table full, the face keeps its type and word 100, and the status says why.
    EXPECT_NE(std::string(status_line.text).find("table full"), std::string::npos);
}

TEST_F(TextureView, RightClicksRotateTexturedCorners) {
    give_page(320);
    editor_state = 6;
    square(0);
    object_table[0].faces[0].type = FT_GTMAP4;
    compile_all();
    mouse_x = CX, mouse_y = CY, mouse_buttons = 0;
    event.x = CX, event.y = CY;
    // Rotating moves the corners round by one: vertex 0 takes 1, and vertex 3 takes 0.
    rotate_face_texture();
    const EDIT_FACE& f = object_table[0].faces[0];
    EXPECT_EQ(f.vertex[0], 1);
    EXPECT_EQ(f.vertex[3], 0);
    EXPECT_STREQ(status_line.text, "Texture Rotated");
    // An untextured face keeps its corners.
    object_table[0].faces[0].type = FT_GOURAUD4;
    show_status("");
    rotate_face_texture();
    EXPECT_EQ(object_table[0].faces[0].vertex[0], 1);
    EXPECT_STREQ(status_line.text, "");
}

TEST_F(TextureView, TheDotGridIsFixedToTheWindow) {
    give_page(320);
    texture_mode_on();
    ASSERT_EQ(editor_state, 6);
    left_corner = {100, 200}, right_corner = {140, 240};  // away from the rows looked at
    draw_texture_page();
    // Grid dots in colour 2 stay on fixed window pixels. Texels show between them, taken from the
    // scrolled row.
    EXPECT_EQ(px(WX, WY), 2);
    EXPECT_EQ(px(WX + 16, WY + 32), 2);
    EXPECT_EQ(px(WX + 1, WY), texture_page.texels[1]);
    EXPECT_EQ(px(WX + 16, WY + 8), texture_page.texels[8 * 256 + 16]);
    // One step scrolls by 8 rows.
    scroll_texture_page_down(nullptr);
    EXPECT_EQ(texture_page.scroll_row, 8);
    EXPECT_EQ(px(WX, WY), 2);
    EXPECT_EQ(px(WX + 1, WY), texture_page.texels[8 * 256 + 1]);
    EXPECT_EQ(px(WX + 16, WY + 8), texture_page.texels[16 * 256 + 16]);
    // Rows past the page are empty.
    texture_page.scroll_row = 300;
    draw_texture_page();
    EXPECT_EQ(px(WX + 5, WY + 30), 0);
    EXPECT_EQ(px(WX + 5, WY + 19), texture_page.texels[319 * 256 + 5]);
}

TEST_F(TextureView, ScrollingStopsAtZeroAndEightBeforeTheEnd) {
    give_page(320);
    texture_mode_on();
    GADGET& slider = main_layout().gadgets[G_TEXTURE_SLIDER];
    EXPECT_EQ(slider.total, 320);
    EXPECT_EQ(slider.visible, 256);
    scroll_texture_page_up(nullptr);
    EXPECT_EQ(texture_page.scroll_row, 0);
    for (int i = 0; i < 50; i++) scroll_texture_page_down(nullptr);
    // Scrolling stops at 312, eight rows before the end, while the knob stops at 64 = 320 - 256.
    EXPECT_EQ(texture_page.scroll_row, 312);
    EXPECT_EQ(slider.slider_top, 64);  // the knob stops where it fits
    scroll_texture_page_up(nullptr);
    EXPECT_EQ(texture_page.scroll_row, 304);
    // The slider's own handler takes its top.
    slider.slider_top = 40;
    // Takes the slider's top as the scroll row.
    refresh_texture_view(nullptr);
    EXPECT_EQ(texture_page.scroll_row, 40);
}

TEST_F(TextureView, TheSelectionIsClippedToTheWindow) {
    give_page(1024);
    texture_mode_on();
    struct Case {
        int top;             // y0 - scroll row
        bool top_edge, bottom_edge;
    } cases[] = {{-1, false, true}, {0, true, true}, {512, true, false}, {513, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        texture_page.scroll_row = 100;
        left_corner = {40, 100 + c.top};
        right_corner = {80, 100 + c.top + 40};
        // Paints a known colour 9 over and below the window, so any pixel the selection draws
        // stands out.
        fill_rect(WX - 1, WY - 1, 258, 514 + 50, 9);
        const uint8 colour = next_selection_colour();
        ASSERT_NE(colour, 9);
        draw_texture_selection();
        const int bottom = c.top + 40;
        // An edge can only be checked when it falls inside the window's 513 rows.
        if (c.top >= 0 && c.top <= 512) {
            EXPECT_EQ(px(WX + 60, WY + c.top) == colour, c.top_edge);
        }
        if (bottom <= 513) {
            EXPECT_EQ(px(WX + 60, WY + bottom) == colour, c.bottom_edge);
        }
        // The sides never leave the window's rows.
        EXPECT_EQ(px(WX + 40, WY - 1), 9);
        EXPECT_EQ(px(WX + 40, WY + 513), 9);
        // A side is drawn from the first visible row when top <= 512.
        EXPECT_EQ(px(WX + 40, WY + std::max(c.top, 0)) == colour, c.top <= 512);
    }
}

TEST_F(TextureView, IdleSelectionAtMostOncePerFrameAndNeverOverTheZoom) {
    give_page(320);
    texture_mode_on();
    headless_clear_presented();
    // One second of calls at 1 ms each may present the selection at most about 60 times, that is
    // once per frame.
    for (int ms = 0; ms < 1000; ms++) {
        idle_texture_selection();
        headless_advance_ms(1);
    }
    EXPECT_LE(headless_presented().size(), 60u);
    EXPECT_GE(headless_presented().size(), 59u);
    // With editor_state 9, two seconds of idle calls must present nothing.
    editor_state = 9;
    headless_clear_presented();
    for (int ms = 0; ms < 100; ms++) {
        idle_texture_selection();
        headless_advance_ms(20);
    }
    EXPECT_TRUE(headless_presented().empty());
}

// The tile requester: 180 x 100, centred.
const int RX = (1024 - 180) / 2, RY = (768 - 100) / 2;

// Each row types a width and a height, then presses OK or Cancel. Width 30 becomes 28, and a
// height of 2 or 1000, or a width that is text or negative, comes back as 64. Cancel leaves 64 x
// 64 even though both values were set to 0.
TEST_F(TextureView, TileSettingsAsATable) {
    struct Case {
        const char* width;
        const char* height;  // typed over the shown values
        bool okay;
        sint32 tile_w, tile_h;
    } cases[] = {
        {"30", "2", true, 28, 64},
        {"abc", "16", true, 64, 16},
        {"-8", "1000", true, 64, 64},
        {"128", "256", true, 128, 256},
        {"32", "32", false, 64, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.width) + "/" + c.height);
        tile_width = 0, tile_height = 0;
        // Clicks in each field, erases the shown value with four backspaces and types the new
        // text.
        for (auto [field_y, text] : {std::pair<int, const char*>{22, c.width}, {42, c.height}}) {
            headless_script_click(RX + 100 + 30, RY + field_y + 6);
            for (int i = 0; i < 4; i++) headless_script_key(0x0E);  // backspace
            script_text(text);
            headless_script_idle(1);
        }
        // Presses OK at the left of the button row, or Cancel at the right.
        headless_script_click(c.okay ? RX + 6 + 17 : RX + 140 + 17, RY + 80 + 6);
        headless_script_idle(3);
        ask_tile_size();
        EXPECT_EQ(tile_width, c.tile_w);
        EXPECT_EQ(tile_height, c.tile_h);
        // The requester must be closed after the call returns.
        EXPECT_EQ(current_screen->requesters, nullptr);
        // Drains any script the requester did not consume, so it cannot leak into the next case.
        headless_script_throw_when_empty(false);
        while (headless_script_remaining() > 0) wait_frame();
        headless_script_throw_when_empty(true);
    }
}

// One row of the check table: map 5 and the word of slot 1's first quad, against the line the
// check must print.
struct CheckCase {
    const char* name;
    TEXTURE_INFO map;   // map 5
    sint16 word;        // of slot 1's quad (slot 0 holds a flat face)
    const char* line;   // null: no line
};

TEST_F(TextureView, ChecksOneModelPerRow) {
    give_page(320);
    const CheckCase cases[] = {
        {"valid", {64, 0x0FFF, 0x0FFF}, 5, nullptr},
        {"index 600", {64, 0x0FFF, 0x0FFF}, 600, "Node:1 has invalid texture number 600"},
        {"field 0x40FF", {64, 0x40FF, 0x0FFF}, -5, "Node:1 has texture greater than 64x64"},
        {"field 0x00FF", {64, 0x0FFF, 0x00FF}, 5, "Node:1 has width or height of 0"},
        {"free map", {TEXTURE_FREE, 0x3FFF, 0x3FFF}, 5, "Node:1 has texture 5, which is free"},
        {"map 0", {64, 0x0FFF, 0x0FFF}, 0, "Node:1 has texture 0, never assigned"},
        {"outside the page", {310 * 256, 0x0FFF, 0x0FFF}, 5, "Node:1 has texture 5 outside the page"},
        {"-32768", {64, 0x0FFF, 0x0FFF}, -32768, "Node:1 has invalid texture number 32768"},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rebuilds the model, so no map or face from an earlier case remains.
        reset_object_model();
        init_system();
        texture_info[5] = c.map;
        make_object(0, KIND_LIGHT_SOURCED, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {make_face(3, FT_FLAT3, 7, 0, 1, 2)});
        make_object(1, KIND_LIGHT_SOURCED, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                    {make_face(4, FT_GTMAP4, c.word, 0, 1, 2, 3), make_face(4, FT_GTMAP4, 700, 0, 1, 2, 3)});
        char line[96] = {};
        const bool found = texture_check_line(line, sizeof line);
        if (!c.line) {
            // The second face is the first that fails.
            EXPECT_TRUE(found);
            EXPECT_STREQ(line, "Node:1 has invalid texture number 700");
        } else {
            EXPECT_TRUE(found);
            EXPECT_STREQ(line, c.line);
        }
    }
    // A model whose textures are all valid shows no line.
    object_table[1].faces.pop_back();
    object_table[1].face_count = 1;
    texture_info[5] = TEXTURE_INFO{64, 0x0FFF, 0x0FFF};
    object_table[1].faces[0].colour = 5;
    char line[96] = {};
    EXPECT_FALSE(texture_check_line(line, sizeof line));
}

TEST_F(TextureView, ThePanelShowsTheSelectionAndTheTable) {
    give_page(320);
    make_object(0, KIND_LIGHT_SOURCED, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                {make_face(4, FT_GTMAP4, 1, 0, 1, 2, 3), make_face(4, FT_GTMAP4, -1, 0, 1, 2, 3)});
    // (64 << 8) - 1 for both fields gives 64 x 64, which accounts for 4096 bytes of memory.
    texture_info[1] = TEXTURE_INFO{0, 64 * 256 - 1, 64 * 256 - 1};
    texture_flip = 1;
    texture_rotation = 3;
    info_panel_mode = INFO_TEXTURE;
    print_info_panel();
    const int x = info_panel.x + 2, y = info_panel.y;
    EXPECT_TRUE(shows_text(x, y + 2, " TEXTURE-MAP INFORMATION", 190));
    EXPECT_TRUE(shows_text(x, y + 22, "Texture Is Flipped", 190));
    EXPECT_TRUE(shows_text(x, y + 32, "Texture Rotation:3", 190));
    EXPECT_TRUE(shows_text(x, y + 52, "Width:64  Height:64", 190));
    EXPECT_TRUE(shows_text(x, y + 62, "Used 2 times", 190));
    EXPECT_TRUE(shows_text(x, y + 82, "Textures Used:1", 190));
    EXPECT_TRUE(shows_text(x, y + 92, "Memory Used:4096", 190));
    EXPECT_TRUE(shows_text(x, y + 102, "", 190));
}

}  // namespace
