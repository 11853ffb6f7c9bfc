/*
 * Tests the 32768-cell RGB lookup, which uses five bits per channel, and the light tables built
 * from it and the palette view. Each test starts from a reset render context. A cell holding -1
 * counts as unset, and build_rgb_lookup fills only those cells, so preset cells can be checked
 * after the build. The larger checks work in one of two ways. Some pack the palette, the preset
 * cells, the built lookup and the light table into one file for an outside reference script.
 * Others compare the block search cell by cell against nearest_palette_entry, which tries every
 * entry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "render3d/render3d.h"
#include "support/test_support.h"

namespace {

std::string source_dir() { return std::string(KINETOR_TESTS_DIR) + "/render3d"; }

// Writes entry i as three bytes starting at 3 * i. Values are cut to a byte, so tests can pass raw
// bytes above 63.
void set_palette_entry(int i, int r, int g, int b) {
    palette_view.rgb[3 * i] = uint8(r);
    palette_view.rgb[3 * i + 1] = uint8(g);
    palette_view.rgb[3 * i + 2] = uint8(b);
}

class RgbTablesTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        reset_render_context();
    }
    ::testing::AssertionResult matches_reference(const std::vector<sint16>& before) {
        // tables.bin holds 768 palette bytes, then the preset cells, then the built lookup, then
        // the light table at offset 768 + 131072. The preset cells and the built lookup are 32768
        // words each, 65536 bytes apiece.
        std::vector<uint8> bytes(768 + 2 * 65536 + 16384);
        std::memcpy(&bytes[0], palette_view.rgb, 768);
        for (int i = 0; i < 32768; i++) {
            // The words are written low byte first. Going through uint16 turns -1 into 0xFFFF, so
            // the shift sees no sign bits.
            bytes[768 + 2 * i] = uint8(before[i]);
            bytes[768 + 2 * i + 1] = uint8(uint16(before[i]) >> 8);
            bytes[768 + 65536 + 2 * i] = uint8(RGB_LOOKUP[i]);
            bytes[768 + 65536 + 2 * i + 1] = uint8(uint16(RGB_LOOKUP[i]) >> 8);
        }
        std::memcpy(&bytes[768 + 131072], RGB_LIGHT_TABLE, sizeof RGB_LIGHT_TABLE);
        write_bytes(path("tables.bin"), bytes);
        return reference_check(source_dir() + "/rgb_tables_reference.py", path("tables.bin"), path("out.txt"));
    }
};

}  // namespace

TEST_F(RgbTablesTest, ZeroUntilTheFirstBuild) {
    for (sint16 c : RGB_LOOKUP) ASSERT_EQ(c, 0);
    for (auto& row : RGB_LIGHT_TABLE)
        for (uint8 c : row) ASSERT_EQ(c, 0);
}

TEST_F(RgbTablesTest, LookupFillsOnlyUnsetCellsAndTiesGoToTheLowerEntry) {
    // Every entry far away (63,63,63) except 3 and 7, equally near to cell
    // (10,10,10) = (20,20,20) in 6 bits: one above it, one below.
    for (int i = 0; i < 256; i++) set_palette_entry(i, 63, 63, 63);
    set_palette_entry(3, 20, 20, 22);
    set_palette_entry(7, 20, 20, 18);
    // Every cell starts unset. The two cells given other values below must come through the build
    // untouched.
    std::fill(std::begin(RGB_LOOKUP), std::end(RGB_LOOKUP), sint16(-1));
    RGB_LOOKUP[rgb_cell(1, 2, 3)] = 99;
    RGB_LOOKUP[rgb_cell(31, 31, 31)] = 0x1234;
    build_rgb_lookup();
    EXPECT_EQ(RGB_LOOKUP[rgb_cell(10, 10, 10)], 3);
    EXPECT_EQ(RGB_LOOKUP[rgb_cell(1, 2, 3)], 99);
    EXPECT_EQ(RGB_LOOKUP[rgb_cell(31, 31, 31)], 0x1234);
    EXPECT_EQ(RGB_LOOKUP[rgb_cell(10, 10, 9)], 7);  // (20,20,18): entry 7 exactly
}

TEST_F(RgbTablesTest, DarkenAtLevelZeroGivesTheBlackCell) {
    for (int i = 0; i < 256; i++) set_palette_entry(i, i & 63, (i * 5) & 63, 63 - (i & 63));
    std::fill(std::begin(RGB_LOOKUP), std::end(RGB_LOOKUP), sint16(-1));
    // Cell 0 is the black cell. Giving it a value no search would produce shows that darkening at
    // level zero reads it for every colour.
    RGB_LOOKUP[0] = 77;
    build_rgb_light_tables(0, 0);
    build_rgb_darken_row(0, 0, 5);
    for (int c = 0; c < 256; c++) EXPECT_EQ(RGB_LIGHT_TABLE[5][c], 77) << c;
}

TEST_F(RgbTablesTest, BrightenAtLevelZeroDoublesAndCutsAt255) {
    // 8-bit (40, 200, 100) is 6-bit (10, 50, 25): doubled (80, 255, 200),
    // cell (10, 31, 25).
    set_palette_entry(9, 10, 50, 25);
    std::fill(std::begin(RGB_LOOKUP), std::end(RGB_LOOKUP), sint16(-1));
    build_rgb_light_tables(0, 0);
    // This is set after the full build, so nothing the build writes can replace it. Brighten takes
    // only its low byte, 0xF5.
    RGB_LOOKUP[rgb_cell(10, 31, 25)] = 0x1F5;  // the low byte is what is read
    build_rgb_brighten_row(0, 0, 40);
    EXPECT_EQ(RGB_LIGHT_TABLE[40][9], 0xF5);
}

TEST_F(RgbTablesTest, PatternAndEightBitCopy) {
    // Red runs 0..255 and green runs 255..0, so many bytes are above 63 and exercise the clamp in
    // the 8-bit copy.
    for (int i = 0; i < 256; i++) set_palette_entry(i, i, 255 - i, 63);
    build_rgb_light_tables(0, 0);
    for (int row = 0; row < 256; row++)
        for (int col = 0; col < 256; col++)
            ASSERT_EQ(PATTERN_TEXTURE[row * 256 + col], ((row + col) & 0x7F) | 0x80) << row << " " << col;
    // Bytes above 63 are held at 63 before the shift (a byte would wrap).
    EXPECT_EQ(render_context.palette8[3 * 10], 40);
    EXPECT_EQ(render_context.palette8[3 * 200], 252);
    // Entry 10's green is 245, which is held at 63 and becomes 252. Entry 10's red is 10, which
    // gives 40 as checked above.
    EXPECT_EQ(render_context.palette8[3 * 10 + 1], 252);
}

TEST_F(RgbTablesTest, RandomPalettesMatchAnIndependentSearch) {
    std::mt19937 rng(31337);
    for (int top : {63, 255}) {
        for (auto& b : palette_view.rgb) b = uint8(rng() % (top + 1));
        std::memcpy(&palette_view.rgb[3 * 40], &palette_view.rgb[3 * 200], 3);  // a duplicate: a tie
        std::vector<sint16> before(32768, -1);
        // Random cells get values 0..255. A cell picked twice keeps its later value.
        for (int i = 0; i < 500; i++) before[rng() % 32768] = sint16(rng() % 256);  // cells the quantiser set
        std::copy(before.begin(), before.end(), RGB_LOOKUP);
        build_rgb_light_tables(0, 0);
        EXPECT_TRUE(matches_reference(before)) << "top " << top;
    }
}

// The lookup's block search against trying every entry, on palettes built to
// make pruning go wrong: all one colour (every cell a tie), two colours
// repeated, entries on the block edges, raw bytes up to 255, few entries
// spread thin, and a block with only one cell left to fill.
TEST_F(RgbTablesTest, BlockSearchGivesWhatTryingEveryEntryGives) {
    std::mt19937 rng(2718);
    struct Case {
        const char* what;
        void (*fill)(std::mt19937&);
        int preset;  // cells set beforehand
    } cases[] = {
        {"one colour", [](std::mt19937&) { for (int i = 0; i < 256; i++) set_palette_entry(i, 21, 21, 21); }, 0},
        {"two colours repeated",
         [](std::mt19937&) { for (int i = 0; i < 256; i++) set_palette_entry(i, i & 1 ? 8 : 40, 30, i & 1 ? 40 : 8); }, 0},
        {"block edges",
         [](std::mt19937& r) { for (int i = 0; i < 256; i++) set_palette_entry(i, 8 * (r() % 8) + 6 * (r() % 2), 8 * (r() % 8), 8 * (r() % 8) + 6); }, 0},
        {"raw bytes", [](std::mt19937& r) { for (auto& b : palette_view.rgb) b = uint8(r()); }, 0},
        {"a few spread entries",
         [](std::mt19937& r) {
             // All but the last six entries are white at 255, far from every 6-bit cell. The
             // search must therefore always land on one of the six random entries.
             for (int i = 0; i < 256; i++) set_palette_entry(i, 255, 255, 255);
             for (int i = 250; i < 256; i++) set_palette_entry(i, r() % 64, r() % 64, r() % 64);
         }, 0},
        {"nearly all preset", [](std::mt19937& r) { for (auto& b : palette_view.rgb) b = uint8(r() % 64); }, 32767},
    };
    for (const Case& c : cases) {
        c.fill(rng);
        std::fill(std::begin(RGB_LOOKUP), std::end(RGB_LOOKUP), sint16(-1));
        std::vector<int> preset(32768);
        for (int i = 0; i < 32768; i++) preset[i] = i;
        std::shuffle(preset.begin(), preset.end(), rng);
        // Preset values 300..306 lie outside 0..255, so a preset cell that the search overwrote
        // could never pass as a search result. With 32767 presets, a single cell is left to fill.
        for (int i = 0; i < c.preset; i++) RGB_LOOKUP[preset[i]] = sint16(300 + i % 7);
        std::vector<sint16> before(std::begin(RGB_LOOKUP), std::end(RGB_LOOKUP));
        build_rgb_lookup();
        int wrong = 0;
        for (int cell = 0; cell < 32768 && wrong < 5; cell++) {
            // A preset cell must keep its value. Any other cell must equal the entry found by
            // trying every entry for that cell's five-bit red, green and blue, taken from bits
            // 10-14, 5-9 and 0-4.
            const int want = before[cell] != -1 ? before[cell]
                                                : nearest_palette_entry(palette_view.rgb, cell >> 10, (cell >> 5) & 31, cell & 31);
            if (RGB_LOOKUP[cell] != want) {
                ADD_FAILURE() << c.what << ": cell " << cell << " holds " << RGB_LOOKUP[cell] << ", want " << want;
                wrong++;
            }
        }
    }
}
