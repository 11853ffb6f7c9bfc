#include <memory>
#include <random>

#include "render3d/draw_fixture.h"

using namespace draw_test;

namespace {

class FaceMeshTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        page.use();
        surface = std::make_unique<Surface>(472, 496);
        POSITION_3D camera{};
        set_camera(camera);
        ASSERT_EQ(push_matrix(), 1);
    }
    Page page;
    std::unique_ptr<Surface> surface;
};

// A square of four vertices in front of the camera; seen clockwise as
// 0 (top left), 1 (top right), 3 (bottom right), 2 (bottom left).
const sint16 SQUARE[4][3] = {{-20, -20, 100}, {20, -20, 100}, {-20, 20, 100}, {20, 20, 100}};

// header, flags, vertices, the normal count and its words, the face count and
// the faces' words as given.
std::vector<sint16> make_mesh(int flags, const std::vector<std::vector<sint16>>& faces, std::vector<sint16> normals = {0},
                              int face_count = -1) {
    std::vector<sint16> m = {0, 0, 0, 0, sint16(flags), 4};
    for (auto& v : SQUARE) m.insert(m.end(), v, v + 3);
    m.insert(m.end(), normals.begin(), normals.end());
    m.push_back(sint16(face_count < 0 ? faces.size() : face_count));
    for (auto& f : faces) m.insert(m.end(), f.begin(), f.end());
    return m;
}

// The mesh in a heap block of exactly its size, so that a read past its
// end is caught.
void print_exact(const std::vector<sint16>& mesh, size_t words) {
    std::unique_ptr<sint16[]> block(new sint16[words]);
    std::copy(mesh.begin(), mesh.begin() + words, block.get());
    print_mesh(block.get(), sint32(words));
}
void print_exact(const std::vector<sint16>& mesh) { print_exact(mesh, mesh.size()); }

std::vector<int> kinds() {
    std::vector<int> k;
    for (sint32 i = 0; i < draw_state.entry_count; i++) k.push_back(draw_list_record(i)[0]);
    return k;
}

}  // namespace

TEST_F(FaceMeshTest, WalksEveryFaceThroughItsHandler) {
    print_exact(make_mesh(0, {{FT_FLAT3, 0, 1, 2, 11}, {FT_NULL}, {FT_GOURAUD3, 1, 3, 2, 12}, {FT_LINE, 0, 3, 13}}));
    ASSERT_EQ(kinds(), (std::vector<int>{DRAW_FLAT, DRAW_GOURAUD, DRAW_LINE}));
    EXPECT_EQ(draw_list_record(0)[8], 11);
    EXPECT_EQ(draw_list_record(1)[11], 12);
    EXPECT_EQ(draw_list_record(2)[5], 13);
    // The records carry the projected vertices.
    EXPECT_EQ(draw_list_record(1)[2], view_vertices[1].sx);
    EXPECT_EQ(draw_list_record(1)[6], view_vertices[3].sy);
    EXPECT_LT(view_vertices[0].sx, view_vertices[1].sx);
    EXPECT_LT(view_vertices[0].sy, view_vertices[2].sy);
}

TEST_F(FaceMeshTest, AFaceCodeOutsideTheTableEndsTheWalk) {
    for (sint16 bad : {80, 200, -1, -32768}) {
        init_draw_list();
        print_exact(make_mesh(0, {{FT_FLAT3, 0, 1, 2, 11}, {bad, 0, 1, 2, 11}, {FT_FLAT3, 0, 1, 2, 11}}));
        EXPECT_EQ(draw_state.entry_count, 1) << bad;
    }
}

TEST_F(FaceMeshTest, AFaceCutShortEndsTheWalk) {
    std::vector<sint16> mesh = make_mesh(0, {{FT_FLAT3, 0, 1, 2, 11}, {FT_GTMAP4, 0, 1, 3, 2, COORD_MAP, 0}});
    for (size_t cut = 1; cut <= 7; cut++) {
        init_draw_list();
        print_exact(mesh, mesh.size() - cut);
        EXPECT_EQ(draw_state.entry_count, 1) << cut;
    }
    init_draw_list();
    print_exact(mesh);
    EXPECT_EQ(draw_state.entry_count, 2);
    // A face count larger than the faces present stops at the mesh's end.
    init_draw_list();
    print_exact(make_mesh(0, {{FT_FLAT3, 0, 1, 2, 11}}, {0}, 30000));
    EXPECT_EQ(draw_state.entry_count, 1);
}

TEST_F(FaceMeshTest, AVertexWordBeyondTheMeshDropsOnlyThatFace) {
    print_exact(make_mesh(0, {{FT_FLAT3, 0, 1, 4, 11}, {FT_FLAT3, 0, 1, -1, 11}, {FT_FLAT3, 0, 1, 2, 12}}));
    ASSERT_EQ(draw_state.entry_count, 1);
    EXPECT_EQ(draw_list_record(0)[8], 12);
    // Outside print_mesh the whole vertex table is open to direct callers.
    view_vertices[9] = view_vertices[2];
    const sint16 face[] = {0, 1, 9, 5};
    insert_flat3(face);
    EXPECT_EQ(draw_state.entry_count, 2);
}

TEST_F(FaceMeshTest, ALayoutLongerThanTheMeshDrawsNothing) {
    std::vector<sint16> mesh = make_mesh(0, {{FT_FLAT3, 0, 1, 2, 11}});
    // Every length that cuts the header, the vertices, the normals or the
    // face count.
    for (size_t words = 0; words < 4 + 2 + 12 + 1 + 1; words++) {
        init_draw_list();
        print_exact(mesh, std::max<size_t>(words, 1));
        EXPECT_EQ(draw_state.entry_count, 0) << words;
    }
    std::vector<sint16> lying = mesh;
    lying[5] = 10000;  // vertex count beyond the words given
    print_exact(lying);
    lying[5] = 10001;
    print_exact(lying);
    std::vector<sint16> normals = make_mesh(0, {{FT_FLAT3, 0, 1, 2, 11}}, {4, 0, 0, 1});
    print_exact(normals);  // four normals announced, one given
    EXPECT_EQ(draw_state.entry_count, 0);
    print_mesh(nullptr, 100);
    EXPECT_EQ(draw_state.entry_count, 0);
}

TEST_F(FaceMeshTest, ARejectedMeshMakesNoRecords) {
    std::vector<sint16> mesh = make_mesh(0, {{FT_LINE, 0, 3, 7}});
    for (int i = 0; i < 4; i++) mesh[6 + i * 3] = -3000;  // all left of the view
    print_exact(mesh);
    EXPECT_EQ(draw_state.entry_count, 0);
    mesh[6 + 9] = 20;  // one vertex inside is enough
    print_exact(mesh);
    EXPECT_EQ(draw_state.entry_count, 1);
}

TEST_F(FaceMeshTest, FlagsBitOneKeysByTheFarthestVertex) {
    std::vector<sint16> mesh = make_mesh(0, {{FT_FLAT3, 0, 1, 2, 11}});
    mesh[6 + 2] = 101;  // vertex 0 a little farther
    print_exact(mesh);
    mesh[4] = 2;
    print_exact(mesh);
    mesh[4] = 1;  // bit 0 is the subdivide option, not read here
    print_exact(mesh);
    ASSERT_EQ(draw_state.entry_count, 3);
    EXPECT_EQ(draw_state.entries[0].key, (view_vertices[0].z + 2 * view_vertices[1].z) / 3);
    EXPECT_EQ(draw_state.entries[1].key, view_vertices[0].z);
    EXPECT_EQ(draw_state.entries[2].key, draw_state.entries[0].key);
}

TEST_F(FaceMeshTest, VertexNumbersAreKeptForVerticesOfKeptTexturedFaces) {
    vertex_numbers = 1;
    tag_object = 3;
    tag_count = 0;
    print_exact(make_mesh(0, {{FT_GTMAP3, 0, 1, 2, COORD_MAP, 0}, {FT_GOURAUD3, 1, 3, 2, 9}},
                          {-4, 4096, 4096, 4096, 4096}));
    ASSERT_EQ(tag_count, 3);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(tag_list[i].vertex, i);
        EXPECT_EQ(tag_list[i].object, 3);
        EXPECT_EQ(tag_list[i].x, view_vertices[i].sx);
    }
    vertex_numbers = 0;
    print_exact(make_mesh(0, {{FT_GTMAP3, 0, 1, 2, COORD_MAP, 0}}, {-4, 4096, 4096, 4096, 4096}));
    EXPECT_EQ(tag_count, 3);
}

TEST_F(FaceMeshTest, RandomMeshWordsNeverReadOutsideTheMesh) {
    std::mt19937 rng(4242);
    auto r = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 3000; round++) {
        std::vector<sint16> mesh = make_mesh(r(0, 3), {}, {0}, 0);
        mesh.pop_back();  // face count follows
        int faces = r(0, 40);
        mesh.push_back(sint16(r(0, 3) ? faces : r(-5, 500)));
        for (int f = 0; f < faces; f++) {
            int code = r(0, 30) ? r(0, FACE_TYPE_COUNT - 1) : r(-100, 300);
            mesh.push_back(sint16(code));
            int words = code >= 0 && code < FACE_TYPE_COUNT ? face_type_info[code].words : 3;
            for (int w = 0; w < words; w++)
                mesh.push_back(sint16(r(0, 4) ? r(-1, 4) : r(-32768, 32767)));
        }
        print_exact(mesh, mesh.size() - (round % 3 ? 0 : size_t(r(0, int(mesh.size()) - 1))));
        if (round % 50 == 0) {
            print_draw_list();
            init_draw_list();
        }
    }
    print_draw_list();
    EXPECT_TRUE(surface->border_intact());
}
