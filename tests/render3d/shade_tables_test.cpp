#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "render3d/render_context.h"
#include "support/test_support.h"

namespace {

// The editor's start-up palette: red, green, blue and grey ramps of 64.
std::vector<uint8> ramp_palette() {
    std::vector<uint8> p(PALETTE_BYTES);
    for (int k = 0; k < 64; ++k) {
        uint8* e = &p[3 * k];
        e[0] = uint8(k);
        e[3 * 64 + 1] = uint8(k);
        e[3 * 128 + 2] = uint8(k);
        e[3 * 192] = e[3 * 192 + 1] = e[3 * 192 + 2] = uint8(k);
    }
    return p;
}

// Absolute, so it holds after the test moves to its temporary folder (a
// compiler cache may make __FILE__ relative).
std::string source_dir() { return std::string(KINETOR_TESTS_DIR) + "/render3d"; }

class ShadeTablesTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        reset_render_context();
    }
    // Runs the independent numpy search over the tables just built.
    ::testing::AssertionResult matches_reference(const uint8* rgb, const std::vector<uint8>& palette) {
        std::vector<uint8> bytes(3 + PALETTE_BYTES + sizeof LIGHT_TABLE + sizeof SHADE_TABLE);
        std::memcpy(&bytes[0], rgb, 3);
        std::memcpy(&bytes[3], palette.data(), PALETTE_BYTES);
        std::memcpy(&bytes[3 + PALETTE_BYTES], LIGHT_TABLE, sizeof LIGHT_TABLE);
        std::memcpy(&bytes[3 + PALETTE_BYTES + sizeof LIGHT_TABLE], SHADE_TABLE, sizeof SHADE_TABLE);
        write_bytes(path("tables.bin"), bytes);
        std::string command = "/usr/bin/python3 " + source_dir() + "/shade_tables_reference.py " +
                              path("tables.bin") + " > " + path("out.txt") + " 2>&1";
        int status = std::system(command.c_str());
        std::vector<uint8> out = read_bytes(path("out.txt"));
        std::string text(out.begin(), out.end());
        if (status == 0 && text == "OK\n") return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "reference check: " << text;
    }
};

}  // namespace

TEST_F(ShadeTablesTest, StartUpRamps) {
    const std::vector<uint8> palette = ramp_palette();
    build_shade_tables(0, 0, 0, palette.data());
    // Row 0: every colour is itself, except the blacks that start the green,
    // blue and grey ramps, which go to the lowest black, entry 0.
    for (int c = 0; c < 256; ++c) {
        int expected = (c == 64 || c == 128 || c == 192) ? 0 : c;
        EXPECT_EQ(LIGHT_TABLE[c], expected) << c;
    }
    // Row 31: everything is black.
    for (int c = 0; c < 256; ++c) EXPECT_EQ(LIGHT_TABLE[31 * 256 + c], 0) << c;
    // The red ramp darkens by its level's weight, a tie going to the lower entry.
    for (int e = 0; e < 32; ++e) {
        int w = 256 - (256 * e) / 31;
        for (int k = 0; k < 64; ++k) ASSERT_EQ(LIGHT_TABLE[e * 256 + k], (k * w + 127) / 256) << e << " " << k;
    }
    // A few entries of the other ramps: white at half light is mid grey.
    EXPECT_EQ(LIGHT_TABLE[16 * 256 + 255], 192 + 31);  // k = 132: 63 * 124 / 256 = 30.52
    EXPECT_EQ(LIGHT_TABLE[1 * 256 + 127], 64 + 61);    // k = 8: 63 * 248 / 256 = 61.03
    EXPECT_EQ(LIGHT_TABLE[30 * 256 + 191], 128 + 2);   // k = 247: 63 * 9 / 256 = 2.2
    for (int c = 0; c < 256; ++c)
        for (int e = 0; e < 32; ++e) ASSERT_EQ(SHADE_TABLE[c * 32 + e], LIGHT_TABLE[e * 256 + c]);
    const uint8 black[3] = {0, 0, 0};
    EXPECT_TRUE(matches_reference(black, palette));
}

TEST_F(ShadeTablesTest, RandomPalettesMatchBruteForceSearch) {
    std::mt19937 rng(20240605);
    struct { int top; uint8 target[3]; } cases[] = {
        {63, {0, 0, 0}},     // what every caller passes
        {63, {63, 20, 5}},   // a coloured target
        {255, {0, 0, 0}},    // bytes a loader should have clamped: must not overflow
        {255, {63, 63, 63}},
    };
    for (auto& c : cases) {
        std::vector<uint8> palette(PALETTE_BYTES);
        for (auto& b : palette) b = uint8(rng() % (c.top + 1));
        palette[30] = palette[60];  // some duplicate colours, to test the ties
        palette[31] = palette[61];
        palette[32] = palette[62];
        build_shade_tables(c.target[0], c.target[1], c.target[2], palette.data());
        EXPECT_TRUE(matches_reference(c.target, palette)) << "top " << c.top;
    }
}

TEST_F(ShadeTablesTest, ExtremeBytesPickTheTrueNearest) {
    // With bytes of 255 the squared distances pass 2^31: a 32-bit sum would
    // wrap and pick a far colour.
    std::vector<uint8> palette(PALETTE_BYTES, 0);
    for (int j = 1; j < 256; ++j) palette[3 * j] = palette[3 * j + 1] = palette[3 * j + 2] = uint8(j);
    build_shade_tables(0, 0, 0, palette.data());
    for (int c = 0; c < 256; ++c) EXPECT_EQ(LIGHT_TABLE[c], c) << c;
    EXPECT_EQ(LIGHT_TABLE[16 * 256 + 255], 124);  // 255 * 124 / 256 = 123.5 -> 124
}

TEST_F(ShadeTablesTest, OneLevelOnItsOwn) {
    const std::vector<uint8> palette = ramp_palette();
    uint8 row[256];
    build_shade_level(0, 0, 0, 256, palette.data(), row);  // weight 0: all at the target
    for (int c = 0; c < 256; ++c) EXPECT_EQ(row[c], 0);
    build_shade_level(63 * 256, 63 * 256, 63 * 256, 256, palette.data(), row);
    for (int c = 0; c < 256; ++c) EXPECT_EQ(row[c], 255);  // white target: the last grey
    build_shade_level(0, 0, 0, 0, palette.data(), row);
    EXPECT_EQ(row[100], 100);
}
