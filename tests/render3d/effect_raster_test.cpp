// The effect rasteriser on a grey-ramp palette (entry i is grey i / 4), where
// every table value can be worked out by hand: the cell of grey k (5 bits)
// is entry 8k, and a lit grey texel t at darken level L becomes entry
// 8 * ((4 * (t / 4) * L) >> 11).
#include <algorithm>
#include <map>
#include <random>

#include "render3d/draw_fixture.h"
#include "render3d/effect_reference.h"
#include "support/test_support.h"

using namespace draw_test;

namespace {

enum { UNIFORM_OFFSET = 0, UNIFORM_ROWS = 32, WIDE_OFFSET = 64 * 256, PAGE_ROWS = 96 };

// A page whose first 32 rows are one texel value (set per test) and whose
// rows 64 to 95 hold a 200-texel-wide map of texel = 1 + column.
struct EffectPage {
    std::vector<uint8> texels;
    EffectPage() : texels(size_t(PAGE_ROWS) * 256 + TEXTURE_PAGE_TAIL, 0) {
        for (int row = 0; row < 32; row++)
            for (int u = 0; u < 200; u++) texels[WIDE_OFFSET + row * 256 + u] = uint8(1 + u);
        use();
    }
    void fill(uint8 t) { std::fill(texels.begin(), texels.begin() + UNIFORM_ROWS * 256, t); }
    void use() {
        TEXTURE_VIEW v{texels.data(), PAGE_ROWS * 256, nullptr, 0, nullptr, 0};
        set_texture_view(v);
    }
};

void grey_ramp_palette() {
    for (int i = 0; i < 256; i++) palette_view.rgb[3 * i] = palette_view.rgb[3 * i + 1] = palette_view.rgb[3 * i + 2] = uint8(i >> 2);
}

class EffectTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        grey_ramp_palette();
        std::fill(std::begin(RGB_LOOKUP), std::end(RGB_LOOKUP), sint16(-1));
        build_rgb_light_tables(0, 0);
        page.use();
    }
    EffectPage page;
};

// A right triangle's record over the uniform map (whole-texel corners).
std::vector<sint16> triangle(int attribute, int s0, int s1, int s2, int kind = DRAW_GTMAP) {
    return tmap_record(kind, UNIFORM_OFFSET, {{4, 4, s0, 0, 0}, {40, 4, s1, 31 * 256, 0}, {4, 30, s2, 0, 31 * 256}},
                       attribute);
}

void draw_fx(const std::vector<sint16>& r, int counter = 0) { effect_draw_poly(r.data() + 1, counter); }

// Pixel values and how many pixels have each.
std::map<int, int> histogram(const Surface& s) {
    std::map<int, int> h;
    for (int y = 0; y < s.h; y++)
        for (int x = 0; x < s.w; x++) h[s.at(x, y)]++;
    return h;
}

}  // namespace

TEST_F(EffectTest, WorkedCasesOnTheGreyRamp) {
    struct Case {
        const char* what;
        int attribute, s0, s1, s2;
        uint8 texel, background, expected;
    } cases[] = {
        {"all 4096: the texel itself", 0, 4096, 4096, 4096, 201, 0, 201},
        {"all 4096 translucent: still the texel", 1, 4096, 4096, 4096, 201, 100, 201},
        {"row 30: 200 * 240 >> 11 = 23", 0, 4096, 4096, 3900, 200, 0, 184},
        {"row 62: 255 + (-55 * 8 >> 8) = 253, >> 3 = 31", 0, 0, 0, 0, 200, 0, 248},
        {"row 62 of 100: 200 + (-100 * 8 >> 8) = 196", 0, 0, 0, 0, 100, 0, 192},
        {"shade 7936: row 0, black", 0, 7936, 7936, 7936, 200, 9, 0},
        {"shade 8000 held at 7936: black, not row 62", 0, 8000, 8000, 8191, 200, 9, 0},
        {"negative shade held at 0: row 62", 0, -500, -500, -500, 200, 9, 248},
        {"mode 1: (22 + 50) >> 1 = 36", 1, 4096, 4096, 3900, 100, 200, 144},
        {"texel 0 lit", 0, 4096, 4096, 3900, 0, 77, 77},
        {"texel 0 unlit", 0, 4096, 4096, 4096, 0, 77, 77},
        {"texel 0 translucent", 1, 0, 0, 0, 0, 77, 77},
    };
    for (const Case& c : cases) {
        Surface s(48, 36);
        s.clear(c.background);
        page.fill(c.texel);
        draw_fx(triangle(c.attribute, c.s0, c.s1, c.s2));
        std::map<int, int> h = histogram(s);
        EXPECT_TRUE(s.border_intact()) << c.what;
        if (c.expected == c.background) {
            EXPECT_EQ(h.size(), 1u) << c.what;
            continue;
        }
        ASSERT_EQ(h.size(), 2u) << c.what;
        EXPECT_GT(h[c.expected], 400) << c.what;  // the triangle is about 36 * 26 / 2
        EXPECT_EQ(h[c.expected] + h[c.background], 48 * 36) << c.what;
    }
}

TEST_F(EffectTest, PatternAtLevelZeroPassesTheScreenThroughTheCache) {
    // Background 201 is grey 50, cell 25, entry 200. The face's texel 0 draws
    // nothing, so only the pattern pass (attribute bit 1, level 0) changes it.
    Surface s(48, 36);
    s.clear(201);
    page.fill(0);
    draw_fx(triangle(EFFECT_PATTERN, 4096, 4096, 4096));
    std::map<int, int> h = histogram(s);
    ASSERT_EQ(h.size(), 2u);
    EXPECT_GT(h[200], 400);
}

TEST_F(EffectTest, PatternAddsScaledLightAndHoldsAt63) {
    // The pattern's texels 128..255 are greys 32..63, lit at row 62 all
    // brighter than grey 61: over white the sum is held at grey 63 (entry
    // 248); over black at level 62 it is (62 * 62) >> 6 = 60 (entry 240).
    Surface s(48, 36);
    s.clear(255);
    page.fill(0);
    draw_fx(triangle(EFFECT_PATTERN | (31 << 3), 4096, 4096, 4096));
    std::map<int, int> h = histogram(s);
    EXPECT_EQ(h.size(), 2u);
    EXPECT_GT(h[248], 400);
    s.clear(0);
    draw_fx(triangle(EFFECT_PATTERN | (31 << 3), 4096, 4096, 4096));
    h = histogram(s);
    EXPECT_EQ(h.size(), 2u);
    EXPECT_GT(h[240], 400);
}

TEST_F(EffectTest, FiveCornersDrawNothingFourDrawTwoTriangles) {
    Surface s(48, 36);
    page.fill(201);
    auto quad = tmap_record(DRAW_GTMAP, UNIFORM_OFFSET,
                            {{2, 2, 4096, 0, 0}, {40, 2, 4096, 7936, 0}, {40, 30, 4096, 7936, 7936}, {2, 30, 4096, 0, 7936}});
    draw_fx(quad);
    EXPECT_EQ(s.count_not(BACKGROUND), 38 * 28);
    s.clear(BACKGROUND);
    auto five = tmap_record(DRAW_GTMAP, UNIFORM_OFFSET,
                            {{2, 2, 4096, 0, 0}, {40, 2, 4096, 0, 0}, {44, 16, 4096, 0, 0}, {40, 30, 4096, 0, 0}, {2, 30, 4096, 0, 0}});
    ASSERT_TRUE(append(0, five));
    print_draw_list_fx();
    EXPECT_EQ(s.count_not(BACKGROUND), 0);
    print_draw_list();  // the plain drawer does take it
    EXPECT_GT(s.count_not(BACKGROUND), 0);
}

TEST_F(EffectTest, TranslucentQuadBlendsEveryPixelExactlyOnce) {
    // Texel 100 at row 30 is grey 22; over background 200 (grey 50) one blend
    // gives grey 36 (entry 144), a second one grey 29 (entry 112).
    page.fill(100);
    struct {
        int x[4], y[4];
    } quads[] = {
        {{10, 50, 45, 8}, {5, 12, 40, 30}},
        {{30, 55, 31, 3}, {1, 20, 43, 22}},
        {{-9, 47, 58, 0}, {-6, 3, 44, 41}},  // clipped on three sides
    };
    for (auto& q : quads) {
        Surface s(48, 36);
        s.clear(200);
        std::vector<sint16> r = {DRAW_GTMAP, 4};
        for (int i = 0; i < 4; i++) r.insert(r.end(), {sint16(q.x[i]), sint16(q.y[i]), 3900, sint16(i % 3 ? 31 * 256 : 0), sint16(i > 1 ? 31 * 256 : 0)});
        r.insert(r.end(), {0, 0, 1});
        draw_fx(r);
        std::map<int, int> blended = histogram(s);
        EXPECT_EQ(blended.count(112), 0u);
        // The same quad opaque and unlit marks the pixels it covers.
        Surface o(48, 36);
        o.clear(200);
        page.fill(7);
        for (int i = 0; i < 4; i++) r[2 + 5 * i + 2] = 4096;
        draw_fx(r);
        page.fill(100);
        std::map<int, int> covered = histogram(o);
        EXPECT_EQ(blended[144], covered[7]);
        EXPECT_GT(covered[7], 500);
        for (int y = 0; y < 36; y++)
            for (int x = 0; x < 48; x++) ASSERT_EQ(s.at(x, y) == 144, o.at(x, y) == 7) << x << "," << y;
    }
}

TEST_F(EffectTest, MapsWiderThan128TexelsReadTheirRightHalf) {
    // u up to 199 * 256 + 255: as signed 16 bits the right part would be
    // negative and held at texel 0.
    Surface s(220, 8);
    auto r = tmap_record(DRAW_GTMAP, WIDE_OFFSET,
                         {{0, 0, 4096, 0, 0}, {200, 0, 4096, 199 * 256 + 255, 0}, {200, 8, 4096, 199 * 256 + 255, 7 * 256},
                          {0, 8, 4096, 0, 7 * 256}});
    draw_fx(r);
    for (int x = 0; x < 200; x += 10) EXPECT_NEAR(s.at(x, 4), 1 + x, 1) << x;
    EXPECT_GE(s.at(199, 4), 199);
    EXPECT_EQ(s.at(200, 4), BACKGROUND);
}

TEST_F(EffectTest, FxRoutesTexturedKindsAndKeepsThePlainDrawersElsewhere) {
    // Kind 5 through print_draw_list paints texel 0 and lights through
    // LIGHT_TABLE; through print_draw_list_fx texel 0 is transparent.
    Surface s(48, 36);
    page.fill(0);
    for (int kind : {DRAW_GTMAP, DRAW_WGTMAP}) {
        s.clear(BACKGROUND);
        init_draw_list();
        ASSERT_TRUE(append(0, triangle(0, 4096, 4096, 3900, kind)));
        print_draw_list_fx();
        EXPECT_EQ(s.count_not(BACKGROUND), 0) << kind;
    }
    init_draw_list();
    ASSERT_TRUE(append(0, triangle(0, 4096, 4096, 4096)));
    print_draw_list();
    EXPECT_GT(s.count_not(BACKGROUND), 400);  // LIGHT_TABLE of texel 0 at level 16
}

TEST_F(EffectTest, UntilTablesAreBuiltLitTexelsAreIndexZero) {
    reset_render_context();
    grey_ramp_palette();  // a palette change alone builds nothing
    Surface s(48, 36);
    page.fill(200);
    draw_fx(triangle(0, 4096, 4096, 3900));
    std::map<int, int> h = histogram(s);
    EXPECT_GT(h[0], 400);
    draw_fx(triangle(0, 4096, 4096, 4096));  // the unlit copy needs no tables
    EXPECT_GT(histogram(s)[200], 400);
}

TEST_F(EffectTest, DegenerateAndWhollyClippedTrianglesDrawNothing) {
    Surface s(48, 36);
    page.fill(201);
    struct {
        int x[3], y[3];
    } cases[] = {
        {{0, 40, 20}, {10, 10, 10}},    // one row
        {{-5, -1, -30}, {0, 30, 9}},    // left of the view
        {{48, 60, 99}, {0, 30, 9}},     // right of it
        {{0, 40, 9}, {-9, -1, -50}},    // above
        {{0, 40, 9}, {36, 40, 99}},     // below
    };
    for (auto& c : cases) {
        EFFECT_VERTEX v[3];
        for (int i = 0; i < 3; i++) v[i] = EFFECT_VERTEX{c.x[i], c.y[i], 0, 0, 0};
        effect_fill_triangle(v, BLEND_OPAQUE, 0, page.texels.data());
        EXPECT_EQ(s.count_not(BACKGROUND), 0);
    }
}

TEST_F(EffectTest, RowsFarAboveTheViewAreSkippedToTheSamePixels) {
    // A tall triangle starting 30000 rows up: its visible rows are where
    // the row-by-row walk puts them.
    Surface a(48, 36);
    page.fill(201);
    EFFECT_VERTEX far[3] = {{10, -30000, 0, 0, 4096}, {40, 36, 0, 0, 4096}, {-20, 36, 0, 0, 4096}};
    a.use();
    effect_fill_triangle(far, BLEND_OPAQUE, 0, page.texels.data());
    int drawn = a.count_not(BACKGROUND);
    EXPECT_GT(drawn, 36 * 20);
    EXPECT_TRUE(a.border_intact());
    // The long edge steps (30 * 65536) / 30036 per row from x = 10: worked
    // out on the last row, y = 35: x = 10 + (35 + 30000) * 65454 >> 16.
    sint64 step = (sint64(30) << 16) / 30036;
    sint64 x_right = (sint64(10) << 16) + (35 + 30000) * step;
    EXPECT_EQ(a.at(int(x_right >> 16) - 1, 35), 201);
    EXPECT_EQ(a.at(int(x_right >> 16), 35), BACKGROUND);
}

TEST_F(EffectTest, InvariantsUnderRandomRecords) {
    // Random corners (near-degenerate and huge ones included), attributes
    // and shades, on palettes with bytes past 63, over an exact-size page
    // followed by its tail: nothing is written outside the viewport, and the
    // sanitiser builds see any read outside the page or the tables.
    std::mt19937 rng(777);
    for (int round = 0; round < 6; round++) {
        for (auto& b : palette_view.rgb) b = uint8(round % 2 ? rng() % 256 : rng() % 64);
        if (round % 3 == 0) std::fill(std::begin(RGB_LOOKUP), std::end(RGB_LOOKUP), sint16(-1));
        build_rgb_light_tables(0, 0);
        std::vector<uint8> texels(size_t(16) * 256 + TEXTURE_PAGE_TAIL);
        for (auto& t : texels) t = uint8(rng());
        TEXTURE_VIEW view{texels.data(), 16 * 256, nullptr, 0, nullptr, 0};
        set_texture_view(view);
        Surface s(64 + round * 16, 40 + round * 8);
        init_draw_list();
        auto coord = [&rng](int size) {
            switch (rng() % 4) {
            case 0: return int(rng() % 65521) - 32760;
            case 1: return int(rng() % (size + 40)) - 20;
            default: return int(rng() % 7) - 3 + int(rng() % 2) * size;
            }
        };
        for (int k = 0; k < 3000; k++) {
            int n = 3 + int(rng() % 3);
            std::vector<sint16> r = {sint16(rng() % 2 ? DRAW_GTMAP : DRAW_WGTMAP), sint16(n)};
            int base_x = coord(s.w), base_y = coord(s.h);
            for (int i = 0; i < n; i++) {
                bool sliver = rng() % 3 == 0;
                int x = sliver ? base_x + int(rng() % 3) : coord(s.w);
                int y = sliver ? base_y + int(rng() % 40000) - 20000 : coord(s.h);
                r.insert(r.end(), {sint16(std::clamp(x, -32760, 32760)), sint16(std::clamp(y, -32760, 32760)),
                                   sint16(rng() % 4 == 0 ? 4096 : int(rng() % 9000) - 400), sint16(rng()), sint16(rng())});
            }
            r.insert(r.end(), {0, 0, sint16(rng())});
            put_texel_offset(&r[r.size() - 3], sint32(rng() % (16 * 256 + 8)));
            append(0, r);
        }
        for (int pass = 0; pass < 3; pass++) print_draw_list_fx();
        EXPECT_TRUE(s.border_intact()) << "round " << round;
    }
}

TEST(EffectEdgeDivision, ReciprocalGivesTheDivisionsQuotientForEveryRowCountAndTheExtremeSteps) {
    // Every row count the reciprocal serves, against the numerators where a
    // rounding error would show first: the largest, those one either side of
    // a multiple of the row count, and a spread of others.
    std::mt19937_64 rng(3);
    const sint64 top = RECIPROCAL_NUMERATOR - 1;
    for (sint32 rows = 1; rows < RECIPROCAL_ROWS; rows++) {
        const uint64_t m = rows_reciprocal(rows);
        const sint64 q_top = top / rows;
        const sint64 cases[] = {0,
                                1,
                                rows - 1,
                                rows,
                                rows + 1,
                                top,
                                q_top * rows,
                                q_top * rows - 1,
                                sint64(rng() % uint64_t(RECIPROCAL_NUMERATOR)),
                                sint64(rng() % uint64_t(65536 * 256))};
        for (sint64 n : cases) {
            ASSERT_EQ(divide_by_rows(n, m), n / rows) << n << " / " << rows;
            ASSERT_EQ(divide_by_rows(-n, m), -n / rows) << -n << " / " << rows;
        }
    }
}

TEST_F(EffectTest, LitColoursFollowEveryTableChangeThePaletteChangeAnnounces) {
    // An opaque lit triangle; RGB_LOOKUP is then pointed elsewhere, as a
    // later sheet load does.
    Surface s(48, 36);
    page.fill(200);
    const std::vector<sint16> r = triangle(0, 0, 0, 0);
    draw_fx(r);
    ASSERT_EQ(s.at(10, 8), 248);
    for (auto& cell : RGB_LOOKUP) cell = 77;

    // Announced: the next triangle uses the new table.
    palette_changed();
    draw_fx(r);
    EXPECT_EQ(s.at(10, 8), 77);

    // Not announced: the view's redraw still picks it up.
    for (auto& cell : RGB_LOOKUP) cell = 78;
    init_draw_list();
    ASSERT_TRUE(append(0, r));
    print_draw_list_fx();
    EXPECT_EQ(s.at(10, 8), 78);
}

TEST_F(EffectTest, EveryTriangleGivesThePixelsOfThePlainProcedure) {
    // Random triangles in every mode, lit and unlit, over a full 256-row map
    // holding transparent texels: view-sized faces, large ones reaching past
    // every side, slivers, and texel corners outside the map (held and
    // wrapped). Each is drawn by the rasteriser and by the plain procedure
    // on a copy of the same screen.
    std::mt19937 rng(4242);
    std::vector<uint8> texels(size_t(256) * 256 + TEXTURE_PAGE_TAIL);
    for (auto& t : texels) t = rng() % 5 == 0 ? 0 : uint8(rng());
    for (int round = 0; round < 4; round++) {
        for (auto& b : palette_view.rgb) b = uint8(round == 3 ? rng() % 256 : rng() % 64);
        std::fill(std::begin(RGB_LOOKUP), std::end(RGB_LOOKUP), sint16(-1));
        build_rgb_light_tables(0, 0);
        Surface ours(160 + 40 * round, 120 + 20 * round), plain(ours.w, ours.h);
        for (size_t i = 0; i < ours.pixels.size(); i++) ours.pixels[i] = plain.pixels[i] = uint8(rng());
        auto corner = [&](int kind, int cx, int cy) {
            auto near = [&](int c, int spread) { return c + int(rng() % (2 * spread + 1)) - spread; };
            EFFECT_VERTEX v{};
            switch (kind) {
            case 0: v.x = near(cx, 8), v.y = near(cy, 8); break;                    // a view's face
            case 1: v.x = near(cx, 400), v.y = near(cy, 400); break;                // large, clipped
            case 2: v.x = near(cx, 1), v.y = near(cy, 3000); break;                 // sliver
            default: v.x = int(rng() % 65521) - 32760, v.y = int(rng() % 65521) - 32760; break;
            }
            const bool outside = rng() % 4 == 0;
            v.u = outside ? int(rng() % 300) - 22 : int(rng() % 256);
            v.v = outside ? int(rng() % 300) - 22 : int(rng() % 256);
            v.shade = rng() % 8 == 0 ? SHADE_UNLIT : int(rng() % 9000) - 400;
            return v;
        };
        for (int k = 0; k < 4000; k++) {
            const int kind = int(rng() % 8) < 5 ? 0 : int(rng() % 4);
            const int cx = int(rng() % uint32(ours.w)), cy = int(rng() % uint32(ours.h));
            EFFECT_VERTEX tri[3] = {corner(kind, cx, cy), corner(kind, cx, cy), corner(kind, cx, cy)};
            if (rng() % 6 == 0) tri[0].shade = tri[1].shade = tri[2].shade = SHADE_UNLIT;
            const sint32 mode = sint32(rng() % 3), level = sint32(rng() % 63);
            ours.use();
            effect_fill_triangle(tri, mode, level, texels.data());
            plain.use();
            effect_reference::fill_triangle(tri, mode, level, texels.data());
            ASSERT_EQ(ours.pixels, plain.pixels) << "round " << round << ", triangle " << k << " (" << tri[0].x << ","
                                                 << tri[0].y << ") (" << tri[1].x << "," << tri[1].y << ") ("
                                                 << tri[2].x << "," << tri[2].y << ") mode " << mode;
        }
    }
}
