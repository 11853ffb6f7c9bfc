#include <gtest/gtest.h>

#include <vector>

#include "render3d/render_context.h"

namespace {

class VertexShadeTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_render_context();
        ASSERT_EQ(set_viewport(0, 0, 64, 64, 32, 30000, 35, 64, nullptr), 1);
        light_vector[0] = 16384;  // light along +x
        light_vector[1] = 0;
        light_vector[2] = 0;
    }
    // Projects n vertices at the view centre so the mesh has n vertices.
    void project(int n) {
        std::vector<sint16> words = {0, sint16(n)};
        for (int i = 0; i < 3 * n; ++i) words.push_back(0);
        current_matrix().m[2][3] = 1000 * 16384;
        ASSERT_NE(project_vertices_clipped(words.data()), nullptr);
    }
};

}  // namespace

TEST_F(VertexShadeTest, LitFromNormals) {
    struct { sint16 nx, ny, nz; sint32 lx, ly, lz; int shade; const char* what; } cases[] = {
        {0, 100, 0, 16384, 0, 0, 6016, "square to the light: dot 0"},
        {15360, 0, 0, 16384, 0, 0, 7936, "dot 251658240: darkest"},
        {32767, 0, 0, 16384, 0, 0, 7936, "beyond: still darkest"},
        {-16384, 0, 0, 16384, 0, 0, 3968, "dot -2^28: lightest"},
        {-32768, 0, 0, 16384, 0, 0, 3968, "beyond: still lightest"},
        {-16300, 0, 0, 16384, 0, 0, 3979, "unit normal straight against the light"},
        {1000, 0, 0, 16384, 0, 0, 6141, "a little along the light"},
        {-1, 0, 0, 65537, 0, 0, 6015, "arithmetic shift rounds down"},
        {0, 11526, 11526, 0, 11585, 11585, 7936, "diagonal, along the light"},
        // 3 * 32768 * 32767 does not fit 32 bits; a wrapped sum would light it
        {-32768, -32768, -32768, -32767, -32767, -32767, 7936, "wide sum does not wrap"},
    };
    for (auto& c : cases) {
        project(1);
        light_vector[0] = c.lx;
        light_vector[1] = c.ly;
        light_vector[2] = c.lz;
        const sint16 words[] = {1, c.nx, c.ny, c.nz, 77};
        const sint16* next = shade_mesh_vertices(words);
        EXPECT_EQ(next, words + 4) << c.what;
        EXPECT_EQ(view_vertices[0].shade, c.shade) << c.what;
    }
}

TEST_F(VertexShadeTest, LightingOffGivesUnlitButKeepsExplicitShades) {
    project(3);
    vertex_lighting = 0;
    const sint16 normals[] = {3, 16300, 0, 0, 0, 16300, 0, -16300, 0, 0};
    shade_mesh_vertices(normals);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(view_vertices[i].shade, 4096) << i;

    // Explicit shades are copied as they are, whatever the flag, even out of range.
    const sint16 shades[] = {-3, 8191, 9000, -5, 42};
    for (sint32 lighting : {0, 1}) {
        vertex_lighting = lighting;
        EXPECT_EQ(shade_mesh_vertices(shades), shades + 4);
        EXPECT_EQ(view_vertices[0].shade, 8191);
        EXPECT_EQ(view_vertices[1].shade, 9000);
        EXPECT_EQ(view_vertices[2].shade, -5);
    }
}

TEST_F(VertexShadeTest, VerticesWithoutShadesAreUnlitNotLeftOver) {
    project(4);
    const sint16 shades[] = {-4, 100, 200, 300, 400};
    shade_mesh_vertices(shades);
    view_vertices[5].shade = 555;  // beyond the next mesh: left alone

    // A mesh with no normals (the 3D view's markers) after it.
    project(5);
    const sint16 none[] = {0, 9};
    EXPECT_EQ(shade_mesh_vertices(none), none + 1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(view_vertices[i].shade, 4096) << i;
    EXPECT_EQ(view_vertices[5].shade, 555);

    // Fewer shades than vertices: the rest are unlit too.
    project(4);
    const sint16 two[] = {-2, 10, 20};
    shade_mesh_vertices(two);
    EXPECT_EQ(view_vertices[0].shade, 10);
    EXPECT_EQ(view_vertices[1].shade, 20);
    EXPECT_EQ(view_vertices[2].shade, 4096);
    EXPECT_EQ(view_vertices[3].shade, 4096);
}

TEST_F(VertexShadeTest, TagsStopAtTheirLimits) {
    project(300);
    for (int i = 0; i < 300; ++i) {
        view_vertices[i].sx = sint16(i);
        view_vertices[i].sy = sint16(2 * i);
    }
    tag_object = 7;
    start_vertex_tags(-300);  // explicit shades count too
    EXPECT_EQ(mesh_tag_count, VERTEX_TAG_CAPACITY);
    mark_vertex_tag(254);
    mark_vertex_tag(255);  // past the table: ignored
    mark_vertex_tag(-1);
    mark_vertex_tag(3);
    tag_count = 0;
    keep_vertex_tags();
    ASSERT_EQ(tag_count, 2);
    EXPECT_EQ(tag_list[0].vertex, 3);  // in vertex order
    EXPECT_EQ(tag_list[0].x, 3);
    EXPECT_EQ(tag_list[0].y, 6);
    EXPECT_EQ(tag_list[0].object, 7);
    EXPECT_EQ(tag_list[0].used, 1);
    EXPECT_EQ(tag_list[1].vertex, 254);

    // A fresh mesh starts with no tag used.
    start_vertex_tags(10);
    EXPECT_EQ(mesh_tag_count, 10);
    tag_count = 0;
    keep_vertex_tags();
    EXPECT_EQ(tag_count, 0);
    mark_vertex_tag(10);  // beyond this mesh's tags
    keep_vertex_tags();
    EXPECT_EQ(tag_count, 0);

    // The redraw's list holds 1024 and no more.
    start_vertex_tags(255);
    for (int i = 0; i < 255; ++i) mark_vertex_tag(i);
    for (int pass = 0; pass < 5; ++pass) keep_vertex_tags();
    EXPECT_EQ(tag_count, TAG_LIST_CAPACITY);
    EXPECT_EQ(tag_list[TAG_LIST_CAPACITY - 1].vertex, (TAG_LIST_CAPACITY - 1) % 255);
}
