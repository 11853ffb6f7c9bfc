// Small scenes compared with golden images: every draw kind in one picture,
// room faces, and a lit cube through projection, handlers, sort and draw.
#include <algorithm>
#include <memory>

#include "render3d/draw_fixture.h"
#include "support/test_support.h"

using namespace draw_test;

namespace {

// Adds a texture page. The member is built before SetUp runs, and its constructor installs its
// view then, so the view is installed again after the base SetUp resets renderer state.
class DrawGoldenTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        page.use();
    }
    Page page;
};

// Border damage fails as a separate expectation; only the viewport's pixels, read with the surface
// pitch, go to the golden comparison.
bool matches(const char* name, const Surface& s) {
    EXPECT_TRUE(s.border_intact());
    return matches_golden(name, s.origin(), s.w, s.h, s.pitch);
}

}  // namespace

TEST_F(DrawGoldenTest, EveryKindInOneScene) {
    Surface s(96, 72);
    // Depths are scaled by 16384, so keys lie far apart and a larger depth gives a larger key.
    auto key = [](int depth) { return sint64(depth) * 16384; };
    // This quad reaches past every viewport edge, so the scene also exercises clipping against the
    // sentinel border.
    append(key(900), flat_record(40, {{-20, -10}, {120, -10}, {120, 80}, {-20, 80}}));
    append(key(800), gouraud_record(3, {{4, 6, 0}, {60, 2, 4000}, {50, 40, 8191}, {8, 34, 2000}}));
    append(key(700), tmap_record(DRAW_TMAP, COORD_OFFSET, {{40, 10, 0, 1, 1}, {90, 20, 0, 4095, 1}, {70, 60, 0, 2000, 4095}}));
    append(key(600), tmap_record(DRAW_GTMAP, COORD_OFFSET,
                                 {{10, 40, 0, 1, 1}, {40, 36, 3000, 4095, 1}, {44, 70, 8191, 4095, 4095}, {6, 66, 5000, 1, 4095}}, 3));
    append(key(500), tmap_record(DRAW_WTMAP, COORD_OFFSET, {{60, 44, 0, 1, 1}, {94, 50, 0, 4095, 2047}, {62, 70, 0, 1, 4095}}));
    append(key(400), tmap_record(DRAW_WGTMAP, COORD_OFFSET,
                                 {{70, 0, 6000, 1, 1}, {95, 0, 6000, 4095, 1}, {95, 25, 1000, 4095, 4095}, {70, 25, 1000, 1, 4095}}));
    append(key(300), flat_record(9, {{30, 30}, {40, 30}, {40, 40}}, DRAW_TRANS));
    append(key(200), line_record(-5, 71, 100, 0, 250));
    append(key(100), line_record(48, -20, 48, 90, 251));
    append(key(100), {DRAW_SPRITE, 0, 0, 20, 20, 0, 4096});
    // Appended last but farthest: drawn first, under everything.
    append(key(1000), flat_record(60, {{0, 0}, {96, 0}, {96, 72}, {0, 72}}));
    // Sorting puts larger keys first, so key(1000) is painted before everything and key(100) last.
    sort_draw_list();
    print_draw_list();
    EXPECT_TRUE(matches("render3d_kinds", s));
}

TEST_F(DrawGoldenTest, RoomFacesAndSprites) {
    Surface s(120, 90);
    // Positions are given in whole units and scaled by 16384 to 14-bit fixed point; 120 by 90
    // matches the surface.
    auto at = [](double x, double y, double z, int shade) {
        return room_vertex(sint32(x * 16384), sint32(y * 16384), sint32(z * 16384), shade, 120, 90);
    };
    std::vector<ROOM_VERTEX> v = {
        // floor, crossing the near plane and the screen
        at(-60, 20, 300, 6000), at(60, 20, 300, 6000), at(60, 20, 5, 2000), at(-60, 20, 5, 2000),
        // back wall
        at(-40, -40, 250, 4096), at(40, -40, 250, 4096), at(40, 20, 250, 4096), at(-40, 20, 250, 4096),
        // a side wall reaching behind the eye
        at(-60, -40, 300, 5000), at(-60, -40, 5, 3000), at(-60, 20, 5, 3000),
    };
    std::vector<RENDER_TEXTURE> maps = {{-1, 0, 0}, {COORD_OFFSET, 4095, 4095}};
    set_room_data(v.data(), sint32(v.size()), maps.data(), sint32(maps.size()));
    // A stream of face codes, each followed by its operands, for example FT_ROOMFLAT4 with
    // vertices 4 to 7 and colour 100. Each handler returns the pointer just past its own operands,
    // so a handler that took the wrong count would misread every later code.
    std::vector<sint16> faces = {FT_ROOMTMAP4, 0, 1, 2, 3, 1,  FT_ROOMFLAT4, 4, 5, 6, 7, 100,
                                 FT_ROOMTMAP3, 8, 10, 9, 0x2001, FT_SPRITE, 4, 0};
    for (const sint16* p = faces.data(); p < faces.data() + faces.size();) {
        sint16 code = *p++;
        p = face_type_table[code](p);
    }
    // Each of the four faces is expected to add one entry, including those cut by the near plane.
    EXPECT_EQ(draw_state.entry_count, 4);
    sort_draw_list();
    print_draw_list();
    EXPECT_TRUE(matches("render3d_room", s));
}

TEST_F(DrawGoldenTest, LitCubeThroughTheWholePipeline) {
    Surface s(128, 96);
    std::vector<uint8> palette = ramp_palette();
    // Real shade tables from the ramp palette replace the synthetic ones set up by the fixture.
    build_shade_tables(0, 0, 0, palette.data());
    // Eight corners with their unit normals, six faces clockwise from outside:
    // four gouraud quads and two textured ones.
    std::vector<sint16> mesh = {0, 0, 0, 173, 0, 8};
    // Bit 0 of the corner index picks x, bit 1 y and bit 2 z; corner 5 is (100, -100, 100).
    for (int i = 0; i < 8; i++)
        for (int a = 0; a < 3; a++) mesh.push_back(sint16((i >> a) & 1 ? 100 : -100));
    mesh.push_back(8);
    // Normals follow the same bit pattern as the corners they belong to.
    for (int i = 0; i < 8; i++)
        for (int a = 0; a < 3; a++) mesh.push_back(sint16((i >> a) & 1 ? 9411 : -9411));
    const sint16 faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}};
    mesh.push_back(6);
    for (int f = 0; f < 6; f++) {
        bool textured = f < 2;
        mesh.push_back(textured ? FT_GTMAP4 : FT_GOURAUD4);
        mesh.insert(mesh.end(), faces[f], faces[f] + 4);
        if (textured) {
            mesh.push_back(sint16(f == 0 ? COORD_MAP : -COORD_MAP));
            mesh.push_back(0);
        } else {
            // Colours 52, 84, 116 and 148 for faces 2 to 5, each inside a different 32-colour ramp
            // of the palette.
            mesh.push_back(sint16(32 * (f - 1) + 20));
        }
    }
    POSITION_3D camera{0, 0, -600, 0, 0, 0};
    set_camera(camera);
    set_light_direction(0x1000, 0x2800);
    init_draw_list();
    // The object's transform is bracketed by push and pop, each of which must report 1.
    ASSERT_EQ(push_matrix(), 1);
    translate_abs(0, 0, 0);
    rotate_yxz(0x1800, 0x0C00, 0x0400);
    print_mesh(mesh.data(), sint32(mesh.size()));
    ASSERT_EQ(pop_matrix(), 1);
    // A cube shows at most three faces.
    EXPECT_GE(draw_state.entry_count, 1);
    EXPECT_LE(draw_state.entry_count, 3);
    sort_draw_list();
    print_draw_list();
    // More than 1500 of the 12288 viewport pixels must have been painted.
    EXPECT_GT(s.count_not(BACKGROUND), 1500);
    EXPECT_TRUE(matches("render3d_cube", s));
}
