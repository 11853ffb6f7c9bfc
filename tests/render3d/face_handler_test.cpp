/*
 * Tests the face handlers in face_type_table one call at a time. Each test places projected
 * vertices in view_vertices with put_vertex, passes one face's words to run, and checks the
 * records added to the draw list. run also asserts that each handler consumes exactly
 * face_type_info's word count for its code. The later tests draw the list onto a Surface with
 * print_draw_list and read texels back to check how texture corners are turned and mirrored. SetUp
 * makes the fixture's page current before any test body runs, and tests then edit its maps.
 */
#include <array>
#include <cstdlib>
#include <set>
#include <tuple>

#include "render3d/draw_fixture.h"

using namespace draw_test;

namespace {

class FaceHandlerTest : public DrawTest {
protected:
    // The base SetUp runs first, so page.use() comes after the shared state it sets up.
    void SetUp() override {
        DrawTest::SetUp();
        page.use();
    }
    Page page;
};

// The defaults give a vertex inside every screen edge (flags 0), shade 4096 and depth 1000. Screen
// coordinates, flags and shade are narrowed to sint16.
void put_vertex(int i, int sx, int sy, int flags = 0, int shade = 4096, int z = 1000) {
    view_vertices[i] = VIEW_VERTEX{z, sint16(sx), sint16(sy), sint16(flags), sint16(shade)};
}

// Runs one handler over its words and returns the records it appended.
int run(int code, std::vector<sint16> words) {
    // Resetting the list first makes entry_count count only this handler's records.
    init_draw_list();
    const sint16* next = face_type_table[code](words.data());
    // The handler returns a pointer just past the words it read, so this checks that each face
    // type consumes its declared length.
    EXPECT_EQ(next - words.data(), face_type_info[code].words);
    return draw_state.entry_count;
}

}  // namespace

TEST_F(FaceHandlerTest, OutcodesDropFacesWhollyOutsideOneEdgeOrNearTheEye) {
    // A face is dropped when all its outcodes share a bit, or when any vertex carries CLIP_NEAR.
    // For example, LEFT & RIGHT & TOP is 0, so that face is kept.
    struct { int f0, f1, f2; int records; } cases[] = {
        {CLIP_LEFT, CLIP_LEFT, CLIP_LEFT, 0},
        {CLIP_LEFT, CLIP_RIGHT, CLIP_TOP, 1},  // the AND is 0
        {CLIP_BOTTOM | CLIP_LEFT, CLIP_BOTTOM, CLIP_BOTTOM | CLIP_RIGHT, 0},
        {0, 0, 0, 1},
        {0, CLIP_NEAR, 0, 0},  // one vertex nearer than the near plane drops it all
        {CLIP_NEAR, CLIP_NEAR, CLIP_NEAR, 0},
    };
    for (auto& c : cases) {
        put_vertex(0, 0, 0, c.f0);
        put_vertex(1, 10, 0, c.f1);
        put_vertex(2, 0, 10, c.f2);
        EXPECT_EQ(run(FT_GTMAP3, {0, 1, 2, COORD_MAP, 0}), c.records) << c.f0 << " " << c.f1 << " " << c.f2;
        // A line follows the same rule over its two endpoints. For {0, CLIP_NEAR}, the OR holds
        // CLIP_NEAR, so no record is made.
        EXPECT_EQ(run(FT_LINE, {0, 1, 5}), (c.f0 & c.f1) || ((c.f0 | c.f1) & CLIP_NEAR) ? 0 : 1);
    }
}

TEST_F(FaceHandlerTest, WindingDropsBackFacesAndDoubleSidedOnesAreReversed) {
    put_vertex(0, 0, 0);
    put_vertex(1, 10, 0);
    put_vertex(2, 0, 10);
    // Order 0,1,2 runs (0,0), (10,0), (0,10), which is the front winding here. Order 0,2,1 is a
    // back face.
    EXPECT_EQ(run(FT_FLAT3, {0, 1, 2, 7}), 1);
    EXPECT_EQ(run(FT_FLAT3, {0, 2, 1, 7}), 0);
    ASSERT_EQ(run(FT_DS_FLAT3, {0, 2, 1, 7}), 1);
    const sint16* r = draw_list_record(0);
    // The double-sided handler keeps the back face 0,2,1 and emits it reversed as 1,2,0: points
    // (10,0), (0,10), (0,0), then colour 7.
    EXPECT_EQ(std::vector<sint16>(r, r + 9), (std::vector<sint16>{DRAW_FLAT, 3, 10, 0, 0, 10, 0, 0, 7}));
    // Zero area survives.
    put_vertex(3, 5, 5);
    put_vertex(4, 5, 5);
    put_vertex(5, 5, 5);
    EXPECT_EQ(run(FT_FLAT3, {3, 4, 5, 7}), 1);
    // Quads test the winding of their first three vertices only.
    put_vertex(6, 10, 10);
    // The first three vertices are (0,0), (10,0), (10,10), which is front-facing. The second quad
    // starts (0,10), (10,10), (10,0), which is back-facing.
    EXPECT_EQ(run(FT_FLAT4, {0, 1, 6, 2, 7}), 1);
    EXPECT_EQ(run(FT_FLAT4, {2, 6, 1, 0, 7}), 0);
}

TEST_F(FaceHandlerTest, DepthKeys) {
    const int tri[3] = {100, 200, 302}, quad[4] = {100, 200, 300, 401};
    // Vertex 3 gets depth 0 and is unused by the triangles.
    for (int i = 0; i < 4; i++) put_vertex(i, i == 1 ? 10 : 0, i >= 2 ? 10 : 0, 0, 4096, i < 3 ? tri[i] : 0);
    struct { int farthest; int code; std::vector<sint16> words; sint64 key; } cases[] = {
        {0, FT_GOURAUD3, {0, 1, 2, 1}, 200},
        {1, FT_GOURAUD3, {0, 1, 2, 1}, 302},
    };
    for (auto& c : cases) {
        // With farthest_key 0 the key is the mean depth, (100+200+302)/3 = 200. With 1 it is the
        // maximum, 302.
        farthest_key = c.farthest;
        ASSERT_EQ(run(c.code, c.words), 1);
        EXPECT_EQ(draw_state.entries[0].key, c.key);
    }
    for (int i = 0; i < 4; i++) put_vertex(i, i == 1 || i == 2 ? 10 : 0, i >= 2 ? 10 : 0, 0, 4096, quad[i]);
    farthest_key = 0;
    ASSERT_EQ(run(FT_GOURAUD4, {0, 1, 2, 3, 1}), 1);
    // The quad's mean is (100+200+300+401)/4, which is 250.25 and gives 250. Its maximum is 401.
    EXPECT_EQ(draw_state.entries[0].key, 250);
    farthest_key = 1;
    ASSERT_EQ(run(FT_GOURAUD4, {0, 1, 2, 3, 1}), 1);
    EXPECT_EQ(draw_state.entries[0].key, 401);
    // The mean of negative depths truncates toward zero for triangles and
    // rounds down for quadrilaterals.
    farthest_key = 0;
    // Vertex 0 gets depth -2 and the others -1, giving sums of -4 for the triangle and -5 for the
    // quad.
    for (int i = 0; i < 4; i++) view_vertices[i].z = -1 - (i == 0);
    ASSERT_EQ(run(FT_GOURAUD3, {0, 1, 2, 1}), 1);
    EXPECT_EQ(draw_state.entries[0].key, -1);  // -4 / 3
    ASSERT_EQ(run(FT_GOURAUD4, {0, 1, 2, 3, 1}), 1);
    EXPECT_EQ(draw_state.entries[0].key, -2);  // -5 >> 2
}

TEST_F(FaceHandlerTest, TextureWordsOfTrianglesAndQuads) {
    page.maps[5] = RENDER_TEXTURE{COORD_OFFSET, 0x1FFF, 0x0FFF};
    for (int i = 0; i < 4; i++) put_vertex(i, i == 1 || i == 2 ? 10 : 0, i >= 2 ? 10 : 0);
    auto corners = [](int n) {
        std::vector<std::pair<int, int>> c;
        const sint16* r = draw_list_record(0);
        // A textured record has two header words, then four words per point. Words 2 and 3 of each
        // point are u and v, read unsigned.
        for (int k = 0; k < n; k++) c.push_back({uint16(r[2 + 4 * k + 2]), uint16(r[2 + 4 * k + 3])});
        return c;
    };
    using C = std::vector<std::pair<int, int>>;
    // -5: texture 5 mirrored, the u maximum on the first and fourth vertex.
    ASSERT_EQ(run(FT_TMAP4, {0, 1, 2, 3, -5, 0}), 1);
    EXPECT_EQ(corners(4), (C{{0x1FFF, 1}, {1, 1}, {1, 0x0FFF}, {0x1FFF, 0x0FFF}}));
    ASSERT_EQ(run(FT_TMAP4, {0, 1, 2, 3, 5, 0}), 1);
    // Unmirrored, u runs 1 to 0x1FFF along the top edge, and v runs 1 to 0x0FFF down the side. The
    // minimum is 1, not 0.
    EXPECT_EQ(corners(4), (C{{1, 1}, {0x1FFF, 1}, {0x1FFF, 0x0FFF}, {1, 0x0FFF}}));
    // 0x6005: texture 5, corner case 3.
    put_vertex(2, 0, 10);
    ASSERT_EQ(run(FT_TMAP3, {0, 1, 2, 0x6005, 0}), 1);
    EXPECT_EQ(corners(3), (C{{1, 0x0FFF}, {1, 1}, {0x1FFF, 0x0FFF}}));
    // The texel offset follows the three points, at word 2 + 3 * 4.
    EXPECT_EQ(get_texel_offset(draw_list_record(0) + 2 + 12), COORD_OFFSET);
}

TEST_F(FaceHandlerTest, FacesWithUnusableTexturesAreDropped) {
    put_vertex(0, 0, 0);
    put_vertex(1, 10, 0);
    put_vertex(2, 10, 10);
    put_vertex(3, 0, 10);
    page.maps[7] = RENDER_TEXTURE{page.size, 0x0FFF, 0x0FFF};       // just past the page
    page.maps[8] = RENDER_TEXTURE{-5, 0x0FFF, 0x0FFF};              // before it
    page.maps[9] = RENDER_TEXTURE{page.size - 1, 0x0FFF, 0x0FFF};   // last texel: usable
    // Only an in-use map whose offset lies inside the page is drawn. Indices past the table,
    // negative ones, and maps starting before or at the end of the page all drop the face.
    struct { sint16 word; int records; } cases[] = {
        {COORD_MAP, 1}, {9, 1}, {1, 0} /* free */, {7, 0}, {8, 0}, {511, 0}, {512, 0}, {-512, 0},
        {2047, 0}, {-32768, 0}, {32767, 0},
    };
    for (auto& c : cases) {
        EXPECT_EQ(run(FT_GTMAP4, {0, 1, 2, 3, c.word, 0}), c.records) << c.word;
        // The double-sided quad type applies the same texture checks.
        EXPECT_EQ(run(FT_DS_WTMAP4, {0, 1, 2, 3, c.word}), c.records) << c.word;
    }
    // Triangle indices use 13 bits; the corner bits are not an index.
    EXPECT_EQ(run(FT_GTMAP3, {0, 1, 2, sint16(0xE000 | COORD_MAP), 0}), 1);
    // Bit 0x1000 lies inside the 13-bit index, so it makes an index far past the table. 0xE000
    // only sets the corner bits.
    EXPECT_EQ(run(FT_GTMAP3, {0, 1, 2, sint16(0x1000 | COORD_MAP), 0}), 0);
    // A table shorter than 512 entries is not read past its end.
    TEXTURE_VIEW view = draw_state.textures;
    // With map_count equal to COORD_MAP, index COORD_MAP is one past the end.
    view.map_count = COORD_MAP;
    set_texture_view(view);
    EXPECT_EQ(run(FT_GTMAP4, {0, 1, 2, 3, COORD_MAP, 0}), 0);
    // No texture page at all.
    view.page = nullptr;
    view.map_count = TEXTURE_MAP_CAPACITY;
    set_texture_view(view);
    EXPECT_EQ(run(FT_TMAP4, {0, 1, 2, 3, COORD_MAP, 0}), 0);
}

TEST_F(FaceHandlerTest, VertexWordsOutsideTheMeshDropTheFace) {
    put_vertex(0, 0, 0);
    put_vertex(1, 10, 0);
    put_vertex(2, 0, 10);
    // Indices 0 to 2 are valid. Any larger or negative vertex word drops the face.
    draw_state.face_vertex_limit = 3;
    EXPECT_EQ(run(FT_FLAT3, {0, 1, 2, 1}), 1);
    for (sint16 bad : {3, 255, 9999, 10000, 32767, -1, -32768}) {
        EXPECT_EQ(run(FT_FLAT3, {0, bad, 2, 1}), 0) << bad;
        EXPECT_EQ(run(FT_LINE, {bad, 0, 1}), 0) << bad;
        // The bad word is the eighth vertex, so every vertex word is checked, not only the first
        // three.
        EXPECT_EQ(run(FT_TRANS8, {0, 1, 2, 0, 1, 2, 0, bad, 1}), 0) << bad;
    }
}

TEST_F(FaceHandlerTest, ShadesAreClampedAndColoursIndexTheirRow) {
    put_vertex(0, 0, 0, 0, -500);
    put_vertex(1, 10, 0, 0, 9000);
    put_vertex(2, 0, 10, 0, 32767);
    ASSERT_EQ(run(FT_GOURAUD3, {0, 1, 2, 0x1234}), 1);
    const sint16* r = draw_list_record(0);
    // Gouraud points are x, y, shade, so the shades sit at words 4, 7 and 10. -500 clamps to 0,
    // and 9000 and 32767 clamp to SHADE_MAX.
    EXPECT_EQ(r[4], 0);
    EXPECT_EQ(r[7], SHADE_MAX);
    EXPECT_EQ(r[10], SHADE_MAX);
    // FLATLIT: 10 with shades 3968, 3968, 7936 is level 20.
    put_vertex(0, 0, 0, 0, 3968);
    put_vertex(1, 10, 0, 0, 3968);
    put_vertex(2, 0, 10, 0, 7936);
    // A triangle's level is the mean shade shifted right by 8: 15872 / 3 = 5290, and 5290 >> 8 =
    // 20.
    ASSERT_EQ(run(FT_FLATLIT3, {0, 1, 2, 10}), 1);
    EXPECT_EQ(uint8(draw_list_record(0)[8]), shade_of(10, 20));
    // Out-of-range shades and colours stay inside SHADE_TABLE.
    put_vertex(0, 0, 0, 0, -32768);
    put_vertex(1, 10, 0, 0, 32767);
    put_vertex(2, 0, 10, 0, 32767);
    put_vertex(3, 0, 10, 0, 32767);
    ASSERT_EQ(run(FT_FLATLIT4, {0, 1, 2, 3, sint16(0x81FF)}), 1);
    // The shades clamp to 0 and SHADE_MAX first, and a quad's level is its sum shifted right by
    // 10. Only the low byte 0xFF of 0x81FF picks the colour row.
    EXPECT_EQ(uint8(draw_list_record(0)[10]), shade_of(0xFF, (0 + 3 * SHADE_MAX) >> 10));
    put_vertex(0, 0, 0, 0, 32767);
    ASSERT_EQ(run(FT_DS_FLATLIT3, {0, 1, 2, sint16(0xFFFF)}), 1);
    // All three shades clamp to SHADE_MAX, and the expected level is 31.
    EXPECT_EQ(uint8(draw_list_record(0)[8]), shade_of(0xFF, 31));
}

TEST_F(FaceHandlerTest, CyclingTypesTakeTheLiveColourCounter) {
    put_vertex(0, 0, 0);
    put_vertex(1, 10, 0);
    put_vertex(2, 0, 10);
    put_vertex(3, 0, 10);
    for (int counter : {0, 13, 255}) {
        colour_counter.store(counter);
        ASSERT_EQ(run(76, {0, 1, 2, 200}), 1);
        // The colour follows three three-word points at word 11, or four at word 14 for quads.
        EXPECT_EQ(draw_list_record(0)[11], counter);
        ASSERT_EQ(run(77, {0, 1, 2, 3, 200}), 1);
        EXPECT_EQ(draw_list_record(0)[14], counter);
        // The double-sided triangle takes the counter even when it is reversed from behind.
        ASSERT_EQ(run(78, {0, 2, 1, 200}), 1);  // double-sided, seen from behind
        EXPECT_EQ(draw_list_record(0)[11], counter);
        ASSERT_EQ(run(79, {0, 1, 2, 3, 200}), 1);  // the plain double-sided quad
        EXPECT_EQ(draw_list_record(0)[14], 200);
    }
}

TEST_F(FaceHandlerTest, Trans8KeysBySumOfEighths) {
    // Depth 8i+7 shifted right by 3 is i, so the key 0+1+…+7 shows each depth divided by eight
    // before summing.
    for (int i = 0; i < 8; i++) put_vertex(i, i == 1 ? 10 : 0, i == 2 ? 10 : 0, 0, 4096, 8 * i + 7);
    farthest_key = 1;
    ASSERT_EQ(run(FT_TRANS8, {0, 1, 2, 3, 4, 5, 6, 7, 3}), 1);
    EXPECT_EQ(draw_state.entries[0].key, 0 + 1 + 2 + 3 + 4 + 5 + 6 + 7);
    // This is the record size: 19 words, or 38 bytes.
    EXPECT_EQ(draw_state.entries[0].words * 2, 38);
}

TEST_F(FaceHandlerTest, NullFaceConsumesNothing) {
    std::vector<sint16> words = {FT_FLAT3};
    // FT_NULL consumes no words and adds nothing, and the FT_FLAT3 word after it is never read.
    EXPECT_EQ(run(FT_NULL, words), 0);
}

// The coordinate map: texel = v * 16 + u. Decodes the texture corner a
// pixel shows as (u high, v high).
std::pair<int, int> corner_at(const Surface& s, int x, int y) {
    int t = s.at(x, y);
    int u = t & 15, v = t >> 4;
    // Sampled pixels must lie within two texels of an edge, so each axis reads back as a clear 0
    // or 1.
    EXPECT_TRUE(u <= 2 || u >= 13) << "u " << u << " at " << x << "," << y;
    EXPECT_TRUE(v <= 2 || v >= 13) << "v " << v << " at " << x << "," << y;
    return {u >= 13, v >= 13};
}

TEST_F(FaceHandlerTest, TriangleCornerCasesTurnAndMirrorTheTexture) {
    // One triangle on screen, (0,0) (64,0) (0,64), drawn with each case.
    typedef std::array<std::pair<int, int>, 3> Corners;
    Corners seen[8];
    for (int c = 0; c < 8; c++) {
        Surface s(70, 70);
        put_vertex(0, 0, 0, 0, 0);
        put_vertex(1, 64, 0, 0, 0);
        put_vertex(2, 0, 64, 0, 0);
        // The top three bits of the texture word select corner case c.
        ASSERT_EQ(run(FT_GTMAP3, {0, 1, 2, sint16((c << 13) | COORD_MAP), 0}), 1);
        print_draw_list();
        // These pixels sit just inside vertices 0, 1 and 2.
        seen[c] = {corner_at(s, 1, 1), corner_at(s, 61, 1), corner_at(s, 1, 61)};
        // Three different corners of the map.
        EXPECT_NE(seen[c][0], seen[c][1]);
        EXPECT_NE(seen[c][0], seen[c][2]);
        EXPECT_NE(seen[c][1], seen[c][2]);
    }
    // Case 0 shows the map as stored: top-left, top-right, bottom-left.
    EXPECT_EQ(seen[0], (Corners{{{0, 0}, {1, 0}, {0, 1}}}));
    // A quarter turn maps (u,v) to (1-v,u). For example, (0,0) becomes (1,0) and (1,0) becomes
    // (1,1).
    auto quarter_turn = [](std::pair<int, int> p) { return std::pair<int, int>{1 - p.second, p.first}; };
    auto mirror = [](std::pair<int, int> p) { return std::pair<int, int>{1 - p.first, p.second}; };
    for (int c = 0; c < 8; c++) {
        SCOPED_TRACE(c);
        if (c < 3) {
            Corners turned;
            for (int i = 0; i < 3; i++) turned[i] = quarter_turn(seen[c][i]);
            EXPECT_EQ(seen[c + 1], turned);  // cases 0 to 3 each turn the previous one
        }
        if (c < 4) {
            Corners mirrored;
            for (int i = 0; i < 3; i++) mirrored[i] = mirror(seen[c][i]);
            // Cases 4 to 7 mirror cases 0 to 3 in u only.
            EXPECT_EQ(seen[c + 4], mirrored);
        }
    }
    std::set<Corners> distinct(seen, seen + 8);
    // All eight cases give different corner layouts.
    EXPECT_EQ(distinct.size(), 8u);
}

TEST_F(FaceHandlerTest, QuadTexturesShowAsStoredOrMirrored) {
    for (int mirrored = 0; mirrored < 2; mirrored++) {
        Surface s(70, 70);
        put_vertex(0, 0, 0, 0, 0);
        put_vertex(1, 64, 0, 0, 0);
        put_vertex(2, 64, 64, 0, 0);
        put_vertex(3, 0, 64, 0, 0);
        // A negative map word mirrors the texture.
        ASSERT_EQ(run(FT_GTMAP4, {0, 1, 2, 3, sint16(mirrored ? -COORD_MAP : COORD_MAP), 0}), 1);
        print_draw_list();
        // u follows x (or runs against it when mirrored), v follows y.
        for (int y = 0; y < 64; y += 4)
            for (int x = 0; x < 64; x += 4) {
                int t = s.at(x, y);
                // Sixty-four pixels span sixteen texels, so each texel covers four pixels. A
                // tolerance of 1 allows for edge sampling.
                int want_u = mirrored ? 15 - x / 4 : x / 4;
                EXPECT_LE(std::abs((t & 15) - want_u), 1) << x << "," << y;
                EXPECT_LE(std::abs((t >> 4) - y / 4), 1) << x << "," << y;
            }
    }
}

// Maps of 256 x 256 texels have extents and corner words past 32767: drawn
// 1:1, every pixel shows its own texel, stored or mirrored, in u and in v.
TEST_F(FaceHandlerTest, WideAndTallMapsDrawOneToOneInBothOrientations) {
    enum { BIG_MAP = 9 };
    for (int axis = 0; axis < 2; axis++) {
        Page big(256);
        for (int v = 0; v < 256; v++)
            for (int u = 0; u < 256; u++) big.texels[size_t(v) * 256 + u] = uint8(axis ? v : u);
        // The extents of 65535 exceed 32767, which exercises unsigned handling of corner words.
        big.maps[BIG_MAP] = RENDER_TEXTURE{0, 256 * 256 - 1, 256 * 256 - 1};
        big.use();
        for (int mirrored = 0; mirrored < 2; mirrored++) {
            SCOPED_TRACE(testing::Message() << "axis " << axis << " mirrored " << mirrored);
            Surface s(260, 260);
            put_vertex(0, 0, 0, 0, 0);
            put_vertex(1, 256, 0, 0, 0);
            put_vertex(2, 256, 256, 0, 0);
            put_vertex(3, 0, 256, 0, 0);
            ASSERT_EQ(run(FT_GTMAP4, {0, 1, 2, 3, sint16(mirrored ? -BIG_MAP : BIG_MAP), 0}), 1);
            print_draw_list();
            for (int y : {2, 60, 127, 129, 200, 252})
                for (int x : {2, 60, 127, 129, 200, 252}) {
                    // Mirroring flips u only, so the v check on axis 1 is the same either way.
                    int want = axis ? y : (mirrored ? 255 - x : x);
                    EXPECT_LE(std::abs(s.at(x, y) - want), 2) << x << "," << y;
                }
        }
    }
}
