// Disk forms of the model records: sizes, offsets, reference fields and names.
#include <cstring>

#include "model/model_fixture.h"

namespace {

// Reads four bytes as a little-endian unsigned value: bytes 04 03 02 01 give 0x01020304.
uint32 u32_at(const std::vector<uint8_t>& b, size_t at) {
    return uint32(b[at]) | uint32(b[at + 1]) << 8 | uint32(b[at + 2]) << 16 | uint32(b[at + 3]) << 24;
}
uint16 u16_at(const std::vector<uint8_t>& b, size_t at) { return uint16(b[at] | b[at + 1] << 8); }
// Joins two little-endian words, low one first, and copies the bits into a double without
// conversion.
double f64_at(const std::vector<uint8_t>& b, size_t at) {
    uint64_t v = uint64_t(u32_at(b, at)) | uint64_t(u32_at(b, at + 4)) << 32;
    double d;
    std::memcpy(&d, &v, 8);
    return d;
}
void put_u32(std::vector<uint8_t>& b, size_t at, uint32 v) {
    for (int i = 0; i < 4; i++) b[at + i] = uint8_t(v >> (8 * i));
}

// Gives every field a distinct value so a field written at a wrong offset shows; all 60 children
// are filled though only 2 are counted, to show what becomes of entries past the count.
EDIT_OBJECT distinctive_object() {
    EDIT_OBJECT obj{};
    obj.used = 1;
    obj.shown = 0x01020304;
    set_vertex_count(obj, 3);
    set_face_count(obj, 7);
    obj.mesh.assign(12, 0x5555);
    obj.kind = -2;
    obj.colour = 0x1234;
    obj.radius_scale = 1.25;
    obj.pivot = {1, 2, 3};
    obj.offset = {4, 5, 6};
    obj.rotation = {7, 8, 9};
    std::strcpy(obj.name, "Hips");
    obj.parent = 0x0A0B0C0D;
    obj.child_count = 2;
    for (int i = 0; i < MAX_OBJECTS; i++) obj.children[i] = 0x20 + i;
    return obj;
}

}  // namespace

// Offsets traced: used, shown and the two counts at 0 to 15, kind and colour as 16-bit at 16 and
// 18, radius scale at 20, pivot, offset and rotation as three doubles each from 28, 52 and 76, the
// name in 32 bytes at 100, three zeroed reference fields at 132, parent at 144, child count at 148
// and 60 child entries from 152 to 392.
TEST(ModelRecords, ObjectPacksAtItsOffsets) {
    EDIT_OBJECT obj = distinctive_object();
    // Left over from a longer name: not part of this one.
    std::memcpy(obj.name + 5, "leftover", 8);
    ByteWriter w;
    write_edit_object(w, obj);
    const std::vector<uint8_t>& b = w.buf;
    ASSERT_EQ(b.size(), size_t(EDIT_OBJECT_DISK_SIZE));
    EXPECT_EQ(u32_at(b, 0), 1u);
    EXPECT_EQ(u32_at(b, 4), 0x01020304u);
    EXPECT_EQ(u32_at(b, 8), 3u);
    EXPECT_EQ(u32_at(b, 12), 7u);
    EXPECT_EQ(u16_at(b, 16), 0xFFFEu);
    EXPECT_EQ(u16_at(b, 18), 0x1234u);
    // The double lies at 20, only 4-aligned, with no padding before it.
    EXPECT_EQ(f64_at(b, 20), 1.25);
    // 1.25 is 0x3FF4000000000000, so its top two bytes land at 26 and 27 in little-endian order;
    // checking them raw confirms the byte order apart from f64_at.
    EXPECT_EQ(b[26], 0xF4);
    EXPECT_EQ(b[27], 0x3F);
    EXPECT_EQ(f64_at(b, 28), 1.0);
    EXPECT_EQ(f64_at(b, 44), 3.0);
    EXPECT_EQ(f64_at(b, 52), 4.0);
    EXPECT_EQ(f64_at(b, 76), 7.0);
    EXPECT_EQ(f64_at(b, 92), 9.0);
    EXPECT_EQ(std::memcmp(&b[100], "Hips\0", 5), 0);
    // Everything after the terminator is zero on disk, the leftover bytes included.
    for (size_t i = 105; i < 132; i++) EXPECT_EQ(b[i], 0) << "name byte " << i;
    for (size_t i = 132; i < 144; i++) EXPECT_EQ(b[i], 0) << "reference byte " << i;
    EXPECT_EQ(u32_at(b, 144), 0x0A0B0C0Du);
    EXPECT_EQ(u32_at(b, 148), 2u);
    EXPECT_EQ(u32_at(b, 152), 0x20u);
    EXPECT_EQ(u32_at(b, 156), 0x21u);
    // Entries past the count are 0 whatever memory holds there.
    for (size_t at = 160; at < 392; at += 4) EXPECT_EQ(u32_at(b, at), 0u) << "child entry at " << at;
}

// Junk in the three reference fields and a name filling all 32 bytes must not reach the object:
// reading keeps the name to 31 characters by putting the terminator in its last byte, and drops
// the target's old arrays while keeping the file's counts.
TEST(ModelRecords, ObjectUnpacksIgnoringReferencesAndEndsTheName) {
    ByteWriter w;
    write_edit_object(w, distinctive_object());
    std::vector<uint8_t> b = w.buf;
    put_u32(b, 132, 0xDEADBEEF);
    put_u32(b, 136, 0x12345678);
    put_u32(b, 140, 0xFFFFFFFF);
    std::memset(&b[100], 'A', 32);

    EDIT_OBJECT obj = distinctive_object();  // arrays to be dropped
    obj.vertices.resize(40);
    ByteReader r(b.data(), b.size());
    read_edit_object(r, obj);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(std::strlen(obj.name), 31u);
    EXPECT_EQ(obj.name[30], 'A');
    EXPECT_TRUE(obj.vertices.empty());
    EXPECT_TRUE(obj.faces.empty());
    EXPECT_TRUE(obj.mesh.empty());
    EXPECT_EQ(obj.vertex_count, 3);  // the file's counts, for the arrays read next
    EXPECT_EQ(obj.face_count, 7);
    EXPECT_EQ(obj.shown, 0x01020304);
    EXPECT_EQ(obj.kind, -2);
    EXPECT_EQ(obj.radius_scale, 1.25);
    EXPECT_EQ(obj.rotation.z, 9.0);
    EXPECT_EQ(obj.parent, 0x0A0B0C0D);
    EXPECT_EQ(obj.child_count, 2);
    EXPECT_EQ(obj.children[1], 0x21);
    EXPECT_EQ(obj.children[59], 0);
}

// A face is a 32-bit flags word, four 16-bit corners, then type, colour and their saved copies as
// 16-bit fields; negative values appear in two's complement, -2 as 0xFFFE and -5 as 0xFFFB.
TEST(ModelRecords, FaceAndVertexLayouts) {
    EDIT_FACE f = make_face(0x80002433u, 25, -5, 1, -2, 3, 0x7FFF);
    f.saved_type = 9;
    f.saved_colour = 0x0102;
    ByteWriter w;
    write_edit_face(w, f);
    const std::vector<uint8_t>& b = w.buf;
    ASSERT_EQ(b.size(), size_t(EDIT_FACE_DISK_SIZE));
    EXPECT_EQ(u32_at(b, 0), 0x80002433u);
    EXPECT_EQ(u16_at(b, 4), 1u);
    EXPECT_EQ(u16_at(b, 6), 0xFFFEu);
    EXPECT_EQ(u16_at(b, 8), 3u);
    EXPECT_EQ(u16_at(b, 10), 0x7FFFu);
    EXPECT_EQ(u16_at(b, 12), 25u);
    EXPECT_EQ(u16_at(b, 14), 0xFFFBu);
    EXPECT_EQ(u16_at(b, 16), 9u);
    EXPECT_EQ(u16_at(b, 18), 0x0102u);
    EDIT_FACE back{};
    ByteReader r(b.data(), b.size());
    read_edit_face(r, back);
    EXPECT_EQ(std::memcmp(&back, &f, sizeof f), 0);

    // A vertex is six doubles in order, position x, y, z then normal x, y, z, at 8 bytes each.
    EDIT_VERTEX v{1.5, -2.5, 3.5, 0.25, -0.5, 0.75};
    ByteWriter wv;
    write_edit_vertex(wv, v);
    ASSERT_EQ(wv.size(), size_t(EDIT_VERTEX_DISK_SIZE));
    EXPECT_EQ(f64_at(wv.buf, 0), 1.5);
    EXPECT_EQ(f64_at(wv.buf, 16), 3.5);
    EXPECT_EQ(f64_at(wv.buf, 24), 0.25);
    EXPECT_EQ(f64_at(wv.buf, 40), 0.75);
}

// An animation record holds used and interp step as 16-bit at 0 and 2, frame count as 32-bit at 4,
// a 32-byte name at 8 and a reference at 40 written as zero; frame data is not part of it.
TEST(ModelRecords, AnimPacksAndUnpacks) {
    EDIT_ANIM anim{};
    anim.used = 1;
    anim.interp_step = 3;
    anim.frame_count = 0x00050006;
    std::strcpy(anim.name, "walk");
    anim.frames.resize(4, EDIT_VECTOR{0, 0, 0});
    ByteWriter w;
    write_edit_anim(w, anim);
    std::vector<uint8_t> b = w.buf;
    ASSERT_EQ(b.size(), size_t(EDIT_ANIM_DISK_SIZE));
    EXPECT_EQ(u16_at(b, 0), 1u);
    EXPECT_EQ(u16_at(b, 2), 3u);
    EXPECT_EQ(u32_at(b, 4), 0x00050006u);
    EXPECT_EQ(std::memcmp(&b[8], "walk\0", 5), 0);
    EXPECT_EQ(u32_at(b, 40), 0u);

    // On reading, the reference is ignored, the name is cut to 31 characters and frames held
    // beforehand are dropped.
    put_u32(b, 40, 0xCAFEF00D);
    std::memset(&b[8], 'z', 32);
    EDIT_ANIM back{};
    back.frames.resize(9);
    ByteReader r(b.data(), b.size());
    read_edit_anim(r, back);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(back.used, 1);
    EXPECT_EQ(back.interp_step, 3);
    EXPECT_EQ(back.frame_count, 0x00050006);
    EXPECT_EQ(std::strlen(back.name), 31u);
    EXPECT_TRUE(back.frames.empty());
}

// Vertex and face arrays follow the record, vertices first, sized by counts already set on the
// object; every refused case leaves the reader failed and both arrays empty.
TEST(ModelRecords, ObjectArraysRoundTripAndRefuseShortData) {
    EDIT_OBJECT obj{};
    set_vertex_count(obj, 2);
    set_face_count(obj, 1);
    obj.vertices[1] = EDIT_VERTEX{1, 2, 3, 0, 1, 0};
    obj.faces[0] = make_face(3, 10, 255, 0, 1, 1);
    ByteWriter w;
    write_object_arrays(w, obj);
    ASSERT_EQ(w.size(), size_t(2 * EDIT_VERTEX_DISK_SIZE + EDIT_FACE_DISK_SIZE));

    EDIT_OBJECT back{};
    back.vertex_count = 2;
    back.face_count = 1;
    ByteReader r(w.data(), w.size());
    ASSERT_TRUE(read_object_arrays(r, back));
    EXPECT_EQ(back.vertices[1].z, 3.0);
    EXPECT_EQ(back.faces[0].type, 10);

    struct Case { sint32 vertices, faces; size_t bytes; };
    const Case cases[] = {
        {2, 1, w.size() - 1},   // one byte short
        {-1, 0, w.size()},      // negative count
        {0x7FFFFFFF, 0, w.size()},  // a count far past the data: refused before allocating
    };
    for (const Case& c : cases) {
        EDIT_OBJECT bad{};
        bad.vertex_count = c.vertices;
        bad.face_count = c.faces;
        ByteReader rb(w.data(), c.bytes);
        EXPECT_FALSE(read_object_arrays(rb, bad)) << c.vertices;
        EXPECT_FALSE(rb.ok());
        EXPECT_TRUE(bad.vertices.empty());
        EXPECT_TRUE(bad.faces.empty());
    }
}

// Frame data is frame_count times (objects + 1) triples, a root position then one rotation per
// object: 2 frames of 1 object make 4, and frame 1's rotation 0 is triple 3.
TEST(ModelRecords, AnimFramesSizedByTheObjectCount) {
    EDIT_ANIM anim{};
    anim.frame_count = 2;
    anim.frames.resize(4);  // 2 frames of 1 object: root and one rotation each
    anim.frames[3] = EDIT_VECTOR{7, 8, 9};
    ByteWriter w;
    write_anim_frames(w, anim);
    ASSERT_EQ(w.size(), size_t(4 * ANIM_TRIPLE_DISK_SIZE));

    EDIT_ANIM back{};
    back.frame_count = 2;
    ByteReader r(w.data(), w.size());
    ASSERT_TRUE(read_anim_frames(r, back, 1));
    ASSERT_EQ(back.frames.size(), 4u);
    EXPECT_EQ(anim_frame(back, 1, 1).rotation(0).z, 9.0);

    // Asking for 2 objects needs 2 × 3 = 6 triples but only 4 are there, so the read fails and
    // leaves frames empty.
    EDIT_ANIM wider{};
    wider.frame_count = 2;
    ByteReader r2(w.data(), w.size());
    EXPECT_FALSE(read_anim_frames(r2, wider, 2));  // 2 objects need 6 triples
    EXPECT_TRUE(wider.frames.empty());

    // A frame count of zero or below reads no bytes and succeeds with no frames.
    for (sint32 count : {0, -3}) {
        EDIT_ANIM none{};
        none.frame_count = count;
        ByteReader r3(w.data(), 0);
        EXPECT_TRUE(read_anim_frames(r3, none, 1));
        EXPECT_TRUE(none.frames.empty());
    }
}
