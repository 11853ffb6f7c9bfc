/*
 * Tests viewport setup, focal length, vertex projection with clip outcodes, and the light
 * direction. The fixture sets a 472x496 view starting at row 10 of a 1024-byte-pitch buffer, with
 * near plane 32, far plane 30000 and a field of view of 35. It then sets a camera at the origin
 * and pushes once, so the current matrix's translation column is the view position of any vertex
 * at the object origin. project_vertices_clipped reads flags, count and x, y, z triples, fills
 * view_vertices and returns the next word, or nullptr when the mesh is rejected.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "render3d/render_context.h"

namespace {

// NEAR is the near plane of 32 units in the 16384-scaled view units.
enum { VIEW_W = 472, VIEW_H = 496, NEAR = 32 * 16384 };

class ProjectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_render_context();
        pixels.assign(1024 * 768, 0);
        ASSERT_EQ(set_viewport(0, 10, VIEW_W, VIEW_H, 32, 30000, 35, 1024, pixels.data()), 1);
        POSITION_3D camera{};
        set_camera(camera);
        ASSERT_EQ(push_matrix(), 1);
    }
    std::vector<uint8> pixels;
};

// Mesh words from the flags word on: flags, N, N * (x, y, z).
std::vector<sint16> vertex_words(const std::vector<std::array<sint16, 3>>& vertices) {
    // The mesh starts with a flags word of 0, then the vertex count.
    std::vector<sint16> w = {0, sint16(vertices.size())};
    for (auto& v : vertices) w.insert(w.end(), v.begin(), v.end());
    w.push_back(0);  // the normal count that follows
    return w;
}

}  // namespace

TEST(FocalLength, FieldsOfView) {
    // Fields of view below 20 give the same value as 20, those above 150 the same as 150, and the
    // result is never below 1.
    struct { sint32 width, fov, expected; } cases[] = {
        {472, 20, 1347}, {472, 35, 748},  {472, 150, 62},
        {1024, 20, 2923}, {1024, 35, 1624}, {1024, 150, 136},
        // out-of-range fields of view are clamped, never divide by zero
        {472, 0, 1347},  {472, -40, 1347}, {472, 180, 62}, {472, 360, 62},
        {1, 35, 1}, {2, 150, 1},  // never below 1
    };
    for (auto& c : cases) EXPECT_EQ(focal_length_for(c.width, c.fov), c.expected) << c.width << " " << c.fov;
}

TEST(Viewport, SetsEveryValue) {
    reset_render_context();
    std::vector<uint8> screen(1024 * 768);
    ASSERT_EQ(set_viewport(0, 10, 472, 496, 32, 30000, 35, 1024, screen.data()), 1);
    // The origin is the buffer plus y times the pitch, with x 0 here.
    EXPECT_EQ(viewport.origin, screen.data() + 10 * 1024);
    EXPECT_EQ(viewport.width, 472);
    EXPECT_EQ(viewport.height, 496);
    EXPECT_EQ(viewport.clip_left, 0);
    EXPECT_EQ(viewport.clip_top, 0);
    // The clip edges are the last pixel, width - 1 and height - 1, and the centre is the size
    // halved.
    EXPECT_EQ(viewport.clip_right, 471);
    EXPECT_EQ(viewport.clip_bottom, 495);
    EXPECT_EQ(viewport.centre_x, 236);
    EXPECT_EQ(viewport.centre_y, 248);
    EXPECT_EQ(viewport.near_plane, 32 * 16384);
    EXPECT_EQ(viewport.far_plane, 30000 * 16384);
    EXPECT_EQ(viewport.focal_length, 748);
    // 524288 / 748 truncates to 700.
    EXPECT_EQ(viewport.near_over_focal, 32 * 16384 / 748);
    EXPECT_EQ(viewport.pitch, 1024);

    ASSERT_EQ(set_viewport(0, 0, 1023, 767, 32, 30000, 35, 1024, screen.data()), 1);
    EXPECT_EQ(viewport.centre_x, 511);  // truncating
    EXPECT_EQ(viewport.centre_y, 383);
}

TEST(Viewport, RefusesEmptySizeAndKeepsThePreviousOne) {
    reset_render_context();
    std::vector<uint8> screen(1024 * 768);
    ASSERT_EQ(set_viewport(0, 10, 472, 496, 32, 30000, 35, 1024, screen.data()), 1);
    // Each refused call must leave the viewport byte-identical.
    const VIEWPORT before = viewport;
    EXPECT_EQ(set_viewport(0, 0, 0, 496, 32, 30000, 35, 1024, screen.data()), 0);
    EXPECT_EQ(set_viewport(0, 0, 472, 0, 32, 30000, 35, 1024, screen.data()), 0);
    EXPECT_EQ(set_viewport(0, 0, -5, -5, 32, 30000, 35, 1024, screen.data()), 0);
    EXPECT_EQ(std::memcmp(&before, &viewport, sizeof before), 0);
    // A one-pixel view is fine and still divides by at least 1.
    ASSERT_EQ(set_viewport(0, 0, 1, 1, 32, 30000, 0, 1024, screen.data()), 1);
    EXPECT_EQ(viewport.focal_length, 1);
}

TEST_F(ProjectionTest, EdgeCasesAndOutcodes) {
    // One vertex at the origin of object space: the translation column is its
    // view position, so each case names X, Y and depth directly.
    const sint32 D = NEAR / 748;  // 700: the divisor at the near plane
    // sx and sy are preset to 1111 and 2222 so the near-clipped cases can show they were not
    // written. With depth NEAR the divisor is exactly D, so 235 * D lands at 236 + 235 = 471.
    struct { sint32 X, Y, Z; int flags, sx, sy; const char* what; } cases[] = {
        {0, 0, NEAR, 0, 236, 248, "exactly at the near plane"},
        {0, 0, NEAR - 1, CLIP_NEAR, 1111, 2222, "one unit nearer: sx, sy untouched"},
        {0, 0, -NEAR, CLIP_NEAR, 1111, 2222, "behind the eye"},
        {235 * D, 247 * D, NEAR, 0, 471, 495, "last pixel inside"},
        {236 * D, 0, NEAR, CLIP_RIGHT, 472, 248, "x = width keeps its value"},
        {0, 248 * D, NEAR, CLIP_BOTTOM, 236, 496, "y = height"},
        {-237 * D, -249 * D, NEAR, CLIP_LEFT | CLIP_TOP, -1, -1, "just outside the top left"},
        {-(D - 1), 0, NEAR, 0, 236, 248, "division truncates toward zero"},
        {(40000 - 236) * D, 0, NEAR, CLIP_RIGHT, 32760, 248, "far off to the right"},
        {-(40000 + 236) * D, 0, NEAR, CLIP_LEFT, -32760, 248, "far off to the left"},
        {0, 2000000000, NEAR, CLIP_BOTTOM, 236, 32760, "far below"},
        {0, -2000000000, NEAR, CLIP_TOP, 236, -32760, "far above"},
        {100 * 16384, 0, 1000 * 16384, 0, 236 + 1638400 / (16384000 / 748), 248, "a plain point"},
        {0, 0, 2000000000, 0, 236, 248, "no far plane in projection"},
    };
    const std::vector<sint16> mesh = vertex_words({{0, 0, 0}});
    for (auto& c : cases) {
        // Only the translation column changes, which moves the single vertex to (X, Y, Z).
        current_matrix().m[0][3] = c.X;
        current_matrix().m[1][3] = c.Y;
        current_matrix().m[2][3] = c.Z;
        view_vertices[0].sx = 1111;
        view_vertices[0].sy = 2222;
        project_vertices_clipped(mesh.data());
        const VIEW_VERTEX& v = view_vertices[0];
        EXPECT_EQ(v.z, c.Z) << c.what;
        // flags is compared as uint16 so the outcode bits match however the field is signed.
        EXPECT_EQ(uint16(v.flags), c.flags) << c.what;
        EXPECT_EQ(v.sx, c.sx) << c.what;
        EXPECT_EQ(v.sy, c.sy) << c.what;
    }
}

TEST_F(ProjectionTest, MeshRejectedOnlyWhenAllShareAnOutcode) {
    // With the model 1000 units ahead, a vertex at z -990 or -999 sits 10 or 1 units deep, nearer
    // than the 32-unit plane.
    current_matrix().m[2][3] = 1000 * 16384;  // the model 1000 units ahead
    struct { std::vector<std::array<sint16, 3>> vertices; bool drawn; const char* what; } cases[] = {
        {{{-5000, 0, 0}, {-6000, 10, 0}, {-7000, -10, 0}}, false, "all left"},
        {{{5000, 0, 0}, {6000, 10, 0}}, false, "all right"},
        {{{0, -5000, 0}, {10, -6000, 0}}, false, "all above"},
        {{{0, 0, -990}, {5, 5, -999}}, false, "all nearer than the near plane"},
        {{{-5000, 0, 0}, {5000, 0, 0}}, true, "left and right: no common bit"},
        {{{-5000, 0, 0}, {0, 0, -999}}, true, "left and near"},
        {{{-5000, 0, 0}, {-6000, 0, 0}, {0, 0, 0}}, true, "one vertex inside"},
    };
    for (auto& c : cases) {
        std::vector<sint16> mesh = vertex_words(c.vertices);
        const sint16* next = project_vertices_clipped(mesh.data());
        // A drawn mesh returns a pointer to the normal count word, after the flags, the count and
        // the 3N coordinates.
        if (c.drawn)
            EXPECT_EQ(next, mesh.data() + 2 + 3 * c.vertices.size()) << c.what;
        else
            EXPECT_EQ(next, nullptr) << c.what;
    }
    const std::vector<sint16> empty = vertex_words({});
    // A mesh with no vertices is rejected.
    EXPECT_EQ(project_vertices_clipped(empty.data()), nullptr);
}

TEST_F(ProjectionTest, VertexCapacityIsChecked) {
    current_matrix().m[2][3] = 1000 * 16384;
    std::vector<std::array<sint16, 3>> vertices(VIEW_VERTEX_CAPACITY, {0, 0, 0});
    std::vector<sint16> mesh = vertex_words(vertices);
    // Exactly VIEW_VERTEX_CAPACITY vertices are accepted, and the count is recorded.
    EXPECT_NE(project_vertices_clipped(mesh.data()), nullptr);
    EXPECT_EQ(render_context.mesh_vertex_count, VIEW_VERTEX_CAPACITY);

    vertices.push_back({0, 0, 0});
    mesh = vertex_words(vertices);
    // One vertex over capacity is refused before any vertex is written, and the count resets to 0;
    // a negative count is refused too.
    view_vertices[VIEW_VERTEX_CAPACITY - 1].z = 12345;
    EXPECT_EQ(project_vertices_clipped(mesh.data()), nullptr);
    EXPECT_EQ(view_vertices[VIEW_VERTEX_CAPACITY - 1].z, 12345);  // nothing written
    EXPECT_EQ(render_context.mesh_vertex_count, 0);

    mesh = {0, -3, 0, 0, 0};
    EXPECT_EQ(project_vertices_clipped(mesh.data()), nullptr);
}

TEST_F(ProjectionTest, RotatedCameraSeesThroughItsMatrix) {
    POSITION_3D camera{};
    camera.rot_y = 0x4000;  // turned a quarter about y: world +x lies ahead
    set_camera(camera);
    push_matrix();
    // World +x lies ahead of this camera, so the point lands at a depth of 1000 * 16384 on the
    // centre pixel.
    translate_abs(1000, 0, 0);
    const std::vector<sint16> mesh = vertex_words({{0, 0, 0}, {0, 0, -100}});
    ASSERT_NE(project_vertices_clipped(mesh.data()), nullptr);
    EXPECT_EQ(view_vertices[0].z, 1000 * 16384);
    EXPECT_EQ(view_vertices[0].sx, 236);
    EXPECT_EQ(view_vertices[0].sy, 248);
    // world -z is view +x: right of the centre
    EXPECT_EQ(view_vertices[1].sx, 236 + 100 * 16384 / (1000 * 16384 / 748));
}

TEST_F(ProjectionTest, NearPlaneZeroStillDividesByAtLeastOne) {
    // Near plane 0 makes near_over_focal 0, so only the at-least-1 divisor keeps this from
    // dividing by zero; depth 0 is not in front of the plane, so the vertex is not clipped.
    ASSERT_EQ(set_viewport(0, 0, VIEW_W, VIEW_H, 0, 30000, 35, 1024, pixels.data()), 1);
    current_matrix().m[0][3] = 50;
    const std::vector<sint16> mesh = vertex_words({{0, 0, 0}});  // depth 0
    ASSERT_NE(project_vertices_clipped(mesh.data()), nullptr);
    EXPECT_EQ(view_vertices[0].sx, 236 + 50);
}

TEST(LightDirection, FromAnglesThroughTheCamera) {
    reset_render_context();
    POSITION_3D camera{};
    set_camera(camera);
    // The light vector is 16384 long. In these cases a quarter turn of the first angle points it
    // at -y, and a quarter turn of the second points it at +x.
    struct { sint16 a, b; sint32 x, y, z; } cases[] = {
        {0, 0, 0, 0, 16384},
        {0x4000, 0, 0, -16384, 0},
        {0, 0x4000, 16384, 0, 0},
        {-0x4000, 0, 0, 16384, 0},
        {0x2000, 0x2000, 8191, -11585, 8191},  // 11585^2 >> 14 = 8191
    };
    for (auto& c : cases) {
        set_light_direction(c.a, c.b);
        EXPECT_EQ(light_vector[0], c.x) << c.a << " " << c.b;
        EXPECT_EQ(light_vector[1], c.y) << c.a << " " << c.b;
        EXPECT_EQ(light_vector[2], c.z) << c.a << " " << c.b;
    }
    camera.rot_y = 0x4000;
    set_camera(camera);
    set_light_direction(0, 0);  // along world z, which this camera sees as -x
    EXPECT_EQ(light_vector[0], -16384);
    EXPECT_EQ(light_vector[1], 0);
    EXPECT_EQ(light_vector[2], 0);
}
