// The main view's textured faces through print_draw_list_fx: lit,
// translucent and patterned faces at one effect counter, then at the next.
#include <cstring>

#include "render3d/draw_fixture.h"
#include "support/test_support.h"

using namespace draw_test;

namespace {

class EffectGoldenTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        std::vector<uint8> palette = ramp_palette();
        std::memcpy(palette_view.rgb, palette.data(), PALETTE_BYTES);
        std::fill(std::begin(RGB_LOOKUP), std::end(RGB_LOOKUP), sint16(-1));
        build_rgb_light_tables(0, 0);
        page.use();
    }
    Page page;
};

constexpr int MAX = COORD_SIZE * 256 - 1;

void scene() {
    auto key = [](int depth) { return sint64(depth) * 16384; };
    // A background in stripes of two ramps, under everything.
    append(key(900), flat_record(32 + 20, {{0, 0}, {128, 0}, {128, 96}, {0, 96}}));
    append(key(850), flat_record(96 + 24, {{0, 48}, {128, 36}, {128, 60}, {0, 72}}));
    // Lit: a gradient from doubled to black across the face.
    append(key(800), tmap_record(DRAW_GTMAP, COORD_OFFSET, {{4, 4, 0}, {60, 8, 4096, MAX, 0}, {56, 44, 7936, MAX, MAX}, {8, 40, 2000, 0, MAX}}));
    // Translucent over the stripes, and translucent but unlit (drawn opaque).
    append(key(700), tmap_record(DRAW_WGTMAP, COORD_OFFSET, {{50, 30, 3000}, {120, 26, 3000, MAX, 0}, {110, 70, 5000, MAX, MAX}}, EFFECT_TRANSLUCENT));
    append(key(650), tmap_record(DRAW_GTMAP, COORD_OFFSET, {{96, 2, 4096}, {126, 2, 4096, MAX, 0}, {126, 24, 4096, MAX, MAX}, {96, 24, 4096, 0, MAX}}, EFFECT_TRANSLUCENT));
    // Patterned: level 62 and level 20 (translucent as well).
    append(key(600), tmap_record(DRAW_GTMAP, COORD_OFFSET, {{6, 52, 4096}, {44, 50, 4096, MAX, 0}, {46, 90, 6000, MAX, MAX}, {4, 92, 6000, 0, MAX}}, EFFECT_PATTERN | (31 << 3)));
    append(key(500), tmap_record(DRAW_GTMAP, COORD_OFFSET, {{60, 64, 1000}, {124, 76, 1000, MAX, 0}, {80, 94, 1000, 0, MAX}}, EFFECT_PATTERN | EFFECT_TRANSLUCENT | (10 << 3)));
    sort_draw_list();
}

}  // namespace

TEST_F(EffectGoldenTest, LitTranslucentAndPatternedFaces) {
    Surface s(128, 96);
    scene();
    draw_state.effect_counter = 99;
    print_draw_list_fx();  // counter 100
    EXPECT_TRUE(s.border_intact());
    EXPECT_TRUE(matches_golden("render3d_effects", s.origin(), s.w, s.h, s.pitch));
    std::vector<uint8> first = s.pixels;

    // One redraw later only the patterned faces change.
    print_draw_list_fx();  // counter 101
    EXPECT_TRUE(matches_golden("render3d_effects_next", s.origin(), s.w, s.h, s.pitch));
    int changed = 0, changed_outside = 0;
    for (int y = 0; y < s.h; y++)
        for (int x = 0; x < s.w; x++) {
            size_t at = size_t(y + s.border) * s.pitch + x + s.border;
            if (first[at] == s.pixels[at]) continue;
            changed++;
            changed_outside += y < 48;  // the patterned faces lie below row 48
        }
    EXPECT_GT(changed, 200);
    EXPECT_EQ(changed_outside, 0);
}
