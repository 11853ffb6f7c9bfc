// The artist file: layout, round trip, the old layout, overlay and import,
// and refusals that leave the model as it was.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "screen/screen.h"
#include "files/files.h"
#include "support/screen/demo_model.h"
#include "support/fresh_files.h"
#include "support/test_support.h"
#include "winsys/winsys.h"

namespace {

// Every field of every slot and the header values, through the record
// writers (so names are compared over all their bytes).
std::vector<uint8> model_snapshot() {
    // The snapshot takes all slots of both tables, not only the counted ones. Equal snapshots
    // therefore show that a load left even the unused slots alone.
    ByteWriter w;
    w.f64(scale_factor);
    w.s32(object_count);
    w.s32(anim_count);
    w.s32(current_frame);
    w.s32(current_anim);
    w.s32(origin_flag);
    for (const EDIT_OBJECT& obj : object_table) {
        write_edit_object(w, obj);
        write_object_arrays(w, obj);
    }
    for (const EDIT_ANIM& anim : anim_table) {
        write_edit_anim(w, anim);
        write_anim_frames(w, anim);
    }
    return w.buf;
}

// Little-endian: put_s32(b, 12, 61) writes 0x3D, 0, 0, 0 at 12..15.
void put_s32(std::vector<uint8>& b, size_t at, sint32 v) {
    for (int i = 0; i < 4; i++) b[at + i] = uint8(uint32(v) >> (8 * i));
}
// Reads four little-endian bytes back into a signed value, so 0xFF FF FF FF gives -1.
sint32 get_s32(const std::vector<uint8>& b, size_t at) {
    return sint32(uint32(b[at]) | uint32(b[at + 1]) << 8 | uint32(b[at + 2]) << 16 | uint32(b[at + 3]) << 24);
}
// Writes the low byte first, as the file's 16-bit fields are read.
void put_s16(std::vector<uint8>& b, size_t at, sint16 v) {
    b[at] = uint8(v);
    b[at + 1] = uint8(uint16(v) >> 8);
}
// The double's bit pattern goes out low byte first, so NaN and infinities reach the file
// unchanged.
void put_f64(std::vector<uint8>& b, size_t at, double d) {
    uint64_t u;
    std::memcpy(&u, &d, 8);
    for (int i = 0; i < 8; i++) b[at + i] = uint8(u >> (8 * i));
}

// Offsets in the file of the fixture model (3 objects, 2 animations).
enum : size_t {
    // The header is 4 magic + 8 scale + 5 × 4 = 32 bytes, and each object record is 392. Per
    // object, 10 vertices × 48 = 480 and 12 faces × 20 = 240. Two 44-byte animation records
    // follow. AT_FRAMES is 3456, and (5 + 8) frames × 4 triples × 24 bytes = 1248 bring the file
    // to 4704.
    AT_OBJECTS = 32,
    OBJ_VERTEX_COUNT = 8, OBJ_FACE_COUNT = 12, OBJ_CHILD_COUNT = 148, OBJ_CHILDREN = 152,
    AT_ARRAYS = 32 + 3 * 392,
    AT_FACES = AT_ARRAYS + 480,  // object 0's first face
    AT_ANIMS = AT_ARRAYS + 3 * (480 + 240),
    ANIM_FRAME_COUNT = 4,
    AT_FRAMES = AT_ANIMS + 2 * 44
};

// 3 objects of 10 vertices and 12 faces (0 the parent of 1 and 2) and two
// animations of 5 and 8 frames; every field carries its own value.
void build_fixture(int variant = 0) {
    // variant shifts names, offsets, vertex z, scale and frame x, so the files of two variants
    // differ in objects and animations alike.
    object_count = 3;
    for (int s = 0; s < 3; s++) {
        EDIT_OBJECT& obj = object_table[s];
        obj.used = 1;
        obj.shown = s == 2 ? 0 : 1;
        obj.kind = sint16(1 + s);
        obj.colour = sint16(7 + s);
        obj.radius_scale = 1.25 + s + variant;
        obj.pivot = EDIT_VECTOR{0.5 * s, -1.5, 2.25};
        obj.offset = EDIT_VECTOR{10.0 * s + variant, 20.0, -30.0};
        obj.rotation = EDIT_VECTOR{0.1 * s, 0.2, -0.3};
        std::snprintf(obj.name, sizeof obj.name, "node%d_%d", s, variant);
        obj.parent = s == 0 ? -1 : 0;
        obj.child_count = s == 0 ? 2 : 0;
        obj.children[0] = s == 0 ? 1 : 0;
        obj.children[1] = s == 0 ? 2 : 0;
        set_vertex_count(obj, 10);
        for (int v = 0; v < 10; v++)
            obj.vertices[v] = EDIT_VERTEX{v * 4.0 + s, v * -2.5, 3.0 + variant, 0.0, 1.0, 0.0};
        set_face_count(obj, 12);
        for (int f = 0; f < 12; f++) {
            EDIT_FACE& face = obj.faces[f];
            // Low bits 3, FACE_TRANSPARENT on odd faces and the face index from bit 6 give each
            // face its own flags, including the bits the old layout drops.
            face.flags = 3 | (f % 2 ? uint32(FACE_TRANSPARENT) : 0u) | (uint32(f) << 6);
            face.vertex[0] = sint16(f % 10), face.vertex[1] = sint16((f + 1) % 10);
            face.vertex[2] = sint16((f + 2) % 10), face.vertex[3] = 0;
            face.type = 3;
            face.colour = sint16(16 + f);
            face.saved_type = sint16(f), face.saved_colour = sint16(-f);
        }
    }
    anim_count = 2;
    const sint32 frames[2] = {5, 8};
    for (int a = 0; a < 2; a++) {
        EDIT_ANIM& anim = anim_table[a];
        anim.used = 1;
        anim.interp_step = sint16(a + 1);
        anim.frame_count = frames[a];
        std::snprintf(anim.name, sizeof anim.name, "anim%d_%d", a, variant);
        // Four triples a frame, as the offsets assume.
        anim.frames.resize(size_t(frames[a]) * 4);
        for (size_t t = 0; t < anim.frames.size(); t++)
            anim.frames[t] = EDIT_VECTOR{double(t) + variant, a * 0.5, -double(t) / 7.0};
    }
    current_anim = 1;
    current_frame = 3;
    scale_factor = 2.5 + variant;
    origin_flag = 1;
    // Compiled, so the normals are the ones every load computes again.
    for (int s = 0; s < 3; s++) build_object(s, nullptr);
}

class ArtistFileTest : public TempDirTest {
protected:
    // path_buffer names the file that save_artist and load_artist use; every test starts with
    // robot.PAM in its own folder.
    void SetUp() override {
        TempDirTest::SetUp();
        files_fresh_state();
        set_path("robot.PAM");
    }
    void TearDown() override {
        files_fresh_state();
        TempDirTest::TearDown();
    }
    void set_path(const std::string& name) {
        std::snprintf(path_buffer, sizeof path_buffer, "%s", path(name).c_str());
    }
    // Returns the saved bytes of the given variant; the model stays as built.
    std::vector<uint8> saved_fixture(int variant = 0) {
        reset_object_model();
        build_fixture(variant);
        EXPECT_EQ(save_artist(), 1);
        return read_bytes(path_buffer);
    }
    // An empty string when no box was shown.
    std::string last_box() const { return box_log().empty() ? "" : box_log().back(); }
};

TEST_F(ArtistFileTest, TheFixtureFileHasThe4704ByteLayout) {
    build_fixture();
    // artist_file_size must give the save's length before anything is written.
    EXPECT_EQ(artist_file_size(), 4704u);
    ASSERT_EQ(save_artist(), 1);
    std::vector<uint8> b = read_bytes(path("robot.PAM"));
    ASSERT_EQ(b.size(), 4704u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "PJAM");
    double scale;
    std::memcpy(&scale, &b[4], 8);
    EXPECT_EQ(scale, 2.5);
    // Then come object count 3, animation count 2, current frame 3, current animation 1 and origin
    // flag 1, in the snapshot's order.
    EXPECT_EQ(get_s32(b, 12), 3);
    EXPECT_EQ(get_s32(b, 16), 2);
    EXPECT_EQ(get_s32(b, 20), 3);
    EXPECT_EQ(get_s32(b, 24), 1);
    EXPECT_EQ(get_s32(b, 28), 1);
    EXPECT_EQ(get_s32(b, AT_OBJECTS + 392 + OBJ_VERTEX_COUNT), 10);
    EXPECT_EQ(get_s32(b, AT_OBJECTS + OBJ_CHILDREN + 4), 2);
    // Object 1's first vertex follows object 0's vertices and faces.
    double x;
    // Object 1's first vertex x is 0 × 4.0 + 1 = 1.0.
    std::memcpy(&x, &b[AT_ARRAYS + 720], 8);
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(get_s32(b, AT_ANIMS + 44 + ANIM_FRAME_COUNT), 8);
    // The animation name starts 8 bytes into its record.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[AT_ANIMS + 8])), "anim0_0");
    // Reference fields are written as 0.
    EXPECT_EQ(get_s32(b, AT_OBJECTS + 136), 0);
    EXPECT_EQ(get_s32(b, AT_ANIMS + 40), 0);
    double last;
    std::memcpy(&last, &b[4704 - 8], 8);
    // Animation 1 holds 8 × 4 = 32 triples, so its last is t = 31 and z = -31/7.
    EXPECT_EQ(last, -31.0 / 7.0);  // animation 1's last triple: t = 31
}

TEST_F(ArtistFileTest, WriteThenReadGivesTheSameModelAndTheSameBytes) {
    std::vector<uint8> first = saved_fixture();
    std::vector<uint8> before = model_snapshot();
    reset_object_model();
    reset_project_set_state();
    // The load compiles all three objects but redraws only once.
    sint32 redraws = view3d.redraws;
    ASSERT_EQ(load_artist(), 1);
    EXPECT_EQ(model_snapshot(), before);
    EXPECT_EQ(view3d.redraws, redraws + 1);  // the compiles redraw once, together
    for (int s = 0; s < 3; s++) EXPECT_FALSE(object_table[s].mesh.empty()) << s;
    ASSERT_EQ(save_artist(), 1);
    EXPECT_EQ(read_bytes(path_buffer), first);
}

// Object 7 and animation 9 lie past the file's counts, and the load must empty them fully, arrays
// and frames included.
TEST_F(ArtistFileTest, AFullLoadEmptiesEverySlotPastTheFileCounts) {
    std::vector<uint8> file = saved_fixture();
    reset_object_model();
    build_fixture(1);
    EDIT_OBJECT& extra = object_table[7];
    extra.used = extra.shown = 1;
    set_vertex_count(extra, 4);
    object_count = 8;
    anim_table[9].used = 1;
    anim_table[9].frame_count = 2;
    anim_table[9].frames.resize(18);
    anim_count = 10;
    ASSERT_EQ(load_artist(), 1);
    EXPECT_EQ(object_count, 3);
    EXPECT_EQ(anim_count, 2);
    EXPECT_EQ(extra.used, 0);
    EXPECT_EQ(extra.vertex_count, 0);
    EXPECT_TRUE(extra.vertices.empty());
    EXPECT_EQ(anim_table[9].used, 0);
    EXPECT_EQ(anim_table[9].frame_count, 0);
    EXPECT_TRUE(anim_table[9].frames.empty());
}

TEST_F(ArtistFileTest, BlanksAndTabsInAnimationNamesBecomeUnderscores) {
    build_fixture();
    std::strcpy(anim_table[0].name, "walk cycle");
    std::strcpy(anim_table[1].name, "run\tfast");
    anim_table[1].name[20] = ' ';  // past the terminator: not part of the name, saved as 0
    ASSERT_EQ(save_artist(), 1);
    reset_object_model();
    anim_table[300].name[5] = '\t';  // a slot past the file's count is scanned too
    ASSERT_EQ(load_artist(), 1);
    EXPECT_STREQ(anim_table[0].name, "walk_cycle");
    EXPECT_STREQ(anim_table[1].name, "run_fast");
    EXPECT_EQ(anim_table[1].name[20], 0);
    EXPECT_EQ(anim_table[300].name[5], '_');
    for (const EDIT_ANIM& anim : anim_table)
        for (char c : anim.name) ASSERT_TRUE(c != ' ' && c != '\t');
}

// The fixture file rewritten in the older layout: "PDAM" and 16-byte faces.
std::vector<uint8> to_old_layout(const std::vector<uint8>& pjam) {
    // The header and object records are kept. Per object, its 480 vertex bytes stay, and each
    // 20-byte face loses its last 4 bytes: 4704 − 3 × 12 × 4 = 4560 bytes.
    std::vector<uint8> old(pjam.begin(), pjam.begin() + AT_ARRAYS);
    std::memcpy(old.data(), "PDAM", 4);
    size_t at = AT_ARRAYS;
    for (int s = 0; s < 3; s++) {
        old.insert(old.end(), pjam.begin() + at, pjam.begin() + at + 480);
        at += 480;
        for (int f = 0; f < 12; f++, at += 20) old.insert(old.end(), pjam.begin() + at, pjam.begin() + at + 16);
    }
    old.insert(old.end(), pjam.begin() + at, pjam.end());
    return old;
}

TEST_F(ArtistFileTest, TheOldLayoutWidensItsFacesAndLeavesAByteIdenticalPolCopy) {
    std::vector<uint8> pjam = saved_fixture();
    std::vector<uint8> expected_model = model_snapshot();
    std::vector<uint8> old = to_old_layout(pjam);
    ASSERT_EQ(old.size(), 4704u - 3 * 12 * 4);
    write_bytes(path("old.PAM"), old);
    set_path("old.PAM");
    const std::string path_before = path_buffer;
    reset_object_model();
    ASSERT_EQ(load_artist(), 1);
    // Loading the old layout leaves path_buffer as it was and writes old.POL beside the file, byte
    // for byte the old file.
    EXPECT_EQ(path_buffer, path_before);
    EXPECT_EQ(read_bytes(path("old.POL")), old);
    for (int s = 0; s < 3; s++) {
        for (int f = 0; f < 12; f++) {
            const EDIT_FACE& face = object_table[s].faces[f];
            EXPECT_EQ(face.flags, 3u);  // transparency and env level gone
            EXPECT_EQ(face.saved_type, 0);
            EXPECT_EQ(face.saved_colour, 0);
            EXPECT_EQ(face.colour, 16 + f);
            EXPECT_EQ(face.vertex[2], (f + 2) % 10);
        }
    }
    // With the faces as the old layout keeps them, the rest is the same model.
    for (int s = 0; s < 3; s++) {
        for (int f = 0; f < 12; f++) {
            EDIT_FACE& face = object_table[s].faces[f];
            face.flags = 3 | (f % 2 ? uint32(FACE_TRANSPARENT) : 0u) | (uint32(f) << 6);
            face.saved_type = sint16(f), face.saved_colour = sint16(-f);
        }
    }
    EXPECT_EQ(model_snapshot(), expected_model);
}

TEST_F(ArtistFileTest, OverlayTakesTheObjectsAndKeepsTheAnimations) {
    // other.PAM is variant 1, robot.PAM variant 0, and the loaded model is variant 0.
    std::vector<uint8> other = saved_fixture(1);
    write_bytes(path("other.PAM"), other);
    saved_fixture(0);
    reset_object_model();
    ASSERT_EQ(load_artist(), 1);
    // The first three animation slots are kept to compare after the overlay.
    std::vector<EDIT_ANIM> anims(anim_table, anim_table + 3);
    const sint32 anim = current_anim;
    current_frame = 4;
    set_path("other.PAM");
    overlay_mode = 1;
    ASSERT_EQ(load_artist(), 1);
    overlay_mode = 0;
    EXPECT_STREQ(object_table[0].name, "node0_1");
    // Variant 1 gives vertex z 3 + 1 = 4 and scale 2.5 + 1 = 3.5, so objects and scale come from
    // other.PAM, while the animations, frame and current animation stay.
    EXPECT_EQ(object_table[2].vertices[0].z, 4.0);
    EXPECT_EQ(scale_factor, 3.5);
    EXPECT_EQ(anim_count, 2);
    EXPECT_EQ(current_frame, 4);
    EXPECT_EQ(current_anim, anim);
    for (int a = 0; a < 2; a++) {
        EXPECT_STREQ(anim_table[a].name, anims[a].name);
        EXPECT_EQ(anim_table[a].frames.size(), anims[a].frames.size());
        EXPECT_EQ(anim_table[a].frames[0].x, 0.0);  // variant 0 frames
    }
}

TEST_F(ArtistFileTest, ImportTakesTheAnimationsAndKeepsTheObjects) {
    std::vector<uint8> other = saved_fixture(1);
    write_bytes(path("other.PAM"), other);
    saved_fixture(0);
    reset_object_model();
    ASSERT_EQ(load_artist(), 1);
    const double scale = scale_factor;
    set_path("other.PAM");
    // Import takes animation names and frames from variant 1 (frame x 0 + 1 = 1). Names, vertices
    // and scale stay variant 0, and the meshes stay compiled.
    ASSERT_EQ(import_pam_anims(), 1);
    EXPECT_STREQ(object_table[0].name, "node0_0");
    EXPECT_EQ(object_table[2].vertices[0].z, 3.0);
    EXPECT_EQ(scale_factor, scale);
    EXPECT_STREQ(anim_table[1].name, "anim1_1");
    EXPECT_EQ(anim_table[1].frames[0].x, 1.0);
    EXPECT_FALSE(object_table[0].mesh.empty());
}

// One way to spoil the fixture file, what the message must say, and whether
// it is read as a full load, an overlay or an import.
struct MALFORMED {
    // fault is a piece of text the last box must contain; spoil edits a copy of the good file.
    const char* what;
    std::function<void(std::vector<uint8>&)> spoil;
    const char* fault;
    int mode;  // 0 load, 1 overlay, 2 import
};

TEST_F(ArtistFileTest, MalformedFilesChangeNothingAndNameTheFileAndTheFault) {
    std::vector<uint8> good = saved_fixture();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Offsets come from the layout. AT_ARRAYS + 56 is vertex 1's y (48 bytes a vertex), and
    // AT_OBJECTS + 392 + 28 is object 1's pivot x. AT_FRAMES + 4 × 24 + 16 is frame 1's first z.
    // AT_FACES + 4 and + 6 are face 0's first two corners. Cut and grown files give 4703, 4705 and
    // 5728 = 4704 + 1024 bytes.
    const MALFORMED cases[] = {
        {"bad magic", [](std::vector<uint8>& b) { std::memcpy(b.data(), "PJAN", 4); }, "magic", 0},
        {"three bytes", [](std::vector<uint8>& b) { b.resize(3); }, "too short", 0},
        {"object count 61", [](std::vector<uint8>& b) { put_s32(b, 12, 61); }, "object count 61", 0},
        {"object count -1", [](std::vector<uint8>& b) { put_s32(b, 12, -1); }, "object count -1", 0},
        {"animation count 501", [](std::vector<uint8>& b) { put_s32(b, 16, 501); }, "animation count 501", 0},
        {"animation count 501 on import", [](std::vector<uint8>& b) { put_s32(b, 16, 501); },
         "animation count 501", 2},
        {"vertex count 0x7FFFFFFF",
         [](std::vector<uint8>& b) { put_s32(b, AT_OBJECTS + OBJ_VERTEX_COUNT, 0x7FFFFFFF); },
         "2147483647 vertices", 0},
        {"face count -1", [](std::vector<uint8>& b) { put_s32(b, AT_OBJECTS + OBJ_FACE_COUNT, -1); },
         "negative", 0},
        {"face count -1 on import", [](std::vector<uint8>& b) { put_s32(b, AT_OBJECTS + OBJ_FACE_COUNT, -1); },
         "negative", 2},
        {"huge frame count",
         [](std::vector<uint8>& b) { put_s32(b, AT_ANIMS + ANIM_FRAME_COUNT, 0x7FFFFFFF); },
         "the file holds 4704 bytes, its counts give", 0},
        {"child 60", [](std::vector<uint8>& b) { put_s32(b, AT_OBJECTS + OBJ_CHILDREN, 60); }, "child 60", 0},
        {"child 60 on overlay", [](std::vector<uint8>& b) { put_s32(b, AT_OBJECTS + OBJ_CHILDREN, 60); },
         "child 60", 1},
        {"a cycle",
         [](std::vector<uint8>& b) {
             // Object 2 now lists object 0 as its child, closing the loop 0 → 2 → 0.
             put_s32(b, AT_OBJECTS + 2 * 392 + OBJ_CHILD_COUNT, 1);
             put_s32(b, AT_OBJECTS + 2 * 392 + OBJ_CHILDREN, 0);
         },
         "cycle", 0},
        {"slot 0 a child",
         [](std::vector<uint8>& b) {
             // Object 0 gives up its children, and object 1 claims object 0.
             put_s32(b, AT_OBJECTS + OBJ_CHILD_COUNT, 0);
             put_s32(b, AT_OBJECTS + 392 + OBJ_CHILD_COUNT, 1);
             put_s32(b, AT_OBJECTS + 392 + OBJ_CHILDREN, 0);
         },
         "object 0 (node0_0): the first object is a child of object 1", 0},
        {"a shared child",
         [](std::vector<uint8>& b) {
             // Object 1 also claims object 2, which object 0 already lists.
             put_s32(b, AT_OBJECTS + 392 + OBJ_CHILD_COUNT, 1);
             put_s32(b, AT_OBJECTS + 392 + OBJ_CHILDREN, 2);
         },
         "more than once", 0},
        {"scale 0", [](std::vector<uint8>& b) { put_f64(b, 4, 0.0); }, "scale factor", 0},
        {"scale NaN", [nan](std::vector<uint8>& b) { put_f64(b, 4, nan); }, "scale factor", 0},
        {"scale infinite on overlay",
         [](std::vector<uint8>& b) { put_f64(b, 4, std::numeric_limits<double>::infinity()); },
         "scale factor", 1},
        {"another node count on overlay", [](std::vector<uint8>& b) { put_s32(b, 12, 2); },
         "Different number of nodes in PRK", 1},
        {"another node count on import", [](std::vector<uint8>& b) { put_s32(b, 12, 2); },
         "ERROR: Inconsistant number of nodes", 2},
        {"frames cut on import", [](std::vector<uint8>& b) { b.resize(b.size() - 1); },
         "the file holds 4703 bytes, its counts give 4704", 2},
        {"a byte after the end", [](std::vector<uint8>& b) { b.push_back(0); }, "holds 4705 bytes", 0},
        {"a byte after the end on overlay", [](std::vector<uint8>& b) { b.push_back(0); }, "holds 4705 bytes", 1},
        {"1 KB after the end on import", [](std::vector<uint8>& b) { b.resize(b.size() + 1024); }, "holds 5728 bytes",
         2},
        {"a NaN vertex", [nan](std::vector<uint8>& b) { put_f64(b, AT_ARRAYS + 48 + 8, nan); },
         "object 0 (node0_0): vertex 1 y is not a finite number (nan)", 0},
        {"an infinite pivot on overlay",
         [](std::vector<uint8>& b) { put_f64(b, AT_OBJECTS + 392 + 28, std::numeric_limits<double>::infinity()); },
         "object 1 (node1_0): pivot x is not a finite number (inf)", 1},
        {"a NaN radius scale factor", [nan](std::vector<uint8>& b) { put_f64(b, AT_OBJECTS + 2 * 392 + 20, nan); },
         "object 2 (node2_0): radius scale factor is not a finite number (nan)", 0},
        {"a -inf frame value on import",
         [](std::vector<uint8>& b) { put_f64(b, AT_FRAMES + 4 * 24 + 16, -std::numeric_limits<double>::infinity()); },
         "animation 0 (anim0_0): frame 1 root position z is not a finite number (-inf)", 2},
        {"a face corner -1", [](std::vector<uint8>& b) { put_s16(b, AT_FACES + 4, -1); }, "face 0 names vertex -1", 0},
        {"a face corner at the vertex count on overlay",
         [](std::vector<uint8>& b) { put_s16(b, AT_FACES + 6, sint16(get_s32(b, AT_OBJECTS + 8))); },
         "face 0 names vertex", 1},
    };
    // Every case starts from the good file loaded, and each must leave this snapshot unchanged.
    reset_object_model();
    ASSERT_EQ(load_artist(), 1);
    const std::vector<uint8> before = model_snapshot();
    set_path("bad.PAM");
    for (const MALFORMED& c : cases) {
        std::vector<uint8> b = good;
        c.spoil(b);
        write_bytes(path("bad.PAM"), b);
        clear_box_log();
        // overlay_mode is set only for mode 1 and cleared after each call, so no case inherits the
        // mode of the one before.
        overlay_mode = c.mode == 1;
        int result = c.mode == 2 ? import_pam_anims() : load_artist();
        overlay_mode = 0;
        EXPECT_EQ(result, 0) << c.what;
        EXPECT_EQ(model_snapshot(), before) << c.what;
        EXPECT_NE(last_box().find(path("bad.PAM")), std::string::npos) << c.what << ": " << last_box();
        EXPECT_NE(last_box().find(c.fault), std::string::npos) << c.what << ": " << last_box();
    }
}

TEST_F(ArtistFileTest, EveryPrefixOfAValidFileIsRefusedWithoutChanges) {
    std::vector<uint8> good = saved_fixture();
    reset_object_model();
    ASSERT_EQ(load_artist(), 1);
    const std::vector<uint8> before = model_snapshot();
    // A fresh staging object for each length keeps one parse from seeing what another staged.
    STAGED_ARTIST* staged = new STAGED_ARTIST();
    for (size_t n = 0; n < good.size(); n++) {
        std::string problem;
        // Every length from 0 to 4703 must be refused by the parse and must give a problem text.
        ASSERT_EQ(parse_artist(good.data(), n, PAM_FULL, *staged, problem), 0) << n;
        ASSERT_FALSE(problem.empty()) << n;
        delete staged;
        staged = new STAGED_ARTIST();
    }
    delete staged;
    // Through the reader too, which takes the file in stages: every length
    // gives the fault the parse of the same bytes gives (an empty file fails
    // to load).
    set_path("cut.PAM");
    // An empty file must fail, change nothing and still show a box.
    write_bytes(path("cut.PAM"), {});
    EXPECT_EQ(load_artist(), 0);
    EXPECT_EQ(model_snapshot(), before);
    EXPECT_FALSE(last_box().empty());
    // Lengths round every place where one stage ends and the next begins,
    // and a spread of the others.
    std::vector<size_t> lengths;
    // Lengths under 40 cover the header. The others lie within two bytes of a stage boundary or
    // are multiples of 29.
    for (size_t n = 1; n < good.size(); n++) {
        bool near_stage = n < 40;
        for (size_t b : {size_t(AT_ARRAYS), size_t(AT_ARRAYS + 720), size_t(AT_ARRAYS + 1440), size_t(AT_ANIMS),
                         size_t(AT_ANIMS + 44), size_t(AT_FRAMES)})
            near_stage = near_stage || (n + 3 > b && n < b + 3);
        if (near_stage || n % 29 == 0) lengths.push_back(n);
    }
    for (size_t n : lengths) {
        const std::vector<uint8> cut(good.begin(), good.begin() + n);
        write_bytes(path("cut.PAM"), cut);
        std::string problem;
        auto parsed = std::make_unique<STAGED_ARTIST>();
        ASSERT_EQ(parse_artist(cut.data(), n, PAM_FULL, *parsed, problem), 0) << n;
        clear_box_log();
        ASSERT_EQ(load_artist(), 0) << n;
        // The reader's box must be "Error loading PAM file", the path and then exactly the parse's
        // problem for the same bytes.
        ASSERT_EQ(last_box(), "Error loading PAM file " + path("cut.PAM") + ":\n" + problem) << n;
        if (n % 29 == 0) {
            ASSERT_EQ(model_snapshot(), before) << n;
        }
    }
    // The file one byte short must also be refused without changes.
    write_bytes(path("cut.PAM"), std::vector<uint8>(good.begin(), good.end() - 1));
    EXPECT_EQ(load_artist(), 0);
    EXPECT_EQ(model_snapshot(), before);
}

TEST_F(ArtistFileTest, AModelOfManyPiecesSavesTheWrittenBytesAndReadsBack) {
    // Several megabytes: the save goes out in many pieces and the frames are
    // read straight from the file.
    build_tree_model(6, 1200, 300);
    for (int a = 0; a < 24; a++) {
        EDIT_ANIM& anim = anim_table[a];
        anim.used = 1;
        anim.frame_count = 600 + a;
        std::snprintf(anim.name, sizeof anim.name, "anim%d", a);
        anim.frames.resize(size_t(anim.frame_count) * size_t(anim_frame_triples(object_count)));
        for (size_t k = 0; k < anim.frames.size(); k++)
            anim.frames[k] = EDIT_VECTOR{0.25 * double(k), -double(a), double(k % 7) / 3.0};
    }
    const size_t full = anim_table[5].frames.size();
    // Animation 5 keeps half its frames and animation 7 gains 33 past its count, to test padding
    // and clipping on save.
    anim_table[5].frames.resize(full / 2);  // short: zeros fill the rest
    const size_t counted = anim_table[7].frames.size();
    anim_table[7].frames.resize(counted + 33, EDIT_VECTOR{9, 9, 9});  // long: only the counted go out
    anim_count = 24;
    ByteWriter whole;
    write_artist(whole);
    // The file must pass 2 MiB (2,097,152 bytes), and the saved bytes must equal write_artist's
    // output and artist_file_size.
    ASSERT_GT(whole.size(), size_t(2) << 20);
    ASSERT_EQ(whole.size(), artist_file_size());
    ASSERT_EQ(save_artist(), 1);
    ASSERT_EQ(read_bytes(path_buffer), whole.buf);

    // The frames are set as the file holds them, zeros filled in and extras dropped, so the reload
    // can be compared.
    anim_table[5].frames.resize(full, EDIT_VECTOR{0, 0, 0});  // as the file has it
    anim_table[7].frames.resize(counted);
    const std::vector<uint8> before = model_snapshot();
    reset_object_model();
    ASSERT_EQ(load_artist(), 1);
    EXPECT_EQ(model_snapshot(), before);
    // last_io_size records the byte count of the whole load.
    EXPECT_EQ(last_io_size, sint32(whole.size()));
}

TEST_F(ArtistFileTest, KeptAsStored) {
    build_fixture();
    // frame_count -4 writes no frames for animation 0, so the file is 4704 − 5 × 4 × 24 = 4224
    // bytes. The negative count still loads as stored.
    anim_table[0].frame_count = -4;           // no frames
    anim_table[0].frames.clear();
    current_anim = 7;                         // outside the count
    ASSERT_EQ(save_artist(), 1);
    EXPECT_EQ(read_bytes(path_buffer).size(), 4704u - 5 * 4 * 24);
    reset_object_model();
    ASSERT_EQ(load_artist(), 1);
    EXPECT_EQ(anim_table[0].frame_count, -4);
    EXPECT_TRUE(anim_table[0].frames.empty());
    // A current animation outside the count loads as 0.
    EXPECT_EQ(current_anim, 0);
    EXPECT_EQ(mesh_compiler.bad_faces, 0);  // the last compile was object 2
}

TEST_F(ArtistFileTest, AnObjectWithoutVerticesOrFacesLoadsWithNoArrays) {
    build_fixture();
    // Object 2 is saved with no vertices or faces.
    free_object_arrays(object_table[2]);
    ASSERT_EQ(save_artist(), 1);
    reset_object_model();
    ASSERT_EQ(load_artist(), 1);
    EXPECT_EQ(object_table[2].vertex_count, 0);
    EXPECT_TRUE(object_table[2].vertices.empty());
    EXPECT_TRUE(object_table[2].faces.empty());
}

TEST_F(ArtistFileTest, AFailedSaveReportsFailureAndKeepsTheOldFile) {
    // A folder where the file should go.
    ASSERT_EQ(::mkdir(path("dir.PAM").c_str(), 0700), 0);
    set_path("dir.PAM");
    build_fixture();
    EXPECT_EQ(save_artist(), 0);

    set_path("keep.PAM");
    reset_object_model();
    object_count = 1;
    object_table[0].used = 1;
    ASSERT_EQ(save_artist(), 1);
    const std::vector<uint8> old = read_bytes(path("keep.PAM"));
    build_fixture();
    // With the file size limit at 1000 bytes, the 4704-byte save fails partway. The limit is
    // restored before the checks, and keep.PAM must still hold the one-object save.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // No handler of our own: the program's start-up must already ignore
    // SIGXFSZ, or crossing the limit ends this test program.
    struct rlimit small = saved;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int result = save_artist();
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(read_bytes(path("keep.PAM")), old);
}

TEST_F(ArtistFileTest, ByteCopiesIgnoreNullAndZero) {
    uint8 buffer[8] = {};
    const uint8 source[3] = {1, 2, 3};
    // put_bytes returns the position after what it wrote. A null destination gives null, and a
    // null source or zero count gives the destination back with nothing written.
    EXPECT_EQ(put_bytes(buffer, source, 3), buffer + 3);
    EXPECT_EQ(buffer[2], 3);
    EXPECT_EQ(put_bytes(nullptr, source, 3), nullptr);
    EXPECT_EQ(put_bytes(buffer + 4, nullptr, 3), buffer + 4);
    EXPECT_EQ(put_bytes(buffer + 4, source, 0), buffer + 4);
    EXPECT_EQ(buffer[4], 0);
    uint8 out[3] = {9, 9, 9};
    // get_bytes reads from the buffer into out and returns the advanced position. A null out gives
    // the buffer back unmoved, and a null buffer gives null.
    EXPECT_EQ(get_bytes(buffer, out, 3), buffer + 3);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(get_bytes(buffer, nullptr, 3), buffer);
    EXPECT_EQ(get_bytes(nullptr, out, 3), nullptr);
    // skip_bytes advances by the count, and a null pointer stays null.
    EXPECT_EQ(skip_bytes(buffer, 5), buffer + 5);
    EXPECT_EQ(skip_bytes(nullptr, 5), nullptr);
}

TEST(ChangeExt, ReplacesOrAddsTheExtensionOfTheLastComponent) {
    struct CASE {
        const char* in;
        const char* out;
    } cases[] = {
        {"robot.prk", "robot.POL"},
        {"dir.v1/robot", "dir.v1/robot.POL"},
        {"robot.", "robot.POL"},
        {"graphics\\robot.prk", "graphics\\robot.POL"},
        {"a.b/c.d.PAM", "a.b/c.d.POL"},
        {"", ".POL"},
    };
    // Only the last component's extension is replaced. Dots in folder names are left, backslash
    // also ends a folder, a trailing dot gets the extension, and an empty path becomes ".POL".
    for (const CASE& c : cases) {
        char path[PATH_CAPACITY];
        std::snprintf(path, sizeof path, "%s", c.in);
        EXPECT_EQ(change_ext(path, "POL"), 1) << c.in;
        EXPECT_STREQ(path, c.out) << c.in;
    }
    // In a 10-byte buffer, "abcde.POLX" needs 11 bytes with its terminator, so it is refused and
    // the path is kept. "abcde.POL" just fits.
    char tight[10] = "abcde.PAM";
    EXPECT_EQ(change_ext(tight, "POLX", sizeof tight), 0);
    EXPECT_STREQ(tight, "abcde.PAM");
    EXPECT_EQ(change_ext(tight, "POL", sizeof tight), 1);
    EXPECT_STREQ(tight, "abcde.POL");
}

}  // namespace
