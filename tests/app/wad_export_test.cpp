// The project export, the assembly and the failures of a WAD build.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <random>

#include "support/child_process.h"
#include "wad/case_names.h"
#include "wad_fixture.h"

namespace {

// A 16 by 16 map at the page origin: 16 * 256 - 1 = 4095 is the 0x0FFF read back from each size
// field.
const TEXTURE_INFO map16 = {0, 16 * 256 - 1, 16 * 256 - 1};

// Blocks of a WAD: offset of each block's count word, in file order (12 to 1).
std::vector<size_t> block_offsets(const std::vector<uint8_t>& wad) {
    // Bytes per record of each block, in file order. Blocks start after the 4-byte version word,
    // and each is a 4-byte count and then count records. For example, two texture infos of 8 bytes
    // take 4 + 16 = 20 bytes. at[0] holds the texture infos, at[1] the texels, at[2] the mesh
    // pointers, at[3] the mesh words, at[10] the normal objects and at[11] the statics.
    const size_t record[12] = {8, 1, 4, 2, 40, 6, 8, 2, 4, 2, 18, 32};
    std::vector<size_t> at;
    size_t pos = 4;
    for (size_t r : record) {
        at.push_back(pos);
        pos += 4 + size_t(le32(wad, pos)) * r;
    }
    // Landing exactly on the file's end shows that the counts and record sizes agree. A wrong size
    // here would shift every later offset.
    EXPECT_EQ(pos, wad.size()) << "blocks add up to the file";
    return at;
}

// Mesh words of the mesh at a byte pointer: the records' texture words of
// types 8 and 9 (the sixth word is the vertex count).
std::vector<sint16> texture_words(const std::vector<uint8_t>& wad, const std::vector<size_t>& at, sint32 pointer) {
    // The mesh's first word: block 9's words start after its count word, and the pointer is a byte
    // offset into them.
    const size_t words = at[3] + 4 + size_t(pointer);
    auto w = [&](size_t i) { return le16(wad, words + 2 * i); };
    // The first five words are skipped; the vertex count n follows, then 3n vertex words.
    size_t i = 5;
    const int n = w(i++);
    i += 3 * size_t(n);
    const int m = w(i++);
    // A positive second count skips 3 words for each entry, a negative one skips one word each,
    // and zero skips nothing.
    i += m > 0 ? 3 * size_t(m) : m < 0 ? size_t(-m) : 0;
    const int records = w(i++);
    std::vector<sint16> out;
    for (int r = 0; r < records; r++) {
        const int type = w(i++);
        // After its type word, a type 8 record has 5 words with the texture word fourth. A type 9
        // record has 6 with it fifth.
        if (type == 8) { out.push_back(w(i + 3)); i += 5; }
        else if (type == 9) { out.push_back(w(i + 4)); i += 6; }
        else ADD_FAILURE() << "record type " << type;
    }
    return out;
}

class WadExport : public WadBuildTest {};

// Nine meshes: 3 for p3, one for the static in slot 10 (mesh 3), and 5 for p5. So the second
// normal object's first mesh is 4.
TEST_F(WadExport, FirstMeshesAcrossNormalStaticNormal) {
    NodeShape textured;
    textured.word = 1;
    make_project({textured, textured, textured}, {map16});
    save_project("p3");
    make_project({{}, {}});
    // Bounds alternate -0.9 and 0.9, so truncation toward zero makes every collision word 0.
    for (int s = 0; s < BOX_SIDES; s++) collide_bounds[s] = (s & 1) ? 0.9 : -0.9;
    save_project("st");
    make_project({{}, {}, {}, {}, {}});
    save_project("p5");
    ASSERT_EQ(build_wad("game.was", {{"p3", 0}, {"st", 10}, {"p5", 1}}), 1) << boxes();
    EXPECT_TRUE(folder_gone());
    EXPECT_TRUE(reader_says_ok("game.WAD", R"({
        "version": 7,
        "normal_objects": [
          {"slot": 0, "mesh_count": 3, "first_mesh": 0, "bone_index": 0, "frame_offset": 0, "first_anim": -1},
          {"slot": 1, "mesh_count": 5, "first_mesh": 4, "bone_index": 8, "frame_offset": 0, "first_anim": -1}],
        "meshes": {"0": {"vertex_count": 4}}
    })"));
    std::vector<uint8_t> wad = read_bytes(path("game.WAD"));
    std::vector<size_t> at = block_offsets(wad);
    EXPECT_EQ(le32(wad, at[2]), 9u) << "mesh pointers";
    // The static: index 0, mesh 3, collide -0.9/0.9 truncated to 0, flags 2.
    ASSERT_EQ(le32(wad, at[11]), 1u);
    // In a static record, the index comes first (4 bytes) and the mesh sits at +4. Min and max
    // visibility words for each axis are at +6 + 4a and +8 + 4a, the collision words at +18 to
    // +29, and the flags at +30.
    const size_t st = at[11] + 4;
    EXPECT_EQ(le32(wad, st), 0u);
    EXPECT_EQ(le16(wad, st + 4), 3);
    for (int k = 0; k < 6; k++) EXPECT_EQ(le16(wad, st + 18 + 2 * k), 0) << "collision " << k;
    EXPECT_EQ(le16(wad, st + 30), 2);
    EXPECT_LT(le16(wad, st + 6), le16(wad, st + 8)) << "visibility box from the posed mesh";
    EXPECT_NE(log_text().find("Mesh index  :     9\n"), std::string::npos) << log_text();
}

// The collision bounds are clamped to the word range and truncated toward zero. -1e6 gives -32768,
// 32767.9 gives 32767 and -2.5 gives -2. With collision_off set, the flags read 3 where the plain
// static above reads 2.
TEST_F(WadExport, StaticCollisionSaturatesAndItsOptionSetsTheFlag) {
    make_project({{}});
    const double box[BOX_SIDES] = {-1e6, 1e6, -32768.7, 32767.9, -2.5, 2.5};
    std::copy(box, box + BOX_SIDES, collide_bounds);
    collision_off = 1;
    save_project("wall");
    ASSERT_EQ(build_wad("game.was", {{"wall", 10}}), 1) << boxes();
    std::vector<uint8_t> wad = read_bytes(path("game.WAD"));
    std::vector<size_t> at = block_offsets(wad);
    const size_t st = at[11] + 4;
    const sint16 want[BOX_SIDES] = {-32768, 32767, -32768, 32767, -2, 2};
    for (int k = 0; k < BOX_SIDES; k++) EXPECT_EQ(le16(wad, st + 18 + 2 * size_t(k)), want[k]) << k;
    EXPECT_EQ(le16(wad, st + 30), 3);
    EXPECT_TRUE(reader_says_ok("game.WAD"));
}

// A negative scale factor mirrors the static's collision box: each axis
// still reads min then max, the positive scale's box turned about 0.
TEST_F(WadExport, ANegativeScaleMirrorsTheStaticCollisionBoxKeepingMinBelowMax) {
    const double box[BOX_SIDES] = {-10.4, 20.9, -3.3, 7.7, 0.5, 12.2};
    sint16 got[2][BOX_SIDES];
    const double scales[2] = {3.0, -3.0};
    // The same box is built once with scale 3 and once with -3, and the six collision words of
    // each build are kept for comparison.
    for (int k = 0; k < 2; k++) {
        make_project({{}, {}});
        std::copy(box, box + BOX_SIDES, collide_bounds);
        model.scale_factor = scales[k];
        save_project("wall");
        ASSERT_EQ(build_wad("game.was", {{"wall", 10}}), 1) << boxes();
        const std::vector<uint8_t> wad = read_bytes(path("game.WAD"));
        const size_t st = block_offsets(wad)[11] + 4;
        for (int side = 0; side < BOX_SIDES; side++) got[k][side] = le16(wad, st + 18 + 2 * size_t(side));
        for (int a = 0; a < 3; a++) {
            EXPECT_LE(got[k][2 * a], got[k][2 * a + 1]) << "scale " << scales[k] << " axis " << a;
            EXPECT_LE(le16(wad, st + 6 + 4 * size_t(a)), le16(wad, st + 8 + 4 * size_t(a)))
                << "visibility box, scale " << scales[k] << " axis " << a;
        }
    }
    // Each bound times 3, truncated toward zero. For example, -10.4 × 3 = -31.2 gives -31 and 20.9
    // × 3 = 62.7 gives 62.
    const sint16 positive[BOX_SIDES] = {-31, 62, -9, 23, 1, 36};  // truncated toward zero
    for (int side = 0; side < BOX_SIDES; side++) {
        EXPECT_EQ(got[0][side], positive[side]) << side;
        // side ^ 1 picks the other end of the same axis. Under scale -3 the x minimum is -62, the
        // positive build's maximum negated, so the minimum still stays below the maximum.
        EXPECT_EQ(got[1][side], -got[0][side ^ 1]) << side;
    }
}

// One two-node project in slot 3 with map16 and a coloured face, so that one texture info follows
// entry 0.
TEST_F(WadExport, RecordLayoutInTheFile) {
    make_project({{}, {}}, {map16});
    object_table[0].faces[0].colour = 1;
    save_project("one");
    ASSERT_EQ(build_wad("game.was", {{"one", 3}}), 1) << boxes();
    std::vector<uint8_t> wad = read_bytes(path("game.WAD"));
    EXPECT_EQ(le32(wad, 0), 7u) << "object version first";
    std::vector<size_t> at = block_offsets(wad);
    // Block 12: two QVXTEXTURESTRUCTs of 8 bytes, entry 0 {0, 0, 0}.
    ASSERT_EQ(le32(wad, at[0]), 2u);
    EXPECT_EQ(at[1] - at[0], 4u + 16u);
    // Entry 0 is eight zero bytes; entry 1 is map16 with offset 0 and both size fields 0x0FFF.
    for (int b = 0; b < 8; b++) EXPECT_EQ(wad[at[0] + 4 + size_t(b)], 0) << b;
    EXPECT_EQ(le32(wad, at[0] + 12), 0u);
    EXPECT_EQ(uint16(le16(wad, at[0] + 16)), 0x0FFF);
    EXPECT_EQ(uint16(le16(wad, at[0] + 18)), 0x0FFF);
    EXPECT_EQ(le32(wad, at[1]), uint32(PAGE_BYTES)) << "one page of texels";
    // Block 10 and 9: pointers of 4 bytes, words of 2, each mesh a multiple of 4 bytes.
    ASSERT_EQ(le32(wad, at[2]), 2u);
    // The first mesh starts at byte 0. Later pointers and the total word bytes stay multiples of
    // 4.
    EXPECT_EQ(le32(wad, at[2] + 4), 0u);
    const uint32 second = le32(wad, at[2] + 8);
    EXPECT_EQ(second % 4, 0u);
    EXPECT_EQ(uint64_t(le32(wad, at[3])) * 2 % 4, 0u);
    // Block 2: OBJECT_INFO of 18 bytes: slot, count, first mesh, bone, frame, first anim.
    ASSERT_EQ(le32(wad, at[10]), 1u);
    EXPECT_EQ(at[11] - at[10], 4u + 18u);
    const size_t o = at[10] + 4;
    // The normal object is slot 3 with 2 meshes and first mesh 0. Bone index and frame offset are
    // 0, and first anim is -1 since the project has no animations.
    EXPECT_EQ(le32(wad, o), 3u);
    EXPECT_EQ(le16(wad, o + 4), 2);
    EXPECT_EQ(le16(wad, o + 6), 0);
    EXPECT_EQ(le32(wad, o + 8), 0u);
    EXPECT_EQ(le32(wad, o + 12), 0u);
    EXPECT_EQ(le16(wad, o + 16), -1);
    EXPECT_EQ(le32(wad, at[11]), 0u);
    // There are no statics, so the static block's count word is the last 4 bytes of the file.
    EXPECT_EQ(wad.size(), at[11] + 4);
    // The texels of map 1 at its page offset.
    for (int y = 0; y < 16; y += 5)
        for (int x = 0; x < 16; x += 3) {
            uint8 want[3];
            sheet_colour(x, y, 0, want);
            const uint8_t* got = &wad[at[1] + 4 + 3 * size_t(y * 256 + x)];
            EXPECT_TRUE(got[0] == want[0] && got[1] == want[1] && got[2] == want[2]) << x << "," << y;
        }
    EXPECT_TRUE(reader_says_ok("game.WAD"));
}

// The WAD's radius words are the sphere's size: the same for a factor and a
// scale of either sign.
TEST_F(WadExport, RadiusWordsOfNegativeFactorsAndScales) {
    std::vector<sint16> words;
    // Four builds cover the factors 2.3 and -2.3 under the scales 3 and -3.
    for (double factor : {2.3, -2.3})
        for (double scale : {3.0, -3.0}) {
            make_project({{}, {}}, {map16});
            object_table[1].radius_scale = factor;
            model.scale_factor = scale;
            save_project("sphere");
            ASSERT_EQ(build_wad("game.was", {{"sphere", 3}}), 1) << boxes();
            const std::vector<uint8_t> wad = read_bytes(path("game.WAD"));
            const std::vector<size_t> at = block_offsets(wad);
            // The second mesh pointer (node 1) leads into block 9; word 3 of that mesh is its
            // radius word.
            words.push_back(le16(wad, at[3] + 4 + le32(wad, at[2] + 4 + 4) + 2 * 3));
        }
    ASSERT_EQ(words.size(), 4u);
    // The first word is checked to be above 1, so that four equal words can't come from a radius
    // that rounds away.
    EXPECT_GT(words[0], 1);
    for (sint16 w : words) EXPECT_EQ(w, words[0]);
}

TEST_F(WadExport, NullNodesAndHiddenNodes) {
    NodeShape null_kind, flat, no_array, hidden, flatlit;
    null_kind.kind = KIND_NULL;
    flat.type = FT_FLAT3;
    no_array.vertices = 0;
    hidden.shown = false;
    flatlit.type = FT_FLATLIT4;
    // Node 1 (KIND_NULL), node 2 (FT_FLAT3), node 3 (no vertices) and node 5 (FT_FLATLIT4) are
    // logged as NULL nodes. Hidden node 4 is left out altogether.
    make_project({{}, null_kind, flat, no_array, hidden, flatlit, {}});
    save_project("nulls");
    NodeShape hidden_static;
    hidden_static.shown = false;
    make_project({{}, hidden_static});
    save_project("hiddenstatic");
    ASSERT_EQ(build_wad("game.was", {{"nulls", 0}, {"hiddenstatic", 12}}), 1) << boxes();
    std::vector<uint8_t> wad = read_bytes(path("game.WAD"));
    std::vector<size_t> at = block_offsets(wad);
    ASSERT_EQ(le32(wad, at[2]), 7u) << "six shown nodes and the static";
    // With node 4 skipped, pointers 0 to 5 belong to nodes 0, 1, 2, 3, 5 and 6, and pointer 6 to
    // the static. Node 0 points at byte 0 and the null meshes add no bytes, so only node 6's
    // pointer (index 5) is nonzero.
    const uint32 want_zero[] = {1, 1, 1, 1, 1, 0, 1};  // node 0 is the first mesh: 0 as well
    for (int k = 0; k < 7; k++)
        if (want_zero[k]) {
            EXPECT_EQ(le32(wad, at[2] + 4 + 4 * size_t(k)), 0u) << k;
        }
    EXPECT_GT(le32(wad, at[2] + 4 + 20), 0u) << "node 6";
    EXPECT_EQ(le16(wad, at[10] + 4 + 4), 6) << "mesh count";
    const size_t st = at[11] + 4;
    // Static slot 12 is written as index 2. Its mesh is 6, after the normal object's six, and its
    // flags are 0 because its only node is hidden.
    EXPECT_EQ(le32(wad, st), 2u) << "slot 12 - 10";
    EXPECT_EQ(le16(wad, st + 4), 6);
    EXPECT_EQ(le16(wad, st + 30), 0) << "mesh-less static";
    const std::string log = log_text();
    for (const char* line : {"NULL Node 1 \n", "NULL Node 2 \n", "NULL Node 3 \n", "NULL Node 5 \n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_EQ(log.find("NULL Node 4"), std::string::npos) << "a hidden node is left out";
    EXPECT_NE(log.find("Static Object: 2 \n"), std::string::npos);
    EXPECT_TRUE(reader_says_ok("game.WAD"));
}

TEST_F(WadExport, TextureIndexesAcrossProjectsKeepOrientationAndSign) {
    // Three maps: m2 is 8 by 8 at x 32 of the sheet's first row, and m3 is 32 by 16 at byte offset
    // 64 * 256.
    const TEXTURE_INFO m1 = {0, 16 * 256 - 1, 16 * 256 - 1}, m2 = {32, 8 * 256 - 1, 8 * 256 - 1},
                       m3 = {64 * 256, 32 * 256 - 1, 16 * 256 - 1};
    NodeShape a, b, c;
    a.word = sint16((5 << 13) | 1);
    b.type = FT_GTMAP4, b.word = -3;
    c.type = FT_GTMAP4, c.word = 1;
    make_project({a, b, c}, {m1, m2, m3});
    save_project("first");
    NodeShape d;
    d.word = sint16((2 << 13) | 2);
    make_project({d}, {m1, m2, m3});
    save_project("second");
    ASSERT_EQ(build_wad("game.was", {{"first", 0}, {"second", 1}}), 1) << boxes();
    std::vector<uint8_t> wad = read_bytes(path("game.WAD"));
    std::vector<size_t> at = block_offsets(wad);
    // Entries are handed out as maps are first met. The first project uses maps 1 and 3, which
    // become entries 1 and 2, and the second project's map 2 becomes entry 3.
    ASSERT_EQ(le32(wad, at[0]), 4u) << "entry 0 and three maps; map 2 unused in the first";
    std::vector<sint32> ptr;
    for (uint32 k = 0; k < le32(wad, at[2]); k++) ptr.push_back(sint32(le32(wad, at[2] + 4 + 4 * k)));
    ASSERT_EQ(ptr.size(), 4u);
    EXPECT_EQ(texture_words(wad, at, ptr[0]), std::vector<sint16>{sint16((5 << 13) | 1)});
    // -3 names map 3, now entry 2, so the word becomes -2 and the sign survives the remap.
    EXPECT_EQ(texture_words(wad, at, ptr[1]), std::vector<sint16>{-2});
    EXPECT_EQ(texture_words(wad, at, ptr[2]), std::vector<sint16>{1});
    // The top three bits (2 << 13) stay as they are and only the index changes, from map 2 to
    // entry 3.
    EXPECT_EQ(texture_words(wad, at, ptr[3]), std::vector<sint16>{sint16((2 << 13) | 3)});
    // Entry 3 is the second project's map 2: 8 by 8 texels from (32, 0).
    const size_t e3 = at[0] + 4 + 24;
    EXPECT_EQ(uint16(le16(wad, e3 + 4)), 8 * 256 - 1);
    const sint32 off = sint32(le32(wad, e3));
    uint8 want[3];
    sheet_colour(32 + 7, 7, 0, want);
    // Texel (7, 7) of entry 3 should match sheet texel (39, 7), since the map starts at x 32 of
    // the sheet.
    const uint8_t* got = &wad[at[1] + 4 + 3 * size_t(off + 7 * 256 + 7)];
    EXPECT_TRUE(got[0] == want[0] && got[1] == want[1] && got[2] == want[2]);
    EXPECT_TRUE(reader_says_ok("game.WAD"));
}

TEST_F(WadExport, CasesOfOneProject) {
    struct Case {
        const char* what;
        NodeShape node;
        const char* log_line;  // in stower.log
        const char* box;       // in a box, or null
        uint32 texture_infos;
    };
    NodeShape plain, line, big, missing;
    plain.type = FT_GOURAUD3;
    line.type = FT_LINE;
    big.vertices = 106;
    big.word = 1;
    // Only map16 is defined, so map 9 has no texture info. The export logs it and remaps it to 0,
    // leaving a single texture info.
    missing.word = 9;  // a map that is free in the table
    const Case cases[] = {
        {"no maps in use still writes entry 0", plain, "Texture info:     1 x (QVXTEXTURESTRUCT)\n", nullptr, 1},
        {"LINE is named and exported", line, "Meshes      :", "Bad Poly Type( LINE ) in", 1},
        {"106 vertices", big, "Node 0 > 105 vertices (106)\n", nullptr, 2},
        {"a free map gets remap 0", missing, "Texture 9 outside the texture page: remap 0\n", nullptr, 1},
    };
    for (const Case& c : cases) {
        // Each case clears the box log and rebuilds, so the boxes checked belong to that case
        // alone.
        SCOPED_TRACE(c.what);
        clear_box_log();
        make_project({c.node}, {map16});
        save_project("case");
        ASSERT_EQ(build_wad("game.was", {{"case", 0}}), 1) << boxes();
        EXPECT_NE(log_text().find(c.log_line), std::string::npos) << log_text();
        if (c.box) {
            EXPECT_TRUE(box_with({c.box, "case.PRK"})) << boxes();
        }
        std::vector<uint8_t> wad = read_bytes(path("game.WAD"));
        std::vector<size_t> at = block_offsets(wad);
        EXPECT_EQ(le32(wad, at[0]), c.texture_infos);
        EXPECT_EQ(le32(wad, at[2]), 1u) << "the node is exported";
        EXPECT_EQ(le32(wad, at[1]), uint32(PAGE_BYTES));
        EXPECT_TRUE(reader_says_ok("game.WAD"));
    }
}

TEST_F(WadExport, LogByteForByte) {
    NodeShape null_kind;
    null_kind.kind = KIND_NULL;
    make_project({{}, null_kind}, {map16});
    object_table[0].faces[0].colour = 1;
    save_project("robo");
    make_project({{}});
    save_project("rock");
    // The build stages are called directly, in the same order as the failure fixture's
    // end_failed_build. Slot 0 is exported with slot_line set, so the log names "ROBOT:" and the
    // path.
    WAD_BUILD* b = open_wad_parts(path("game.was").c_str());
    ASSERT_NE(b, nullptr);
    std::snprintf(b->slot_line, sizeof b->slot_line, "ROBOT:%s", path("robo.prk").c_str());
    ASSERT_EQ(export_project(path("robo.prk").c_str(), b, 0), 1);
    // The line is emptied before the static, so slot 11 is logged only as "Static Object: 1".
    b->slot_line[0] = 0;
    ASSERT_EQ(export_project(path("rock.prk").c_str(), b, 11), 1);
    // The mesh part length is read before assembly. Mesh words are 2 bytes each, so the "Meshes"
    // count is half of it.
    const uint64_t mesh_bytes = b->parts[PART_MPG].length;
    ASSERT_EQ(assemble_wad(b), 1);
    remove_wad_parts(b);
    char counts[600];
    std::snprintf(counts, sizeof counts,
                  "Texture info:     2 x (QVXTEXTURESTRUCT)\n"
                  "Mesh info   :     3 x (sint16 *)\n"
                  "Meshes      : %5d x (sint16)\n"
                  "Mesh index  :     3\n"
                  "Animations  :     0 x (ANIM_STRUCT)\n"
                  "Changes     :     0 x (CHANGE_STRUCT)\n"
                  "Ranges      :     0 x (RANGE_STRUCT)\n"
                  "Commands    :     0 x (sint16)\n"
                  "Bones       :     4 x (sint32)\n"
                  "Frames      :     0 x (sint16)\n"
                  "Normal Objects     :     1 x (OBJECT_INFO)\n"
                  "Static Objects     :     1 x (STATIC_INFO)\n",
                  int(mesh_bytes / 2));
    // Three meshes: robo's two nodes (node 1 only logged as NULL) and the rock's one. Robo's one
    // node past the root gives the 4 bone words.
    const std::string want = "Normal Object: ROBOT:" + path("robo.prk") + " \nNULL Node 1 \nStatic Object: 1 \n" + counts;
    EXPECT_EQ(log_text(), want);
}

TEST_F(WadExport, PreviewBesideTheScriptReadByPillow) {
    const TEXTURE_INFO big = {0, 256 * 256 - 1, 256 * 256 - 1};
    std::vector<std::pair<std::string, int>> projects;
    for (int p = 0; p < 3; p++) {
        const std::string sheet = "sheet" + std::to_string(p) + ".tga";
        write_sheet(sheet, p + 1);
        NodeShape n;
        n.word = 1;
        // Each project has one full-page map taken from its own sheet variant, p + 1, so every
        // page can be told apart.
        make_project({n}, {big}, sheet);
        save_project("page" + std::to_string(p));
        projects.push_back({"page" + std::to_string(p), p});
    }
    ASSERT_EQ(build_wad("pages.was", projects), 1) << boxes();
    std::vector<uint8_t> wad = read_bytes(path("pages.WAD"));
    std::vector<size_t> at = block_offsets(wad);
    EXPECT_EQ(le32(wad, at[1]), 3u * PAGE_BYTES) << "589,824 texel bytes";
    // The preview TGA holds an 18-byte header, the id field and the three pages' texels; Pillow
    // reads it as 256 by 768.
    ASSERT_EQ(read_bytes(path("pages.TGA")).size(), size_t(18 + PREVIEW_ID_SIZE + 3 * PAGE_BYTES));
    std::string tool = std::string(KINETOR_TESTS_DIR) + "/textures/pillow_tool.py";
    std::string cmd = "/usr/bin/python3 " + tool + " decode " + path("pages.TGA") + " " + path("pil.out") + " TGA";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::vector<uint8_t> out = read_bytes(path("pil.out"));
    const std::string head = "OK RGB 256 768\n";
    ASSERT_GE(out.size(), head.size());
    ASSERT_EQ(std::string(out.begin(), out.begin() + long(head.size())), head);
    // Page p on top of page p + 1: each page holds one project's sheet.
    for (int p = 0; p < 3; p++) {
        // Row 10, column 20 of page p lies at row p * 256 + 10 of the stacked image, 3 bytes per
        // pixel after the tool's header line.
        const size_t px = head.size() + 3 * size_t((p * 256 + 10) * 256 + 20);
        uint8 want[3];
        sheet_colour(20, 10, p + 1, want);
        EXPECT_TRUE(out[px] == want[0] && out[px + 1] == want[1] && out[px + 2] == want[2]) << "page " << p;
    }
}

// --- Failures: no build folder left, the old WAD byte for byte -------------------

class WadFailure : public WadBuildTest {
protected:
    // Each failure test starts from a good build of game.WAD and keeps its bytes, so expect_kept
    // can show that a failed build leaves it untouched.
    void SetUp() override {
        WadBuildTest::SetUp();
        make_project({{}, {}}, {map16});
        object_table[0].faces[0].colour = 1;
        save_project("good");
        ASSERT_EQ(build_wad("game.was", {{"good", 0}}), 1) << boxes();
        old_wad = read_bytes(path("game.WAD"));
        ASSERT_FALSE(old_wad.empty());
    }
    void expect_kept() {
        EXPECT_TRUE(folder_gone());
        EXPECT_TRUE(read_bytes(path("game.WAD")) == old_wad) << "the old WAD is kept";
    }
    std::vector<uint8_t> old_wad;
};

TEST_F(WadFailure, AMissingPam) {
    make_project({{}, {}, {}});
    save_project("broken");
    // Removing one of the project's six files makes its load fail partway through the build.
    ASSERT_EQ(unlink(path("broken.PAM").c_str()), 0);
    clear_box_log();
    EXPECT_EQ(build_wad("game.was", {{"good", 0}, {"broken", 1}}), 0);
    EXPECT_FALSE(box_log().empty());
    expect_kept();
}

TEST_F(WadFailure, AWadThatCannotBeWritten) {
    clear_box_log();
    {
        // Room for the parts and the preview, not for the WAD.
        FileSizeLimit limit(PAGE_BYTES + PREVIEW_HEADER_SIZE + PREVIEW_ID_SIZE + 40);
        ASSERT_TRUE(limit.ok());
        EXPECT_EQ(build_wad("game.was", {{"good", 0}}), 0);
    }
    EXPECT_TRUE(box_with({"ERROR: Cannot create wad file!", "game.WAD"})) << boxes();
    expect_kept();
    // The read-only folder case is skipped under root, which writes into folders whose mode
    // forbids it.
    if (geteuid() != 0) {
        mkdir(path("ro").c_str(), 0755);
        ASSERT_EQ(build_wad("ro/game.was", {{"good", 0}}), 1);
        std::vector<uint8_t> before = read_bytes(path("ro/game.WAD"));
        chmod(path("ro").c_str(), 0555);
        EXPECT_EQ(build_wad("ro/game.was", {{"good", 0}}), 0);
        // Write access is given back before reading, so the folder can still be handled by later
        // steps.
        chmod(path("ro").c_str(), 0755);
        EXPECT_TRUE(read_bytes(path("ro/game.WAD")) == before);
        EXPECT_TRUE(folder_gone());
    }
}

TEST_F(WadFailure, SeventeenFullPageMaps) {
    const TEXTURE_INFO big = {0, 256 * 256 - 1, 256 * 256 - 1};
    std::vector<std::pair<std::string, int>> projects;
    for (int p = 0; p < 17; p++) {
        const std::string sheet = "s" + std::to_string(p) + ".tga";
        write_sheet(sheet, p + 1);
        NodeShape n;
        n.word = 1;
        make_project({n}, {big}, sheet);
        save_project("full" + std::to_string(p));
        // p % 10 keeps each slot below 10, so every project is a normal object. Seventeen
        // full-page maps need one page more than the 16 the WAD holds.
        projects.push_back({"full" + std::to_string(p), p % 10});
    }
    clear_box_log();
    EXPECT_EQ(build_wad("game.was", projects), 0);
    EXPECT_TRUE(box_with({"ERROR: 1 textures do not fit in 16 texture pages"})) << boxes();
    EXPECT_NE(log_text().find("Texture 17 (256 x 256) does not fit in the texture pages\n"), std::string::npos);
    expect_kept();
}

TEST_F(WadFailure, KilledDuringAssemblyLeavesTheOldOrTheNew) {
    make_project({{}, {}, {}, {}}, {map16});
    object_table[1].faces[0].colour = 1;
    save_project("other");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(build_wad("game.was", {{"other", 0}, {"good", 1}}), 1);
    const int took = int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    const std::vector<uint8_t> new_wad = read_bytes(path("game.WAD"));
    ASSERT_FALSE(new_wad == old_wad);
    write_bytes(path("game.WAD"), old_wad);
    // A child that is not killed writes the new WAD.
    CHILD_RUN whole = run_in_child([&](std::vector<std::string>& f) {
        f.push_back(std::to_string(build_wad("game.was", {{"other", 0}, {"good", 1}})));
    }, 20000);
    ASSERT_TRUE(whole.finished);
    ASSERT_EQ(whole.fields, std::vector<std::string>{"1"});
    ASSERT_TRUE(read_bytes(path("game.WAD")) == new_wad);
    write_bytes(path("game.WAD"), old_wad);
    // A fixed seed repeats the same kill times on every run.
    std::mt19937 rng(29);
    int old_seen = 0, new_seen = 0;
    for (int round = 0; round < 12; round++) {
        // Kill times range from half a build to about two and a half builds: a build of 100 ms
        // gives limits from 50 to 251 ms.
        const int limit = took / 2 + int(rng() % uint32(2 * took + 2));
        run_in_child([&](std::vector<std::string>&) { build_wad("game.was", {{"other", 0}, {"good", 1}}); }, limit);
        std::vector<uint8_t> now = read_bytes(path("game.WAD"));
        const bool is_old = now == old_wad, is_new = now == new_wad;
        EXPECT_TRUE(is_old || is_new) << "killed after " << limit << " ms: " << now.size() << " bytes";
        old_seen += is_old, new_seen += is_new;
        // The old WAD is put back after each round, so every kill starts from the same bytes.
        write_bytes(path("game.WAD"), old_wad);
    }
    // The counts are only printed; the test asserts only that each round leaves one WAD or the
    // other.
    std::printf("a build takes %d ms; killed builds: %d left the old WAD, %d the new\n", took, old_seen, new_seen);
}

// A vertex word keeps the low 16 bits of the scaled coordinate, so one past
// a word would be another point in the game: refused, naming the project
// and the node, for normal objects as for static ones. One that fits is
// written as it stands.
TEST_F(WadFailure, VertexWordsPastAWordAreRefused) {
    struct {
        const char* what;
        int slot;           // 10 and above: static
        double x, scale;    // node 1's first vertex
        int word;           // its word when the build goes through
        const char* point;  // else the fault
        const char* mesh;
    } cases[] = {
        {"normal past the top", 3, 20000, 3.0, 0, "Object 1: a point lies at 60000, past what a word holds",
         "ERROR: Node 1 (N1) does not fit its words"},
        {"normal past the bottom", 3, -32768.5, 1.0, 0, "Object 1: a point lies at -32769, past what a word holds",
         "ERROR: Node 1 (N1) does not fit its words"},
        {"normal past int32", 3, 1e12, 1.0, 0, "Object 1: a point lies at 2147483647, past what a word holds",
         "ERROR: Node 1 (N1) does not fit its words"},
        {"normal under a negative scale", 3, 20000, -3.0, 0,
         "Object 1: a point lies at -60000, past what a word holds", "ERROR: Node 1 (N1) does not fit its words"},
        {"static past the top", 12, 20000, 3.0, 0, "Object 1: a point lies at 60000, past what a word holds",
         "ERROR: The static mesh does not fit its words"},
        {"normal at the top", 3, 32767.4, 1.0, 32767, nullptr, nullptr},
        {"normal at the bottom", 3, -10922.8, 3.0, -32768, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        make_project({{}, {}}, {map16});
        object_table[1].vertices[0].x = c.x;
        model.scale_factor = c.scale;
        save_project("far");
        clear_box_log();
        const int built = build_wad("game.was", {{"far", c.slot}});
        if (c.point) {
            EXPECT_EQ(built, 0);
            EXPECT_TRUE(box_with({c.point})) << boxes();
            EXPECT_TRUE(box_with({c.mesh, path("far.prk")})) << boxes();
            expect_kept();
            continue;
        }
        ASSERT_EQ(built, 1) << boxes();
        const std::vector<uint8_t> wad = read_bytes(path("game.WAD"));
        const std::vector<size_t> at = block_offsets(wad);
        const uint32 pointer = le32(wad, at[2] + 4 + 4);
        // The second mesh pointer leads to node 1's mesh; word 6 is its first vertex's x, after
        // five words and the vertex count.
        EXPECT_EQ(le16(wad, at[3] + 4 + pointer + 2 * 6), c.word);
        // Back to the good WAD for the next case.
        ASSERT_EQ(build_wad("game.was", {{"good", 0}}), 1) << boxes();
        ASSERT_TRUE(read_bytes(path("game.WAD")) == old_wad);
    }
}

TEST_F(WadFailure, ThePreviewSparesAProjectsTextureSection) {
    make_project({{}}, {map16});
    object_table[0].faces[0].colour = 1;
    save_project("robot");
    const std::vector<uint8_t> robot_tga = read_bytes(path("robot.TGA"));
    ASSERT_FALSE(robot_tga.empty());
    // robot.was would write its preview as robot.TGA, the project's own texture section. The build
    // keeps that file and logs that the preview was not written.
    ASSERT_EQ(build_wad("robot.was", {{"robot", 0}}), 1) << boxes();
    EXPECT_TRUE(read_bytes(path("robot.TGA")) == robot_tga);
    EXPECT_NE(log_text().find("robot.TGA not written: the script names that file\n"), std::string::npos) << log_text();
    // A project the script names but that is not read yet counts too.
    reset_wad_state();
    char slots[3][256] = {"ROBOT:<Undefined>", "GUARD:robot.prk", "FX:SPRITE0 TO SPRITE3  fx/sheet.tga"};
    name_script_files(slots, 3);
    // Names are matched whatever their case: GUARD's robot.prk covers robot.TGA and "fx/SHEET.tga"
    // matches fx/sheet.tga. A slot name such as GUARD is not a file name.
    EXPECT_EQ(preview_target_named("robot.TGA"), 1);
    EXPECT_EQ(preview_target_named("fx/SHEET.tga"), 1);
    EXPECT_EQ(preview_target_named("guard.TGA"), 0);
}

TEST_F(WadFailure, NamesOfOneBuildDoNotSpareFilesInTheNext) {
    char slots[1][256] = {"GUARD:robot.prk"};
    name_script_files(slots, 1);
    EXPECT_EQ(preview_target_named("robot.TGA"), 1);
    ASSERT_EQ(build_wad("game.was", {{"good", 0}}), 1) << boxes();
    // After a build the names set beforehand no longer count, so robot.TGA is free again.
    EXPECT_EQ(preview_target_named("robot.TGA"), 0);
}

// --- Indexes past their fields: the counters driven by real exports ----------------

class WadIndexLimit : public WadFailure {
protected:
    // One node whose faces name maps 1 to count, each one texel.
    void save_mapped(const std::string& name, int count) {
        std::vector<TEXTURE_INFO> maps;
        // A size field of 255 (1 * 256 - 1) makes each map one texel, at texel offset i.
        for (int i = 0; i < count; i++) maps.push_back(TEXTURE_INFO{sint32(i), 255, 255});
        NodeShape n;
        n.word = 1;
        make_project({n}, maps);
        EDIT_OBJECT& obj = object_table[0];
        const EDIT_FACE first = obj.faces[0];
        // Every face copies face 0 and then names its own map through colour i + 1.
        set_face_count(obj, count);
        for (int i = 0; i < count; i++) {
            obj.faces[size_t(i)] = first;
            obj.faces[size_t(i)].colour = sint16(i + 1);
        }
        save_project(name);
    }
    // A normal object of count nodes without faces: a NULL mesh each.
    void save_nulls(const std::string& name, int count) {
        NodeShape none;
        none.vertices = 0;
        make_project(std::vector<NodeShape>(size_t(count), none));
        save_project(name);
    }
    // The failed build's end as make_wad does it; the old WAD must be kept.
    void end_failed_build(WAD_BUILD* b) {
        EXPECT_EQ(assemble_wad(b), 0);
        remove_wad_parts(b);
        expect_kept();
    }
};

TEST_F(WadIndexLimit, The8191stTextureFitsAndThe8192ndFailsTheBuild) {
    save_mapped("maps511", 511);
    save_mapped("maps15", 15);
    save_mapped("maps1", 1);
    WAD_BUILD* b = open_wad_parts(path("game.was").c_str());
    ASSERT_NE(b, nullptr);
    folder_during_build = wad_state.build_folder;
    clear_box_log();
    // Entry 0, then 16 x 511 + 15 = 8191 maps: the last index the word holds.
    for (int k = 0; k < 16; k++) ASSERT_EQ(export_project(path("maps511.prk").c_str(), b, k % 10), 1) << boxes();
    ASSERT_EQ(export_project(path("maps15.prk").c_str(), b, 0), 1) << boxes();
    EXPECT_EQ(b->next_texture, 8192);
    EXPECT_EQ(wad_state.remap[15], 8191);
    EXPECT_TRUE(box_log().empty()) << boxes();
    // One map more is refused: the export returns 0, names the project in a box and marks the
    // build failed.
    EXPECT_EQ(export_project(path("maps1.prk").c_str(), b, 1), 0);
    EXPECT_TRUE(box_with({"ERROR: More than 8191 textures in the WAD", "maps1.prk"})) << boxes();
    EXPECT_TRUE(b->failed);
    end_failed_build(b);
}

struct MESH_LIMIT_CASE {
    const char* what;
    int last_slot;  // the export past the limit: a normal of one node, or a static
};
// The export past the limit goes to slot 1 as a normal object, or to slot 12 as a static.
const MESH_LIMIT_CASE mesh_limit_cases[] = {{"normal object", 1}, {"static object", 12}};

class WadMeshLimit : public WadIndexLimit, public ::testing::WithParamInterface<MESH_LIMIT_CASE> {};

TEST_P(WadMeshLimit, The32767thMeshFitsAndTheNextFailsTheBuild) {
    save_nulls("nulls60", 60);
    save_nulls("nulls7", 7);
    save_nulls("nulls1", 1);
    WAD_BUILD* b = open_wad_parts(path("game.was").c_str());
    ASSERT_NE(b, nullptr);
    folder_during_build = wad_state.build_folder;
    clear_box_log();
    // 546 x 60 + 7 = 32767 meshes: the project is loaded once and exported again
    // as it stands, as a script naming it in many slots would.
    const std::string nulls60 = path("nulls60.prk");
    ASSERT_EQ(export_project(nulls60.c_str(), b, 0), 1) << boxes();
    // The loaded project is exported again without being read a second time. Slots stay below 10,
    // so 546 × 60 + 7 = 32767 meshes.
    for (int k = 1; k < 546; k++) ASSERT_EQ(export_loaded_project(nulls60.c_str(), b, k % 10), 1) << k << boxes();
    ASSERT_EQ(export_project(path("nulls7.prk").c_str(), b, 0), 1) << boxes();
    EXPECT_EQ(b->mesh_index, 32767);
    // One 4-byte pointer per mesh.
    EXPECT_EQ(b->parts[PART_MFO].length, 32767u * 4u);
    EXPECT_TRUE(box_log().empty()) << boxes();
    EXPECT_EQ(export_project(path("nulls1.prk").c_str(), b, GetParam().last_slot), 0);
    EXPECT_TRUE(box_with({"ERROR: More than 32767 meshes in the WAD", "nulls1.prk"})) << boxes();
    // The refused export adds no mesh, so the index stays at the limit.
    EXPECT_EQ(b->mesh_index, 32767);
    end_failed_build(b);
}

INSTANTIATE_TEST_SUITE_P(Table, WadMeshLimit, ::testing::ValuesIn(mesh_limit_cases), NameFromWhat());

}  // namespace

namespace {
// The optimiser on parts written by hand.
class WadOptimiser : public WadBuildTest {
protected:
    WAD_BUILD* parts(const std::vector<PACK_ENTRY>& infos, const std::vector<uint8>& texels) {
        // Each entry is written as 8 bytes (an s32 offset and two u16 size fields) to the texture
        // info part, and the texels to their own part. Closing the parts lets the optimiser read
        // them back.
        WAD_BUILD* b = open_wad_parts(path("opt.was").c_str());
        EXPECT_NE(b, nullptr);
        for (const PACK_ENTRY& e : infos) {
            ByteWriter w;
            w.s32(e.offset); w.u16(e.width_field); w.u16(e.height_field);
            wad_part_append(b, PART_TFO, w.data(), w.size());
        }
        wad_part_append(b, PART_TRU, texels.data(), texels.size());
        wad_close_parts(b);
        return b;
    }
};

TEST_F(WadOptimiser, OnlyThePlaceholderGivesOneBlackPageAndNoBox) {
    // Only entry 0's placeholder, with offset -1: the optimiser writes it as eight zero bytes plus
    // one all-black page, and the preview holds that page too.
    WAD_BUILD* b = parts({{-1, 0, 0}}, {});
    clear_box_log();
    ASSERT_EQ(optimise_texture_page(b), 1);
    EXPECT_TRUE(box_log().empty()) << boxes();
    std::vector<uint8_t> info = read_bytes(b->parts[PART_TFO].path);
    EXPECT_EQ(info, std::vector<uint8_t>(8, 0));
    std::vector<uint8_t> texels = read_bytes(b->parts[PART_TRU].path);
    EXPECT_EQ(texels, std::vector<uint8_t>(PAGE_BYTES, 0));
    std::vector<uint8_t> tga = read_bytes(path("opt.TGA"));
    ASSERT_EQ(tga.size(), size_t(18 + PREVIEW_ID_SIZE + PAGE_BYTES));
    EXPECT_EQ(std::count(tga.begin() + 18 + PREVIEW_ID_SIZE, tga.end(), 0), PAGE_BYTES);
    remove_wad_parts(b);
}

TEST_F(WadOptimiser, NothingExportedIsNothingToPack) {
    WAD_BUILD* b = parts({}, {});
    ASSERT_EQ(optimise_texture_page(b), 1);
    EXPECT_TRUE(read_bytes(b->parts[PART_TFO].path).empty());
    EXPECT_TRUE(read_bytes(b->parts[PART_TRU].path).empty());
    remove_wad_parts(b);
}

TEST_F(WadOptimiser, InfosPastTheTexelsFailTheBuild) {
    // Map 1 claims 16 by 16 texels at offset 0, but the texel bytes stop 3 short of 16 × 16 × 3.
    WAD_BUILD* b = parts({{-1, 0, 0}, {0, 0x0FFF, 0x0FFF}}, std::vector<uint8>(16 * 16 * 3 - 3, 7));
    clear_box_log();
    EXPECT_EQ(optimise_texture_page(b), 0);
    EXPECT_TRUE(box_with({"ERROR: Texture 1 lies outside the texels"})) << boxes();
    remove_wad_parts(b);
}

TEST_F(WadOptimiser, SavingsShowInThePanel) {
    // Map 1 is 32 by 32 (size fields 0x1FFF) of one colour. Map 2 starts at texel 1024, right
    // after it, and map 3 at 1280 repeats map 2's 256 texels.
    std::vector<uint8> texels(32 * 32 * 3, 9);            // map 1: one colour
    for (int k = 0; k < 16 * 16 * 3; k++) texels.push_back(uint8(k));
    for (int k = 0; k < 16 * 16 * 3; k++) texels.push_back(uint8(k));  // map 3 repeats map 2
    WAD_BUILD* b = parts({{-1, 0, 0}, {0, 0x1FFF, 0x1FFF}, {1024, 0x0FFF, 0x0FFF}, {1280, 0x0FFF, 0x0FFF}}, texels);
    ASSERT_EQ(optimise_texture_page(b), 1);
    // Shrinking map 1 to 4 by 4 saves 1024 - 16 = 1008 texels, and sharing map 3 with map 2 saves
    // 256.
    EXPECT_EQ(b->single_colour_saving, 1008);
    EXPECT_EQ(b->duplicate_saving, 256);
    std::vector<uint8_t> info = read_bytes(b->parts[PART_TFO].path);
    EXPECT_EQ(le32(info, 8), 0u) << "map 1, picked first by its old size, as 4 by 4";
    EXPECT_EQ(uint16(le16(info, 12)), 0x300);
    EXPECT_EQ(le32(info, 16), 4u) << "map 2 beside it";
    EXPECT_EQ(le32(info, 24), 4u) << "map 3 shares map 2's texels";
    // The panel area is expected to hold the optimiser's texts in pen 1 over a background in pen
    // 3.
    const std::vector<uint8> panel = screen_pixels(32, 631, 199, 100);
    EXPECT_GT(std::count(panel.begin(), panel.end(), 1), 50) << "the panel's texts in pen 1";
    EXPECT_GT(std::count(panel.begin(), panel.end(), 3), 10000) << "pen 3 behind them";
    remove_wad_parts(b);
}
}  // namespace
