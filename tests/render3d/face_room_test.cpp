#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "render3d/draw_fixture.h"

using namespace draw_test;

namespace {

enum { W = 200, H = 150, ROOM_MAP = 3 };
const int U = 0x1FFF, V = 0x0FFF;  // the room map's u and v maxima

class FaceRoomTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        page.use();
        surface = std::make_unique<Surface>(W, H);
        room_maps.assign(8, RENDER_TEXTURE{-1, 0, 0});
        room_maps[ROOM_MAP] = RENDER_TEXTURE{COORD_OFFSET, U, V};
    }
    // A room vertex at a view-space position (in world units), projected
    // as the renderer projects vertices.
    ROOM_VERTEX at(double x, double y, double z, int shade = 4096) {
        return room_vertex(sint32(std::lround(x * 16384)), sint32(std::lround(y * 16384)),
                           sint32(std::lround(z * 16384)), shade, W, H);
    }
    void supply(std::vector<ROOM_VERTEX> v) {
        vertices = std::move(v);
        set_room_data(vertices.data(), sint32(vertices.size()), room_maps.data(), sint32(room_maps.size()));
    }
    int run(int code, std::vector<sint16> words) {
        init_draw_list();
        const sint16* next = face_type_table[code](words.data());
        EXPECT_EQ(next - words.data(), face_type_info[code].words);
        return draw_state.entry_count;
    }
    // Screen position of a view-space point.
    double screen_x(double x, double z) { return x * viewport.focal_length / z + viewport.centre_x; }
    double screen_y(double y, double z) { return y * viewport.focal_length / z + viewport.centre_y; }

    Page page;
    std::unique_ptr<Surface> surface;
    std::vector<ROOM_VERTEX> vertices;
    std::vector<RENDER_TEXTURE> room_maps;
};

struct Point {
    int x, y, shade, u, v;
};
std::vector<Point> points_of(const sint16* r) {
    std::vector<Point> p;
    bool tex = r[0] == DRAW_GTMAP;
    for (int i = 0; i < r[1]; i++) {
        const sint16* q = r + 2 + i * (tex ? 5 : 2);
        p.push_back(tex ? Point{q[0], q[1], q[2], uint16(q[3]), uint16(q[4])} : Point{q[0], q[1], 0, 0, 0});
    }
    return p;
}

}  // namespace

TEST_F(FaceRoomTest, WithoutRoomDataNothingIsDrawn) {
    for (int code : {FT_ROOMFLAT3, FT_ROOMFLAT4, FT_ROOMTMAP3, FT_ROOMTMAP4, FT_SPRITE})
        EXPECT_EQ(run(code, {0, 1, 2, 3, 4}), 0) << code;
    supply({at(-10, -10, 100), at(10, -10, 100), at(-10, 10, 100)});
    EXPECT_EQ(run(FT_ROOMFLAT3, {0, 1, 2, 5}), 1);
    EXPECT_EQ(run(FT_ROOMFLAT3, {0, 1, 3, 5}), 0);  // vertex beyond the supplied ones
    EXPECT_EQ(run(FT_ROOMFLAT3, {0, -1, 2, 5}), 0);
    set_room_data(nullptr, 3, nullptr, 0);
    EXPECT_EQ(run(FT_ROOMFLAT3, {0, 1, 2, 5}), 0);
}

TEST_F(FaceRoomTest, UnclippedRoomFacesUseTheScreenWinding) {
    supply({at(-10, -10, 100, 4000), at(10, -10, 120, 4200), at(-10, 10, 110, 4400), at(10, 10, 100, 4600)});
    ASSERT_EQ(run(FT_ROOMFLAT3, {0, 1, 2, 5}), 1);
    const sint16* r = draw_list_record(0);
    EXPECT_EQ(r[0], DRAW_FLAT);
    EXPECT_EQ(r[1], 3);
    EXPECT_EQ(r[2], vertices[0].sx);
    EXPECT_EQ(r[7], vertices[2].sy);
    EXPECT_EQ(uint8(r[8]), shade_of(5, 4200 >> 8));
    EXPECT_EQ(draw_state.entries[0].key, vertices[1].z);  // always the farthest
    EXPECT_EQ(run(FT_ROOMFLAT3, {0, 2, 1, 5}), 0);
    ASSERT_EQ(run(FT_ROOMFLAT4, {0, 1, 3, 2, 5}), 1);
    EXPECT_EQ(uint8(draw_list_record(0)[10]), shade_of(5, (4000 + 4200 + 4400 + 4600) >> 10));
    ASSERT_EQ(run(FT_ROOMTMAP3, {0, 1, 2, sint16(0x2000 | ROOM_MAP)}), 1);  // case 1
    r = draw_list_record(0);
    EXPECT_EQ(r[0], DRAW_GTMAP);
    std::vector<Point> p = points_of(r);
    EXPECT_EQ(p[0].u, U);
    EXPECT_EQ(p[0].v, 1);
    EXPECT_EQ(p[1].u, U);
    EXPECT_EQ(p[1].v, V);
    EXPECT_EQ(p[2].shade, 4400);
    EXPECT_EQ(get_texel_offset(r + 2 + 15), COORD_OFFSET);
    EXPECT_EQ(r[2 + 15 + 2], 0);  // attribute
    EXPECT_EQ(run(FT_ROOMTMAP3, {0, 1, 2, 1}), 0);  // free room map
    EXPECT_EQ(run(FT_ROOMTMAP3, {0, 1, 2, 8}), 0);  // outside the room table
}

TEST_F(FaceRoomTest, AFloorCrossingTheNearPlaneIsClippedOnIt) {
    // Far left, far right, near right, near left: clockwise on the screen.
    supply({at(-50, 20, 200, 4000), at(50, 20, 200, 4000), at(50, 20, 10, 6000), at(-50, 20, 10, 6000)});
    ASSERT_EQ(run(FT_ROOMFLAT4, {0, 1, 2, 3, 9}), 1);
    EXPECT_EQ(draw_state.entries[0].key, vertices[0].z);
    std::vector<Point> p = points_of(draw_list_record(0));
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0].x, vertices[0].sx);
    EXPECT_EQ(p[1].x, vertices[1].sx);
    // The two new points lie where the floor's sides meet the near plane.
    double near = viewport.near_plane / 16384.0;
    EXPECT_NEAR(p[2].x, screen_x(50, near), 2.5);
    EXPECT_NEAR(p[2].y, screen_y(20, near), 2.5);
    EXPECT_NEAR(p[3].x, screen_x(-50, near), 2.5);
    EXPECT_NEAR(p[3].y, screen_y(20, near), 2.5);
    // Seen from below it is dropped.
    EXPECT_EQ(run(FT_ROOMFLAT4, {3, 2, 1, 0, 9}), 0);
    // The clipped points are clamped to the 16-bit screen range.
    supply({at(-5000, 20, 200), at(5000, 20, 200), at(5000, 20, 1), at(-5000, 20, 1)});
    ASSERT_EQ(run(FT_ROOMFLAT4, {0, 1, 2, 3, 9}), 1);
    for (const Point& q : points_of(draw_list_record(0))) EXPECT_LE(std::abs(q.x), 32767);
}

TEST_F(FaceRoomTest, ClippedRoomTrianglesSplitTheirTextureCorners) {
    supply({at(-20, -20, 100), at(20, -20, 100), at(-20, 20, 10)});
    ASSERT_EQ(run(FT_ROOMTMAP3, {0, 1, 2, ROOM_MAP}), 1);
    std::vector<Point> p = points_of(draw_list_record(0));
    ASSERT_EQ(p.size(), 4u);
    // Corners (1,1), (U,1), (1,V); the near plane cuts the two edges to the
    // third vertex at (100 - 32) / (100 - 10) of their length.
    double t = (100.0 - viewport.near_plane / 16384.0) / 90.0;
    EXPECT_NEAR(p[2].u, U + (1 - U) * t, U * 0.02);
    EXPECT_NEAR(p[2].v, 1 + (V - 1) * t, V * 0.02);
    EXPECT_NEAR(p[3].u, 1, U * 0.02);
    EXPECT_NEAR(p[3].v, 1 + (V - 1) * t, V * 0.02);
    EXPECT_EQ(run(FT_ROOMTMAP3, {0, 2, 1, ROOM_MAP}), 0);
}

TEST_F(FaceRoomTest, RoomQuadsMapTheirTextureFromThreeVertices) {
    supply({at(-20, -20, 100), at(20, -20, 100), at(20, 20, 100), at(-20, 20, 100)});
    struct { sint16 word; int u[4], v[4]; } cases[] = {
        {ROOM_MAP, {0, U, U, 0}, {0, 0, V, V}},     // first, second, fourth
        {-ROOM_MAP, {U, 0, 0, U}, {0, 0, V, V}},    // second, first, third: mirrored
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.word);
        ASSERT_EQ(run(FT_ROOMTMAP4, {0, 1, 2, 3, c.word}), 1);
        std::vector<Point> p = points_of(draw_list_record(0));
        ASSERT_EQ(p.size(), 4u);
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(p[i].x, vertices[i].sx);
            EXPECT_NEAR(p[i].u, c.u[i], U * 0.03) << i;
            EXPECT_NEAR(p[i].v, c.v[i], V * 0.03) << i;
        }
    }
    EXPECT_EQ(run(FT_ROOMTMAP4, {3, 2, 1, 0, ROOM_MAP}), 0);
}

TEST_F(FaceRoomTest, RoomQuadsAreClippedToTheScreen) {
    // A wall far larger than the view, parallel to the screen.
    supply({at(-200, -200, 100), at(200, -200, 100), at(200, 200, 100), at(-200, 200, 100)});
    ASSERT_EQ(run(FT_ROOMTMAP4, {0, 1, 2, 3, ROOM_MAP}), 1);
    std::vector<Point> p = points_of(draw_list_record(0));
    ASSERT_GE(p.size(), 4u);
    double left = vertices[0].sx, right = vertices[1].sx, top = vertices[0].sy, bottom = vertices[3].sy;
    for (const Point& q : p) {
        EXPECT_TRUE(q.x >= 0 && q.x <= W && q.y >= 0 && q.y <= H) << q.x << "," << q.y;
        EXPECT_NEAR(q.u, (q.x - left) / (right - left) * U, U * 0.01);
        EXPECT_NEAR(q.v, (q.y - top) / (bottom - top) * V, V * 0.01);
    }
    print_draw_list();
    EXPECT_EQ(surface->count_not(BACKGROUND), W * H);
    EXPECT_TRUE(surface->border_intact());
}

TEST_F(FaceRoomTest, ATiltedFloorIsMappedInPerspective) {
    supply({at(-50, 20, 200), at(50, 20, 200), at(50, 20, 10), at(-50, 20, 10)});
    ASSERT_EQ(run(FT_ROOMTMAP4, {0, 1, 2, 3, ROOM_MAP}), 1);
    std::vector<Point> p = points_of(draw_list_record(0));
    ASSERT_GE(p.size(), 3u);
    const double f = viewport.focal_length, cx = viewport.centre_x, cy = viewport.centre_y;
    for (const Point& q : p) {
        SCOPED_TRACE(std::to_string(q.x) + "," + std::to_string(q.y));
        EXPECT_TRUE(q.x >= 0 && q.x <= W && q.y >= 0 && q.y <= H);
        // The floor point this screen point shows, by the ray's meeting with
        // the plane y = 20; u runs from the far left corner to the far right
        // one, v from the far edge to the near one.
        double ry = q.y - cy;
        ASSERT_GT(ry, 0);
        double t = 20.0 / ry;
        double x = t * (q.x - cx), z = t * f;
        double u = std::clamp((x + 50) / 100, 0.0, 1.0), v = std::clamp((z - 200) / (10 - 200), 0.0, 1.0);
        EXPECT_NEAR(q.u, u * U, U * 0.02);
        EXPECT_NEAR(q.v, v * V, V * 0.02);
    }
    print_draw_list();
    EXPECT_TRUE(surface->border_intact());
    EXPECT_GT(surface->count_not(BACKGROUND), 1000);
}

TEST_F(FaceRoomTest, ARoomQuadLeftWithFewerThanThreePointsDrawsNothing) {
    // Around the top-left corner, outside the view, though no outcode bit is
    // shared by all four vertices.
    auto screen_at = [&](double sx, double sy) {
        const double z = 100;
        return at((sx - viewport.centre_x) * z / viewport.focal_length, (sy - viewport.centre_y) * z / viewport.focal_length, z);
    };
    supply({screen_at(-50, -50), screen_at(10, -50), screen_at(-5, -5), screen_at(-50, 10)});
    EXPECT_EQ(uint16(vertices[0].flags) & uint16(vertices[1].flags) & uint16(vertices[2].flags) & uint16(vertices[3].flags), 0);
    EXPECT_EQ(run(FT_ROOMTMAP4, {0, 1, 2, 3, ROOM_MAP}), 0);
}

TEST_F(FaceRoomTest, SpritesProjectTheirRectangle) {
    page.sprites[4] = RENDER_SPRITE{0, 0x3F00, 0x3F00, -10, -20, 10, 20};
    page.use();
    supply({at(0, 0, 100, 5000), at(0, 0, 10), at(-500, 0, 100)});
    ASSERT_EQ(run(FT_SPRITE, {0, 4}), 1);
    const sint16* r = draw_list_record(0);
    sint64 d = vertices[0].z / viewport.focal_length;
    EXPECT_EQ(r[0], DRAW_SPRITE);
    EXPECT_EQ(r[1], (-10 * 16384) / d + viewport.centre_x);
    EXPECT_EQ(r[2], (-20 * 16384) / d + viewport.centre_y);
    EXPECT_EQ(r[3], (10 * 16384) / d + viewport.centre_x);
    EXPECT_EQ(r[4], (20 * 16384) / d + viewport.centre_y);
    EXPECT_EQ(r[5], 4);
    EXPECT_EQ(r[6], 5000);
    EXPECT_EQ(draw_state.entries[0].key, vertices[0].z);
    EXPECT_EQ(run(FT_SPRITE, {1, 4}), 0);    // nearer than the near plane
    EXPECT_EQ(run(FT_SPRITE, {2, 4}), 0);    // wholly left of the view
    EXPECT_EQ(run(FT_SPRITE, {0, 256}), 0);  // no such sprite
    EXPECT_EQ(run(FT_SPRITE, {0, -1}), 0);
    TEXTURE_VIEW none = draw_state.textures;
    none.sprites = nullptr;
    set_texture_view(none);
    EXPECT_EQ(run(FT_SPRITE, {0, 4}), 0);
    // Kind 10 draws nothing.
    page.use();
    run(FT_SPRITE, {0, 4});
    print_draw_list();
    EXPECT_EQ(surface->count_not(BACKGROUND), 0);
}
