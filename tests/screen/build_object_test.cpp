// The mesh compiler: header, vertices, normals and shades, face records,
// texture words, WAD mode, limits and bad vertex numbers.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "model/model_fixture.h"
#include "support/test_support.h"

namespace {

// Vertices 0 to 3 on a unit square; every table case builds on it, so a vertex number of 4 or -1
// is out of range.
const std::vector<V3> SQUARE = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
const sint16 S = 200;  // colour snapshot: the tests' colour_counter

// Words from the record count F on.
std::vector<int> face_section(const MESH_BUFFER& m) {
    // The header is six words with N at word 5, followed by 3N vertex words. The next word, M, is
    // a normal count when positive (3 words each), a shade count when negative (one word each),
    // and means nothing follows when 0. For a lit SQUARE, M is word 18 and F is word 18 + 1 + 12 =
    // 31.
    size_t at = 6 + 3 * size_t(m.at(5));
    int M = m.at(at);
    at += 1 + (M > 0 ? 3 * size_t(M) : M < 0 ? size_t(-M) : 0);
    // The returned words start with F and hold every record word after it.
    return std::vector<int>(m.begin() + long(at), m.end());
}

// Walks the records; true when exactly F of them fill the rest of the mesh.
bool records_fill_mesh(const MESH_BUFFER& m) {
    // Each record's first word is its type, and mesh_record_words gives how many words follow it.
    // An unknown type (negative) or running off the end fails. The walk must stop on the last word
    // exactly, so F and the record lengths agree with the buffer.
    std::vector<int> f = face_section(m);
    size_t at = 1;
    for (int i = 0; i < f.at(0); i++) {
        if (at >= f.size() || mesh_record_words(f[at]) < 0) return false;
        at += 1 + size_t(mesh_record_words(f[at]));
    }
    return at == f.size();
}

// The table is global so the cases can point at it. SetUp clears it before each test and maps
// index 5 alone to 7, so remapped words in the expectations show 7 where the face said 5.
sint16 remap_5_to_7[TEXTURE_REMAP_SIZE];

// kind goes to make_object. env, wad, wire and wire_only are copied into env_mode, wad_mode,
// wire_flag and wire_only_flag, and remap chooses remap_5_to_7 over nullptr. lines, triangles and
// quads are the compiler's counters after the build, and boxes is how many Illegal type! boxes the
// build must raise.
struct BuildCase {
    const char* name;
    int kind;
    std::vector<EDIT_FACE> faces;
    int env, wad, wire, wire_only;
    bool remap;
    std::vector<int> expect;  // F, then the records
    int lines, triangles, quads, boxes;
};

}  // namespace

class BuildTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        for (sint16& e : remap_5_to_7) e = 0;
        remap_5_to_7[5] = 7;
    }
};

// Record shapes, as the expectations give them: 1 is a line (two vertices, then a colour), 76 a
// triangle and 77 a quad in colour S, 8 and 9 textured triangles and quads (vertices, texture
// word, attribute word), and 16 and 17 their windowed forms. A double-sided face adds a second
// record with the vertex order turned (0 2 1, or 1 0 3 2) and the back texture word.
TEST_F(BuildTest, FaceRecordsForEachRule) {
    // These are the back words of 0x2005 and its remapped 0x2007: orientation 1 in the top three
    // bits becomes 4, and the index stays.
    const sint16 back5 = sint16(0x8005), back7 = sint16(0x8007);
    // Attribute words are the face flags shifted right by 4, low byte. 0x433 gives 0x43, whose bit
    // 1 survives only under env_mode (0x41 without). 0x3FF3 gives 0xFF less bits 2 and 1, which is
    // 0xF9. WAD mode turns env_mode on, so 0x23 gives 2. Wire outlines are colour-1 lines that the
    // lines counter leaves out. A NULL object makes flat records from the four type classes and
    // drops lines and other types without a box.
    const BuildCase cases[] = {
        {"FLATLIT3 on a lit object", KIND_LIGHT_SOURCED, {make_face(3, 10, 9, 0, 1, 2)}, 0, 0, 0, 0, false,
         {1, 76, 0, 1, 2, S}, 0, 1, 0, 0},
        {"wire only on a quad", KIND_LIGHT_SOURCED, {make_face(4, 11, 9, 0, 1, 2, 3)}, 0, 0, 0, 1, false,
         {4, 1, 0, 1, 1, 1, 1, 2, 1, 1, 2, 3, 1, 1, 3, 0, 1}, 0, 0, 0, 0},
        {"wire outline beside a triangle", KIND_LIGHT_SOURCED, {make_face(3, 10, 9, 0, 1, 2)}, 0, 0, 1, 0, false,
         {4, 1, 0, 1, 1, 1, 1, 2, 1, 1, 2, 0, 1, 76, 0, 1, 2, S}, 0, 1, 0, 0},
        {"wire gives nothing for a line", KIND_LIGHT_SOURCED, {make_face(2, 1, 9, 0, 1)}, 0, 0, 0, 1, false,
         {0}, 0, 0, 0, 0},
        {"LINE on a lit object", KIND_LIGHT_SOURCED, {make_face(2, 1, 42, 0, 1)}, 0, 0, 0, 0, false,
         {1, 1, 0, 1, 42}, 1, 0, 0, 0},
        {"flat and gouraud types in the cycling colour", KIND_PRE_LIT,
         {make_face(3, 2, 9, 0, 1, 2), make_face(3, 4, 9, 2, 1, 0), make_face(4, 5, 9, 0, 1, 2, 3),
          make_face(4, 3, 9, 3, 2, 1, 0)}, 0, 0, 0, 0, false,
         {4, 76, 0, 1, 2, S, 76, 2, 1, 0, S, 77, 0, 1, 2, 3, S, 77, 3, 2, 1, 0, S}, 0, 2, 2, 0},
        {"attribute without env_mode", KIND_LIGHT_SOURCED, {make_face(0x433, 6, 3, 0, 1, 2)}, 0, 0, 0, 0, false,
         {1, 8, 0, 1, 2, 3, 0x41}, 0, 1, 0, 0},
        {"attribute with env_mode", KIND_LIGHT_SOURCED, {make_face(0x433, 6, 3, 0, 1, 2)}, 1, 0, 0, 0, false,
         {1, 8, 0, 1, 2, 3, 0x43}, 0, 1, 0, 0},
        {"attribute keeps the level bits and clears bit 2", KIND_LIGHT_SOURCED,
         {make_face(0x3FF3, 8, 3, 0, 1, 2)}, 0, 0, 0, 0, false, {1, 8, 0, 1, 2, 3, 0xF9}, 0, 1, 0, 0},
        {"DS_TMAP3 without a table", KIND_LIGHT_SOURCED, {make_face(3, 22, 0x2005, 0, 1, 2)}, 0, 0, 0, 0, false,
         {2, 8, 0, 1, 2, 0x2005, 0, 8, 0, 2, 1, back5, 0}, 0, 2, 0, 0},
        {"DS_TMAP3 through a table", KIND_LIGHT_SOURCED, {make_face(3, 22, 0x2005, 0, 1, 2)}, 0, 0, 0, 0, true,
         {2, 8, 0, 1, 2, 0x2007, 0, 8, 0, 2, 1, back7, 0}, 0, 2, 0, 0},
        {"DS_GTMAP4 mirrored without a table", KIND_LIGHT_SOURCED, {make_face(4, 25, -5, 0, 1, 2, 3)},
         0, 0, 0, 0, false, {2, 9, 0, 1, 2, 3, -5, 0, 9, 1, 0, 3, 2, 5, 0}, 0, 0, 2, 0},
        {"DS_GTMAP4 mirrored through a table", KIND_LIGHT_SOURCED, {make_face(4, 25, -5, 0, 1, 2, 3)},
         0, 0, 0, 0, true, {2, 9, 0, 1, 2, 3, -7, 0, 9, 1, 0, 3, 2, 7, 0}, 0, 0, 2, 0},
        {"windowed types outside WAD mode", KIND_ENV_MAPPED,
         {make_face(0x14, 15, 3, 0, 1, 2, 3), make_face(3, 32, 0x2005, 0, 1, 2)}, 0, 0, 0, 0, false,
         {3, 17, 0, 1, 2, 3, 3, 1, 16, 0, 1, 2, 0x2005, 0, 16, 0, 2, 1, back5, 0}, 0, 2, 1, 0},
        {"TRANS3 is illegal", KIND_LIGHT_SOURCED, {make_face(3, 12, 1, 0, 1, 2)}, 0, 0, 0, 0, false,
         {0}, 0, 0, 0, 1},
        {"one box per illegal face", KIND_TRANSPARENT,
         {make_face(3, 12, 1, 0, 1, 2), make_face(3, 28, 1, 0, 1, 2), make_face(3, -3, 1, 0, 1, 2),
          make_face(3, 70, 1, 0, 1, 2), make_face(3, 6, 1, 0, 1, 2)}, 0, 0, 0, 0, false,
         {1, 8, 0, 1, 2, 1, 0}, 0, 1, 0, 4},
        {"types that give no record", KIND_LIGHT_SOURCED,
         {make_face(3, 0, 1, 0, 1, 2), make_face(3, 18, 1, 0, 1, 2), make_face(4, 19, 1, 0, 1, 2, 3),
          make_face(3, 20, 1, 0, 1, 2), make_face(4, 21, 1, 0, 1, 2, 3), make_face(3, 26, 1, 0, 1, 2),
          make_face(4, 27, 1, 0, 1, 2, 3)}, 0, 0, 0, 0, false, {0}, 0, 0, 0, 0},
        {"hidden quad left out", KIND_LIGHT_SOURCED, {make_face(0x2004, 9, 4, 0, 1, 2, 3)}, 0, 0, 0, 0, false,
         {0}, 0, 0, 0, 0},
        {"highlighted quad in the cycling colour", KIND_LIGHT_SOURCED,
         {make_face(0x1004, 9, 4, 0, 1, 2, 3), make_face(0x1004, 17, 4, 0, 1, 2, 3)}, 0, 0, 0, 0, false,
         {2, 77, 0, 1, 2, 3, S, 77, 0, 1, 2, 3, S}, 0, 0, 2, 0},
        {"highlighted double-sided quad both ways", KIND_LIGHT_SOURCED,
         {make_face(0x1004, 25, 4, 0, 1, 2, 3)}, 0, 0, 0, 0, false,
         {2, 77, 0, 1, 2, 3, S, 77, 1, 0, 3, 2, S}, 0, 0, 2, 0},
        {"hidden wins over highlighted", KIND_LIGHT_SOURCED, {make_face(0x3004, 33, 4, 0, 1, 2, 3)},
         0, 0, 0, 0, false, {0}, 0, 0, 0, 0},
        {"NULL object by type class", KIND_NULL,
         {make_face(3, 2, 1, 0, 1, 2), make_face(3, 18, 1, 0, 1, 2), make_face(4, 3, 1, 0, 1, 2, 3),
          make_face(4, 19, 1, 0, 1, 2, 3), make_face(2, 1, 1, 0, 1), make_face(3, 36, 1, 0, 1, 2),
          make_face(3, 80, 1, 0, 1, 2), make_face(3, -2, 1, 0, 1, 2)}, 0, 0, 0, 0, false,
         {6, 76, 0, 1, 2, S, 76, 0, 1, 2, S, 76, 0, 2, 1, S, 77, 0, 1, 2, 3, S, 77, 0, 1, 2, 3, S,
          77, 1, 0, 3, 2, S}, 0, 3, 3, 0},
        {"NULL object takes classes 40 to 67 too", KIND_NULL,
         {make_face(3, 66, 1, 0, 1, 2), make_face(4, 41, 1, 0, 1, 2, 3)}, 0, 0, 0, 0, false,
         {3, 76, 0, 1, 2, S, 76, 0, 2, 1, S, 77, 0, 1, 2, 3, S}, 0, 2, 1, 0},
        {"unknown kind compiles the faces", 9, {make_face(3, 10, 9, 0, 1, 2)}, 0, 0, 0, 0, false,
         {1, 76, 0, 1, 2, S}, 0, 1, 0, 0},
        {"WAD mode leaves out lines and flat faces", KIND_LIGHT_SOURCED,
         {make_face(2, 1, 1, 0, 1), make_face(3, 2, 1, 0, 1, 2), make_face(4, 11, 1, 0, 1, 2, 3)},
         0, 1, 0, 0, false, {0}, 0, 0, 0, 0},
        {"WAD mode turns WTMAP3 into GTMAP3 with the env bit", KIND_LIGHT_SOURCED,
         {make_face(0x23, 14, 3, 0, 1, 2)}, 0, 1, 0, 0, false, {1, 8, 0, 1, 2, 3, 2}, 0, 1, 0, 0},
        {"WAD mode ignores quad marks", KIND_LIGHT_SOURCED,
         {make_face(0x1004, 9, 4, 0, 1, 2, 3), make_face(0x2004, 9, 4, 0, 1, 2, 3)}, 0, 1, 0, 0, false,
         {2, 9, 0, 1, 2, 3, 4, 0, 9, 0, 1, 2, 3, 4, 0}, 0, 0, 2, 0},
        {"WAD mode double-sided windowed quad", KIND_LIGHT_SOURCED, {make_face(4, 33, 6, 0, 1, 2, 3)},
         0, 1, 0, 0, true, {2, 9, 0, 1, 2, 3, 0, 0, 9, 1, 0, 3, 2, 0, 0}, 0, 0, 2, 0},
        {"WAD mode drops the wire flags", KIND_LIGHT_SOURCED, {make_face(3, 30, 5, 0, 1, 2)}, 0, 1, 1, 1, true,
         {2, 8, 0, 1, 2, 7, 0, 8, 0, 2, 1, sint16(0xA007), 0}, 0, 2, 0, 0},
        {"WAD mode NULL object", KIND_NULL, {make_face(3, 2, 1, 0, 1, 2), make_face(4, 19, 1, 0, 1, 2, 3)},
         0, 1, 0, 0, false, {0}, 0, 0, 0, 0},
    };
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh model, default build settings and an empty requester, so
        // settings from one case, including those WAD mode changes, do not carry into the next.
        reset_object_model();
        reset_build_settings();
        reset_requester_state();
        // The empty-queue check at the end proves the build showed at least this many boxes, and
        // the box log proves it showed no more.
        for (int i = 0; i < c.boxes; i++) box_script_answer(0);  // each box answered with Cancel
        env_mode = c.env;
        wad_mode = c.wad;
        wire_flag = c.wire;
        wire_only_flag = c.wire_only;
        make_object(0, c.kind, SQUARE, c.faces);
        // build_object returns the end of the words written, which must be the end of the object's
        // mesh buffer.
        sint16* end = build_object(0, c.remap ? remap_5_to_7 : nullptr);
        ASSERT_NE(end, nullptr);
        const MESH_BUFFER& mesh = object_table[0].mesh;
        EXPECT_EQ(end, mesh.data() + mesh.size());
        EXPECT_EQ(face_section(mesh), c.expect);
        EXPECT_TRUE(records_fill_mesh(mesh));
        EXPECT_EQ(mesh_compiler.lines, c.lines);
        EXPECT_EQ(mesh_compiler.triangles, c.triangles);
        EXPECT_EQ(mesh_compiler.quads, c.quads);
        EXPECT_EQ(box_log(), std::vector<std::string>(size_t(c.boxes), "Illegal type!"));
        EXPECT_TRUE(requester_state.box_answers.empty());
    }
}

// With the fixture's scale of 3.0, -10 becomes -30, 1.5 rounds away from zero to 2 and -1.5 to -2.
// 20000 x 3 = 60000 does not fit a word, so only its low 16 bits are kept. The face normal is
// (0,0,1) x (-20,0,0) = (0,-20,0), stored at length 16300 on each of the three face vertices.
// Vertex 3 is on no face and gets 0,0,0.
TEST_F(BuildTest, HeaderVerticesAndNormals) {
    subdivide = 1;
    EDIT_OBJECT& obj = make_object(3, KIND_LIGHT_SOURCED,
                                   {{-10, 1, 2}, {10, 1, 2}, {10, 1, 3}, {20000, 0.5, -0.5}},
                                   {make_face(3, 10, 0, 2, 1, 0)});
    build_object(3, nullptr);
    const MESH_BUFFER& m = obj.mesh;
    ASSERT_GE(m.size(), 31u);
    EXPECT_EQ(m[4], 1);  // subdivide
    EXPECT_EQ(m[5], 4);
    const int expect_vertices[] = {-30, 3, 6, 30, 3, 6, 30, 3, 9, lo16(60000), 2, -2};
    for (int i = 0; i < 12; i++) EXPECT_EQ(m[size_t(6 + i)], expect_vertices[i]) << i;
    EXPECT_EQ(m[18], 4);  // M = N: normals follow
    // Face 2,1,0 faces -y: A = (10,1,3)-(10,1,2), B = (-10,1,2)-(10,1,2).
    const int expect_normals[] = {0, -16300, 0, 0, -16300, 0, 0, -16300, 0, 0, 0, 0};
    for (int i = 0; i < 12; i++) EXPECT_EQ(m[size_t(19 + i)], expect_normals[i]) << i;
}

TEST_F(BuildTest, EveryVertexWordIsTheRoundedScaledCoordinate) {
    // Odd and even counts (the last coordinates go one at a time), halves on
    // both sides, -0, values past the word and past int32, infinities and
    // NaN: each word is lo16 of round_to_int of the scaled coordinate.
    const double odd[] = {0.5, -0.5, 1.5, -1.5, 2.4999, -2.5001, -0.0, 32767.5, -32768.5, 65535.5, 1e10, -1e10,
                          2147483647.5, -2147483648.5, 1e300, HUGE_VAL, -HUGE_VAL, std::nan(""),
                          2147483646.6, 2147483647.4, -2147483647.6, -2147483648.4, -2147483648.6, -1e300,
                          -std::nan(""), 0.49999999999999994, -0.49999999999999994, 65535.4, -65536.6};
    const int n_odd = int(sizeof odd / sizeof odd[0]);
    // Counts of 1, 2, 7, 64, 65 and 130 give both odd and even totals. y steps through the list by
    // 7, so it differs from x, and z is a plain ramp.
    for (int nv : {1, 2, 7, 64, 65, 130}) {
        std::vector<V3> verts;
        for (int i = 0; i < nv; i++)
            verts.push_back(V3{odd[i % n_odd], odd[(i * 7 + 3) % n_odd], 0.37 * i - 11.0});
        EDIT_OBJECT& obj = make_object(0, KIND_LIGHT_SOURCED, verts, {make_face(3, 10, 0, 0, 0, 0)});
        build_object(0, nullptr);
        ASSERT_GE(obj.mesh.size(), size_t(6 + 3 * nv));
        for (int i = 0; i < nv; i++) {
            const double c[3] = {obj.vertices[size_t(i)].x, obj.vertices[size_t(i)].y, obj.vertices[size_t(i)].z};
            for (int a = 0; a < 3; a++)
                ASSERT_EQ(obj.mesh[size_t(6 + 3 * i + a)], lo16(round_to_int(c[a] * scale_factor)))
                    << nv << " vertices, vertex " << i << " axis " << a << " value " << c[a];
        }
    }
}

TEST_F(BuildTest, RadiusWord) {
    EDIT_OBJECT& obj = make_object(0, KIND_NULL, {{-10, 0, 0}, {10, 0, 0}}, {});
    build_object(0, nullptr);
    EXPECT_EQ(obj.mesh[3], 31);  // 10 x 1.0 x 3.0 + 1
    // A radius_scale of 0 gives 0 rather than 0 + 1. 0.5 at scale 2.0 then gives 10 x 0.5 x 2.0 +
    // 1 = 11.
    obj.radius_scale = 0;
    build_object(0, nullptr);
    EXPECT_EQ(obj.mesh[3], 0);
    obj.radius_scale = 0.5;
    scale_factor = 2.0;
    build_object(0, nullptr);
    EXPECT_EQ(obj.mesh[3], 11);
}

// The word is held at 32767 where the radius would not fit it, and
// coordinates whose squares pass the double range still give the sphere.
TEST_F(BuildTest, RadiusWordIsNeverNegative) {
    const double inf = std::numeric_limits<double>::infinity();
    // The vertices sit at 0 and far, so the radius is far / 2. 20 at 3.0 gives 31, 65532 gives
    // 32766 + 1, and anything larger is held at 32767. From 1e154 on, far / 2 x 500 / far is 250,
    // giving word 251, even where far squared would overflow a double (1e155 and above). An
    // infinite coordinate gives 0.
    struct { double far, scale; int want; } cases[] = {
        {20, 3.0, 31},         {20, 1.0, 11},           {65532, 1.0, 32767},  // 32766 + 1 still fits
        {65534, 1.0, 32767},   {80000, 1.0, 32767},    {1e6, 1.0, 32767},
        {140000, 1.0, 32767},  // its low 16 bits would be 4465
        {1e154, 500 / 1e154, 251}, {1e155, 500 / 1e155, 251}, {1e300, 500 / 1e300, 251},
        {1.7e308, 500 / 1.7e308, 251}, {1e155, 1.0, 32767},  {inf, 1.0, 0},
    };
    for (const auto& c : cases) {
        EDIT_OBJECT& obj = make_object(0, KIND_NULL, {{0, 0, 0}, {c.far, 0, 0}}, {});
        scale_factor = c.scale;
        build_object(0, nullptr);
        ASSERT_GE(obj.mesh.size(), 4u);
        EXPECT_EQ(obj.mesh[3], c.want) << c.far << " at scale " << c.scale;
        EXPECT_GE(obj.mesh[3], 0) << c.far << " at scale " << c.scale;
    }
}

// The word is the sphere's size whatever the signs of the radius factor
// (RADIUS MAN takes any number) and the scale (SCALE MAN takes negative
// ones): a radius of 10, at 0 or more, held at 32767.
TEST_F(BuildTest, RadiusWordOfNegativeFactorsAndScales) {
    // Signs do not matter. -2.3 x 10 x 3.0 + 1 gives 70, 0.4 or -0.4 give 13, and -1e-9 gives 1.
    // -0.0 counts as zero and gives 0. -1092.2 x 30 = 32766, so + 1 reaches 32767 exactly, and
    // larger products, even -1e300, are held there.
    struct { double factor, scale; int want; } cases[] = {
        {1.0, 3.0, 31},      {-1.0, 3.0, 31},   {1.0, -3.0, 31},     {-1.0, -3.0, 31},
        {-2.3, 3.0, 70},     {0.4, -3.0, 13},   {-0.4, 3.0, 13},     {-1e-9, 3.0, 1},
        {-0.0, 3.0, 0},      {-5000.0, 3.0, 32767}, {1.0, -1e300, 32767}, {-1e300, 1.0, 32767},
        {-1092.2, 3.0, 32767},  // 32767 exactly: 32766 + 1
    };
    for (const auto& c : cases) {
        EDIT_OBJECT& obj = make_object(0, KIND_NULL, {{-10, 0, 0}, {10, 0, 0}}, {});
        obj.radius_scale = c.factor;
        scale_factor = c.scale;
        build_object(0, nullptr);
        ASSERT_GE(obj.mesh.size(), 4u);
        EXPECT_EQ(obj.mesh[3], c.want) << "factor " << c.factor << " at scale " << c.scale;
    }
    // Factors of 0 or more at positive scales give the words they always gave.
    for (double factor = 0.0; factor < 1200.0; factor = factor * 1.37 + 0.013) {
        for (double scale : {0.01, 1.0, 3.0, 7.5}) {
            EDIT_OBJECT& obj = make_object(0, KIND_NULL, {{-10, 0, 0}, {10, 0, 0}}, {});
            obj.radius_scale = factor;
            scale_factor = scale;
            build_object(0, nullptr);
            const sint16 was = factor == 0.0 ? sint16(0)
                                             : lo16(std::min(round_to_int(10.0 * factor * scale + 1.0), sint32(32767)));
            ASSERT_EQ(obj.mesh[3], was) << "factor " << factor << " at scale " << scale;
        }
    }
}

// A pre-lit object stores one shade word per vertex (M = -6), computed from the normals already on
// the vertices, which the build leaves unchanged. A zero normal gives 4093, the same word every
// vertex gets when shade_intensity is 0. (5,5,-5) gives the top value 8191, its opposite gives 0,
// and a NaN normal gives 0.
TEST_F(BuildTest, PreLitShadesFromStoredNormals) {
    EDIT_OBJECT& obj = make_object(0, KIND_PRE_LIT, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 2, 2}, {3, 3, 3}},
                                   {make_face(3, 10, 0, 0, 1, 2)});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double normals[6][3] = {{0, 0, 1}, {1, 0, 0}, {0, 0, 0}, {5, 5, -5}, {-5, -5, 5}, {nan, 0, 0}};
    for (int i = 0; i < 6; i++) {
        obj.vertices[size_t(i)].nx = normals[i][0];
        obj.vertices[size_t(i)].ny = normals[i][1];
        obj.vertices[size_t(i)].nz = normals[i][2];
    }
    build_object(0, nullptr);
    const MESH_BUFFER& m = obj.mesh;
    const size_t at = 6 + 3 * 6;
    EXPECT_EQ(m[at], -6);
    const int expect[] = {2912, 5273, 4093, 8191, 0, 0};
    for (int i = 0; i < 6; i++) EXPECT_EQ(m[at + 1 + size_t(i)], expect[i]) << i;
    EXPECT_EQ(obj.vertices[0].nz, 1.0);  // the stored normals are used, not recomputed

    shade_intensity = 0;
    build_object(0, nullptr);
    for (int i = 0; i < 5; i++) EXPECT_EQ(m[at + 1 + size_t(i)], 4093) << i;
}

TEST_F(BuildTest, NullAndUnknownKindsCarryNeitherNormalsNorShades) {
    for (int kind : {int(KIND_NULL), 6, -1}) {
        // Kind NULL and kinds with no rules (6, -1) write M = 0 and, with no faces, F = 0: 6
        // header words, 12 vertex words, then M and F, 20 words in all.
        EDIT_OBJECT& obj = make_object(0, kind, SQUARE, {});
        build_object(0, nullptr);
        EXPECT_EQ(obj.mesh[6 + 12], 0) << kind;
        EXPECT_EQ(obj.mesh.size(), size_t(6 + 12 + 2)) << kind;
    }
}

TEST(RoundToInt, HalfAwayFromZeroAndSaturating) {
    struct Case { double in; sint32 out; };
    // Halves round away from zero, values past the int32 range saturate at its bounds (infinity
    // included), and NaN gives 0.
    const Case cases[] = {
        {2.5, 3}, {-2.5, -3}, {-0.4, 0}, {0.4, 0}, {1.49, 1}, {-1.5, -2},
        {1e12, 2147483647}, {-1e12, -2147483647 - 1},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 2147483647},
    };
    for (const Case& c : cases) EXPECT_EQ(round_to_int(c.in), c.out) << c.in;
}

TEST(TypeClasses, MatchTheirLists) {
    // Each class is 8 types from 2 to 33 and 7 from 40 to 67. Single triangles are even and single
    // quads odd below 18, double ones run from 18 to 33, and the same split repeats from 40 and
    // from 54. Every type from -3 to 99 must be claimed by its own list and by no other class.
    const std::vector<int> single_tri = {2, 4, 6, 8, 10, 12, 14, 16, 40, 42, 44, 46, 48, 50, 52};
    const std::vector<int> single_quad = {3, 5, 7, 9, 11, 13, 15, 17, 41, 43, 45, 47, 49, 51, 53};
    const std::vector<int> double_tri = {18, 20, 22, 24, 26, 28, 30, 32, 54, 56, 58, 60, 62, 64, 66};
    const std::vector<int> double_quad = {19, 21, 23, 25, 27, 29, 31, 33, 55, 57, 59, 61, 63, 65, 67};
    auto in = [](const std::vector<int>& list, int t) { return std::find(list.begin(), list.end(), t) != list.end(); };
    for (int t = -3; t < 100; t++) {
        EXPECT_EQ(is_single_tri_type(t), in(single_tri, t) ? 1 : 0) << t;
        EXPECT_EQ(is_single_quad_type(t), in(single_quad, t) ? 1 : 0) << t;
        EXPECT_EQ(is_double_tri_type(t), in(double_tri, t) ? 1 : 0) << t;
        EXPECT_EQ(is_double_quad_type(t), in(double_quad, t) ? 1 : 0) << t;
    }
}

TEST(TextureRemap, WordsAndTableBounds) {
    sint16 table[TEXTURE_REMAP_SIZE] = {};
    table[5] = 7;
    table[511] = 300;
    // Triangles: orientation kept in front, mapped for the back; index through the table.
    EXPECT_EQ(remap_tri_texture(0x6005, nullptr), 0x6005);
    EXPECT_EQ(remap_tri_texture(0x6005, table), 0x6007);
    EXPECT_EQ(remap_tri_texture(sint16(0xE1FF), table), sint16(0xE000 | 300));
    EXPECT_EQ(remap_tri_texture(0x3FFF, table), 0x2000);  // index 8191: past the table
    const int back[8] = {5, 4, 7, 6, 1, 0, 3, 2};
    for (int o = 0; o < 8; o++) {
        EXPECT_EQ(remap_back_tri_texture(sint16((o << 13) | 5), nullptr), sint16((back[o] << 13) | 5)) << o;
        EXPECT_EQ(remap_back_tri_texture(sint16((o << 13) | 5), table), sint16((back[o] << 13) | 7)) << o;
    }
    EXPECT_EQ(remap_back_tri_texture(0x1000, table), sint16(0xA000));  // index 4096 maps to 0
    // Quads: negative words are mirrored maps.
    EXPECT_EQ(remap_quad_texture(-5, nullptr), -5);
    EXPECT_EQ(remap_quad_texture(5, table), 7);
    EXPECT_EQ(remap_quad_texture(-5, table), -7);
    EXPECT_EQ(remap_quad_texture(512, table), 0);
    EXPECT_EQ(remap_quad_texture(-32768, table), 0);
    EXPECT_EQ(remap_back_quad_texture(5, nullptr), -5);
    EXPECT_EQ(remap_back_quad_texture(-5, nullptr), 5);
    EXPECT_EQ(remap_back_quad_texture(-32768, nullptr), -32768);  // wraps as the format does
    EXPECT_EQ(remap_back_quad_texture(5, table), -7);
    EXPECT_EQ(remap_back_quad_texture(-511, table), 300);
    EXPECT_EQ(remap_back_quad_texture(-32768, table), 0);
}

// SQUARE has vertices 0 to 3, so the quad's vertex 4 and the triangle's -1 leave out both faces,
// wire lines included. The line reads only its first two vertex numbers. The illegal face writes
// no record, but its wire outline still meets 99 and counts as bad. That makes bad_faces 3, with
// one box for the type and the status line naming the three faces.
TEST_F(BuildTest, FacesWithBadVertexNumbersAreLeftOutAndReportedOnce) {
    wire_flag = 1;
    box_script_answer(0);
    EDIT_OBJECT& obj = make_object(0, KIND_LIGHT_SOURCED, SQUARE,
                                   {make_face(3, 10, 0, 0, 1, 2),
                                    make_face(4, 9, 3, 0, 1, 2, 4),     // vertex 4 of 4
                                    make_face(3, 24, 3, -1, 1, 2),
                                    make_face(2, 1, 7, 2, 3, 99),       // a line: field 2 unused here
                                    make_face(3, 12, 0, 0, 1, 99)});    // illegal: nothing written, not counted
    build_object(0, nullptr);
    EXPECT_EQ(face_section(obj.mesh),
              (std::vector<int>{5, 1, 0, 1, 1, 1, 1, 2, 1, 1, 2, 0, 1, 76, 0, 1, 2, S, 1, 2, 3, 7}));
    EXPECT_EQ(mesh_compiler.bad_faces, 3);  // the quad, the triangle and the illegal face's wire lines
    EXPECT_EQ(box_log(), std::vector<std::string>{"Illegal type!"});
    EXPECT_EQ(mesh_compiler.triangles, 1);
    EXPECT_EQ(mesh_compiler.quads, 0);
    EXPECT_EQ(mesh_compiler.lines, 1);
    EXPECT_EQ(status_line.shown, 1);
    EXPECT_NE(std::string(status_line.text).find("3 faces"), std::string::npos) << status_line.text;
}

TEST_F(BuildTest, NullModeFacesWithBadVertexNumbersAreLeftOut) {
    EDIT_OBJECT& obj = make_object(0, KIND_NULL, SQUARE,
                                   {make_face(4, 19, 0, 0, 1, 2, 30000), make_face(3, 2, 0, 3, 2, 1)});
    build_object(0, nullptr);
    // In NULL mode the range check also applies: the quad naming vertex 30000 is dropped and
    // counted, and the triangle 3 2 1 is kept as a flat record.
    EXPECT_EQ(face_section(obj.mesh), (std::vector<int>{1, 76, 3, 2, 1, S}));
    EXPECT_EQ(mesh_compiler.quads, 0);
    EXPECT_EQ(mesh_compiler.bad_faces, 1);
}

TEST_F(BuildTest, ObjectsPastTheRendererLimitsAreRefused) {
    std::vector<V3> many(MESH_MAX_VERTICES + 1, V3{0, 0, 0});
    EDIT_OBJECT& big = make_object(0, KIND_LIGHT_SOURCED, many, {});
    big.mesh.assign(5, 1);
    // 10001 vertices, one past MESH_MAX_VERTICES, is refused. The build returns nullptr, empties
    // the mesh the object already held, and reports the count without a redraw. Exactly
    // MESH_MAX_VERTICES still builds.
    EXPECT_EQ(build_object(0, nullptr), nullptr);
    EXPECT_TRUE(big.mesh.empty());
    EXPECT_NE(std::string(status_line.text).find("10001 vertices"), std::string::npos) << status_line.text;
    EXPECT_EQ(view3d.redraws, 0);

    many.resize(MESH_MAX_VERTICES);
    make_object(0, KIND_LIGHT_SOURCED, many, {});
    EXPECT_NE(build_object(0, nullptr), nullptr);

    // Wire-only quads give four records each: 8191 quads and a triangle make 32767.
    std::vector<EDIT_FACE> faces(8191, make_face(4, 11, 0, 0, 1, 2, 3));
    faces.push_back(make_face(3, 10, 0, 0, 1, 2));
    wire_only_flag = 1;
    EDIT_OBJECT& obj = make_object(1, KIND_LIGHT_SOURCED, SQUARE, faces);
    ASSERT_NE(build_object(1, nullptr), nullptr);
    EXPECT_EQ(face_section(obj.mesh)[0], 32767);
    // A quad in place of the triangle gives 8192 x 4 = 32768 records, one more than a word holds,
    // so the build is refused and the mesh emptied.
    faces.back() = make_face(4, 11, 0, 0, 1, 2, 3);
    make_object(1, KIND_LIGHT_SOURCED, SQUARE, faces);
    EXPECT_EQ(build_object(1, nullptr), nullptr);
    EXPECT_TRUE(obj.mesh.empty());
    EXPECT_NE(std::string(status_line.text).find("32768 face records"), std::string::npos) << status_line.text;
}

TEST_F(BuildTest, UnusedSlotChangesNothing) {
    EDIT_OBJECT& obj = make_object(0, KIND_LIGHT_SOURCED, SQUARE, {make_face(3, 10, 0, 0, 1, 2)});
    build_object(0, nullptr);
    const MESH_BUFFER before = obj.mesh;
    obj.used = 0;
    wad_mode = 1;
    wire_flag = 1;
    // A slot with used at 0 builds nothing: the old mesh stays, WAD mode never gets to clear
    // wire_flag, and the redraw count stays at the 1 from the first build. Slots 60 and -1 also
    // give nullptr.
    EXPECT_EQ(build_object(0, nullptr), nullptr);
    EXPECT_EQ(obj.mesh, before);
    EXPECT_EQ(wire_flag, 1);
    EXPECT_EQ(view3d.redraws, 1);
    EXPECT_EQ(build_object(60, nullptr), nullptr);
    EXPECT_EQ(build_object(-1, nullptr), nullptr);
}

TEST_F(BuildTest, RecompilesReuseTheBufferAndRedrawEachTime) {
    EDIT_OBJECT& obj = make_object(0, KIND_LIGHT_SOURCED, SQUARE,
                                   {make_face(4, 25, 3, 0, 1, 2, 3), make_face(3, 8, 3, 0, 1, 2)});
    build_object(0, nullptr);
    const sint16* data = obj.mesh.data();
    const size_t capacity = obj.mesh.capacity();
    const size_t length = obj.mesh.size();
    // Hiding the double-sided quad shortens the mesh. Showing it again restores the same length in
    // the same allocation, so a rebuild reuses the buffer.
    obj.faces[0].flags = 0x2004;  // hidden: a shorter mesh, then the full one again
    build_object(0, nullptr);
    EXPECT_LT(obj.mesh.size(), length);
    obj.faces[0].flags = 4;
    colour_counter.store(17);
    build_object(0, nullptr);
    EXPECT_EQ(obj.mesh.data(), data);
    EXPECT_EQ(obj.mesh.capacity(), capacity);
    EXPECT_EQ(obj.mesh.size(), length);
    // The colour snapshot is read from colour_counter on each build. Each build redraws while
    // redraw_switch is set, and with it at 0 the count stays at 3.
    EXPECT_EQ(mesh_compiler.colour_snapshot, 17);
    EXPECT_EQ(view3d.redraws, 3);
    redraw_switch = 0;
    build_object(0, nullptr);
    EXPECT_EQ(view3d.redraws, 3);
}

TEST_F(BuildTest, WadModeSettingsStayAfterTheBuild) {
    wire_flag = 1;
    wire_only_flag = 1;
    env_mode = 0;
    wad_mode = 1;
    make_object(0, KIND_LIGHT_SOURCED, SQUARE, {make_face(3, 8, 3, 0, 1, 2)});
    // Building in WAD mode turns wire_flag and wire_only_flag off and env_mode on, and they stay
    // that way after the build.
    build_object(0, nullptr);
    EXPECT_EQ(wire_flag, 0);
    EXPECT_EQ(wire_only_flag, 0);
    EXPECT_EQ(env_mode, 1);
}

// ---- a whole mesh against words checked in ---------------------------------

namespace {

std::vector<int> read_words(const std::string& path) {
    std::ifstream in(path);
    std::vector<int> words;
    std::string line;
    while (std::getline(in, line)) {
        // Text after '#' on a line is dropped, and the rest is read as whitespace-separated
        // integers. A file that cannot be opened gives no words, which the golden test rejects.
        line = line.substr(0, line.find('#'));
        std::istringstream s(line);
        int w;
        while (s >> w) words.push_back(w);
    }
    return words;
}

void write_words(const std::string& path, const MESH_BUFFER& m) {
    // Writes the layout that face_section walks, one group per line, under '#' headings that
    // read_words skips. The normals are written as N triples after M, which fits a lit object
    // whose M equals N. Records are split with mesh_record_words, each line holding the type word
    // and the n words after it.
    std::ofstream out(path);
    out << "# A lit cube of edge 2 at scale 3.0, colour snapshot 200.\n";
    out << "# centre x y z, radius, flags, N\n";
    for (int i = 0; i < 6; i++) out << m[size_t(i)] << (i < 5 ? " " : "\n");
    size_t at = 6;
    out << "# vertices\n";
    for (int v = 0; v < m[5]; v++, at += 3) out << m[at] << " " << m[at + 1] << " " << m[at + 2] << "\n";
    out << "# M, then normals\n" << m[at++] << "\n";
    for (int v = 0; v < m[5]; v++, at += 3) out << m[at] << " " << m[at + 1] << " " << m[at + 2] << "\n";
    out << "# F, then one record per line\n" << m[at++] << "\n";
    while (at < m.size()) {
        int n = mesh_record_words(m[at]);
        for (int i = 0; i <= n; i++) out << m[at + size_t(i)] << (i < n ? " " : "\n");
        at += size_t(n) + 1;
    }
}

}  // namespace

TEST_F(BuildTest, LitCubeMatchesItsCheckedInWords) {
    EDIT_OBJECT& cube = make_object(0, KIND_LIGHT_SOURCED,
                                    {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                     {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
                                    {make_face(4, 11, 255, 0, 1, 2, 3),        // -z
                                     make_face(4, 11, 255, 7, 6, 5, 4),        // +z
                                     make_face(4, 9, 3, 0, 4, 5, 1),           // -y
                                     make_face(0x434, 9, -4, 3, 2, 6, 7),      // +y, transparent, env level 16
                                     make_face(4, 25, 2, 0, 3, 7, 4),          // -x, double-sided
                                     make_face(0x14, 17, 5, 1, 5, 6, 2)});     // +x, windowed, transparent
    ASSERT_NE(build_object(0, nullptr), nullptr);
    const std::string path = std::string(KINETOR_TEST_DATA_DIR) + "/lit_cube_mesh.txt";
    const char* update = std::getenv("UPDATE_GOLDENS");
    // With UPDATE_GOLDENS set to 1, the file is rewritten from this build before it is read, so
    // the comparison passes on the new words. Otherwise every word of the mesh must match the
    // file.
    if (update && std::string(update) == "1") write_words(path, cube.mesh);
    const std::vector<int> want = read_words(path);
    ASSERT_FALSE(want.empty()) << path;
    EXPECT_EQ(std::vector<int>(cube.mesh.begin(), cube.mesh.end()), want);
}

// The header's centre words are the sphere's centre times the scale factor,
// x, y, z in order; the radius word is radius x radius scale x scale factor + 1.
TEST_F(BuildTest, HeaderCentreWordsOfAnObjectOffTheOrigin) {
    scale_factor = 2.5;
    // The y span (40) beats the z span (3): the sphere spans v0 to v1.
    EDIT_OBJECT& obj = make_object(0, KIND_NULL, {{10, 20, 30}, {10, 60, 30}, {10, 40, 33}}, {});
    build_object(0, nullptr);
    ASSERT_GE(obj.mesh.size(), 4u);
    EXPECT_EQ(std::vector<int>(obj.mesh.begin(), obj.mesh.begin() + 4), (std::vector<int>{25, 100, 75, 51}));
}

// Ties keep the x span (y or z replace it only when strictly longer), and
// the second pass grows the sphere over the vertex strictly outside it.
TEST_F(BuildTest, BoundingSphereTiesAndGrowth) {
    // The x span 0 to 20 ties the z span, so the first sphere has centre (10,0,0) and radius 10.
    // Vertex (0,0,20) lies sqrt(500), about 22.36, away, so the sphere grows to radius (10 +
    // 22.36) / 2, about 16.18, and its centre moves toward that vertex to about (7.24, 0, 5.53).
    // At the fixture's scale of 3.0 that gives 22, 0, 17, and 16.18 x 3 + 1 rounds to 50.
    EDIT_OBJECT& obj = make_object(0, KIND_NULL, {{0, 0, 0}, {20, 0, 0}, {0, 0, 20}}, {});
    build_object(0, nullptr);
    ASSERT_GE(obj.mesh.size(), 4u);
    EXPECT_EQ(std::vector<int>(obj.mesh.begin(), obj.mesh.begin() + 4), (std::vector<int>{22, 0, 17, 50}));
}
