// The ASC and OBJ importers: the tokeniser's number rule, what each format
// gives, the limits, and that every refusal leaves the scene as it was.
#include <cmath>
#include <string>
#include <vector>

#include "model/model_check.h"
#include "files/artist_file.h"
#include "files/pdm_fixture.h"

namespace {

// Copies the string's characters into a byte buffer for the in-memory importers.
std::vector<uint8> bytes_of(const std::string& s) { return std::vector<uint8>(s.begin(), s.end()); }

// Imports text under the name "model.obj". Box messages end with this name after a line break.
int obj(const std::string& text) {
    std::vector<uint8> b = bytes_of(text);
    return import_obj_text(b.data(), b.size(), "model.obj");
}

// The ASC counterpart, named "scene.asc".
int asc(const std::string& text) {
    std::vector<uint8> b = bytes_of(text);
    return import_asc_text(b.data(), b.size(), "scene.asc");
}

// Four vertices and one four-corner face: the smallest OBJ these tests import.
const std::string QUAD = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n";

// An ASC mesh of n vertices (i, 2i, 3i) and the faces given.
std::string asc_mesh(int n, const std::vector<std::string>& faces) {
    // One "Tri-mesh" mesh: the header counts, vertex i at (i, 2i, 3i), and each face line followed
    // by its edge flags and a material line. The face count comes from faces.size().
    std::string s = "Named object: \"m\"\nTri-mesh, Vertices: " + std::to_string(n) +
                    "     Faces: " + std::to_string(faces.size()) + "\nVertex list:\n";
    for (int i = 0; i < n; i++)
        s += "Vertex " + std::to_string(i) + ": X:" + std::to_string(i) + " Y:" + std::to_string(2 * i) +
             " Z:" + std::to_string(3 * i) + "\n";
    s += "Face list:\n";
    for (size_t i = 0; i < faces.size(); i++)
        s += "Face " + std::to_string(i) + ": " + faces[i] + " AB:1 BC:1 CA:1\nMaterial:\"GREY\"\n";
    return s;
}

// Four vertices and two triangles. Most malformed ASC cases are this text with one piece edited by
// replace_once.
const std::string CUBE_ASC = asc_mesh(4, {"A:0 B:1 C:2", "A:0 B:2 C:3"});

class MeshImport : public PdmTest {
protected:
    // A two-node figure with a two-frame animation.
    void load_animated_figure() {
        // Loads the PDM and then the PDA, and clears the box log, so each test sees only the boxes
        // it causes itself.
        std::string pdm = fixture_text("pda_figure.pdm"), pda = fixture_text("pda_walk.pda");
        ASSERT_EQ(load_text(pdm), 1);
        std::vector<uint8> b = bytes_of(pda);
        ASSERT_EQ(load_pda_text(b.data(), b.size(), "walk.pda"), 1);
        clear_box_log();
    }
    // The used corner indices of a face in slot 0: three for a triangle, four for a quad.
    static std::vector<sint16> corners(int face) {
        const EDIT_FACE& f = object_table[0].faces[size_t(face)];
        return std::vector<sint16>(f.vertex, f.vertex + face_corners(f));
    }
};

// --- The tokeniser ---------------------------------------------------------------

TEST(ImportTokens, NumberRule) {
    const char* NAN_ = "not a number";
    const char* NF = "not a finite number";
    // fault: null where the token reads, else the reason number_fault gives.
    struct { const char* text; const char* fault; double value; } cases[] = {
        {"1", nullptr, 1},       {"-2.5", nullptr, -2.5}, {".5", nullptr, 0.5},    {"+2.", nullptr, 2},
        {"-.25", nullptr, -0.25}, {"1e3", nullptr, 1000}, {"1E-2", nullptr, 0.01}, {"2.5e+3", nullptr, 2500},
        {"0001.50", nullptr, 1.5}, {"1e-400", nullptr, 0},
        {"nan", NF, 0},  {"-inf", NF, 0}, {"1e400", NF, 0}, {"-1e400", NF, 0}, {"infinity", NF, 0},
        {"", NAN_, 0},    {"1.2.3", NAN_, 0}, {"7.25.5", NAN_, 0}, {"--5", NAN_, 0}, {"+-5", NAN_, 0},
        {"1e", NAN_, 0},  {"e5", NAN_, 0},   {"--1", NAN_, 0},  {"0x10", NAN_, 0},  {"1,5", NAN_, 0},
        {".", NAN_, 0},   {"+", NAN_, 0},    {"5f", NAN_, 0},   {"1e+", NAN_, 0},   {"nan5", NAN_, 0},
    };
    // A number that reads gives 1 and its value. A refused one leaves v at the -99 sentinel, and
    // number_fault names the reason. "1e-400" underflows to 0 and reads, while "1e400" has no
    // finite value and is refused.
    for (const auto& c : cases) {
        std::vector<uint8> b = bytes_of(c.text);
        const IMPORT_SPAN token{b.data(), b.data() + b.size()};
        double v = -99;
        EXPECT_EQ(token_number(token, v) == 1, c.fault == nullptr) << c.text;
        if (c.fault) {
            EXPECT_STREQ(number_fault(token), c.fault) << c.text;
            EXPECT_EQ(v, -99) << c.text;
        } else {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}

TEST(ImportTokens, WholeNumbersAndBlanks) {
    // Spaces and tabs both separate tokens, and leading or trailing runs give no empty token. "x5"
    // is still a token; only the number readers refuse it.
    std::vector<uint8> b = bytes_of(" \t 12\t-3  +4 x5 \t");
    const uint8* p = b.data();
    const uint8* e = b.data() + b.size();
    std::vector<std::string> tokens;
    IMPORT_SPAN t;
    while (next_token(p, e, t)) tokens.emplace_back(t.begin, t.end);
    EXPECT_EQ(tokens, (std::vector<std::string>{"12", "-3", "+4", "x5"}));
    sint64 v = 0;
    std::vector<uint8> n = bytes_of("-3");
    // token_whole takes a signed integer and refuses a decimal point, even in "3.0".
    EXPECT_EQ(token_whole(IMPORT_SPAN{n.data(), n.data() + 2}, v), 1);
    EXPECT_EQ(v, -3);
    std::vector<uint8> bad = bytes_of("3.0");
    EXPECT_EQ(token_whole(IMPORT_SPAN{bad.data(), bad.data() + 3}, v), 0);
}

// --- OBJ as read -----------------------------------------------------------------

TEST_F(MeshImport, ObjEdgeCases) {
    struct CASE {
        const char* what;
        std::string text;
        int vertices, faces;
        EDIT_VECTOR first;                 // vertex 0 as read
        std::vector<sint16> face0, last;   // corners of the first and last face
    };
    // Every vertex reads with y negated, so "v 1 2 3" becomes (1, -2, 3). Relative references
    // count back from the vertices read so far: "f -3 -2 -1" after three vertices is 0, 1, 2. An
    // "l" with two references becomes a two-corner face placed after the "f" faces.
    const CASE cases[] = {
        {"statement on the first line", "v 1 2 3\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\n", 4, 1, {1, -2, 3}, {0, 1, 2}, {0, 1, 2}},
        {"UTF-8 byte order mark", "\xEF\xBB\xBFv 1 2 3\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\n", 4, 1, {1, -2, 3}, {0, 1, 2}, {0, 1, 2}},
        {"runs of blanks and tabs", "  v\t1   2\t\t3  \nv 1 0 0\nv 1 1 0\nv 0 1 0\n\tf  1\t2 3 \n", 4, 1, {1, -2, 3}, {0, 1, 2}, {0, 1, 2}},
        {"exponents and bare points", "v 1e1 -2.5E-1 .5\nv +2. 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\n", 4, 1, {10, 0.25, 0.5}, {0, 1, 2}, {0, 1, 2}},
        {"CR LF", "v 1 2 3\r\nv 1 0 0\r\nv 1 1 0\r\nv 0 1 0\r\nf 1 2 3 4\r\n", 4, 1, {1, -2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {"no final line end", "v 1 2 3\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 4 3 2", 4, 1, {1, -2, 3}, {3, 2, 1}, {3, 2, 1}},
        {"texture and normal numbers", "v 1 2 3\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\nf 1/1/1 2/2/2 3/3/3\nf 1//1 3//1 4//1\nf 2/1 3/1 4/1\n", 4, 3, {1, -2, 3}, {0, 1, 2}, {1, 2, 3}},
        {"relative references", "v 1 2 3\nv 1 0 0\nv 1 1 0\nf -3 -2 -1\nv 0 1 0\nf -1 -2 -3\n", 4, 2, {1, -2, 3}, {0, 1, 2}, {3, 2, 1}},
        {"five corners make a quad of the first four", "v 1 2 3\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 5 5 5\nf 1 2 3 4 5\n", 5, 1, {1, -2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {"two references make no face", "v 1 2 3\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2\nf 2 3 4\n", 4, 1, {1, -2, 3}, {1, 2, 3}, {1, 2, 3}},
        {"lines follow the faces", "v 1 2 3\nv 1 0 0\nv 1 1 0\nv 0 1 0\nl 1 2\nl 1 2 3\nf 2 3 4\n", 4, 2, {1, -2, 3}, {1, 2, 3}, {0, 1}},
        {"w and colours ignored, others skipped", "# c\nmtllib none.mtl\nv 1 2 3 1.0 0.5 0.5 0.5\nv 1 0 0\nv 1 1 0\ng g\nusemtl m\nv 0 1 0\ns 1\np 1\nf 1 2 3\n", 4, 1, {1, -2, 3}, {0, 1, 2}, {0, 1, 2}},
    };
    for (const CASE& c : cases) {
        files_fresh_state();
        clear_box_log();
        // A name set beforehand must survive, so the import does not rename slot 0.
        std::snprintf(object_table[0].name, OBJECT_NAME_SIZE, "keep");
        ASSERT_EQ(obj(c.text), 1) << c.what << ": " << last_box();
        EXPECT_EQ(object_count, 1) << c.what;
        EXPECT_EQ(object_table[0].vertex_count, c.vertices) << c.what;
        ASSERT_EQ(object_table[0].face_count, c.faces) << c.what;
        const EDIT_VERTEX& v = object_table[0].vertices[0];
        EXPECT_DOUBLE_EQ(v.x, c.first.x) << c.what;
        EXPECT_DOUBLE_EQ(v.y, c.first.y) << c.what;
        EXPECT_DOUBLE_EQ(v.z, c.first.z) << c.what;
        EXPECT_EQ(corners(0), c.face0) << c.what;
        EXPECT_EQ(corners(c.faces - 1), c.last) << c.what;
        EXPECT_STREQ(object_table[0].name, "keep") << c.what;
        EXPECT_STREQ(status_line.text, "Ready..............") << c.what;
    }
}

TEST_F(MeshImport, ObjObjectZeroAsTheImportLeavesIt) {
    load_animated_figure();
    object_table[0].pivot = EDIT_VECTOR{1, 2, 3};
    std::snprintf(object_table[5].name, OBJECT_NAME_SIZE, "slot five");
    object_table[5].used = 1;
    ASSERT_EQ(obj(QUAD), 1);
    const EDIT_OBJECT& o = object_table[0];
    // The import resets slot 0 to a fresh root object and sets the count to 1. Slot 5 keeps its
    // name and used flag.
    EXPECT_EQ(o.used, 1);
    EXPECT_EQ(o.shown, 1);
    EXPECT_EQ(o.kind, KIND_LIGHT_SOURCED);
    EXPECT_EQ(o.parent, -1);
    EXPECT_EQ(o.child_count, 0);
    EXPECT_EQ(o.pivot.x, 0.0);
    EXPECT_EQ(o.offset.y, 0.0);
    EXPECT_EQ(o.rotation.z, 0.0);
    EXPECT_EQ(object_count, 1);
    EXPECT_STREQ(object_table[5].name, "slot five");
    EXPECT_EQ(object_table[5].used, 1);
    EXPECT_FALSE(o.mesh.empty());
    // The quad's normals point one way: they were computed.
    EXPECT_NE(o.vertices[0].nz, 0.0);
}

// Imported at any size, a model gets the scale that makes it 500 units
// across, so its header words are those of the same model at size 1.
TEST_F(MeshImport, HugeCoordinatesGiveTheHeaderOfTheScaledModel) {
    std::vector<sint16> want;
    // The first size's header is the reference that every larger size must match, up to 1.7e308.
    for (const char* far : {"1", "1e154", "1e155", "1e200", "1e300", "1.7e308"}) {
        // Four vertices, as an OBJ needs; the fourth repeats the first.
        ASSERT_EQ(obj(std::string("v 0 0 0\nv ") + far + " 0 0\nv 0 " + far + " 0\nv 0 0 0\nf 1 2 3\n"), 1) << far;
        const MESH_BUFFER& m = object_table[0].mesh;
        ASSERT_GE(m.size(), 4u) << far;
        const std::vector<sint16> header(m.begin(), m.begin() + 4);
        if (want.empty()) want = header;
        EXPECT_EQ(header, want) << far;
        // header[3] is the header word checked against 250 for every size.
        EXPECT_GT(header[3], 250) << far;  // at least half of 500, plus one
    }
}

// Two faces with five corners give a single box that counts them. The four-corner face adds
// nothing to it.
TEST_F(MeshImport, FivePlusCornersGetOneNotice) {
    std::string text = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 2 0\nf 1 2 3 4 5\nf 5 4 3 2 1\nf 1 2 3 4\n";
    ASSERT_EQ(obj(text), 1);
    ASSERT_EQ(box_log().size(), 1u);
    EXPECT_NE(box_log()[0].find("2 Faces"), std::string::npos) << box_log()[0];
}

TEST_F(MeshImport, ObjLimitsCountLines) {
    // Vertices are laid on a grid 97 wide. Each face line is either "f 1 2 3" or "f 1", which
    // counts as a face line but makes no face.
    auto grid = [](int vertices, int faces, int made) {
        std::string s;
        for (int i = 0; i < vertices; i++) s += "v " + std::to_string(i % 97) + " " + std::to_string(i / 97) + " 0\n";
        for (int i = 0; i < faces; i++) s += i < made ? "f 1 2 3\n" : "f 1\n";
        return s;
    };
    // The limits count lines, so 8097 "f" lines refuse the file even when only one makes a face.
    // The status text for vertex faults differs from the one for polygon faults.
    struct { int vertices, faces, made; int ok; const char* box; const char* status; } cases[] = {
        {8096, 8096, 8096, 1, nullptr, "Ready.............."},
        {8097, 1, 1, 0, "Too Many Vertices In Object.", "Aborted loading of SG object file"},
        {3, 1, 1, 0, "Cant Get Vertice Info From File!", "Aborted loading of SG object file"},
        {4, 8097, 1, 0, "Too Many Polygons In Object.", "Aborted loading of SG Object File!"},
        {4, 0, 0, 0, "Cant Get Polygon Info From File!", "Aborted loading of SG Object File!"},
        // Counted lines that make no face.
        {4, 2, 0, 0, "Cant Get Polygon Info From File!", "Aborted loading of SG Object File!"},
    };
    for (const auto& c : cases) {
        files_fresh_state();
        clear_box_log();
        EXPECT_EQ(obj(grid(c.vertices, c.faces, c.made)), c.ok) << c.vertices << " " << c.faces;
        EXPECT_STREQ(status_line.text, c.status);
        if (c.box) {
            ASSERT_EQ(box_log().size(), 1u);
            EXPECT_EQ(box_log()[0], std::string(c.box) + "\nmodel.obj");
        } else {
            EXPECT_EQ(object_table[0].vertex_count, c.vertices);
            EXPECT_EQ(object_table[0].face_count, c.made);
        }
    }
    // "l" with one or three references counts but makes nothing.
    files_fresh_state();
    // "l 1" and "l 1 2 3" count as lines but make no face, so a file with nothing else is refused.
    EXPECT_EQ(obj("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nl 1\nl 1 2 3\n"), 0);
    EXPECT_EQ(last_box(), "Cant Get Polygon Info From File!\nmodel.obj");
}

TEST_F(MeshImport, ScaleFromTheLargestExtent) {
    // y runs from -10 to 40 after (a, -b, c): b from -40 to 10.
    ASSERT_EQ(obj("v 0 -40 0\nv 5 10 0\nv 0 0 20\nv 1 1 1\nf 1 2 3\n"), 1);
    // The extents are x 0..5, y -10..40 and z 0..20. The largest is 50, and 50 × 10 gives 500.
    EXPECT_DOUBLE_EQ(scale_factor, 10.0);
    EDIT_VECTOR lo, hi;
    object_extents(0, lo, hi);
    EXPECT_DOUBLE_EQ(lo.y, -10.0);
    EXPECT_DOUBLE_EQ(hi.y, 40.0);
    EXPECT_DOUBLE_EQ(hi.x, 5.0);
}

TEST_F(MeshImport, CoincidentOrHugeVerticesKeepTheScale) {
    // Coincident vertices have no extent. ±1e308 spans more than a finite double holds. In both
    // cases the import succeeds, keeps the old scale, and says so in one box.
    const std::string cases[] = {
        "v 2 2 2\nv 2 2 2\nv 2 2 2\nv 2 2 2\nf 1 2 3\n",
        "v -1e308 0 0\nv 1e308 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\n",
    };
    for (const std::string& text : cases) {
        files_fresh_state();
        clear_box_log();
        scale_factor = 7.0;
        ASSERT_EQ(obj(text), 1);
        EXPECT_DOUBLE_EQ(scale_factor, 7.0);
        ASSERT_EQ(box_log().size(), 1u);
        EXPECT_EQ(box_log()[0], "Object Has No Size: Scale Factor Kept");
    }
}

TEST_F(MeshImport, AnimatedFigureFramesReLaidAndThePamLoads) {
    load_animated_figure();
    ASSERT_EQ(object_count, 2);
    ASSERT_GE(anim_count, 1);
    EDIT_ANIM& walk = anim_table[0];
    const sint32 frames = walk.frame_count;
    ANIM_FRAMES before = walk.frames;
    ASSERT_EQ(obj(QUAD), 1);
    // Each frame of the old two-object figure had three triples; after the one-object import it
    // has two. The first two triples keep their values in their new places.
    ASSERT_EQ(walk.frames.size(), size_t(frames) * 2);
    for (sint32 f = 0; f < frames; f++) {
        EXPECT_EQ(walk.frames[size_t(f) * 2].x, before[size_t(f) * 3].x);
        EXPECT_EQ(walk.frames[size_t(f) * 2 + 1].y, before[size_t(f) * 3 + 1].y);
    }
    std::string problem;
    EXPECT_EQ(check_model(object_table, object_count, anim_table, anim_count, problem), 1) << problem;
    ByteWriter w;
    write_artist(w);
    auto staged = std::make_unique<STAGED_ARTIST>();
    // The written artist data parses back with the imported single object.
    EXPECT_EQ(parse_artist(w.data(), w.size(), PAM_FULL, *staged, problem), 1) << problem;
    EXPECT_EQ(staged->object_count, 1);
}

// --- ASC as read ------------------------------------------------------------------

TEST_F(MeshImport, AscVertexMapping) {
    std::string text = "Tri-mesh, Vertices: 3     Faces: 1\nVertex list:\nVertex 0: X:1.5 Y:2.0 Z:-3.0\n"
                       "Vertex 1: X:0 Y:0 Z:0\nVertex 2: X:1 Y:1 Z:1\nFace list:\nFace 0: A:0 B:1 C:2 AB:1 BC:1 CA:1\n";
    ASSERT_EQ(asc(text), 1) << last_box();
    const EDIT_VERTEX& v = object_table[0].vertices[0];
    EXPECT_DOUBLE_EQ(v.x, 1.5);
    // X:1.5 Y:2 Z:-3 becomes (1.5, 3, -2): imported y is -Z and imported z is -Y.
    EXPECT_DOUBLE_EQ(v.y, 3.0);
    EXPECT_DOUBLE_EQ(v.z, -2.0);
    EXPECT_EQ(corners(0), (std::vector<sint16>{0, 1, 2}));
    // Read as type 0, colour 0; default_face_types then gives the default.
    MESH_IMPORT stage;
    std::vector<uint8> b = bytes_of(text);
    // parse_asc fills only the staging struct, which lets the raw face type and flags be read
    // before defaults apply.
    ASSERT_EQ(parse_asc(b.data(), b.size(), stage), 1);
    EXPECT_EQ(stage.faces[0].type, 0);
    EXPECT_EQ(stage.faces[0].flags, 3u);
}

TEST_F(MeshImport, AscSecondMeshIndicesFollowTheFirst) {
    // The second mesh's A:0 B:1 C:2 is shifted by the first mesh's 8 vertices to 8, 9, 10, for 11
    // vertices in all.
    std::string text = asc_mesh(8, {"A:0 B:1 C:2"}) + "\n" + asc_mesh(3, {"A:0 B:1 C:2"});
    ASSERT_EQ(asc(text), 1) << last_box();
    EXPECT_EQ(object_table[0].vertex_count, 11);
    EXPECT_EQ(object_table[0].face_count, 2);
    EXPECT_EQ(corners(1), (std::vector<sint16>{8, 9, 10}));
}

TEST_F(MeshImport, AscTabsReadLikeBlanks) {
    std::string text = "Tri-mesh, Vertices:\t3\tFaces:\t1\nVertex list:\nVertex 0:\tX:\t1.5\tY:\t2\tZ:\t-3\n"
                       "Vertex 1: X:0 Y:0 Z:0\nVertex 2: X:1 Y:1 Z:1\nFace list:\nFace 0:\tA:\t2\tB:\t1\tC:\t0\n";
    ASSERT_EQ(asc(text), 1) << last_box();
    EXPECT_DOUBLE_EQ(object_table[0].vertices[0].z, -2.0);
    // The corners keep the order the file lists them in, 2, 1, 0.
    EXPECT_EQ(corners(0), (std::vector<sint16>{2, 1, 0}));
}

// --- Malformed files ------------------------------------------------------------------

struct BAD_FILE {
    const char* what;
    bool is_obj;
    std::string text;
    const char* fault;  // part of the box
};

// Replaces only the first occurrence and returns s unchanged when `from` is absent.
std::string replace_once(std::string s, const std::string& from, const std::string& to) {
    size_t at = s.find(from);
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

std::vector<BAD_FILE> bad_files() {
    // The last ASC case has 5000 + 3097 = 8097 faces over two meshes: the polygon limit applies to
    // the total, not to each mesh.
    std::vector<BAD_FILE> cases = {
        {"reference 0", true, QUAD + "f 0 1 2\n", "line 6: vertex reference 0"},
        {"reference past the end", true, QUAD + "f 1 2 99\n", "line 6: the reference lies outside the vertices: \"99\""},
        {"relative past the start", true, "v 0 0 0\nf -1 -2 -3\n" + QUAD, "line 2: the reference lies outside"},
        {"junk reference", true, QUAD + "f 1 2 x\n", "not a whole number: \"x\""},
        {"junk after a slash", true, QUAD + "f 1/a 2 3\n", "line 6: a reference is not whole numbers: \"1/a\""},
        {"junk number", true, "v 1 2 3.4.5\n" + QUAD, "line 1: not a number: \"3.4.5\""},
        {"two signs", true, QUAD + "v --5 0 0\n", "line 6: not a number: \"--5\""},
        {"two points", true, QUAD + "v 0 7.25.5 0\n", "line 6: not a number: \"7.25.5\""},
        {"nan", true, QUAD + "v nan 0 0\n", "line 6: not a finite number: \"nan\""},
        {"too large", true, QUAD + "v 1e400 0 0\n", "not a finite number: \"1e400\""},
        {"two numbers", true, QUAD + "v 1 2\n", "line 6: a vertex needs three numbers"},
        {"a NUL", true, QUAD + std::string("# a\0b\n", 6), "line 6: a NUL byte"},
        {"UTF-16", true, std::string("\xFF\xFEv\0 \0001\0", 8), "line 1: UTF-16 text is not read"},
        {"a million triangles", true, QUAD + [] {
             std::string s;
             // A million face lines, far past the polygon limit.
             for (int i = 0; i < 1000000; i++) s += "f 1 2 3\n";
             return s;
         }(), "Too Many Polygons In Object."},
        {"count -1", false, replace_once(CUBE_ASC, "Vertices: 4", "Vertices: -1"), "a negative count"},
        {"faces -1", false, replace_once(CUBE_ASC, "Faces: 2", "Faces: -1"), "a negative count"},
        {"count 2^32", false, replace_once(CUBE_ASC, "Vertices: 4", "Vertices: 4294967296"), "Too Many Vertices In Object."},
        {"faces 2^32", false, replace_once(CUBE_ASC, "Faces: 2", "Faces: 4294967296"), "Too Many Polygons In Object."},
        {"index past its mesh", false, replace_once(CUBE_ASC, "C:3", "C:4"), "lies outside the mesh's 4 vertices"},
        {"negative index", false, replace_once(CUBE_ASC, "A:0", "A:-1"), "lies outside"},
        {"junk coordinate", false, replace_once(CUBE_ASC, "X:1 ", "X:1x "), "after \"X:\" not a number: \"1x\""},
        {"two signs", false, replace_once(CUBE_ASC, "X:1 ", "X:--5 "), "after \"X:\" not a number: \"--5\""},
        {"two points", false, replace_once(CUBE_ASC, "Y:2 ", "Y:7.25.5 "), "after \"Y:\" not a number: \"7.25.5\""},
        {"too large coordinate", false, replace_once(CUBE_ASC, "Z:", "Z:1e400 "), "after \"Z:\" not a finite number: \"1e400\""},
        {"nan coordinate", false, replace_once(CUBE_ASC, "Y:2 ", "Y:nan "), "not a finite number: \"nan\""},
        {"junk count", false, replace_once(CUBE_ASC, "Vertices: 4", "Vertices: four"), "not a whole number"},
        {"a NUL", false, replace_once(CUBE_ASC, "Face list:", std::string("Face\0list:", 10)), "a NUL byte"},
        {"UTF-16", false, "\xFE\xFF" + CUBE_ASC, "UTF-16"},
        {"no mesh", false, "Named object: \"m\"\n", "Cant Get Vertice Info From File!"},
        {"a mesh of no vertices", false, asc_mesh(0, {}), "Cant Get Vertice Info From File!"},
        {"too many faces over meshes", false, asc_mesh(3, std::vector<std::string>(5000, "A:0 B:1 C:2")) +
                                                  asc_mesh(3, std::vector<std::string>(3097, "A:0 B:1 C:2")),
         "Too Many Polygons In Object."},
    };
    // Each ASC keyword missing in turn.
    for (const char* key : {"Faces:", "Vertex list:", "Face list:", "X:", "Y:", "Z:"})
        cases.push_back({key, false, replace_once(CUBE_ASC, key, "Q#"), "line"});
    // A face label missing (its edge flags too, which hold the same letters).
    const std::string face = "A:0 B:1 C:2 AB:1 BC:1 CA:1";
    for (const char* without : {"0 B:1 C:2", "A:0 1 C:2", "A:0 B:1 2"})
        cases.push_back({without, false, replace_once(CUBE_ASC, face, without), "line 9: no \""});
    // Without a "Tri-mesh" header no mesh is found, so no vertex is read.
    cases.push_back({"Tri-mesh", false, replace_once(CUBE_ASC, "Tri-mesh", "Quad-mesh"), "Cant Get Vertice Info"});
    return cases;
}

TEST_F(MeshImport, MalformedFilesChangeNothingAndNameFileAndFault) {
    load_animated_figure();
    scale_factor = 4.25;
    const std::vector<uint8> before = scene_bytes();
    // Each refusal must return 0, leave the scene bytes exactly as before, and give one box with
    // the file name after a line break and the fault text. The status must start with the format's
    // abort text, which is what rfind(…, 0) == 0 tests.
    for (const BAD_FILE& c : bad_files()) {
        clear_box_log();
        EXPECT_EQ(c.is_obj ? obj(c.text) : asc(c.text), 0) << c.what;
        EXPECT_TRUE(scene_bytes() == before) << c.what;
        ASSERT_EQ(box_log().size(), 1u) << c.what;
        EXPECT_NE(box_log()[0].find(c.is_obj ? "\nmodel.obj" : "\nscene.asc"), std::string::npos) << c.what;
        EXPECT_NE(box_log()[0].find(c.fault), std::string::npos) << c.what << ": " << box_log()[0];
        const char* abort_text = c.is_obj ? "Aborted loading of SG" : "Aborted loading of 3DS Object File!";
        EXPECT_EQ(std::string(status_line.text).rfind(abort_text, 0), 0u) << c.what << ": " << status_line.text;
    }
}

TEST_F(MeshImport, CutAtEveryLineLoadsOrRefusesWhole) {
    const std::string files[] = {CUBE_ASC + asc_mesh(5, {"A:0 B:1 C:4"}),
                                 "v 1 2 3\nv 1 0 0\nv 1 1 0\nvn 0 0 1\nv 0 1 0\nf 1//1 2//1 3//1\nl 1 4\nf 2 3 4\n"};
    for (int k = 0; k < 2; k++) {
        const std::string& text = files[k];
        // The cuts fall at 0, the empty file, and then at each line end. substr(0, cut) leaves
        // that line's newline out.
        for (size_t cut = 0; cut <= text.size(); cut = text.find('\n', cut + 1)) {
            load_animated_figure();
            const std::vector<uint8> before = scene_bytes();
            const std::string part = text.substr(0, cut);
            int ok = k == 0 ? asc(part) : obj(part);
            // A prefix either loads as a whole model that passes check_model, or is refused with
            // the scene unchanged and at least one box.
            if (ok) {
                std::string problem;
                EXPECT_EQ(check_model(object_table, object_count, anim_table, anim_count, problem), 1) << problem;
            } else {
                EXPECT_TRUE(scene_bytes() == before) << cut;
                EXPECT_FALSE(box_log().empty()) << cut;
            }
            // Stops once find runs out of line ends.
            if (cut == std::string::npos || cut >= text.size()) break;
        }
    }
    // The whole ASC loads, and cutting after its last face line still does.
    load_animated_figure();
    EXPECT_EQ(asc(files[0]), 1);
}

TEST_F(MeshImport, CantLoadFileFromTheFileCommand) {
    // A file that cannot be opened gives a bare "Cant Load File!" box with no file name added.
    EXPECT_EQ(import_obj_file(path("missing.obj").c_str()), 0);
    EXPECT_EQ(last_box(), "Cant Load File!");
    // The ASC file command reads the file from disk and imports it like the text form.
    write_text(path("cube.asc"), CUBE_ASC);
    EXPECT_EQ(import_asc_file(path("cube.asc").c_str()), 1);
    EXPECT_EQ(object_table[0].face_count, 2);
}

}  // namespace
