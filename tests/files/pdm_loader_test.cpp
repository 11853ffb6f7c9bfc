// The PDM loader on hand-written fixtures: what a figure becomes, the
// edge cases of its layout, the overlay, and files it must refuse untouched.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/pdm_fixture.h"

namespace {

struct Vec {
    double x, y, z;
};

// Each component within 1e-12; the trace names which vector failed.
void expect_vec(const EDIT_VECTOR& v, Vec want, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(v.x, want.x, 1e-12);
    EXPECT_NEAR(v.y, want.y, 1e-12);
    EXPECT_NEAR(v.z, want.z, 1e-12);
}

// Both the stored count and the vector's size must match before any vertex is read, so a short
// vector stops the helper rather than being read past its end.
void expect_vertices(const EDIT_OBJECT& obj, const std::vector<Vec>& want) {
    SCOPED_TRACE(obj.name);
    ASSERT_EQ(obj.vertex_count, sint32(want.size()));
    ASSERT_EQ(obj.vertices.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_NEAR(obj.vertices[i].x, want[i].x, 1e-12) << i;
        EXPECT_NEAR(obj.vertices[i].y, want[i].y, 1e-12) << i;
        EXPECT_NEAR(obj.vertices[i].z, want[i].z, 1e-12) << i;
    }
}

// Each face must be a triangle with its corners in the listed order, so a reversed winding fails.
void expect_triangles(const EDIT_OBJECT& obj, const std::vector<std::vector<int>>& want) {
    SCOPED_TRACE(obj.name);
    ASSERT_EQ(obj.face_count, sint32(want.size()));
    for (size_t f = 0; f < want.size(); f++) {
        EXPECT_EQ(face_corners(obj.faces[f]), 3);
        for (int c = 0; c < 3; c++) EXPECT_EQ(obj.faces[f].vertex[c], want[f][size_t(c)]) << f;
    }
}

// The two-node figure of pdm_two_nodes.pdm, worked out by hand: file (a, b, c)
// is editor (-a, -c, -b); pivots are subtracted; the origin sits at (-10, -30, -20).
void expect_two_node_figure() {
    ASSERT_EQ(object_count, 2);
    const EDIT_OBJECT& body = object_table[0];
    const EDIT_OBJECT& head = object_table[1];
    EXPECT_STREQ(body.name, "Body");
    EXPECT_STREQ(head.name, "Head");
    // Body is the root, parent -1; Head hangs under slot 0 and is Body's only child.
    EXPECT_EQ(body.parent, -1);
    EXPECT_EQ(head.parent, 0);
    ASSERT_EQ(body.child_count, 1);
    EXPECT_EQ(body.children[0], 1);
    EXPECT_EQ(head.child_count, 0);
    // 1.5 -2 3 is (-1.5, -3, 2), less the pivot (-1, -3, -2).
    expect_vertices(body, {{-0.5, 0, 4}, {1, 3, 2}, {-1, 3, 2}, {1, 3, 0}});
    expect_vertices(head, {{4, 0, 0}, {3, 0, 0}, {4, -1, 0}});
    expect_triangles(body, {{2, 1, 0}, {3, 2, 0}});
    expect_triangles(head, {{2, 1, 0}});
    expect_vec(body.pivot, {-1, -3, -2}, "body pivot");
    expect_vec(head.pivot, {-4, 0, 0}, "head pivot");
    // Body: (-10, -40, -20) + pivot, less the origin.
    expect_vec(body.offset, {-1, -13, -2}, "body offset");
    // Head: (-10, -50, -20) + its turned pivot (0, 0, 4), less Body's (-11, -43, -22).
    expect_vec(head.offset, {1, -7, 6}, "head offset");
    expect_vec(body.rotation, {0, 0, 0}, "body rotation");
    // Head is turned a quarter turn about the editor's y.
    expect_vec(head.rotation, {0, M_PI / 2, 0}, "head rotation");
    for (const EDIT_OBJECT* obj : {&body, &head}) {
        EXPECT_EQ(obj->used, 1);
        EXPECT_EQ(obj->shown, 1);
        EXPECT_EQ(obj->kind, KIND_LIGHT_SOURCED);
        EXPECT_FALSE(obj->mesh.empty()) << obj->name;
        EXPECT_EQ(obj->faces[0].type, 10);  // default face types ran
    }
    EXPECT_EQ(origin_flag, 1);
    // Set by the load; the file-command test puts 1.5 here first to show it is overwritten.
    EXPECT_DOUBLE_EQ(scale_factor, 3.0);
}

class PdmLoad : public PdmTest {};

TEST_F(PdmLoad, TwoNodeFigureFromTheFileCommand) {
    // A scale other than the one the file gives, so the check shows the load sets it.
    scale_factor = 1.5;
    ASSERT_EQ(load_pdm_file(fixture_path("pdm_two_nodes.pdm").c_str()), 1) << last_box();
    expect_two_node_figure();
    EXPECT_TRUE(box_log().empty()) << last_box();
    EXPECT_STREQ(status_line.text, "Ready..............");
}

TEST_F(PdmLoad, LineEndsDoNotMatter) {
    const std::string crlf = fixture_text("pdm_two_nodes.pdm");
    // The fixture must have CR LF ends, or the first case would test nothing the LF one does not.
    ASSERT_NE(crlf.find("\r\n"), std::string::npos);
    const std::string lf = without_cr(crlf);
    // The LF text with its final newline cut off.
    const std::string no_final = lf.substr(0, lf.size() - 1);
    for (const std::string* text : {&crlf, &lf, &no_final}) {
        SCOPED_TRACE(text->size());
        // Each form loads into a fresh state so a failed load cannot pass on the previous one's
        // figure.
        files_fresh_state();
        ASSERT_EQ(load_text(*text), 1) << last_box();
        expect_two_node_figure();
    }
}

TEST_F(PdmLoad, ReplacesTheSceneAndEveryAnimation) {
    ASSERT_EQ(load_text(fixture_text("pdm_two_nodes.pdm")), 1);
    // Slot 5 is filled by hand past the two loaded objects, and an animation is added, to show
    // that the next load clears both.
    EDIT_OBJECT& extra = object_table[5];
    extra.used = 1;
    set_vertex_count(extra, 3);
    object_count = 6;
    anim_table[0].used = 1;
    anim_table[0].frame_count = 1;
    anim_table[0].frames.assign(7, EDIT_VECTOR{1, 2, 3});
    anim_count = 1;
    ASSERT_EQ(load_text(fixture_text("pdm_no_origin.pdm")), 1) << last_box();
    EXPECT_EQ(object_count, 2);
    EXPECT_EQ(object_table[5].used, 0);
    EXPECT_TRUE(object_table[5].vertices.empty());
    // A cleared slot takes its default name, numbered from 1: slot 5 becomes "OBJECT:6".
    EXPECT_STREQ(object_table[5].name, "OBJECT:6");
    EXPECT_EQ(anim_count, 0);
    EXPECT_TRUE(anim_table[0].frames.empty());
    EXPECT_EQ(origin_flag, 0);
}

TEST_F(PdmLoad, WithoutOriginTheRootOffsetIsItsTranslation) {
    ASSERT_EQ(load_text(fixture_text("pdm_no_origin.pdm")), 1);
    // The only box is the notice that the mesh has no origin.
    ASSERT_EQ(box_log().size(), 1u);
    EXPECT_EQ(box_log()[0], "Mesh has No Origin!");
    // Without an origin the root's offset is its translation as read, not a difference from an
    // origin.
    expect_vec(object_table[0].offset, {-1, -3, -2}, "root");
    expect_vec(object_table[1].offset, {-3, -5, -4}, "tip");
    EXPECT_EQ(object_table[1].face_count, 0);
    expect_vertices(object_table[0], {{0, 0, 0}, {-1, 0, 0}, {0, 0, -1}});
    expect_vertices(object_table[1], {{0, 0, 0}});
}

TEST_F(PdmLoad, OnlyTheMagicsCharactersAreCompared) {
    std::string text = without_cr(fixture_text("pdm_two_nodes.pdm"));
    std::string extended = text;
    // Text after "PDM Mesh File." on the first line is not compared.
    extended.insert(std::strlen("PDM Mesh File."), " exported by hand");
    ASSERT_EQ(load_text(extended), 1) << last_box();
    expect_two_node_figure();

    const std::vector<uint8> before = scene_bytes();
    // Bytes 0, 4 and 13 are the first, a middle and the last character of the 14-character magic;
    // each raised by one must be refused without touching the scene.
    for (size_t at : {size_t(0), size_t(4), size_t(13)}) {
        std::string off = text;
        off[at] = char(off[at] + 1);
        clear_box_log();
        EXPECT_EQ(load_text(off), 0);
        EXPECT_EQ(last_box().rfind("Not a PDM Mesh File", 0), 0u) << last_box();
        EXPECT_EQ(scene_bytes(), before);
    }
}

// A chain of n nodes, each with one triangle.
std::string chain_figure(int n, const std::string& extra_hierarchy = "") {
    // Each node gets an identity frame (16384 on the diagonal) with translation (0, 0, i), a
    // hierarchy entry listing the next node as its child, one triangle over its three vertices,
    // and a zero pivot.
    std::string frame, hierarchy, mesh, nodes, pivots;
    for (int i = 0; i < n; i++) {
        std::string name = "N" + std::to_string(i);
        frame += "*" + name + "\n16384 0 0\n0 16384 0\n0 0 16384\n0 0 " + std::to_string(i) + "\n";
        hierarchy += name + "\n";
        if (i + 1 < n) hierarchy += "    N" + std::to_string(i + 1) + "\n";
        // Extra child lines are placed under the last node's entry.
        if (i + 1 == n) hierarchy += extra_hierarchy;
        mesh += "1 " + name + "\n0 1 2\n";
        nodes += "3 " + name + "\n0 0 0\n1 0 0\n0 1 0\n";
        pivots += "0 0 0 " + name + "\n";
    }
    // The totals follow from n, three vertices and one face per node; with origin 0 each load
    // raises the no-origin notice.
    return "PDM Mesh File.\nPDA-Nodes " + std::to_string(n) + "\nPDA-Vertices " + std::to_string(3 * n) +
           "\nPDA-Faces " + std::to_string(n) + "\nPDA-Origin 0\nPDA.FRAME \n" + frame + "PDA.HIERARCHY\n" +
           hierarchy + "PDA.MESH\n" + mesh + "PDA.NODES\n" + nodes + "PDA.PIVOTS\n" + pivots;
}

TEST_F(PdmLoad, SixtyNodesLoadAndSixtyOneAreTooMany) {
    // Answers the no-origin notice of the 60-node load.
    box_script_answer(1);
    ASSERT_EQ(load_text(chain_figure(60)), 1) << last_box();
    EXPECT_EQ(object_count, 60);
    EXPECT_EQ(object_table[59].parent, 58);
    // File (0, 0, i) is editor (0, -i, 0), so each node sits one step down y from its parent.
    expect_vec(object_table[59].offset, {0, -1, 0}, "one step down the chain");

    const std::vector<uint8> before = scene_bytes();
    clear_box_log();
    EXPECT_EQ(load_text(chain_figure(61)), 0);
    ASSERT_EQ(box_log().size(), 1u);
    EXPECT_EQ(box_log()[0], "Too Many Objects In Figure..\nfig.pdm\nline 2: 61 nodes, at most 60");
    EXPECT_EQ(scene_bytes(), before);  // the scene stays as it was
}

TEST_F(PdmLoad, ThreeBlanksEndTheChildrenAndStartTheNextNode) {
    std::string text = without_cr(fixture_text("pdm_two_nodes.pdm"));
    std::string from = "Body\n    Head\nHead\n";
    // Three spaces instead of four: Head is read as the next node entry, not as Body's child.
    text.replace(text.find(from), from.size(), "Body\n   Head\n");
    ASSERT_EQ(load_text(text), 1) << last_box();
    EXPECT_EQ(object_table[0].child_count, 0);
    EXPECT_EQ(object_table[1].parent, -1);
    // Head is a root now: its offset is taken from the origin.
    expect_vec(object_table[1].offset, {0, -20, 4}, "head from the origin");
}

TEST_F(PdmLoad, TooManyVerticesForOneNode) {
    std::string text = without_cr(fixture_text("pdm_two_nodes.pdm"));
    std::string lines;
    for (int i = 0; i < 32768; i++) lines += "0 0 0\n";
    // Body's vertex header "4 Body\n" is 7 bytes; it becomes a header for 32768 vertices, one past
    // 32767, all present in the text.
    text.replace(text.find("4 Body\n"), 7, "32768 Body\n" + lines);
    EXPECT_EQ(load_text(text), 0);
    EXPECT_NE(last_box().find("line 33: 32768 vertices, at most 32767"), std::string::npos) << last_box();
}

// --- Refused files ------------------------------------------------------------------

struct Malformed {
    const char* what;
    const char* from;  // replaced by `to`; or, with to null, the text is cut after it
    const char* to;
    const char* fault;  // part of the message's last line
    int line;           // 0: not checked
};

// "1eN" in a case's text stands for 1 and N zeros (the files have no exponents).
const char* to_digits(const char* text) {
    // One buffer serves every call, so each call overwrites the string the previous one returned.
    static std::string out;
    // Without "1e" there is nothing to expand and the caller uses the text as written.
    if (!std::strstr(text, "1e")) return nullptr;
    out.clear();
    for (const char* p = text; *p; p++) {
        if (p[0] == '1' && p[1] == 'e') {
            // "1e308" becomes "1" followed by 308 zeros.
            int n = std::atoi(p + 2);
            out += "1" + std::string(size_t(n), '0');
            // Skips "1e" and the rest of the exponent's digits, so the loop's own step lands on
            // the character after them.
            p += 2;
            while (p[1] >= '0' && p[1] <= '9') p++;
        } else {
            out += *p;
        }
    }
    return out.c_str();
}

// Each case edits the two-node fixture once; an empty fault matches any message.
const Malformed malformed[] = {
    {"cut in the frame", "*Body\n16384 0 0\n", nullptr, "ends inside a node block", 0},
    {"cut in a frame line", "*Body\n16384 0 0\n0 16384", nullptr, "", 14},
    {"cut in the hierarchy", "PDA.HIERARCHY\n", nullptr, "lists 0 of 2 nodes", 0},
    {"cut in the mesh", "2 Body\n0 1 2\n", nullptr, "", 0},
    {"cut in the nodes", "4 Body\n1.5 -2 3\n0 0 0\n", nullptr, "", 0},
    {"cut in the pivots", "1 2 3 Body\n", nullptr, "pivots list 1 of 2", 0},
    {"no node count", "PDA-Nodes ", "PDA-Nodez ", "\"PDA-Nodes \"", 0},
    {"no vertex total", "PDA-Vertices ", "PDA-Vertex ", "\"PDA-Vertices \"", 0},
    {"no face total", "PDA-Faces ", "PDA_Faces ", "\"PDA-Faces \"", 0},
    {"no origin value", "PDA-Origin ", "PDA-Origin:", "\"PDA-Origin \"", 0},
    {"no frame", "PDA.FRAME ", "PDA.FRAME\n", "\"PDA.FRAME \"", 0},
    {"no hierarchy", "PDA.HIERARCHY", "PDA.HIERARCH", "\"PDA.HIERARCHY\"", 0},
    {"no mesh", "PDA.MESH\n", "PDA.MESH \n", "\"PDA.MESH\"", 0},
    {"no nodes", "PDA.NODES", "PDA.NODE", "\"PDA.NODES\"", 0},
    {"no pivots", "PDA.PIVOTS", "PDA.PIVOT", "\"PDA.PIVOTS\"", 0},
    {"node count without digits", "PDA-Nodes 2", "PDA-Nodes x", "no digit", 2},
    {"negative node count", "PDA-Nodes 2", "PDA-Nodes -1", "negative node count -1", 2},
    {"huge node count", "PDA-Nodes 2", "PDA-Nodes 99999999999", "99999999999, is outside", 2},
    {"node count past 32 bits", "PDA-Nodes 2", "PDA-Nodes 4294967300", "number 1 of 1, 4294967300, is outside", 2},
    {"slot 0 a child", "Body\n    Head\nHead\nPDA.MESH", "Body\nHead\n    Body\nPDA.MESH",
     "object 0 (Body): the first object is a child of object 1", 22},
    {"a child named in another case", "    Head\n", "    HEAD\n", "child \"HEAD\" names no node", 24},
    {"a translation of 1e308", "10 20 40\n", "10 20 1e308\n", "too large to use", 0},
    {"a translation of 1e309", "10 20 40\n", "10 20 1e309\n", "number 3 of 3 is too large", 16},
    {"matrix entries of 1e300", "*Body\n16384 0 0\n", "*Body\n1e300 1e300 0\n", "node Head: its frame gives an offset of (inf", 17},
    {"huge triangle count", "2 Body\n0 1 2", "2000000000 Body\n0 1 2", "more than the file holds", 27},
    {"negative triangle count", "2 Body\n0 1 2", "-2 Body\n0 1 2", "negative count -2", 27},
    {"negative vertex count", "4 Body\n", "-4 Body\n", "negative count -4", 33},
    {"header without a name", "1 Head\n0 1 2\nPDA", "1\n0 1 2\nPDA", "count and a name", 30},
    {"corner past the vertices", "0 2 3\n", "0 2 4\n", "triangle 1 names a vertex outside its 4", 29},
    {"negative corner", "0 2 3\n", "-1 2 3\n", "triangle 1", 29},
    {"unmatched child", "    Head\n", "    Neck\n", "child \"Neck\" names no node", 24},
    {"repeated child", "    Head\n", "    Head\n    Head\n", "listed more than once", 22},
    {"own child", "Head\nPDA.MESH", "Head\n    Head\nPDA.MESH", "its own child", 22},
    {"cycle", "Head\nPDA.MESH", "Head\n    Body\nPDA.MESH", "cycle", 22},
    {"two numbers for three", "1.5 -2 3\n", "1.5 -2\n", "holds 2 of 3", 34},
    {"a NUL byte", "1.5 -2 3\n", "1.5 NUL-2 3\n", "no digit", 34},
    {"two numbers in a pivot", "1 2 3 Body", "1 2 Body", "number 3 of 3 has no digit", 44},
    {"an overflowing number", "10 20 40\n", nullptr, "too large", 16},
    {"a lone first line", "PDM Mesh File.\n", nullptr, "\"PDA-Nodes \"", 0},
};

class PdmRefused : public PdmTest {
protected:
    // Object 1 is hidden and slot 0 given an animation, so scene_bytes catches a refusal that
    // touched visibility or animations.
    void SetUp() override {
        PdmTest::SetUp();
        // A scene with an animation, so that anything a refusal touches shows.
        ASSERT_EQ(load_text(fixture_text("pdm_no_origin.pdm")), 1);
        anim_table[0].used = 1;
        anim_table[0].frame_count = 2;
        anim_table[0].frames.assign(6, EDIT_VECTOR{1, 2, 3});
        std::strcpy(anim_table[0].name, "Walk");
        anim_count = 1;
        object_table[1].shown = 0;
        clear_box_log();
    }
};

TEST_F(PdmRefused, EachFaultLeavesTheSceneAndNamesFileLineAndFault) {
    const std::string good = without_cr(fixture_text("pdm_two_nodes.pdm"));
    const std::vector<uint8> before = scene_bytes();
    for (const Malformed& m : malformed) {
        SCOPED_TRACE(m.what);
        std::string text = good;
        size_t at = text.find(m.from);
        // The pattern must be in the fixture, or the case would edit nothing.
        ASSERT_NE(at, std::string::npos);
        if (m.to) {
            std::string to = to_digits(m.to) ? to_digits(m.to) : m.to;
            // A C string stops at a NUL, so this case's text is written out with its length, 10
            // bytes with a real NUL after "1.5 ".
            if (std::strcmp(m.what, "a NUL byte") == 0) to = std::string("1.5 \0-2 3\n", 10);
            text.replace(at, std::strlen(m.from), to);
        } else if (std::strcmp(m.what, "an overflowing number") == 0) {
            // 400 nines are far past what a double can hold.
            text.replace(at, std::strlen(m.from), "10 20 " + std::string(400, '9') + "\n");
        } else {
            // With no replacement the text is cut right after the pattern.
            text.resize(at + std::strlen(m.from));
        }
        clear_box_log();
        EXPECT_EQ(load_text(text), 0);
        EXPECT_EQ(scene_bytes(), before);
        ASSERT_EQ(box_log().size(), 1u);
        const std::string box = box_log()[0];
        // The first newline must begin "\nfig.pdm\nline ", so the box reads title, file name, then
        // the line.
        EXPECT_EQ(box.find("\nfig.pdm\nline "), box.find('\n')) << box;
        EXPECT_NE(box.find(m.fault), std::string::npos) << box;
        if (m.line) {
            EXPECT_NE(box.find("line " + std::to_string(m.line) + ":"), std::string::npos) << box;
        }
        EXPECT_EQ(text_scanner.name_matching, 0);
    }
}

TEST_F(PdmRefused, NamesThatDifferOnlyPastTheKeptLengthAreRefusedAsSuch) {
    const std::vector<uint8> before = scene_bytes();
    // The 31 shared characters make both names agree in every kept character and differ only after
    // them.
    const std::string common(31, 'N');
    std::string text = without_cr(fixture_text("pdm_two_nodes.pdm"));
    for (const char* name : {"Body", "Head"}) {
        // Stepping 40 past a match moves beyond the 35-character name just written, so it is not
        // matched again.
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 40))
            text.replace(at, 4, common + name);
    }
    EXPECT_EQ(load_text(text), 0);
    EXPECT_EQ(scene_bytes(), before);
    ASSERT_EQ(box_log().size(), 1u);
    EXPECT_NE(box_log()[0].find("line 17: node names \"" + common + "...\" are too long to tell apart"),
              std::string::npos)
        << box_log()[0];
}

TEST_F(PdmRefused, AFileCutAtAnyByteIsRefusedUnlessItsLastNumberIsWhole) {
    const std::vector<uint8> before = scene_bytes();
    const std::string good = without_cr(fixture_text("pdm_two_nodes.pdm"));
    // Past the last pivot's third number the rest is its name, which a full
    // load does not read.
    const size_t whole = good.rfind("4 0 0") + 5;
    for (size_t cut = 0; cut < good.size(); cut++) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        clear_box_log();
        const int loaded = load_text(good.substr(0, cut));
        // A prefix that holds the last number loads; the scene is then rebuilt as SetUp left it,
        // so later cuts compare against the same bytes.
        if (cut >= whole) {
            EXPECT_EQ(loaded, 1);
            expect_two_node_figure();
            ASSERT_EQ(load_text(fixture_text("pdm_no_origin.pdm")), 1);
            anim_table[0].used = 1;
            anim_table[0].frame_count = 2;
            anim_table[0].frames.assign(6, EDIT_VECTOR{1, 2, 3});
            std::strcpy(anim_table[0].name, "Walk");
            anim_count = 1;
            object_table[1].shown = 0;
            ASSERT_EQ(scene_bytes(), before);
            continue;
        }
        // Any shorter prefix is refused with one box naming the file.
        EXPECT_EQ(loaded, 0);
        ASSERT_EQ(scene_bytes(), before);
        ASSERT_EQ(box_log().size(), 1u);
        EXPECT_NE(box_log()[0].find("fig.pdm"), std::string::npos) << box_log()[0];
    }
}

TEST_F(PdmRefused, SharedChildAndSixtyOneChildren) {
    const std::vector<uint8> before = scene_bytes();
    // N2 listed under N1 (the chain) and again under N2's own sibling N0.
    std::string shared = chain_figure(3);
    // The 11-byte "N0\n    N1\n" gains N2, so N2 is listed under both N0 and N1.
    shared.replace(shared.find("N0\n    N1\n"), 11, "N0\n    N1\n    N2\n");
    EXPECT_EQ(load_text(shared), 0);
    EXPECT_NE(last_box().find("listed more than once"), std::string::npos) << last_box();
    std::string many;
    // 61 child lines, all naming N0, placed under the last node, N1.
    for (int i = 0; i < 61; i++) many += "    N0\n";
    EXPECT_EQ(load_text(chain_figure(2, many)), 0);
    EXPECT_NE(last_box().find("more than 60 children"), std::string::npos) << last_box();
    EXPECT_EQ(scene_bytes(), before);
}

TEST_F(PdmRefused, FileCommandsReportAMissingFile) {
    const std::vector<uint8> before = scene_bytes();
    EXPECT_EQ(load_pdm_file(path("missing.pdm").c_str()), 0);
    EXPECT_EQ(overlay_pdm_file(path("missing.pdm").c_str()), 0);
    // Each failing command shows at least one box; the last must be the missing-file message.
    ASSERT_GE(box_log().size(), 2u);
    EXPECT_EQ(box_log().back(), "Cant Load File!");
    EXPECT_EQ(scene_bytes(), before);
}

// --- Overlay --------------------------------------------------------------------------

class PdmOverlay : public PdmTest {
protected:
    void SetUp() override {
        PdmTest::SetUp();
        ASSERT_EQ(load_text(fixture_text("pdm_two_nodes.pdm")), 1);
        clear_box_log();
    }
};

TEST_F(PdmOverlay, HiddenNodesKeepTheirMeshAndPivot) {
    // Head is hidden, so the overlay must leave its vertices, mesh and pivot as they were.
    object_table[1].shown = 0;
    const std::vector<EDIT_VERTEX> head_vertices = object_table[1].vertices;
    const MESH_BUFFER head_mesh = object_table[1].mesh;
    const EDIT_VECTOR body_offset = object_table[0].offset;
    ASSERT_EQ(overlay_pdm_file(fixture_path("pdm_overlay.pdm").c_str()), 1) << last_box();
    EXPECT_TRUE(box_log().empty()) << last_box();
    const EDIT_OBJECT& body = object_table[0];
    // "body" (any case) lands on Body; the pivot 1.7 2.2 -3.9 keeps whole units.
    expect_vec(body.pivot, {-1, 3, -2}, "overlay pivot");
    expect_triangles(body, {{1, 2, 0}});
    expect_vertices(body, {{0, -3, 2}, {1, -3, 1}, {1, -4, 2}});
    EXPECT_EQ(body.faces[0].type, 10);
    EXPECT_FALSE(body.mesh.empty());
    // The overlay replaces Body's mesh and pivot but not its offset.
    expect_vec(body.offset, {body_offset.x, body_offset.y, body_offset.z}, "offset kept");
    const EDIT_OBJECT& head = object_table[1];
    EXPECT_EQ(head.vertices.size(), head_vertices.size());
    EXPECT_DOUBLE_EQ(head.vertices[0].x, head_vertices[0].x);
    EXPECT_EQ(head.mesh, head_mesh);
    expect_vec(head.pivot, {-4, 0, 0}, "hidden pivot");
    EXPECT_EQ(object_count, 2);
    EXPECT_EQ(text_scanner.name_matching, 0);
}

TEST_F(PdmOverlay, FullLoadTakesThePivotAsItStands) {
    std::string text = without_cr(fixture_text("pdm_two_nodes.pdm"));
    text.replace(text.find("1 2 3 Body"), 10, "1.7 2.2 -3.9 Body");
    ASSERT_EQ(load_text(text), 1);
    // A full load keeps the fraction: file (1.7, 2.2, -3.9) is editor (-1.7, 3.9, -2.2), where an
    // overlay keeps (-1, 3, -2).
    expect_vec(object_table[0].pivot, {-1.7, 3.9, -2.2}, "full load pivot");
}

TEST_F(PdmOverlay, HugePivotKeepsWholeUnitsWithoutOverflow) {
    // Far past any integer type: the whole-unit cut must stay defined.
    std::string text = without_cr(fixture_text("pdm_overlay.pdm"));
    // 17 is the length of "1.7 2.2 -3.9 Body".
    text.replace(text.find("1.7 2.2 -3.9 Body"), 17,
                 "100000000000000000000000000000 -2000000000000000000000 5.5 Body");
    ASSERT_EQ(overlay_text(text), 1) << last_box();
    // File (1e29, -2e21, 5.5) maps to (-1e29, -5.5, 2e21); the whole-unit cut turns -5.5 into -5
    // and leaves the huge values as they are.
    EXPECT_DOUBLE_EQ(object_table[0].pivot.x, -1e29);
    EXPECT_DOUBLE_EQ(object_table[0].pivot.y, -5);
    EXPECT_DOUBLE_EQ(object_table[0].pivot.z, 2e21);
}

TEST_F(PdmOverlay, ShownNodeNoBlockFillsKeepsItsMesh) {
    // Both blocks name Head: Body gets none and keeps what it had.
    std::string text = without_cr(fixture_text("pdm_overlay.pdm"));
    // Both the triangle header and the vertex header now name Head, so no block names Body.
    text.replace(text.find("1 body"), 6, "1 Head");
    text.replace(text.find("3 BODY"), 6, "3 head");
    const std::vector<EDIT_VERTEX> body_vertices = object_table[0].vertices;
    const EDIT_VECTOR body_pivot = object_table[0].pivot;
    ASSERT_EQ(overlay_text(text), 1) << last_box();
    const EDIT_OBJECT& body = object_table[0];
    ASSERT_EQ(body.vertices.size(), body_vertices.size());
    for (size_t i = 0; i < body_vertices.size(); i++) EXPECT_DOUBLE_EQ(body.vertices[i].y, body_vertices[i].y);
    expect_vec(body.pivot, {body_pivot.x, body_pivot.y, body_pivot.z}, "pivot kept");
    // Body keeps the two triangles of the loaded figure.
    EXPECT_EQ(body.face_count, 2);
    EXPECT_FALSE(body.mesh.empty());
    // Head took the first block named after it, with pivot 5 5 5.
    expect_vertices(object_table[1], {{-4, -4, -4}, {-3, -3, -3}, {-2, -2, -2}});
}

TEST_F(PdmOverlay, RefusalsChangeNothing) {
    const std::vector<uint8> before = scene_bytes();
    const std::string good = without_cr(fixture_text("pdm_overlay.pdm"));
    // Each case edits the overlay fixture once: a wrong magic, a missing section header, a corner
    // past three vertices, a vertex block one line short, a missing pivot, and vertices moved to
    // Head so Body gets triangles without vertices.
    struct Case {
        const char* from;
        const char* to;
        const char* fault;
    } cases[] = {
        {"PDM Mesh", "PDM Mush", "Not a PDM Mesh File"},
        {"PDA.NODES", "PDA.NODE", "\"PDA.NODES\""},
        {"0 2 1", "0 2 3", "triangle 0 names a vertex outside its 3"},
        {"3 BODY\n1 0 0\n0 1 0\n0 0 1\n", "3 BODY\n1 0 0\n0 1 0\n", "line 15: number 1 of 3 has no digit"},
        {"1.7 2.2 -3.9 Body\n", "", "line 19: the pivots list 1 of 2 nodes"},
        {"3 BODY", "3 HEAD", "gets triangles but no vertices"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        std::string text = good;
        text.replace(text.find(c.from), std::strlen(c.from), c.to);
        clear_box_log();
        EXPECT_EQ(overlay_text(text), 0);
        EXPECT_EQ(scene_bytes(), before);
        EXPECT_NE(last_box().find(c.fault), std::string::npos) << last_box();
        // The box must also name the overlay's file.
        EXPECT_NE(last_box().find("over.pdm"), std::string::npos) << last_box();
    }
}

}  // namespace
