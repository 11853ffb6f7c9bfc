// The drawing fuzz targets trust their sentinel border to notice any write
// outside the viewport; these prove it does, edge by edge.
#include <gtest/gtest.h>

#include "fuzz/sentinel_border.h"

namespace {
struct Poke {
    const char* where;
    int x, y;  // viewport coordinates
    bool outside;
};

const Poke pokes[] = {
    {"left of the first row", -1, 0, true},
    {"right of the first row", 7, 0, true},
    {"above the first column", 0, -1, true},
    {"below the last row", 0, 5, true},
    {"left of the last row", -1, 4, true},
    {"right of the last row", 7, 4, true},
    {"above the last column", 6, -1, true},
    {"below the last column", 6, 5, true},
    {"diagonally past the top left", -1, -1, true},
    {"diagonally past the bottom right", 7, 5, true},
    {"far corner of the border", 7 + SentinelSurface::BORDER - 1, 5 + SentinelSurface::BORDER - 1, true},
    {"top left pixel", 0, 0, false},
    {"bottom right pixel", 6, 4, false},
    {"top right pixel", 6, 0, false},
    {"bottom left pixel", 0, 4, false},
};
}  // namespace

TEST(SentinelBorder, SeesOneByteJustOutsideEachEdgeAndNothingInside) {
    for (const Poke& p : pokes) {
        SCOPED_TRACE(p.where);
        SentinelSurface s(7, 5);
        ASSERT_EQ(s.first_changed(), -1);
        uint8_t* at = s.origin() + long(p.y) * s.pitch + p.x;
        *at = uint8_t(*at + 1);
        long found = s.first_changed();
        if (p.outside) {
            EXPECT_EQ(found, at - s.pixels.data());
        } else {
            EXPECT_EQ(found, -1);
        }
    }
}

TEST(SentinelBorder, AnyColourWrittenInARowIsSeen) {
    // A stray span of one colour matches the pattern at one byte at most.
    for (int colour = 0; colour < 256; colour++) {
        SentinelSurface s(3, 3);
        for (int x = 3; x < 3 + 4; x++) s.origin()[x] = uint8_t(colour);
        ASSERT_NE(s.first_changed(), -1) << "colour " << colour;
    }
}

TEST(SentinelBorderDeathTest, ChecksAbortWithWhereTheWriteWent) {
    SentinelSurface s(1, 1);
    s.origin()[1] ^= 0xFF;
    EXPECT_DEATH(s.check_or_abort("a drawer"), "a drawer wrote outside its 1 x 1 viewport at x=1 y=0");
    s.origin()[1] ^= 0xFF;
    s.check_or_abort("a drawer");  // whole again: returns
}
