#include "textures/textures.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/fresh_textures.h"

namespace {

class TexturePage : public ::testing::Test {
protected:
    void SetUp() override { textures_fresh_state(); }
    void TearDown() override { textures_fresh_state(); }
};

// A sheet whose texel (x, y) holds a value from which both can be told.
void fill_sheet(TEXTURE_BUILD& b, int width, int height) {
    b.sheet_width = width;
    b.sheet_height = height;
    b.sheet_pixels.resize(size_t(width) * height);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) b.sheet_pixels[size_t(y) * width + x] = uint8((x * 7 + y * 13) % 251 + 1);
    for (TEXTURE_INFO& m : b.maps) m = TEXTURE_INFO{TEXTURE_FREE, TEXTURE_FREE_SIZE, TEXTURE_FREE_SIZE};
}

uint8 sheet_value(int x, int y) { return uint8((x * 7 + y * 13) % 251 + 1); }

TEST_F(TexturePage, InitSystemFreesEveryMap) {
    for (TEXTURE_INFO& map : texture_info) map = TEXTURE_INFO{100, 5, 6};
    texture_page.texels.assign(256 * 64, 1);
    texture_page.height = 64;
    init_system();
    for (const TEXTURE_INFO& map : texture_info) {
        EXPECT_EQ(map.offset, TEXTURE_FREE);
        EXPECT_EQ(map.u_max, 0x3FFF);
        EXPECT_EQ(map.v_max, 0x3FFF);
    }
    free_texture_buffers();
    EXPECT_TRUE(texture_page.texels.empty());
    EXPECT_EQ(texture_page.height, 0);
    draw_texture_selection();  // no page: nothing to draw, no screen needed
}

TEST_F(TexturePage, TileSizesOutsideFourTo256CountAsUnset) {
    const struct { sint32 size, used; } cases[] = {{0, 64}, {4, 4}, {28, 28}, {30, 30}, {256, 256},
                                                    {260, 64}, {3, 64}, {-8, 64}, {100000, 64}};
    for (const auto& c : cases) EXPECT_EQ(used_tile_size(c.size), c.used) << c.size;
}

struct TableCase {
    const char* name;
    int tile_w, tile_h;  // as set (0 unset)
    int sheet_w, sheet_h;
    int tiles, page_rows;
};

TEST_F(TexturePage, PageTable) {
    const TableCase cases[] = {
        {"256x256 sheet, 64x64 tiles", 0, 0, 256, 256, 16, 320},
        {"a sheet of 600 tiles keeps 512", 8, 8, 256, 152, 512, 136},
        {"a sheet smaller than a tile", 0, 0, 32, 32, 0, 64},
        {"tile width 28", 28, 64, 256, 256, 36, 320},
        {"tile width past 256 counts as 64", 300, 64, 256, 256, 16, 320},
        {"partial tiles dropped", 64, 64, 256, 200, 12, 256},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.name);
        tile_width = c.tile_w;
        tile_height = c.tile_h;
        TEXTURE_BUILD b;
        fill_sheet(b, c.sheet_w, c.sheet_h);
        ASSERT_EQ(cut_texture_tiles(b), 0);
        EXPECT_EQ(b.tile_count, c.tiles);
        ASSERT_EQ(move_tmaps(b, false), 0);
        EXPECT_EQ(b.page_height, c.page_rows);
        ASSERT_EQ(b.page.size(), size_t(256 * c.page_rows + TEXTURE_PAGE_TAIL));
        // Tile n lies at its tile row and column, each texel where the sheet had it.
        const int tw = b.tile_width, th = b.tile_height, per_row = 256 / tw, columns = c.sheet_w / tw;
        for (int n = 0; n < b.tile_count; n += 7) {
            const int sx = (n % columns) * tw, sy = (n / columns) * th;
            const int px = (n % per_row) * tw, py = (n / per_row) * th;
            for (int y : {0, th - 1})
                for (int x : {0, tw - 1})
                    ASSERT_EQ(b.page[size_t(py + y) * 256 + px + x], sheet_value(sx + x, sy + y)) << n;
        }
        // Past the last tile the page is empty, and so is the renderer's tail.
        const int after = (b.tile_count / per_row) * th * 256 + (b.tile_count % per_row) * tw;
        EXPECT_EQ(b.page[size_t(after)], 0);
        EXPECT_EQ(b.page.back(), 0);
    }
}

TEST_F(TexturePage, TwentyEightWideTilesLeaveTheRightColumnsEmpty) {
    tile_width = 28;
    tile_height = 64;
    TEXTURE_BUILD b;
    fill_sheet(b, 256, 256);
    ASSERT_EQ(cut_texture_tiles(b), 0);
    ASSERT_EQ(move_tmaps(b, false), 0);
    // Tile 10: sheet tile row 1, column 1 -> page (28, 64).
    EXPECT_EQ(b.page[64 * 256 + 28], sheet_value(28, 64));
    for (int y = 0; y < 256; y++)
        for (int x = 252; x < 256; x++) ASSERT_EQ(b.page[size_t(y) * 256 + x], 0);
}

TEST_F(TexturePage, AllocationFailuresReportOne) {
    TEXTURE_BUILD b;
    fill_sheet(b, 256, 256);
    pixel_alloc_failure = 1;
    box_script_answer(1);
    EXPECT_EQ(cut_texture_tiles(b), 1);
    EXPECT_EQ(b.tile_count, 0);
    ASSERT_EQ(cut_texture_tiles(b), 0);
    pixel_alloc_failure = 1;
    box_script_answer(1);
    EXPECT_EQ(move_tmaps(b, false), 1);
    EXPECT_STREQ(status_line.text, "AllocFail in move_tmaps()");
}

// A page of `rows` and a sheet of the same size as the current ones.
void current_page(int width, int height, int rows) {
    texture_sheet.width = width;
    texture_sheet.height = height;
    texture_page.height = rows;
    texture_page.texels.assign(size_t(256 * rows + TEXTURE_PAGE_TAIL), 0);
}

TEST_F(TexturePage, ReloadOfTheSameWidthAndAtLeastTheHeightKeepsOffsets) {
    current_page(256, 256, 320);
    texture_info[1] = TEXTURE_INFO{64 * 256 + 68, 16 * 256 - 1, 8 * 256 - 1};
    texture_info[2] = TEXTURE_INFO{192 * 256 + 192, 64 * 256 - 1, 64 * 256 - 1};
    TEXTURE_BUILD b;
    fill_sheet(b, 256, 512);
    std::memcpy(b.maps, texture_info, sizeof b.maps);
    ASSERT_EQ(cut_texture_tiles(b), 0);
    ASSERT_EQ(move_tmaps(b, true), 0);
    EXPECT_EQ(b.maps[1].offset, 64 * 256 + 68);
    EXPECT_EQ(b.maps[2].offset, 192 * 256 + 192);
    EXPECT_EQ(b.removed, 0);
    EXPECT_TRUE(box_log().empty());
}

TEST_F(TexturePage, AShorterSheetWarnsAndFreesMapsWhoseTileIsGone) {
    current_page(256, 512, 576);
    texture_info[1] = TEXTURE_INFO{64 * 256 + 68, 16 * 256 - 1, 8 * 256 - 1};    // tile row 1
    texture_info[2] = TEXTURE_INFO{300 * 256 + 4, 16 * 256 - 1, 16 * 256 - 1};   // tile row 4: gone
    texture_info[3] = TEXTURE_INFO{500 * 256 + 200, 8 * 256 - 1, 8 * 256 - 1};   // tile row 7: gone
    TEXTURE_BUILD b;
    fill_sheet(b, 256, 256);
    std::memcpy(b.maps, texture_info, sizeof b.maps);
    ASSERT_EQ(cut_texture_tiles(b), 0);
    box_script_answer(1);
    ASSERT_EQ(move_tmaps(b, true), 0);
    ASSERT_EQ(box_log().size(), 1u);
    EXPECT_EQ(box_log()[0], "WARNING: New TGA size may cause undesirable effects!");
    EXPECT_EQ(b.maps[1].offset, 64 * 256 + 68);  // its tile is still there, in the same place
    EXPECT_EQ(b.maps[2].offset, TEXTURE_FREE);
    EXPECT_EQ(b.maps[2].u_max, TEXTURE_FREE_SIZE);
    EXPECT_EQ(b.maps[3].offset, TEXTURE_FREE);
    EXPECT_EQ(b.removed, 2);
}

TEST_F(TexturePage, ADifferentTileGridMovesMapsWithTheirTiles) {
    // The new sheet has two tile columns where the old had four: a map keeps
    // its tile by index and its place inside it; one in a column that is
    // gone is freed.
    current_page(256, 256, 320);
    texture_info[5] = TEXTURE_INFO{(64 + 4) * 256 + 64 + 8, 8 * 256 - 1, 8 * 256 - 1};  // tile (1, 1)
    texture_info[6] = TEXTURE_INFO{192, 8 * 256 - 1, 8 * 256 - 1};                      // tile (0, 3)
    TEXTURE_BUILD b;
    fill_sheet(b, 128, 256);
    std::memcpy(b.maps, texture_info, sizeof b.maps);
    ASSERT_EQ(cut_texture_tiles(b), 0);
    EXPECT_EQ(b.tile_count, 8);
    box_script_answer(1);
    ASSERT_EQ(move_tmaps(b, true), 0);
    EXPECT_EQ(box_log().size(), 1u);
    // Tile index 1 * 2 + 1 = 3 lies at page tile (0, 3).
    EXPECT_EQ(b.maps[5].offset, 4 * 256 + 192 + 8);
    EXPECT_EQ(b.maps[6].offset, TEXTURE_FREE);
    EXPECT_EQ(b.removed, 1);
}

TEST_F(TexturePage, MapsPastTheTileCapAreFreed) {
    // The previous page held tiles up to the cap; the new sheet, the same
    // width and taller, still yields only 512: a map below them is past the page.
    tile_width = 8;
    tile_height = 8;
    current_page(256, 152, 152);
    texture_info[1] = TEXTURE_INFO{140 * 256, 8 * 256 - 1, 8 * 256 - 1};  // rows 140..147
    texture_info[2] = TEXTURE_INFO{8 * 256, 8 * 256 - 1, 8 * 256 - 1};
    TEXTURE_BUILD b;
    fill_sheet(b, 256, 256);
    std::memcpy(b.maps, texture_info, sizeof b.maps);
    ASSERT_EQ(cut_texture_tiles(b), 0);
    EXPECT_EQ(b.tile_count, 512);
    ASSERT_EQ(move_tmaps(b, true), 0);
    EXPECT_EQ(b.page_height, 136);
    EXPECT_EQ(b.maps[1].offset, TEXTURE_FREE);
    EXPECT_EQ(b.maps[2].offset, 8 * 256);
    EXPECT_EQ(b.removed, 1);
}

TEST_F(TexturePage, MirrorAddressesStayInsideTheMirror) {
    rgb_mirror.width = 256;
    rgb_mirror.height = 2;
    rgb_mirror.rgb.assign(256 * 2 * 3, 0);
    EXPECT_EQ(page_to_rgb_address(0), 0);
    EXPECT_EQ(page_to_rgb_address(511), 511 * 3);
    EXPECT_EQ(page_to_rgb_address(512), -1);
    EXPECT_EQ(page_to_rgb_address(-1), -1);
    EXPECT_EQ(page_to_rgb_address(0x7FFFFFFF), -1);
}

}  // namespace
