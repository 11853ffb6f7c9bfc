// The point and mesh exports on small hand-built scenes: the walk's points
// against hand-made matrices, the vertex base, the face records, the shades,
// the frame rules, the refusals and the files the commands write.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "model/model_fixture.h"
#include "files/files.h"
#include "support/fresh_files.h"
#include "support/test_support.h"
#include "winsys/winsys.h"

namespace {

typedef std::vector<sint16> Words;

// A textured single-sided triangle over vertices 0, 1, 2.
EDIT_FACE gtmap3(sint16 texture, sint16 v0 = 0, sint16 v1 = 1, sint16 v2 = 2) {
    return make_face(3, 8, texture, v0, v1, v2);
}

// Used, shown and compiled; a child of parent when one is given.
EDIT_OBJECT& add_slot(int slot, int kind, const std::vector<V3>& verts, const std::vector<EDIT_FACE>& faces,
                      int parent = -1) {
    EDIT_OBJECT& obj = make_object(slot, kind, verts, faces);
    obj.parent = parent;
    if (parent >= 0) {
        EDIT_OBJECT& p = object_table[parent];
        p.children[p.child_count++] = slot;
    }
    build_object(slot, nullptr);
    return obj;
}

std::vector<V3> corners(int n) {
    std::vector<V3> v;
    for (int i = 0; i < n; i++) v.push_back({double(i), double(2 * i), double(-i)});
    return v;
}

Words words_of(const std::vector<uint8_t>& bytes) {
    Words w;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) w.push_back(sint16(bytes[i] | (bytes[i + 1] << 8)));
    return w;
}

Words slice(const Words& w, size_t from, size_t count) {
    return Words(w.begin() + long(from), w.begin() + long(from + count));
}

// A 14-bit matrix written out by hand: rotation rows and translation in
// output units.
struct HandMatrix {
    int r[3][3];
    int t[3];
    Words apply(const std::vector<std::vector<int>>& points) const {
        Words out;
        for (const auto& p : points)
            for (int i = 0; i < 3; i++) out.push_back(sint16(r[i][0] * p[0] + r[i][1] * p[1] + r[i][2] * p[2] + t[i]));
        return out;
    }
};

// A quarter turn in radians that gives exactly 16384 angle units.
const double QUARTER = 16384 / 10430.0;

class PointExports : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        files_fresh_state();
        colour_counter.store(200);
    }
    void TearDown() override {
        files_fresh_state();
        TempDirTest::TearDown();
    }
    // One animation of frames frames laid out for the object count, every
    // triple zero except slot 0's y rotation, which turns a quarter per frame.
    void make_turning_anim(int frames) {
        EDIT_ANIM& a = anim_table[0];
        a.used = 1;
        a.frame_count = frames;
        std::snprintf(a.name, sizeof a.name, "%s", "turn");
        a.frames.assign(size_t(frames) * size_t(anim_frame_triples(object_count)), EDIT_VECTOR{0, 0, 0});
        for (int f = 0; f < frames; f++) anim_frame(a, f, object_count).rotation(0).y = QUARTER * f;
        anim_count = 1;
        current_anim = 0;
    }
    Words saved(const char* name) { return words_of(read_bytes(path(name))); }
};

TEST_F(PointExports, PlacedSlotsMatchHandMadeMatrices) {
    // Root at (10, 20, 30) x 3, a quarter turn about y; its child 1 unit
    // along x, a quarter turn about x.
    EDIT_OBJECT& root = add_slot(0, KIND_LIGHT_SOURCED, {{1, 2, 3}, {-2, 0, 5}}, {});
    root.offset = {10, 20, 30};
    root.rotation = {0, QUARTER, 0};
    EDIT_OBJECT& child = add_slot(1, KIND_LIGHT_SOURCED, {{1, 2, 3}}, {}, 0);
    child.offset = {1, 0, 0};
    child.rotation = {QUARTER, 0, 0};
    ASSERT_TRUE(build_point_anim(false));

    // rotate_y(quarter) takes (x, y, z) to (z, y, -x); the child's x turn
    // then follows it, and its offset (3, 0, 0) lands at (0, 0, -3).
    const HandMatrix root_m = {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}, {30, 60, 90}};
    const HandMatrix child_m = {{{0, 1, 0}, {0, 0, -1}, {-1, 0, 0}}, {30, 60, 87}};
    Words want = {1, 3};
    for (sint16 w : root_m.apply({{3, 6, 9}, {-6, 0, 15}})) want.push_back(w);
    for (sint16 w : child_m.apply({{3, 6, 9}})) want.push_back(w);
    EXPECT_EQ(point_exports.words, want);
}

TEST_F(PointExports, OffsetsRoundHalfAwayFromZero) {
    EDIT_OBJECT& root = add_slot(0, KIND_LIGHT_SOURCED, {{0, 0, 0}}, {});
    root.offset = {0.5, -0.5, 1.5};  // 1.5, -1.5, 4.5 output units
    ASSERT_TRUE(build_point_anim(false));
    EXPECT_EQ(point_exports.words, (Words{1, 1, 2, -2, 5}));
}

// The three slots of 4, 0 and 6 vertices under one root: T 10, and the
// third slot's faces in MSH count from 4.
class ThreeSlots : public PointExports {
protected:
    void SetUp() override {
        PointExports::SetUp();
        add_slot(0, KIND_LIGHT_SOURCED, corners(4), {gtmap3(1)});
        add_slot(1, KIND_LIGHT_SOURCED, {}, {}, 0);
        add_slot(2, KIND_LIGHT_SOURCED, corners(6), {gtmap3(2, 0, 1, 2), gtmap3(3, 3, 4, 5)}, 0);
    }
};

TEST_F(ThreeSlots, VertexTotalIsTheWalksSum) {
    ASSERT_TRUE(build_point_anim(false));
    ASSERT_EQ(point_exports.words.size(), 2u + 30u);
    EXPECT_EQ(point_exports.words[0], 1);
    EXPECT_EQ(point_exports.words[1], 10);
}

TEST_F(ThreeSlots, LaterSlotsFacesCountFromTheVertexBase) {
    ASSERT_TRUE(build_merged_mesh());
    EXPECT_EQ(point_exports.words, (Words{3, 8, 0, 1, 2, 1, 0, 8, 4, 5, 6, 2, 0, 8, 7, 8, 9, 3, 0}));
}

TEST_F(ThreeSlots, OrphanSlotIsLeftOutOfTotalBaseAndFaces) {
    // In the object count, used and shown, but in nobody's child list.
    add_slot(3, KIND_LIGHT_SOURCED, corners(5), {gtmap3(9)});
    ASSERT_TRUE(build_point_anim(false));
    EXPECT_EQ(point_exports.words[1], 10);
    EXPECT_EQ(point_exports.words.size(), 32u);
    ASSERT_TRUE(build_merged_mesh());
    EXPECT_EQ(point_exports.words[0], 3);
    std::vector<sint16> single;
    ASSERT_TRUE(write_single_mesh(single, nullptr));
    EXPECT_EQ(single[5], 10);
}

TEST_F(ThreeSlots, HiddenSlotsAndSlotsPastTheCountAreLeftOut) {
    object_table[0].shown = 0;
    ASSERT_TRUE(build_merged_mesh());
    // The hidden root's children still walk; the base starts at the third slot.
    EXPECT_EQ(point_exports.words, (Words{2, 8, 0, 1, 2, 2, 0, 8, 3, 4, 5, 3, 0}));
    object_table[0].shown = 1;
    // A slot without a compiled mesh has nothing to write.
    object_table[2].mesh.clear();
    ASSERT_TRUE(build_point_anim(false));
    EXPECT_EQ(point_exports.words.size(), 2u + 12u);
    EXPECT_EQ(point_exports.words[1], 4);
    build_object(2, nullptr);
    object_count = 2;
    ASSERT_TRUE(build_point_anim(false));
    EXPECT_EQ(point_exports.words[1], 4);
}

TEST_F(PointExports, DoubleSidedTexturedTriangleGivesTwoRecords) {
    // Transparent, env mapped and env level bits: attr keeps bits 0, 1, 3.
    const uint32 flags = 3 | FACE_TRANSPARENT | FACE_ENV_MAPPED | 0x40 | 0x80;
    add_slot(0, KIND_LIGHT_SOURCED, corners(3), {make_face(flags, 24, 0x2005, 0, 1, 2)});
    ASSERT_TRUE(build_merged_mesh());
    // Orientation 1 turns to 4 on the back.
    EXPECT_EQ(point_exports.words,
              (Words{2, 8, 0, 1, 2, 0x2005, 0xB, 8, 0, 2, 1, sint16(uint16(0x8005)), 0xB}));
    EXPECT_EQ(point_exports.records, 2);
}

TEST_F(PointExports, DoubleSidedQuadSwapsItsPairsAndNegatesTheTexture) {
    add_slot(0, KIND_LIGHT_SOURCED, corners(4), {make_face(4, 25, 7, 0, 1, 2, 3)});
    ASSERT_TRUE(build_merged_mesh());
    EXPECT_EQ(point_exports.words, (Words{2, 9, 0, 1, 2, 3, 7, 0, 9, 1, 0, 3, 2, -7, 0}));
}

TEST_F(PointExports, OnlyTexturedTypesGiveRecords) {
    // Records per face type: the GTMAP and WGTMAP kinds, single and double;
    // the W kinds without gouraud, flat, gouraud and transparent give none.
    int want[FACE_TYPE_COUNT] = {};
    for (int t : {6, 7, 8, 9, 16, 17}) want[t] = 1;
    for (int t : {22, 23, 24, 25, 32, 33}) want[t] = 2;
    for (int type = 0; type < FACE_TYPE_COUNT; type++) {
        SCOPED_TRACE(type);
        files_fresh_state();
        add_slot(0, KIND_LIGHT_SOURCED, corners(4), {make_face(4, sint16(type), 5, 0, 1, 2, 3)});
        ASSERT_TRUE(build_merged_mesh());
        EXPECT_EQ(point_exports.records, want[type]);
        EXPECT_EQ(point_exports.words[0], want[type]);
    }
}

TEST_F(PointExports, FlatSlotIsSkippedButCountedInTheBase) {
    add_slot(0, KIND_LIGHT_SOURCED, corners(3), {make_face(3, 2, 1, 0, 1, 2), make_face(3, 4, 1, 0, 1, 2)});
    add_slot(1, KIND_LIGHT_SOURCED, corners(3), {gtmap3(6)}, 0);
    ASSERT_TRUE(build_merged_mesh());
    EXPECT_EQ(point_exports.words, (Words{1, 8, 3, 4, 5, 6, 0}));
}

TEST_F(PointExports, FaceWithAVertexPastItsSlotIsLeftOut) {
    add_slot(0, KIND_LIGHT_SOURCED, corners(3), {gtmap3(1, 0, 1, 3), gtmap3(2)});
    ASSERT_TRUE(build_merged_mesh());
    EXPECT_EQ(point_exports.words, (Words{1, 8, 0, 1, 2, 2, 0}));
}

TEST_F(PointExports, ShadesFollowTheLightVector) {
    // Light angles 0 give a light vector (0, 0, 16384). Slot 0 faces +z,
    // slot 1 faces -z, slot 2 faces -y.
    add_slot(0, KIND_LIGHT_SOURCED, {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}}, {make_face(3, 8, 0, 0, 1, 2)});
    add_slot(1, KIND_LIGHT_SOURCED, {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}}, {make_face(3, 8, 0, 0, 2, 1)}, 0);
    add_slot(2, KIND_LIGHT_SOURCED, {{1, 0, 0}, {0, 0, 0}, {0, 0, 1}}, {make_face(3, 8, 0, 0, 1, 2)}, 0);
    std::vector<sint16> mesh;
    ASSERT_TRUE(write_single_mesh(mesh, nullptr));
    EXPECT_EQ(light_vector[0], 0);
    EXPECT_EQ(light_vector[1], 0);
    EXPECT_EQ(light_vector[2], 16384);
    ASSERT_EQ(mesh[5], 9);
    const size_t shades = 6 + 27;
    EXPECT_EQ(mesh[shades], -9);
    EXPECT_EQ(slice(mesh, shades + 1, 9), (Words{8171, 8171, 8171, 21, 21, 21, 4096, 4096, 4096}));
}

TEST_F(PointExports, ShadesIgnoreTheSlotsTurn) {
    EDIT_OBJECT& root = add_slot(0, KIND_LIGHT_SOURCED, {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}}, {gtmap3(0)});
    root.rotation = {QUARTER, 0, 0};
    std::vector<sint16> mesh;
    ASSERT_TRUE(write_single_mesh(mesh, nullptr));
    EXPECT_EQ(slice(mesh, 6 + 9, 4), (Words{-3, 8171, 8171, 8171}));
}

TEST_F(PointExports, TwoSlotSingleMeshWordByWord) {
    build_settings.subdivide = 1;
    EDIT_OBJECT& root = add_slot(0, KIND_LIGHT_SOURCED, {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}}, {gtmap3(3)});
    root.offset = {1, 2, 3};
    EDIT_OBJECT& leg = add_slot(1, KIND_PRE_LIT, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                                {make_face(4 | FACE_TRANSPARENT, 9, 5, 0, 1, 2, 3)}, 0);
    leg.offset = {0, 0, -1};
    sint16 remap[TEXTURE_REMAP_SIZE] = {};
    remap[3] = 10;
    remap[5] = 20;
    std::vector<sint16> mesh = {111, 222};  // what earlier objects wrote stays
    ASSERT_TRUE(write_single_mesh(mesh, remap));
    // The root at (3, 6, 9), the leg 3 below it at (3, 6, 6); the quad faces
    // -z, so its shades are 21; T 7 gives the base 3 for the quad.
    const Words want = {111, 222,
                        0, 0, 0, 0, 1,
                        7, 6, 6, 9, 3, 6, 9, 3, 9, 9,
                        3, 6, 6, 6, 6, 6, 6, 9, 6, 3, 9, 6,
                        -7, 8171, 8171, 8171, 21, 21, 21, 21,
                        2, 8, 0, 1, 2, 10, 0, 9, 3, 4, 5, 6, 20, 1,
                        0};
    EXPECT_EQ(mesh, want);
    EXPECT_EQ((mesh.size() - 2) * 2 % 4, 0u);
}

TEST_F(PointExports, SingleMeshWithoutVerticesWritesNothing) {
    add_slot(0, KIND_LIGHT_SOURCED, {}, {});
    std::vector<sint16> mesh = {5};
    clear_box_log();
    EXPECT_FALSE(write_single_mesh(mesh, nullptr));
    EXPECT_EQ(mesh, (Words{5}));
    ASSERT_EQ(box_log().size(), 1u);
    EXPECT_EQ(box_log()[0], "No Vertices In Single Mesh");
}

TEST_F(PointExports, LitPointsCarryMovedNormalsOfLitSlotsOnly) {
    EDIT_OBJECT& root = add_slot(0, KIND_LIGHT_SOURCED, {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}}, {gtmap3(0)});
    root.offset = {0, 0, 100};  // 300 output units along z
    add_slot(1, KIND_PRE_LIT, corners(2), {}, 0);
    ASSERT_TRUE(build_point_anim(true));
    const Words& w = point_exports.words;
    ASSERT_EQ(w.size(), 1u + 1 + 15 + 1 + 9);
    EXPECT_EQ(w[0], 1);
    EXPECT_EQ(w[1], 5);
    EXPECT_EQ(w[17], 5);  // T again, though only three normals follow
    // The normals (0, 0, 16300) moved by the translation, as the points are.
    EXPECT_EQ(slice(w, 18, 9), (Words{0, 0, 16600, 0, 0, 16600, 0, 0, 16600}));
}

TEST_F(PointExports, EveryFrameIsPosedAndTheLastStays) {
    add_slot(0, KIND_LIGHT_SOURCED, {{1, 0, 0}}, {});
    make_turning_anim(3);
    ASSERT_TRUE(build_point_anim(false));
    // (3, 0, 0) turned 0, 1 and 2 quarters about y.
    EXPECT_EQ(point_exports.words, (Words{3, 1, 3, 0, 0, 1, 0, 0, -3, 1, -3, 0, 0}));
    EXPECT_EQ(current_frame, 2);
    EXPECT_DOUBLE_EQ(object_table[0].rotation.y, 2 * QUARTER);
}

TEST_F(PointExports, FrameCountRules) {
    add_slot(0, KIND_LIGHT_SOURCED, {{1, 0, 0}}, {});
    // No animations: one frame of the rest pose.
    ASSERT_TRUE(build_point_anim(false));
    EXPECT_EQ(point_exports.words, (Words{1, 1, 3, 0, 0}));
    // An empty animation other than the first: no frames.
    anim_count = 2;
    anim_table[1].used = 1;
    current_anim = 1;
    ASSERT_TRUE(build_point_anim(false));
    EXPECT_EQ(point_exports.words, (Words{0}));
}

TEST_F(PointExports, TotalPastAWordIsRefused) {
    // Four slots of 8192 vertices: 32768 in all.
    add_slot(0, KIND_NULL, std::vector<V3>(8192, V3{0, 0, 0}), {});
    for (int s = 1; s < 4; s++) add_slot(s, KIND_NULL, std::vector<V3>(8192, V3{0, 0, 0}), {}, 0);
    EXPECT_FALSE(build_point_anim(false));
    EXPECT_STREQ(point_exports.fault, "Too Many Vertices To Export: more than 32767");
    std::vector<sint16> mesh;
    clear_box_log();
    EXPECT_FALSE(write_single_mesh(mesh, nullptr));
    EXPECT_TRUE(mesh.empty());
    ASSERT_EQ(box_log().size(), 1u);
    EXPECT_EQ(box_log()[0], "Too Many Vertices To Export: more than 32767");

    // One fewer vertex fits, and the last slot's faces reach 32766.
    set_vertex_count(object_table[3], 8191);
    set_face_count(object_table[3], 1);
    object_table[3].faces[0] = gtmap3(1, 8188, 8189, 8190);
    build_object(3, nullptr);
    ASSERT_TRUE(build_point_anim(false));
    EXPECT_EQ(point_exports.words[1], 32767);
    ASSERT_TRUE(build_merged_mesh());
    EXPECT_EQ(point_exports.words, (Words{1, 8, 32764, 32765, 32766, 1, 0}));
    ASSERT_TRUE(write_single_mesh(mesh, nullptr));
}

TEST_F(PointExports, IndexPastAWordIsRefusedInTheMergedMesh) {
    // The merged mesh writes no points, so only the face's numbers can tell.
    add_slot(0, KIND_NULL, std::vector<V3>(8192, V3{0, 0, 0}), {});
    for (int s = 1; s < 3; s++) add_slot(s, KIND_NULL, std::vector<V3>(8192, V3{0, 0, 0}), {}, 0);
    add_slot(3, KIND_NULL, std::vector<V3>(8193, V3{0, 0, 0}), {gtmap3(1, 8190, 8191, 8192)}, 0);
    EXPECT_FALSE(build_merged_mesh());
    EXPECT_STREQ(point_exports.fault, "Vertex Index 32768 Too Big To Export (at most 32767)");
}

TEST_F(PointExports, PointPastAWordIsRefused) {
    EDIT_OBJECT& root = add_slot(0, KIND_LIGHT_SOURCED, {{10000, 0, 0}}, {});
    root.offset = {2000, 0, 0};  // 30000 + 6000 output units
    EXPECT_FALSE(build_point_anim(false));
    EXPECT_STREQ(point_exports.fault, "Object 0: a point lies at 36000, past what a word holds");
}

TEST_F(PointExports, SafeFilePrefixTable) {
    struct Case {
        const char* name;
        const char* want;
    } cases[] = {
        {"walk", "walk"},
        {"../up", ".._up"},
        {"c:\\temp\\x", "c__temp_x"},
        {"tab\there\x7f", "tab_here_"},
        {"\x01\x1f", "__"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char out[32];
        safe_file_prefix(out, c.name, sizeof out);
        EXPECT_STREQ(out, c.want) << c.name;
    }
    char small[4];
    safe_file_prefix(small, "abcdef", sizeof small);
    EXPECT_STREQ(small, "abc");
}

// --- The commands and their files -------------------------------------------------

TEST_F(PointExports, EmptyFramesMakeATwentyTwoByteFile) {
    add_slot(0, KIND_LIGHT_SOURCED, {{1, 0, 0}}, {}).shown = 0;
    make_turning_anim(10);
    headless_dialog_answer(path("empty.anm").c_str());
    save_point_anim(nullptr);
    const std::vector<uint8_t> bytes = read_bytes(path("empty.anm"));
    ASSERT_EQ(bytes.size(), 22u);
    EXPECT_EQ(words_of(bytes), (Words{10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_STREQ(status_line.text, "Anim Points File Saved....");
}

TEST_F(PointExports, CommandsWriteTheirWordsLittleEndian) {
    add_slot(0, KIND_LIGHT_SOURCED, {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}}, {gtmap3(0x1234)});
    headless_dialog_answer(path("all.msh").c_str());
    save_merged_mesh(nullptr);
    EXPECT_EQ(read_bytes(path("all.msh")),
              (std::vector<uint8_t>{1, 0, 8, 0, 0, 0, 1, 0, 2, 0, 0x34, 0x12, 0, 0}));
    EXPECT_STREQ(status_line.text, "Global Mesh Is Saved....");

    headless_dialog_answer(path("lit.anm").c_str());
    save_lit_point_anim(nullptr);
    const Words lit = saved("lit.anm");
    ASSERT_EQ(lit.size(), 1u + 1 + 9 + 1 + 9);
    EXPECT_EQ(slice(lit, 0, 2), (Words{1, 3}));
    EXPECT_EQ(lit[11], 3);
    EXPECT_STREQ(status_line.text, "Anim Points+Normals File Saved....");
}

TEST_F(PointExports, PrefillsComeFromSafeNames) {
    add_slot(0, KIND_LIGHT_SOURCED, {{1, 0, 0}}, {});
    std::snprintf(base_name, sizeof base_name, "%s", "robot");
    headless_dialog_cancel();
    save_point_anim(nullptr);
    EXPECT_STREQ(path_buffer, "robot.*");
    headless_dialog_cancel();
    save_merged_mesh(nullptr);
    EXPECT_STREQ(path_buffer, "robot.MSH");
    headless_dialog_cancel();
    save_lit_point_anim(nullptr);
    EXPECT_STREQ(path_buffer, "robot.ANM");  // no animations: the base name
    make_turning_anim(1);
    std::snprintf(anim_table[0].name, sizeof anim_table[0].name, "%s", "../run:left\\1\n");
    headless_dialog_cancel();
    save_lit_point_anim(nullptr);
    EXPECT_STREQ(path_buffer, ".._run_left_1_.ANM");
}

TEST_F(PointExports, CancelWritesNothingAndSaysNothing) {
    add_slot(0, KIND_LIGHT_SOURCED, corners(3), {gtmap3(1)});
    show_status("before");
    clear_box_log();
    for (int (*command)(void*) : {save_point_anim, save_lit_point_anim, save_merged_mesh}) {
        headless_dialog_cancel();
        command(nullptr);
    }
    EXPECT_STREQ(status_line.text, "before");
    EXPECT_TRUE(box_log().empty());
}

TEST_F(PointExports, RefusedExportAsksForNoFile) {
    EDIT_OBJECT& root = add_slot(0, KIND_LIGHT_SOURCED, {{10000, 0, 0}}, {});
    root.offset = {2000, 0, 0};
    clear_box_log();
    headless_dialog_answer(path("far.anm").c_str());
    save_point_anim(nullptr);
    ASSERT_EQ(box_log().size(), 1u);
    EXPECT_EQ(box_log()[0], "Object 0: a point lies at 36000, past what a word holds");
    EXPECT_TRUE(read_bytes(path("far.anm")).empty());
}

TEST_F(PointExports, FailedWriteKeepsTheOldFileWhole) {
    add_slot(0, KIND_LIGHT_SOURCED, corners(400), {});
    const std::vector<uint8_t> old(100, 0xAA);
    write_bytes(path("pts.anm"), old);
    show_status("before");
    clear_box_log();
    {
        FileSizeLimit limit(1000);  // the file is 2404 bytes
        ASSERT_TRUE(limit.ok());
        headless_dialog_answer(path("pts.anm").c_str());
        save_point_anim(nullptr);
    }
    EXPECT_EQ(read_bytes(path("pts.anm")), old);
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_FALSE(is_save_temporary(entry.path().filename().c_str())) << entry.path();
    EXPECT_EQ(box_log().size(), 1u);
    EXPECT_STREQ(status_line.text, "before");
    headless_dialog_answer(path("pts.anm").c_str());
    save_point_anim(nullptr);
    EXPECT_EQ(read_bytes(path("pts.anm")).size(), 2404u);
}

TEST_F(PointExports, MergedMeshWithoutRecordsSavesNothing) {
    add_slot(0, KIND_LIGHT_SOURCED, corners(3), {make_face(3, 2, 1, 0, 1, 2)});
    headless_dialog_answer(path("none.msh").c_str());
    save_merged_mesh(nullptr);
    EXPECT_TRUE(read_bytes(path("none.msh")).empty());
    EXPECT_STREQ(status_line.text, "No Textured Faces To Save");
}

}  // namespace
