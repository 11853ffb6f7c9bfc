// Texturing end to end on the headless editor: a PDM and a sheet loaded by
// their shortcuts through the real file selector, "TEXTURE", a map chosen
// on the page with both buttons, a face clicked in the 3D view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/shell_fixture.h"
#include "files/pdm_fixture.h"
#include "textures/image_fixtures.h"

namespace {

// Key codes sent through the scripted keyboard for the two load shortcuts and for Return in the
// file selector.
const uint8 K_M = 0x32, K_T = 0x14, K_RETURN = 0x1C;
// The texture window's top-left on the 1024-wide screen. A tap at WX + 13 lands on page texel 12,
// as the corner checks below show.
const int WX = 1024 - 352, WY = 24;  // the texture window
const int PANEL_X = 1024 - 64 + 10;

class TextureEndToEnd : public StartedEditorTest {
protected:
    void SetUp() override {
        StartedEditorTest::SetUp();
        write_text(path("figure.pdm"), fixture_text("pdm_two_nodes.pdm"));
        TgaHeader t;
        t.width = 256, t.height = 128, t.descriptor = 0x20;
        write_bytes(path("sheet.tga"), make_tga(t));
        // The file selector starts in the test folder, so the bare names typed by shortcut are
        // found there.
        std::snprintf(shell.remembered_folder, PATH_CAPACITY, "%s", dir.c_str());
        shell.remembered_folder_set = true;
        clear_box_log();
    }
    // Alt stays down across the key and the typing. The caller releases it after run_script has
    // played the script.
    static void shortcut(uint8 scan, const char* file) {
        headless_key_down(SC_LALT);
        headless_script_key(scan);
        headless_script_idle(2);
        script_text(file);
        headless_script_key(K_RETURN);
        headless_script_idle(4);
    }
    static void tap(int x, int y, int bits) {
        headless_script_tap(x, y, bits);
        headless_script_idle(8);
    }
};

TEST_F(TextureEndToEnd, AMapChosenOnThePageTexturesTheClickedFace) {
    shortcut(K_M, "figure.pdm");
    EXPECT_EQ(run_script(), -1);
    headless_key_up(SC_LALT);
    ASSERT_EQ(object_count, 2);
    shortcut(K_T, "sheet.tga");
    EXPECT_EQ(run_script(), -1);
    headless_key_up(SC_LALT);
    ASSERT_FALSE(texture_page.texels.empty()) << status_line.text;
    const std::vector<std::string> log = file_lines("kinetor.log");
    for (const char* line : {"\tDecompressing TGA", "\tCutting Bitmap...", "\tmove_tmaps()", "\tSetting game_palette"})
        EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line;

    // The OUTPUT title opens its list, and TEXTURE sits 16 rows under the titles.
    tap(PANEL_X, PANEL_ROW_HEIGHT * 1 + 4, 1);                    // OUTPUT
    tap(PANEL_X, PANEL_ROW_HEIGHT * (PANEL_TITLES + 16) + 4, 1);  // TEXTURE
    // Bits 1 (left button) set the left corner and bits 2 the right one.
    tap(WX + 13, WY + 13, 1);  // left corner (12, 12)
    tap(WX + 77, WY + 45, 2);  // right corner (76, 44)
    EXPECT_EQ(run_script(), -1);
    ASSERT_EQ(editor_state, 7);
    EXPECT_EQ(left_corner.x, 12);
    EXPECT_EQ(left_corner.y, 12);
    EXPECT_EQ(right_corner.x, 76);
    EXPECT_EQ(right_corner.y, 44);

    // The 3D view starts at screen row 10, as the capture below does.
    tap(234, 10 + 335, 1);  // on the figure's front face
    EXPECT_EQ(run_script(), -1);
    int textured = 0, index = 0;
    for (int s = 0; s < object_count; s++)
        for (const EDIT_FACE& f : object_table[s].faces)
            if (is_textured_tri(f) || is_textured_quad(f)) {
                textured++;
                index = face_corners(f) == 3 ? tri_texture_index(f.colour) : quad_texture_index(f.colour);
            }
    ASSERT_EQ(textured, 1);
    // The map starts at the left corner: 12 * 256 + 12 = 3084.
    EXPECT_EQ(texture_info[index].offset, 12 * 256 + 12);
    const std::vector<uint8> view_pixels = screen_pixels(0, 10, 472, 496);
    int maps = 0;
    // Entry 0 is not counted. Only entries not marked TEXTURE_FREE are maps.
    for (int i = 1; i < TEXTURE_INFO_COUNT; i++) maps += texture_info[i].offset != sint32(TEXTURE_FREE);
    EXPECT_EQ(maps, 1);
    EXPECT_TRUE(matches_golden("texture_end_to_end_view", view_pixels.data(), 472, 496, 472));
}

}  // namespace
