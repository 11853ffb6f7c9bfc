/*
 * Checks the span filler pixel by pixel through the draw fixture. Each test creates a Surface,
 * passes records from flat_record, line_record, gouraud_record or tmap_record to draw(), and reads
 * the result back with at(), count_not() or pixels. Expected colours come from the fixture's
 * BACKGROUND, shade_of(palette, level) and light_of(level, texel), so the tests pin coverage and
 * shading rules rather than palette contents. A test draws only after creating the Surface it
 * reads, and the textured tests create a Page first. The last test skips draw() and fills spans
 * straight from draw_state.edges with fill_gouraud_spans.
 */
#include <functional>
#include <random>

#include "render3d/draw_fixture.h"

using namespace draw_test;

namespace {

class SpanPixelsTest : public DrawTest {};

// One row of the table: a w by h viewport, the record to draw, and a predicate that must hold for
// exactly the pixels painted in colour C. count is checked against the predicate's own total.
struct PixelCase {
    const char* name;
    int w, h;
    std::vector<sint16> record;
    int count;                                 // pixels painted
    std::function<bool(int x, int y)> painted;  // exactly these
};

}  // namespace

// Coverage excludes right and bottom edges. The quad from (10,10) to (20,20) paints x and y from
// 10 to 19, so 10 x 10 = 100 pixels. The triangle paints 9 pixels on row 10 (x 10 to 18) and one
// fewer on each row down to 1 on row 18, so 9 + 8 + ... + 1 = 45. Lines include both end points:
// (2,2) to (6,6) paints 5, and (-10,3) to (9,3) keeps x 0 to 9.
TEST_F(SpanPixelsTest, ExactPixelsOfPolygonsAndLines) {
    const int C = 77;
    std::vector<PixelCase> cases = {
        {"quad of 100 pixels", 40, 30, flat_record(C, {{10, 10}, {20, 10}, {20, 20}, {10, 20}}), 100,
         [](int x, int y) { return x >= 10 && x <= 19 && y >= 10 && y <= 19; }},
        {"triangle of 45 pixels", 40, 30, flat_record(C, {{10, 10}, {20, 10}, {10, 20}}), 45,
         [](int x, int y) { return y >= 10 && y <= 18 && x >= 10 && x <= 18 - (y - 10); }},
        {"zero height", 40, 30, flat_record(C, {{5, 15}, {30, 15}, {20, 15}}), 0, [](int, int) { return false; }},
        {"all left of the viewport", 40, 30, flat_record(C, {{-20, 5}, {-1, 5}, {-1, 15}, {-20, 15}}), 0,
         [](int, int) { return false; }},
        {"all below the viewport", 40, 30, flat_record(C, {{5, 30}, {20, 30}, {20, 40}, {5, 40}}), 0,
         [](int, int) { return false; }},
        {"all right of the viewport", 40, 30, flat_record(C, {{40, 5}, {60, 5}, {60, 15}, {40, 15}}), 0,
         [](int, int) { return false; }},
        {"clipped at the top left corner", 40, 30, flat_record(C, {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}), 25,
         [](int x, int y) { return x <= 4 && y <= 4; }},
        {"clipped at the bottom right corner", 40, 30, flat_record(C, {{35, 25}, {45, 25}, {45, 35}, {35, 35}}), 25,
         [](int x, int y) { return x >= 35 && y >= 25; }},
        {"vertical line clipped to a viewport 8 high", 40, 8, line_record(5, -10, 5, 10, C), 8,
         [](int x, int) { return x == 5; }},
        {"line clipped on the left", 40, 30, line_record(-10, 3, 9, 3, C), 10,
         [](int x, int y) { return y == 3 && x <= 9; }},
        {"line wholly outside", 40, 30, line_record(-10, -3, 50, -1, C), 0, [](int, int) { return false; }},
        {"single point line", 40, 30, line_record(7, 8, 7, 8, C), 1, [](int x, int y) { return x == 7 && y == 8; }},
        {"diagonal line", 40, 30, line_record(2, 2, 6, 6, C), 5, [](int x, int y) { return x == y && x >= 2 && x <= 6; }},
    };
    // Every pixel of the viewport is compared, so a stray pixel anywhere fails the case, not just
    // a wrong total.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s(c.w, c.h);
        draw(c.record);
        int count = 0;
        for (int y = 0; y < c.h; y++)
            for (int x = 0; x < c.w; x++) {
                bool want = c.painted(x, y);
                uint8 got = s.at(x, y);
                ASSERT_EQ(got, want ? C : BACKGROUND) << "at " << x << "," << y;
                // count totals the predicate, not the surface. Since every pixel has already
                // matched, it equals the painted count, and the EXPECT below keeps the table's
                // count field in step with its predicate.
                count += want;
            }
        EXPECT_EQ(count, c.count);
        EXPECT_TRUE(s.border_intact());
    }
}

// From (0,0) to (10,3) the major axis is x: 11 columns are shared over 4 rows, 2.75 on average.
// Every row must get at least 2, and the total must be exactly 11.
TEST_F(SpanPixelsTest, LineStepsTheMinorAxisByAFraction) {
    Surface s(40, 30);
    // 11 columns over 4 rows: each row gets its share of the columns.
    draw(line_record(0, 0, 10, 3, 5));
    int rows[4] = {};
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 40; x++)
            if (s.at(x, y) == 5) {
                // No pixel of colour 5 may fall below row 3, the line's last row.
                ASSERT_LT(y, 4);
                rows[y]++;
            }
    EXPECT_EQ(rows[0] + rows[1] + rows[2] + rows[3], 11);
    for (int r : rows) EXPECT_GE(r, 2);
    // Either direction plots the same pixels.
    Surface t(40, 30);
    // This is drawn after t is created, so the reversed line lands in t. Its pixels must equal
    // those in s word for word, so the stepping does not depend on direction.
    draw(line_record(10, 3, 0, 0, 5));
    EXPECT_EQ(s.pixels, t.pixels);
}

// Pixels are bytes: 0x1234 must paint 0x34 and 0x7F56 must paint 0x56, whatever the high byte
// holds.
TEST_F(SpanPixelsTest, LineAndFlatUseTheColoursLowByte) {
    Surface s(20, 20);
    draw(line_record(0, 0, 5, 0, 0x1234));
    draw(flat_record(0x7F56, {{0, 5}, {4, 5}, {4, 9}, {0, 9}}));
    EXPECT_EQ(s.at(3, 0), 0x34);
    EXPECT_EQ(s.at(2, 6), 0x56);
}

// Vertex shades 4096, 4100 and 4351 all give level 16 when shifted right by 8, so every painted
// pixel must be shade_of(10, 16). The count over 100 keeps an empty face from passing.
TEST_F(SpanPixelsTest, GouraudOfOneLevelIsTheFlatShadeOfThatLevel) {
    Surface s(40, 30);
    draw(gouraud_record(10, {{5, 5, 4096}, {30, 5, 4100}, {5, 25, 4351}}));
    int painted = 0;
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 40; x++)
            if (s.at(x, y) != BACKGROUND) {
                ASSERT_EQ(s.at(x, y), shade_of(10, 16));
                painted++;
            }
    EXPECT_GT(painted, 100);
}

TEST_F(SpanPixelsTest, GouraudSpansRunThroughTheLevelsBetweenTheVertices) {
    Surface s(70, 10);
    // Level 0 on the left edge, level 31 on the right: every level shows,
    // in order, along each line.
    draw(gouraud_record(3, {{0, 0, 0}, {64, 0, 31 * 256 + 255}, {64, 8, 31 * 256 + 255}, {0, 8, 0}}));
    for (int y = 0; y < 8; y++) {
        int last = -1;
        for (int x = 0; x < 64; x++) {
            // level stays -1 for a colour that matches no shade, and -1 fails the ordering check
            // once any level has been seen. Where two levels share a colour, the loop keeps the
            // higher one.
            int level = -1;
            for (int e = 0; e < 32; e++)
                if (s.at(x, y) == shade_of(3, e)) level = e;
            ASSERT_GE(level, last) << x << "," << y;
            last = level;
        }
        // Both ends are pinned: column 0 at level 0, and column 63, the last before the right edge
        // at 64, at level 31.
        EXPECT_EQ(s.at(0, y), shade_of(3, 0));
        EXPECT_EQ(s.at(63, y), shade_of(3, 31));
    }
}

// shade is the third field of each vertex and its level is shade >> 8, so 7680 is level 30 exactly
// and 7681 is the first value past it. plain, drawn with DRAW_TMAP at shade 0, gives each pixel's
// texel colour for light_of to take through a level.
TEST_F(SpanPixelsTest, GtmapShortcutsAtTheDarkEnd) {
    Page page;
    auto quad = [&](int kind, int shade) {
        return tmap_record(kind, COORD_OFFSET,
                           {{0, 0, shade, 1, 1}, {16, 0, shade, 4095, 1}, {16, 16, shade, 4095, 4095},
                            {0, 16, shade, 1, 4095}});
    };
    Surface plain(20, 20);
    draw(quad(DRAW_TMAP, 0));
    {
        Surface s(20, 20);
        draw(quad(DRAW_GTMAP, 7681));  // every vertex darker than level 30: solid colour 0
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) ASSERT_EQ(s.at(x, y), 0);
    }
    {
        Surface s(20, 20);
        draw(quad(DRAW_GTMAP, 7680));  // level 30 exactly: the texels through row 30
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) ASSERT_EQ(s.at(x, y), light_of(30, plain.at(x, y))) << x << "," << y;
    }
    {
        Surface s(20, 20);
        // One level, not 30: the same texels through that row.
        draw(quad(DRAW_GTMAP, 5 * 256 + 77));
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) ASSERT_EQ(s.at(x, y), light_of(5, plain.at(x, y)));
    }
    {
        Surface s(20, 20);
        // The darkest vertex is above 7680 but they differ: still solid 0.
        draw(tmap_record(DRAW_GTMAP, COORD_OFFSET,
                         {{0, 0, 7681, 1, 1}, {16, 0, 8191, 4095, 1}, {16, 16, 8191, 4095, 4095},
                          {0, 16, 7681, 1, 4095}}));
        // The 256 pixels of the 16 by 16 face are 0, and the other 144 of the 400 are not.
        EXPECT_EQ(s.count_not(0), 20 * 20 - 256);
    }
    {
        Surface s(20, 20);
        // Kind 8 has no shortcut: dark vertices still show their texels.
        draw(quad(DRAW_WGTMAP, 7681));
        // 7681 >> 8 is 30, so the windowed Gouraud kind shows the level-30 texel where DRAW_GTMAP
        // painted solid 0.
        EXPECT_EQ(s.at(8, 8), light_of(30, plain.at(8, 8)));
    }
}

TEST_F(SpanPixelsTest, WindowedKindsLeaveTexelZeroTransparent) {
    Page page;
    // A map of 16 x 16 zero texels beside the coordinate map.
    const sint32 zero = 48 * 256;
    for (int v = 0; v < 16; v++)
        for (int u = 0; u < 16; u++) page.texels[zero + v * 256 + u] = 0;
    struct { int kind; bool windowed; } kinds[] = {
        {DRAW_TMAP, false}, {DRAW_GTMAP, false}, {DRAW_WTMAP, true}, {DRAW_WGTMAP, true}};
    for (auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        Surface s(20, 20);
        draw(tmap_record(k.kind, zero, {{0, 0, 0, 1, 1}, {16, 0, 0, 4095, 1}, {16, 16, 0, 4095, 4095}, {0, 16, 0, 1, 4095}}));
        // Windowed kinds skip all 256 zero texels; the other kinds paint every one of them.
        EXPECT_EQ(s.count_not(BACKGROUND), k.windowed ? 0 : 256);
        // Other texels are painted by every kind.
        draw(tmap_record(k.kind, COORD_OFFSET + 8, {{0, 0, 0, 1, 1}, {16, 0, 0, 1, 1}, {16, 16, 0, 1, 1}, {0, 16, 0, 1, 1}}));
        EXPECT_EQ(s.at(5, 5), 8);
    }
}

TEST_F(SpanPixelsTest, GtmapInterpolatesLevelsAcrossTheFace) {
    Page page;
    Surface s(40, 10);
    // One texel (value 8) everywhere; the level runs from 0 on the left to
    // 31 on the right.
    draw(tmap_record(DRAW_GTMAP, COORD_OFFSET + 8,
                     {{0, 0, 0, 1, 1}, {32, 0, 8191, 1, 1}, {32, 8, 8191, 1, 1}, {0, 8, 0, 1, 1}}));
    // Each row must climb through the levels of texel 8 without going back, starting at level 0
    // and reaching 30 or more by column 31.
    for (int y = 0; y < 8; y++) {
        int last = -1;
        for (int x = 0; x < 32; x++) {
            int level = -1;
            for (int e = 0; e < 32; e++)
                if (s.at(x, y) == light_of(e, 8)) level = e;
            ASSERT_GE(level, last) << x << "," << y;
            last = level;
        }
        EXPECT_EQ(s.at(0, y), light_of(0, 8));
        EXPECT_GE(last, 30);
    }
}

TEST_F(SpanPixelsTest, TexturedRecordOutsideThePageDrawsNothing) {
    Page page(4);
    // Offsets below zero, and offsets at or past 4 * 256, must be refused by each of the four
    // textured kinds, so none of the four draws on a surface paints anything.
    for (sint32 off : {-1, -70000, 4 * 256, 1 << 30}) {
        Surface s(20, 20);
        for (int kind : {DRAW_TMAP, DRAW_GTMAP, DRAW_WTMAP, DRAW_WGTMAP})
            draw(tmap_record(kind, off, {{0, 0, 0, 1, 1}, {16, 0, 0, 4095, 1}, {16, 16, 0, 4095, 4095}}));
        EXPECT_EQ(s.count_not(BACKGROUND), 0) << off;
    }
}

TEST_F(SpanPixelsTest, FillersDoNothingWithoutAPixelBuffer) {
    // With a null pixel buffer set_viewport still returns 1, and the draws that follow must simply
    // return. Reaching SUCCEED is the whole check.
    ASSERT_EQ(set_viewport(0, 0, 100, 100, 32, 30000, 35, 100, nullptr), 1);
    draw(flat_record(1, {{0, 0}, {50, 0}, {50, 50}}));
    draw(line_record(0, 0, 50, 50, 1));
    SUCCEED();
}

TEST_F(SpanPixelsTest, GouraudSpansMatchTheSimpleStepRuleAtEveryLength) {
    // The filler writes long spans run by run; each pixel must still be the
    // level reached by adding the step once per pixel from the left edge.
    Surface s(300, 200);
    // The fixed seed 8 makes the random edges the same on every run.
    std::mt19937 rng(8);
    auto r = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int line = 0; line < 200; line++) {
        EDGE_LINE& e = draw_state.edges[line];
        // Every fifth line gets a span of 0 to 3 pixels, which covers empty and one-pixel spans.
        // The others run 1 to 400 pixels and may start left of 0 or run past the right of the
        // 300-wide surface.
        int xl = r(-80, 250), len = line % 5 == 0 ? r(0, 3) : r(1, 400);
        // Edges are 16.16 fixed point with a random fraction, and only the integer part picks
        // pixels, as the check below takes >> 16.
        e.left_x = xl * 65536 + r(0, 65535);
        e.right_x = (xl + len) * 65536 + r(0, 65535);
        int kind = line % 5;
        e.left_shade = r(0, SHADE_MAX * 256);
        // Kind 0 is flat (equal shades), kind 1 has a small right shade of at most 256 * 40, and
        // kind 2 has any right shade up to SHADE_MAX * 256.
        e.right_shade = kind == 0 ? e.left_shade : kind == 1 ? r(0, 256 * 40) : r(0, SHADE_MAX * 256);
        if (kind >= 3 && len > 0) {
            // Steps that land exactly on level boundaries, up or down.
            int xr = e.right_x >> 16, d = xr - (e.left_x >> 16);
            int step = 1 << r(8, 13);
            if (d > 0 && d * step < 15 << 16) {
                // Kind 3 starts exactly on a level from 0 to 15 and climbs; kind 4 starts on 16 to
                // 31 and falls. Steps of 2^8 to 2^13 per pixel, with a total under 15 levels, make
                // levels change at exact pixels, and the fall never goes below level 1.
                e.left_shade = kind == 3 ? r(0, 15) << 16 : r(16, 31) << 16;
                e.right_shade = e.left_shade + (kind == 3 ? d * step : -d * step);
            }
        }
    }
    // This fills rows 0 to 199 from draw_state.edges, with palette 9.
    fill_gouraud_spans(0, 200, 9);
    for (int line = 0; line < 200; line++) {
        const EDGE_LINE& e = draw_state.edges[line];
        int xl = e.left_x >> 16, xr = e.right_x >> 16;
        for (int x = 0; x < 300; x++) {
            int want = BACKGROUND;
            // Pixels run from xl up to but not including xr, and only at x >= 0. ds is the total
            // shade change divided by the pixel count, truncated toward zero, and pixel x adds it
            // x - xl times. With left 0, right 10 << 16 and 5 pixels, ds is 2 << 16, and the pixel
            // 3 past xl is level 6. Left-clipped pixels keep the level they would have had,
            // because x - xl still counts from the unclipped edge.
            if (xr > xl && x >= xl && x < xr && x >= 0) {
                int ds = int((sint64(e.right_shade) - e.left_shade) / (xr - xl));
                sint64 level = (e.left_shade + sint64(ds) * (x - xl)) >> 16;
                want = shade_of(9, int(level));
            }
            ASSERT_EQ(s.at(x, line), want) << x << "," << line;
        }
    }
    EXPECT_TRUE(s.border_intact());
}
