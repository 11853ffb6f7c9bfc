// Object and animation slots, vertex normals, default face types and the
// bounding sphere.
#include <cmath>
#include <cstring>
#include <random>

#include "model/model_fixture.h"

// Slot 9 is filled with non-default values, then init_object_info must reset it, name it "OBJECT:"
// plus its one-based number (slot 9 gives "OBJECT:10") and leave its colour alone.
TEST_F(ModelTest, InitObjectInfoEmptiesEverySlot) {
    EDIT_OBJECT& obj = make_object(9, KIND_PRE_LIT, {{1, 2, 3}}, {make_face(2, 1, 0, 0, 0)});
    obj.radius_scale = 0;
    obj.parent = 4;
    obj.child_count = 2;
    obj.children[0] = 11;
    obj.colour = 77;
    obj.offset = {1, 1, 1};
    // 30 characters plus the NUL take 31 bytes, so anything left over after the shorter new name
    // would show up in the tail check below.
    std::strcpy(obj.name, "A very long name indeed, 31 ch");
    obj.mesh.assign(10, 1);

    init_object_info();
    EXPECT_EQ(object_count, 0);
    EXPECT_STREQ(obj.name, "OBJECT:10");
    EXPECT_EQ(obj.radius_scale, 1.0);
    EXPECT_EQ(obj.parent, -1);
    EXPECT_EQ(obj.child_count, 0);
    EXPECT_EQ(obj.used, 0);
    EXPECT_EQ(obj.shown, 0);
    EXPECT_EQ(obj.kind, 0);
    EXPECT_EQ(obj.vertex_count, 0);
    EXPECT_EQ(obj.face_count, 0);
    EXPECT_TRUE(obj.vertices.empty() && obj.faces.empty() && obj.mesh.empty());
    EXPECT_EQ(obj.offset.x, 0.0);
    // The name is the whole 32 bytes: nothing of the old name is left behind it.
    for (size_t i = std::strlen(obj.name); i < sizeof obj.name; i++) EXPECT_EQ(obj.name[i], 0);
    // Kept as they were.
    EXPECT_EQ(obj.colour, 77);
    // The child list is emptied whole, so no old entry reaches a file.
    for (int k = 0; k < MAX_OBJECTS; k++) EXPECT_EQ(obj.children[k], 0) << k;
    EXPECT_STREQ(object_table[0].name, "OBJECT:1");
    EXPECT_STREQ(object_table[59].name, "OBJECT:60");
}

// After the reset, each command's end_anim holds its own index, so slot 499 jumps to 499 and slot
// 7 to 7, while interp_step keeps its old value of 3.
TEST_F(ModelTest, InitAnimationInfoEmptiesSlotsAndPointsEndJumpsHome) {
    EDIT_ANIM& anim = anim_table[499];
    anim.used = 1;
    anim.interp_step = 3;
    anim.frame_count = 2;
    anim.frames.resize(2, EDIT_VECTOR{0, 0, 0});
    anim_commands[499].end_anim = 5;
    anim_commands[7].end_anim = 100;
    anim_count = 500;

    init_animation_info();
    EXPECT_EQ(anim_count, 0);
    EXPECT_STREQ(anim.name, "ANIM:500");
    EXPECT_STREQ(anim_table[0].name, "ANIM:1");
    EXPECT_EQ(anim_commands[499].end_anim, 499);
    EXPECT_EQ(anim_commands[7].end_anim, 7);
    EXPECT_EQ(anim.used, 0);
    EXPECT_EQ(anim.frame_count, 0);
    EXPECT_TRUE(anim.frames.empty());
    EXPECT_EQ(anim.interp_step, 3);
}

// Indices outside the known kinds, here 6, -1 and 9, give "?" as the letter and the unknown-type
// text.
TEST(ObjectKinds, LettersAndTexts) {
    const char* letters[] = {"N", "L", "P", "E", "T", "TE"};
    for (int k = 0; k < OBJECT_KIND_COUNT; k++) EXPECT_STREQ(object_kind_letter(k), letters[k]);
    EXPECT_STREQ(object_kind_text(5), "Objects are Transparent Environ");
    EXPECT_STREQ(object_kind_letter(6), "?");
    EXPECT_STREQ(object_kind_letter(-1), "?");
    EXPECT_STREQ(object_kind_text(9), "Objects are of an unknown type");
}

// ---- vertex normals -----------------------------------------------------

namespace {

// Each component must match to within 1e-12.
void expect_normal(const EDIT_VERTEX& v, double x, double y, double z) {
    EXPECT_NEAR(v.nx, x, 1e-12);
    EXPECT_NEAR(v.ny, y, 1e-12);
    EXPECT_NEAR(v.nz, z, 1e-12);
}

// The normals as the literal vertex-major loop computes them.
void literal_vertex_normals(int slot) {
    EDIT_OBJECT& obj = object_table[slot];
    const sint32 n = obj.vertex_count;
    // For each vertex, every face is scanned, and its normal is added once for a match among
    // corners 0-2 and once more for a match at corner 3 of a quad.
    for (sint32 v = 0; v < n; v++) {
        double sum[3] = {0, 0, 0};
        for (sint32 f = 0; f < obj.face_count; f++) {
            const EDIT_FACE& face = obj.faces[size_t(f)];
            bool ok = true;
            // Only a four-corner face has its fourth corner checked, so lines and five-corner
            // faces are read through their first three fields.
            for (int k = 0; k < (face_corners(face) == 4 ? 4 : 3); k++)
                ok = ok && face.vertex[k] >= 0 && face.vertex[k] < n;
            if (!ok) continue;
            // A vertex that repeats within corners 0-2 still adds the normal only once, because
            // the tests are joined by ||.
            if (v == face.vertex[0] || v == face.vertex[1] || v == face.vertex[2]) add_face_normal(f, slot, sum);
            if (face_corners(face) == 4 && v == face.vertex[3]) add_face_normal(f, slot, sum);
        }
        double len = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
        EDIT_VERTEX& out = obj.vertices[size_t(v)];
        // A zero component is kept as it is, sign of zero included, which also avoids 0/0 when the
        // whole sum is zero. Example: a sum of (0,2,0) has length 2 and gives (0,1,0).
        out.nx = sum[0] == 0 ? sum[0] : sum[0] / len;
        out.ny = sum[1] == 0 ? sum[1] : sum[1] / len;
        out.nz = sum[2] == 0 ? sum[2] : sum[2] / len;
    }
}

}  // namespace

// The quad lies in the y = 0 plane, so all four corners expect +y. Vertex 4 is in no face, so its
// stale 0.5 must be overwritten with zero.
TEST_F(ModelTest, QuadGivesEveryCornerTheSameNormalAndUnusedVerticesZero) {
    EDIT_OBJECT& obj = make_object(0, KIND_LIGHT_SOURCED,
                                   {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {5, 5, 5}},
                                   {make_face(4, 11, 0, 0, 1, 2, 3)});
    obj.vertices[4].nx = 0.5;  // a stale normal on the unused vertex
    EXPECT_EQ(calc_vertex_normals(0), 0);
    for (int i = 0; i < 4; i++) expect_normal(obj.vertices[size_t(i)], 0, 1, 0);
    expect_normal(obj.vertices[4], 0, 0, 0);
}

TEST_F(ModelTest, SharedVertexSumsTriangleAndQuadNormals) {
    // Vertex 3 is a triangle's corner (normal +z) and the quad's fourth corner (normal +y).
    EDIT_OBJECT& obj = make_object(0, KIND_LIGHT_SOURCED,
                                   {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 1, 1}, {1, 1, 1}},
                                   {make_face(4, 11, 0, 0, 1, 2, 3), make_face(3, 10, 0, 5, 3, 4)});
    calc_vertex_normals(0);
    // Vertex 3 sums (0,1,0) and (0,0,1) to (0,1,1), whose length is √2, so both components become
    // 1/√2.
    double r = 1 / std::sqrt(2.0);
    expect_normal(obj.vertices[3], 0, r, r);
    expect_normal(obj.vertices[4], 0, 0, 1);
}

TEST_F(ModelTest, QuadFourthCornerRepeatingACornerCountsTwice) {
    // Quad 0,1,2,1: vertex 1 takes the quad's +y normal twice; the triangle adds +z once.
    EDIT_OBJECT& obj = make_object(0, KIND_LIGHT_SOURCED,
                                   {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {2, 1, 0}, {2, 0, 1}},
                                   {make_face(4, 11, 0, 0, 1, 2, 1), make_face(3, 10, 0, 1, 3, 4)});
    // The triangle's normal is taken from add_face_normal rather than worked out by hand. The quad
    // adds +y at corner 1 and again at corner 3, which gives the 2 in sy.
    double tri[3] = {0, 0, 0};
    add_face_normal(1, 0, tri);
    calc_vertex_normals(0);
    double sx = tri[0], sy = 2 + tri[1], sz = tri[2];
    double len = std::sqrt(sx * sx + sy * sy + sz * sz);
    expect_normal(obj.vertices[1], sx / len, sy / len, sz / len);
}

TEST_F(ModelTest, DegenerateAndOutOfRangeFacesAddNothing) {
    EDIT_OBJECT& obj = make_object(0, KIND_LIGHT_SOURCED,
                                   {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}},
                                   {
                                       make_face(3, 10, 0, 0, 1, 2),   // collinear
                                       make_face(3, 10, 0, 0, 1, 1),   // coincident corners
                                       make_face(3, 10, 0, 1, 0, 3),   // a real face: normal +z
                                       make_face(3, 10, 0, 0, 1, 40),  // vertex 40 does not exist
                                       make_face(4, 11, 0, 0, 1, 3, -1),
                                       make_face(2, 1, 0, 2, 3, 9),    // a line reads fields 0-2 as they stand
                                   });
    // Three of the six faces name a vertex outside 0..3 (40, -1 and 9), and 3 is the expected
    // result. The collinear and coincident faces add a zero normal.
    EXPECT_EQ(calc_vertex_normals(0), 3);
    expect_normal(obj.vertices[0], 0, 0, 1);
    expect_normal(obj.vertices[3], 0, 0, 1);
    // The zero sum must come out as zeros, not NaN from dividing by a zero length.
    expect_normal(obj.vertices[2], 0, 0, 0);  // only in the degenerate face and the bad line
    for (const EDIT_VERTEX& v : obj.vertices) EXPECT_FALSE(std::isnan(v.nx) || std::isnan(v.ny) || std::isnan(v.nz));
}

// The planted nx = 9 must survive each case in turn: slot hidden, slot unused, and slot with no
// faces.
TEST_F(ModelTest, NormalsNeedAUsedShownSlotWithVerticesAndFaces) {
    EDIT_OBJECT& obj = make_object(0, KIND_LIGHT_SOURCED, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}},
                                   {make_face(3, 10, 0, 0, 1, 2)});
    obj.vertices[0].nx = 9;
    obj.shown = 0;
    calc_vertex_normals(0);
    EXPECT_EQ(obj.vertices[0].nx, 9);
    obj.shown = 1;
    obj.used = 0;
    calc_vertex_normals(0);
    EXPECT_EQ(obj.vertices[0].nx, 9);
    obj.used = 1;
    set_face_count(obj, 0);
    calc_vertex_normals(0);
    EXPECT_EQ(obj.vertices[0].nx, 9);
}

TEST_F(ModelTest, FaceMajorNormalsMatchTheLiteralLoopBitForBit) {
    std::mt19937 rng(1234);
    std::uniform_real_distribution<double> coord(-50, 50);
    // Odd rounds have no bad vertex numbers, and from round 10 on some
    // coordinates are huge, infinite or NaN, and some faces cancel out.
    const double odd[] = {1e200, -1e200, HUGE_VAL, -HUGE_VAL, std::nan(""), 0.0, -0.0};
    for (int round = 0; round < 40; round++) {
        // Each round has 5 to 64 vertices and 1 to 120 faces.
        const int nv = 5 + int(rng() % 60), nf = 1 + int(rng() % 120);
        std::vector<V3> verts;
        for (int i = 0; i < nv; i++) {
            // Some coordinates repeat so that degenerate faces occur.
            verts.push_back(rng() % 8 == 0 ? V3{1, 1, 1} : V3{coord(rng), coord(rng), coord(rng)});
            if (round >= 10 && rng() % 10 == 0) verts.back().y = odd[rng() % 7];
        }
        std::vector<EDIT_FACE> faces;
        for (int i = 0; i < nf; i++) {
            // In even rounds, about one vertex number in forty is nv + 3, so it names no vertex.
            auto vi = [&] { return sint16(round % 2 == 0 && rng() % 40 == 0 ? nv + 3 : rng() % uint32(nv)); };
            // Corner counts of 2, 3 and 4 cover lines, triangles and quads.
            faces.push_back(make_face(2 + rng() % 3, 10, 0, vi(), vi(), vi(), vi()));
            // Swapping corners 1 and 2 reverses the winding, so the copy's normal cancels the
            // original's and sums can reach an exact, possibly signed, zero.
            if (round >= 10 && rng() % 6 == 0) {  // its reverse: their normals cancel
                EDIT_FACE back = faces.back();
                std::swap(back.vertex[1], back.vertex[2]);
                faces.push_back(back);
            }
        }
        make_object(0, KIND_LIGHT_SOURCED, verts, faces);
        calc_vertex_normals(0);
        // This copy is taken first, because the literal loop overwrites the normals in place.
        std::vector<EDIT_VERTEX> fast = object_table[0].vertices;
        literal_vertex_normals(0);
        // memcmp compares the whole vertex records byte for byte, so the sign of zero and NaN bit
        // patterns must match too, not just the values.
        ASSERT_EQ(std::memcmp(fast.data(), object_table[0].vertices.data(), fast.size() * sizeof(EDIT_VERTEX)), 0)
            << "round " << round;
    }
}

// ---- default face types ---------------------------------------------------

TEST_F(ModelTest, DefaultTypesOnANullObjectShareOneCounter) {
    // On a null-kind object, lines, triangles and quads become types 1, 2 and 3. Their colours
    // count 0, 1, 2 across the faces in order. The five-corner face, the saved fields, a single
    // compile and a single redraw are checked too.
    EDIT_OBJECT& obj = make_object(0, KIND_NULL, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                                   {make_face(2, 0, 0, 0, 1), make_face(3, 0, 0, 0, 1, 2),
                                    make_face(4, 0, 0, 0, 1, 2, 3), make_face(5, 44, 9, 0, 1, 2, 3)});
    obj.faces[1].saved_type = 33;
    obj.faces[1].saved_colour = 66;
    default_face_types(0);
    EXPECT_EQ(obj.faces[0].type, 1);
    EXPECT_EQ(obj.faces[0].colour, 0);
    EXPECT_EQ(obj.faces[1].type, 2);
    EXPECT_EQ(obj.faces[1].colour, 1);
    EXPECT_EQ(obj.faces[2].type, 3);
    EXPECT_EQ(obj.faces[2].colour, 2);
    EXPECT_EQ(obj.faces[3].type, 44);  // five corners: left alone
    EXPECT_EQ(obj.faces[3].colour, 9);
    EXPECT_EQ(obj.faces[1].saved_type, 33);
    EXPECT_EQ(obj.faces[1].saved_colour, 66);
    EXPECT_FALSE(obj.mesh.empty());  // compiled
    EXPECT_EQ(view3d.redraws, 1);
}

TEST_F(ModelTest, DefaultTypesOnALitObjectWrapTheLineColours) {
    // On a light-sourced object, line colours count up and wrap past 255: face 256 gives 0, and
    // face 299 gives 299 - 256 = 43. Triangles become type 10 and quads type 11, both with colour
    // 255.
    std::vector<EDIT_FACE> faces(300, make_face(2, 0, 0, 0, 1));
    faces.push_back(make_face(3, 0, 0, 0, 1, 2));
    faces.push_back(make_face(4, 0, 0, 0, 1, 2, 3));
    EDIT_OBJECT& obj = make_object(0, KIND_LIGHT_SOURCED, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, faces);
    default_face_types(0);
    EXPECT_EQ(obj.faces[255].colour, 255);
    EXPECT_EQ(obj.faces[256].colour, 0);
    EXPECT_EQ(obj.faces[299].colour, 43);
    EXPECT_EQ(obj.faces[300].type, 10);
    EXPECT_EQ(obj.faces[300].colour, 255);
    EXPECT_EQ(obj.faces[301].type, 11);
    EXPECT_EQ(obj.faces[301].colour, 255);
}

// With no faces, nothing is compiled and no redraw is asked for.
TEST_F(ModelTest, DefaultTypesWithoutFacesDoNothing) {
    EDIT_OBJECT& obj = make_object(0, KIND_NULL, {{0, 0, 0}}, {});
    default_face_types(0);
    EXPECT_TRUE(obj.mesh.empty());
    EXPECT_EQ(view3d.redraws, 0);
}

// ---- bounding sphere ----------------------------------------------------------

TEST_F(ModelTest, BoundingSphereOfTwoPoints) {
    // The two points lie 2 apart, so the centre is their midpoint, the origin, with radius 1.
    make_object(0, KIND_NULL, {{-1, 0, 0}, {1, 0, 0}}, {});
    bounding_sphere(0);
    EXPECT_EQ(sphere_result.x, 0.0);
    EXPECT_EQ(sphere_result.y, 0.0);
    EXPECT_EQ(sphere_result.z, 0.0);
    EXPECT_EQ(sphere_result.radius, 1.0);
}

TEST_F(ModelTest, BoundingSphereTakesTheWidestPairThenGrows) {
    // The expected numbers follow from taking the widest pair of axis extremes, here z from
    // (0,0,0) to (0,0,6), for centre (0,0,3) and radius 3. (4,0,0) lies 5 away, so the radius
    // grows to (3+5)/2 = 4 and the centre moves 1 toward it, to (0.8,0,2.4).
    make_object(0, KIND_NULL, {{0, 0, 0}, {4, 0, 0}, {2, 0, 0}, {0, 0, 6}}, {});
    bounding_sphere(0);
    EXPECT_DOUBLE_EQ(sphere_result.x, 0.8);
    EXPECT_DOUBLE_EQ(sphere_result.y, 0.0);
    EXPECT_DOUBLE_EQ(sphere_result.z, 2.4);
    EXPECT_DOUBLE_EQ(sphere_result.radius, 4.0);

    // With every other vertex inside, the z pair alone decides.
    make_object(1, KIND_NULL, {{0, 0, 0}, {0, 1, 1}, {0, 0, 6}}, {});
    // (0,1,1) lies √5 from the centre (0,0,3), which is less than 3, so the sphere never grows.
    bounding_sphere(1);
    EXPECT_EQ(sphere_result.z, 3.0);
    EXPECT_EQ(sphere_result.radius, 3.0);
}

TEST_F(ModelTest, BoundingSphereWithoutVerticesIsZero) {
    // The planted 5, 6, 7, 8 must all be cleared to zero when there are no vertices.
    sphere_result = SPHERE_RESULT{5, 6, 7, 8};
    make_object(0, KIND_NULL, {}, {});
    bounding_sphere(0);
    EXPECT_EQ(sphere_result.x, 0.0);
    EXPECT_EQ(sphere_result.z, 0.0);
    EXPECT_EQ(sphere_result.radius, 0.0);
}
