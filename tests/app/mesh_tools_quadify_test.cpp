// Triangle pairs into quads: the pair test, the merge, the automatic pass
// (against a literal scan of every later face) and the manual join with its
// picks, marks and question.
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/view_fixture.h"
#include "mesh_tools/mesh_tools.h"

namespace {

const double PI = 3.14159265358979323846;

// A shared edge 0-1 along x; A = (0, 1, 2) flat in z = 0, B = (1, 0, 3) folded
// by `fold` degrees about the edge.
EDIT_OBJECT& fold_pair(double fold, std::vector<EDIT_FACE> faces = {}) {
    // c and s place vertex 3 at (5, -10c, -10s), so A's unit normal is (0, 0, -1), B's is (0, s,
    // -c) and their dot product is c. The angle the pair test measures therefore equals `fold`: at
    // fold 30 the dot is about 0.866 and acos gives 30 degrees.
    const double c = std::cos(fold * PI / 180), s = std::sin(fold * PI / 180);
    // With no faces given, the two triangles hold the shared edge in opposite directions (0-1 in
    // A, 1-0 in B), which the pair test needs. Tests pass their own faces to try other shapes
    // against the same six vertices.
    if (faces.empty()) faces = {make_face(3, FT_GOURAUD3, 7, 0, 1, 2), make_face(3, FT_GOURAUD3, 7, 1, 0, 3)};
    // Vertex 4 sits in the middle of edge 0-1, so a face (1, 0, 4) has no area; vertex 5 lies away
    // from the edge and serves as an unrelated corner.
    return make_object(0, KIND_LIGHT_SOURCED,
                       {{0, 0, 0}, {10, 0, 0}, {5, 10, 0}, {5, -10 * c, -10 * s}, {5, 0, 0}, {20, 20, 0}}, faces);
}

// Returns a copy, so a snapshot taken before a pass stays unchanged when the pass edits the table.
std::vector<EDIT_FACE> faces_of(int slot) { return object_table[slot].faces; }

// Compares the fields the quadify code writes: flags, the whole vertex array (slots past the
// corner count included, which a merge fills), type, colour and their saved copies. Any other
// EDIT_FACE fields are ignored.
bool same_faces(const std::vector<EDIT_FACE>& a, const std::vector<EDIT_FACE>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].flags != b[i].flags || std::memcmp(a[i].vertex, b[i].vertex, sizeof a[i].vertex) != 0 ||
            a[i].type != b[i].type || a[i].colour != b[i].colour || a[i].saved_type != b[i].saved_type ||
            a[i].saved_colour != b[i].saved_colour)
            return false;
    return true;
}

// --- A literal transcription of the pass: every later face in order, the
// first that passes, removal by moving later faces down. -------------------

bool literal_owned(const EDIT_OBJECT& obj, const EDIT_FACE& f) {
    // Only three corners are checked because only triangles reach here; an index equal to
    // vertex_count is already out of range.
    for (int c = 0; c < 3; c++)
        if (f.vertex[c] < 0 || f.vertex[c] >= obj.vertex_count) return false;
    return true;
}

// The normal is (p0 - p1) x (p2 - p1) scaled to unit length. A collinear triangle has zero length,
// and every component becomes NaN instead of a division by zero; literal_pair reads that as a 180
// degree angle.
void literal_normal(const EDIT_OBJECT& obj, const EDIT_FACE& f, double n[3]) {
    const EDIT_VERTEX &p0 = obj.vertices[f.vertex[0]], &p1 = obj.vertices[f.vertex[1]], &p2 = obj.vertices[f.vertex[2]];
    const double a[3] = {p0.x - p1.x, p0.y - p1.y, p0.z - p1.z}, b[3] = {p2.x - p1.x, p2.y - p1.y, p2.z - p1.z};
    n[0] = a[1] * b[2] - a[2] * b[1];
    n[1] = a[2] * b[0] - a[0] * b[2];
    n[2] = a[0] * b[1] - a[1] * b[0];
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int i = 0; i < 3; i++) n[i] = len == 0 ? NAN : n[i] / len;
}

bool literal_pair(const EDIT_OBJECT& obj, const EDIT_FACE& a, const EDIT_FACE& b, double t) {
    // Lines, quads and any other corner count never pair.
    if (face_corners(a) != 3 || face_corners(b) != 3) return false;
    if (!literal_owned(obj, a) || !literal_owned(obj, b)) return false;
    const int ea[3][2] = {{a.vertex[0], a.vertex[1]}, {a.vertex[1], a.vertex[2]}, {a.vertex[2], a.vertex[0]}};
    const int eb[3][2] = {{b.vertex[0], b.vertex[1]}, {b.vertex[1], b.vertex[2]}, {b.vertex[2], b.vertex[0]}};
    bool shared = false;
    // An edge counts as shared only when B walks it backwards (x runs s to e, y runs e to s). Two
    // triangles listing the same edge in the same direction do not pair.
    for (auto& x : ea)
        for (auto& y : eb) shared = shared || (x[0] == y[1] && x[1] == y[0]);
    if (!shared) return false;
    double na[3], nb[3];
    literal_normal(obj, a, na);
    literal_normal(obj, b, nb);
    double d = na[0] * nb[0] + na[1] * nb[1] + na[2] * nb[2];
    // d != d holds only for NaN, which comes from a degenerate triangle. Taking it as -1 makes the
    // angle 180 degrees, so such a pair joins only at tolerance 180.
    if (d != d) d = -1;
    // Rounding can push the dot of two unit vectors just past 1 or -1, where acos would give NaN;
    // clamping keeps the angle defined.
    if (d > 1) d = 1;
    if (d < -1) d = -1;
    // 57.29577951 turns radians into degrees. The test is inclusive, so the degenerate pair joins
    // at exactly 180.
    return std::fabs(std::acos(d) * 57.29577951) <= t;
}

bool literal_merge(EDIT_FACE& a, const EDIT_FACE& b) {
    const int order[3][3] = {{0, 1, 2}, {2, 0, 1}, {1, 2, 0}};  // s, e, free of A
    for (auto& o : order)
        for (int j = 0; j < 3; j++) {
            // B must hold e followed by s at some cyclic position j. For A = (0, 1, 2) and B = (1,
            // 0, 3), row {0, 1, 2} matches at j = 0 and the quad becomes (0, 3, 1, 2). The first
            // matching row wins; A is untouched when none matches.
            if (b.vertex[j] != a.vertex[o[1]] || b.vertex[(j + 1) % 3] != a.vertex[o[0]]) continue;
            // The quad keeps A's cyclic order s, e, free, with B's free corner inserted between s
            // and e.
            const sint16 q[4] = {a.vertex[o[0]], b.vertex[(j + 2) % 3], a.vertex[o[1]], a.vertex[o[2]]};
            std::memcpy(a.vertex, q, sizeof q);
            // Only the low four bits change, to 4, the value make_face is given for quads here.
            // Higher flag bits survive, as the merge test checks.
            a.flags = (a.flags & ~0xFu) | 4;
            // Type, colour and both saved copies are overwritten, so a textured triangle loses its
            // texture word. The merge test expects the same values from merge_quad_pair.
            a.type = a.saved_type = 5;
            a.colour = a.saved_colour = 255;
            return true;
        }
    return false;
}

// Faces are visited in index order. Each triangle takes the first later face that both passes the
// pair test and merges, and that partner is erased, so every face after it moves down one place.
void literal_pass(EDIT_OBJECT& obj, double t) {
    for (size_t i = 0; i < obj.faces.size(); i++) {
        if (face_corners(obj.faces[i]) != 3) continue;
        // Only later faces are scanned. A face whose only partner comes before it was already
        // offered to that partner when the partner stood at i.
        for (size_t l = i + 1; l < obj.faces.size(); l++) {
            if (!literal_pair(obj, obj.faces[i], obj.faces[l], t)) continue;
            if (!literal_merge(obj.faces[i], obj.faces[l])) continue;
            obj.faces.erase(obj.faces.begin() + long(l));
            // Stop at the first join, because face i is now a quad and must not take a second
            // partner. The outer loop goes on to i + 1, which the erase did not move since l was
            // past i.
            break;
        }
    }
    // Keep the stored count equal to the vector size after removals, since tests compare both.
    obj.face_count = sint32(obj.faces.size());
}

class Quadify : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        // Clearing the log makes box_log().back() refer to a question asked in this test.
        clear_box_log();
    }
};

TEST_F(Quadify, PairTestTable) {
    struct Case {
        const char* what;
        double fold, tolerance;
        EDIT_FACE b;
        bool joins;
    };
    // Each row is run in both argument orders and against the literal scan. The production test
    // must therefore be symmetric and agree with the literal one case by case.
    const Case cases[] = {
        {"coplanar at 0.1", 0, 0.1, make_face(3, 4, 7, 1, 0, 3), true},
        {"fold 0.05 at 0.1", 0.05, 0.1, make_face(3, 4, 7, 1, 0, 3), true},
        {"fold 0.15 at 0.1", 0.15, 0.1, make_face(3, 4, 7, 1, 0, 3), false},
        {"fold 4.5 at 5.0", 4.5, 5.0, make_face(3, 4, 7, 1, 0, 3), true},
        {"fold 4.5 at 4.0", 4.5, 4.0, make_face(3, 4, 7, 1, 0, 3), false},
        {"same-direction edge", 0, 10, make_face(3, 4, 7, 0, 1, 3), false},
        {"a shared vertex only", 0, 10, make_face(3, 4, 7, 0, 5, 3), false},
        {"degenerate triangle at 10", 0, 10, make_face(3, 4, 7, 1, 0, 4), false},
        {"degenerate triangle even at 180 is 180", 0, 180, make_face(3, 4, 7, 1, 0, 4), true},
        {"a quad", 0, 10, make_face(4, 5, 7, 1, 0, 3, 5), false},
        {"a line", 0, 10, make_face(2, 1, 7, 1, 0), false},
        {"an index past the vertices", 0, 10, make_face(3, 4, 7, 1, 0, 6), false},
        {"a negative index", 0, 10, make_face(3, 4, 7, 1, 0, -1), false},
    };
    for (const Case& c : cases) {
        reset_object_model();
        // Rebuilding the object for each case keeps the rows independent; the same six vertices
        // serve every row.
        EDIT_OBJECT& obj = fold_pair(c.fold, {make_face(3, 4, 7, 0, 1, 2), c.b});
        EXPECT_EQ(quad_pair_test(obj, obj.faces[0], obj.faces[1], c.tolerance), c.joins) << c.what;
        EXPECT_EQ(quad_pair_test(obj, obj.faces[1], obj.faces[0], c.tolerance), c.joins) << c.what;
        EXPECT_EQ(literal_pair(obj, obj.faces[0], obj.faces[1], c.tolerance), c.joins) << c.what;
    }
    // An out-of-range corner never joins by hand either.
    reset_object_model();
    // Index 600 is far past the six vertices, so the hand-join edge check must reject the pair.
    EDIT_OBJECT& obj = fold_pair(0, {make_face(3, 4, 7, 0, 1, 2), make_face(3, 4, 7, 1, 0, 600)});
    EXPECT_FALSE(quad_pair_shares_edge(obj, obj.faces[0], obj.faces[1]));
}

TEST_F(Quadify, MergeOrderForEachSharedEdgeOfAAndEachPositionInB) {
    // A = (10, 11, 12); B walks one of A's edges backwards, its free corner 99
    // at each of its three positions.
    const sint16 a0 = 10, a1 = 11, a2 = 12, f = 99;
    struct Edge {
        sint16 s, e, free_a;
    };
    // Each entry names an edge of A as start, end and A's free corner, in the same order
    // literal_merge tries them.
    const Edge edges[3] = {{a0, a1, a2}, {a2, a0, a1}, {a1, a2, a0}};
    for (const Edge& edge : edges)
        for (int position = 0; position < 3; position++) {
            // B holds e at `position`, s right after it and the free corner after that, so it
            // always walks s-e backwards wherever the walk starts.
            sint16 bv[3];
            bv[position] = edge.e;
            bv[(position + 1) % 3] = edge.s;
            bv[(position + 2) % 3] = f;
            // A starts with extra flag bits, a textured type and a saved type and colour, so the
            // checks below show which fields the merge keeps and which it replaces.
            EDIT_FACE a = make_face(3 | 0x10 | 0x20 | (9 << 6) | FACE_QUAD_HIGHLIGHT, FT_GTMAP3, 0x2005, a0, a1, a2);
            a.saved_type = FT_GTMAP3;
            a.saved_colour = 0x2005;
            const EDIT_FACE b = make_face(3, FT_GOURAUD3, 7, bv[0], bv[1], bv[2]);
            ASSERT_TRUE(merge_quad_pair(a, b));
            const sint16 want[4] = {edge.s, f, edge.e, edge.free_a};
            EXPECT_EQ(std::memcmp(a.vertex, want, sizeof want), 0) << edge.s << "-" << edge.e << " at " << position;
            // In flags only the corner count changes; every other bit A started with survives.
            EXPECT_EQ(a.flags, 4u | 0x10 | 0x20 | (9 << 6) | FACE_QUAD_HIGHLIGHT);
            EXPECT_EQ(a.type, FT_GOURAUD4);
            EXPECT_EQ(a.colour, 255);
            EXPECT_EQ(a.saved_type, 5);
            EXPECT_EQ(a.saved_colour, 255);
        }
    // A triangle sharing two of A's edges takes the first in a0-a1, a2-a0, a1-a2 order.
    EDIT_FACE a = make_face(3, 4, 7, 0, 1, 2);
    ASSERT_TRUE(merge_quad_pair(a, make_face(3, 4, 7, 0, 2, 1)));  // walks 0-1, 1-2 and 2-0 backwards
    // Row a0-a1 matches first, with B's 1 then 0 at position 2. That gives (0, B's free corner 2,
    // 1, A's free corner 2); the repeated 2 shows the later edges were never tried.
    const sint16 want[4] = {0, 2, 1, 2};
    EXPECT_EQ(std::memcmp(a.vertex, want, sizeof want), 0);
}

// The strip 0-1-2-3 joined in turn: a square grid row of four triangles.
std::vector<EDIT_FACE> strip_faces() {
    // Faces 0 and 1 share 1-2 in opposite directions, as do faces 2 and 3 on 3-4, so one pass
    // should make exactly two quads.
    return {make_face(3, 4, 7, 0, 1, 2), make_face(3, 4, 7, 2, 1, 3), make_face(3, 4, 7, 2, 3, 4),
            make_face(3, 4, 7, 4, 3, 5)};
}
EDIT_OBJECT& strip(int slot, std::vector<EDIT_FACE> faces = strip_faces()) {
    return make_object(slot, KIND_LIGHT_SOURCED,
                       {{0, 0, 0}, {0, 10, 0}, {10, 0, 0}, {10, 10, 0}, {20, 0, 0}, {20, 10, 0}}, faces);
}

TEST_F(Quadify, PassesTable) {
    {
        SCOPED_TRACE("the strip of four gives (0,1) and (2,3)");
        EDIT_OBJECT& obj = strip(0);
        EXPECT_EQ(quadify_object(obj, 0.1), 2);
        ASSERT_EQ(obj.face_count, 2);
        ASSERT_EQ(obj.faces.size(), 2u);
        // Face 0 = (0, 1, 2) meets face 1 = (2, 1, 3) on its edge 1-2, so s = 1, e = 2, B's free
        // corner 3 and A's free corner 0 give (1, 3, 2, 0). The second pair gives (3, 5, 4, 2) the
        // same way.
        const sint16 q0[4] = {1, 3, 2, 0}, q1[4] = {3, 5, 4, 2};
        EXPECT_EQ(std::memcmp(obj.faces[0].vertex, q0, sizeof q0), 0);
        EXPECT_EQ(std::memcmp(obj.faces[1].vertex, q1, sizeof q1), 0);
    }
    {
        SCOPED_TRACE("a failing first candidate: the next one passes");
        reset_object_model();
        // Face 0 shares 0-1 with the folded face 1 and 1-2 with the flat face 2.
        EDIT_OBJECT& obj = fold_pair(30, {make_face(3, 4, 7, 0, 1, 2), make_face(3, 4, 7, 1, 0, 3),
                                          make_face(3, 4, 7, 2, 1, 5)});
        obj.vertices[5] = EDIT_VERTEX{20, 20, 0, 0, 0, 0};
        // At tolerance 1.0 the 30 degree fold of face 1 fails, so face 0 goes on to face 2, which
        // lies flat and shares 1-2 backwards. One join leaves two faces.
        EXPECT_EQ(quadify_object(obj, 1.0), 1);
        ASSERT_EQ(obj.face_count, 2);
        EXPECT_EQ(face_corners(obj.faces[0]), 4);
        EXPECT_EQ(obj.faces[1].vertex[2], 3);  // the folded one stays, moved down
    }
    {
        SCOPED_TRACE("a partner only before is never taken; order kept");
        reset_object_model();
        // Face 1's one partner is face 0, which faces 2 and 3 do not disturb;
        // a line and a quad in between keep their places.
        std::vector<EDIT_FACE> faces = {make_face(2, 1, 50, 0, 1), make_face(3, 4, 51, 2, 1, 3),
                                        make_face(4, 5, 52, 0, 1, 3, 2), make_face(3, 4, 53, 0, 1, 2)};
        EDIT_OBJECT& obj = strip(0, faces);
        // Face 0 is a line and is skipped. Face 1 finds face 3 sharing 1-2 backwards, and the quad
        // between them is not a triangle, so only one join happens.
        EXPECT_EQ(quadify_object(obj, 0.1), 1);
        ASSERT_EQ(obj.face_count, 3);
        EXPECT_EQ(obj.faces[0].colour, 50);
        EXPECT_EQ(face_corners(obj.faces[1]), 4);  // face 1 took face 3, the later one
        EXPECT_EQ(obj.faces[2].colour, 52);
        // Pass again: nothing left to join.
        EXPECT_EQ(quadify_object(obj, 0.1), 0);
    }
    {
        SCOPED_TRACE("a quad made in the pass is not joined again");
        reset_object_model();
        EDIT_OBJECT& obj = strip(0);
        // At 180 degrees face 0 still takes face 1 first, and the next triangle then takes the
        // last one. The two quads share edge 2-3 but are never paired, because only triangles
        // pair.
        quadify_object(obj, 180);
        EXPECT_EQ(obj.face_count, 2);
    }
}

TEST_F(Quadify, CommandPassesShownObjectsOnlyAndCancelChangesNothing) {
    // Slot 0 is a plain strip, slot 1 is hidden and slot 2 has `used` set; only the hidden one is
    // expected to be skipped.
    strip(0);
    strip(1).shown = 0;
    strip(2).used = 1;
    const std::vector<EDIT_FACE> before = faces_of(0);
    // Answering 0 cancels: no face of slot 0 changes, but the question must still have been asked.
    box_script_answer(0);
    quadify_all(1.0);
    EXPECT_TRUE(same_faces(faces_of(0), before));
    ASSERT_FALSE(box_log().empty());
    EXPECT_EQ(box_log().back(), "Quadify Everything ?");

    box_script_answer(1);
    quadify_all(1.0);
    EXPECT_EQ(object_table[0].face_count, 2);
    EXPECT_EQ(object_table[1].face_count, 4);  // hidden
    EXPECT_EQ(object_table[2].face_count, 2);
    // A completed pass leaves this text on the status line.
    EXPECT_STREQ(status_line.text, "Ready........");
}

TEST_F(Quadify, EachEntryShowsItsTextAndPassesItsTolerance) {
    const char* numbers[] = {"0.1", "0.2", "0.5", "1.0", "2.0", "3.0", "4.0",
                             "5.0", "6.0", "7.0", "8.0", "9.0", "10.0"};
    // numbers holds the entry labels and values the tolerances they stand for; both follow the
    // order of quad_tolerance_entries.
    const double values[] = {0.1, 0.2, 0.5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const MAIN_LAYOUT& l = main_layout();
    for (int i = 0; i < QUAD_TOLERANCE_ENTRIES; i++) {
        const std::string entry = std::string(numbers[i]) + " DEGREE";
        EXPECT_EQ(entry, quad_tolerance_entries[i].entry);
        // The tolerance entries start at layout index 5, after the command entries checked at the
        // end.
        EXPECT_EQ(std::string(l.quad[5 + i].text), entry);
        EXPECT_EQ(l.quad[5 + i].handler, quad_tolerance_entries[i].handler);
        // A fold just inside the tolerance joins; one just outside does not.
        for (double fold : {values[i] * 0.9, values[i] * 1.1}) {
            reset_object_model();
            fold_pair(fold);
            box_script_answer(1);
            const sint32 shown = status_line.shown;
            quad_tolerance_entries[i].handler(nullptr);
            // fold_pair's two triangles merge into one face when the fold is inside the tolerance;
            // otherwise both remain. For the 0.1 entry, 0.09 degrees joins and 0.11 does not.
            EXPECT_EQ(object_table[0].face_count, fold < values[i] ? 1 : 2) << entry << " fold " << fold;
            // Each handler call must raise status_line.shown by exactly two.
            EXPECT_EQ(status_line.shown, shown + 2);
        }
        // The status line held the entry's text before the pass ended.
        show_status(quad_tolerance_entries[i].status);
        // By now the pass has replaced the status text, so the entry's status is shown again
        // directly and compared with a label built from the same number.
        EXPECT_EQ(std::string(status_line.text), "Making Quads: " + std::string(numbers[i]) + " Degrees Tolerance...");
    }
    EXPECT_STREQ(l.quad[0].text, "QUAD ON");
    EXPECT_STREQ(l.quad[1].text, "HIDE QUADS");
    EXPECT_STREQ(l.quad[2].text, "SHOW QUADS");
    EXPECT_STREQ(l.quad[3].text, "JOIN EM");
}

TEST_F(Quadify, IndexedPassEqualsTheLiteralScanOnSeededRandomMeshes) {
    sint32 joined = 0;
    for (unsigned seed = 1; seed <= 300; seed++) {
        // Each seed gives a fixed generator, so a failing mesh is reproduced from the seed in the
        // message.
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return int(rng() % unsigned(n)); };
        // 4 to 11 vertices on a 4 x 4 lattice in two z planes, so random triangles often share
        // edges and normals.
        const int vertex_count = 4 + pick(8);
        std::vector<V3> verts;
        for (int v = 0; v < vertex_count; v++) {
            // Few planes and few positions, so edges and normals repeat.
            const double noise = pick(3) == 0 ? pick(5) * 0.01 : 0;
            // About a third of the vertices get up to 0.04 added to z, producing tiny folds near
            // the small tolerances.
            verts.push_back(V3{double(pick(4) * 10), double(pick(4) * 10), pick(2) * 10 + noise});
        }
        std::vector<EDIT_FACE> faces;
        const int face_count = 1 + pick(40);
        for (int f = 0; f < face_count; f++) {
            // Kind 0 makes a line and kind 1 a quad, one in twenty each. Kinds 2 to 5 copy an
            // earlier face, 6 and 7 make bad triangles, and the rest make plain triangles. With no
            // earlier face, kinds 2 to 5 fall through to the triangle branch.
            const int kind = pick(20);
            if (kind == 0) {
                faces.push_back(make_face(2, 1, 1, sint16(pick(vertex_count)), sint16(pick(vertex_count))));
            } else if (kind == 1) {
                faces.push_back(make_face(4, 5, 2, sint16(pick(vertex_count)), sint16(pick(vertex_count)),
                                          sint16(pick(vertex_count)), sint16(pick(vertex_count))));
            } else if (kind <= 5 && !faces.empty()) {
                // A duplicate or the reverse of an earlier face.
                EDIT_FACE copy = faces[size_t(pick(int(faces.size())))];
                // Swapping the first two corners reverses the copy, so it shares every edge
                // backwards with its source. Kinds 4 and 5 keep an exact duplicate, whose edges
                // run forwards only.
                if (kind <= 3) std::swap(copy.vertex[0], copy.vertex[1]);
                faces.push_back(copy);
            } else {
                sint16 a = sint16(pick(vertex_count)), b = sint16(pick(vertex_count)), c = sint16(pick(vertex_count));
                if (kind == 6) c = a;                       // degenerate
                if (kind == 7) c = sint16(vertex_count + 3); // out of range
                // Bits 4 and 5 get random values and the colour is the face's index, so lost flags
                // or faces moved to the wrong place show up in same_faces.
                faces.push_back(make_face(3 | (uint32(pick(4)) << 4), 4, sint16(f), a, b, c));
            }
        }
        const double tolerances[] = {0.1, 1.0, 5.0, 10.0, 90.0, 180.0};
        const double t = tolerances[pick(6)];
        reset_object_model();
        EDIT_OBJECT& obj = make_object(0, KIND_LIGHT_SOURCED, verts, faces);
        // The literal scan runs on a copy made before the pass, so both start from the same faces.
        EDIT_OBJECT literal = obj;
        literal_pass(literal, t);
        joined += quadify_object(obj, t);
        ASSERT_TRUE(same_faces(obj.faces, literal.faces)) << "seed " << seed;
        ASSERT_EQ(obj.face_count, sint32(obj.faces.size()));
    }
    // More than 300 joins over 300 meshes are required, so the comparison cannot pass merely
    // because nothing merged.
    EXPECT_GT(joined, 300) << "the meshes join often enough to compare anything";
}

// --- Manual quad mode ---------------------------------------------------------------------------

TEST_F(Quadify, AngleQuestionBytes) {
    const std::string tail = "\n    Join Polygons ?";
    struct Case {
        double angle;
        const char* digits;
    };
    const Case cases[] = {{0, "0.00000"}, {12.5, "12.50000"}, {30, "30.00000"}, {1.2345678, "1.23456"},
                          {180, "180.00000"}};
    for (const Case& c : cases) {
        char out[ANGLE_QUESTION_SIZE];
        angle_question(c.angle, out);
        std::string want = "Angle Is                   ";
        // The question is a 27-character field of spaces with the digits written from offset 9,
        // right after "Angle Is ", followed by the tail.
        want.replace(9, std::strlen(c.digits), c.digits);
        EXPECT_EQ(std::string(out), want + tail) << c.angle;
        // The digits carry five decimals cut off, not rounded: 1.2345678 shows as 1.23456. The
        // length check confirms the field stays 27 characters even for 180.00000.
        EXPECT_EQ(std::strlen(out), 27 + tail.size());
    }
}

// A grid of 2 x 2 cells split into 8 coplanar triangles facing the camera,
// each cell (a, b, c) then (a, c, d).
EDIT_OBJECT& grid(int slot, int cells = 2, double side = 60) {
    // (cells + 1)^2 vertices spaced evenly from -side to side in x and y at z = 0; with the
    // defaults that is 9 vertices 60 units apart.
    std::vector<V3> v;
    for (int y = 0; y <= cells; y++)
        for (int x = 0; x <= cells; x++)
            v.push_back(V3{-side + 2 * side * x / cells, -side + 2 * side * y / cells, 0});
    std::vector<EDIT_FACE> f;
    for (int y = 0; y < cells; y++)
        for (int x = 0; x < cells; x++) {
            // a is the cell's lower-left vertex, b its right neighbour, d the one above and c the
            // diagonal. Both triangles hold a-c, one as c-a and one as a-c, so each cell's pair
            // joins. The first two faces are (0, 1, 4) and (0, 4, 3).
            const sint16 a = sint16(y * (cells + 1) + x), b = sint16(a + 1), c = sint16(a + cells + 2),
                         d = sint16(a + cells + 1);
            f.push_back(make_face(3, FT_GOURAUD3, 7, a, b, c));
            f.push_back(make_face(3, FT_GOURAUD3, 7, a, c, d));
        }
    return make_object(slot, KIND_LIGHT_SOURCED, v, f);
}

class ManualQuads : public Quadify {
protected:
    // A screen point of every face of slot 0 the view shows.
    std::map<int, std::pair<int, int>> face_points() {
        compile_all();
        std::map<int, std::pair<int, int>> points;
        // Sampling every 10 pixels over the view records the first point that picks each face;
        // hits on other objects or on empty spots are ignored.
        for (int y = 60; y < 460; y += 10)
            for (int x = 40; x < 440; x += 10) {
                pick_face_at(x, y);
                if (picked_flag && picked_object == 0 && !points.count(picked_face)) points[picked_face] = {x, y};
            }
        // The scan leaves its last hit in picked_flag; clearing it keeps later clicks from seeing
        // a leftover pick.
        picked_flag = 0;
        return points;
    }
    void click(const std::pair<int, int>& at, int bits) {
        // The position goes into both the mouse state and the event before the handler runs.
        // Button bit 1 selects the first-pick handler, and any other bits select the second.
        mouse_x = sint16(at.first), mouse_y = sint16(at.second), mouse_buttons = sint16(bits);
        event.x = mouse_x, event.y = mouse_y;
        if (bits & 1)
            pick_first_poly();
        else
            pick_second_poly();
        // Buttons are released afterwards so the next click starts with none held.
        mouse_buttons = 0;
    }
    EDIT_FACE& face(int i) { return object_table[0].faces[size_t(i)]; }
};

TEST_F(ManualQuads, QuadOnWarnsClearsTypesSetsWireAndShowsQuads) {
    grid(0);
    // A flat quad is appended as face 8, and face_count is raised by hand to match, to show that
    // QUAD ON clears quads too.
    object_table[0].faces.push_back(make_face(4, FT_FLAT4, 9, 0, 1, 4, 3));
    object_table[0].face_count++;
    // Declining the warning leaves the editor state and face types as they were.
    box_script_answer(0);
    manual_quadify_on();
    EXPECT_EQ(editor_state, 0);
    EXPECT_EQ(face(0).type, FT_GOURAUD3);
    // Run with wire off and on. Accepting the warning must always end with wire on, the quad
    // state, quads shown and faces 0 and 8 cleared to FT_NULL.
    for (int wire : {0, 1}) {
        wire_flag = wire;
        box_script_answer(1);
        manual_quadify_on();
        EXPECT_EQ(box_log().back(), "ALL Polygon Info will be LOST, OK?");
        EXPECT_EQ(wire_flag, 1) << "WIRE was " << wire;
        EXPECT_EQ(editor_state, QUAD_STATE);
        EXPECT_EQ(quads_shown, 1);
        EXPECT_EQ(face(0).type, FT_NULL);
        EXPECT_EQ(face(8).type, FT_NULL);
        EXPECT_STREQ(status_line.text, " Manual Quadify Mode ON ");
    }
}

TEST_F(ManualQuads, ShowAndHideOverEachMark) {
    struct Case {
        uint32 marks, after_show, after_hide;
    };
    // For each starting pair of mark bits on a quad, the bits expected after show_quad_marks and
    // after hide_quad_marks from that same start.
    const Case cases[] = {{0, 0x1000, 0x2000}, {0x1000, 0, 0x3000}, {0x2000, 0x1000, 0}, {0x3000, 0x1000, 0x1000}};
    for (const Case& c : cases) {
        reset_object_model();
        make_object(0, KIND_LIGHT_SOURCED, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}},
                    {make_face(4 | c.marks, FT_FLAT4, 3, 0, 1, 2, 3), make_face(3 | c.marks, FT_FLAT3, 3, 0, 1, 2)});
        show_quad_marks();
        EXPECT_EQ(face(0).flags, 4 | c.after_show) << c.marks;
        EXPECT_EQ(face(1).flags, 3 | c.marks) << "triangles keep their marks";
        EXPECT_EQ(quads_shown, 1);
        // The quad's flags are reset between the calls, so hide starts from the same marks as
        // show.
        face(0).flags = 4 | c.marks;
        hide_quad_marks();
        EXPECT_EQ(face(0).flags, 4 | c.after_hide) << c.marks;
        EXPECT_EQ(quads_shown, 0);
        EXPECT_EQ(editor_state, QUAD_STATE);
    }
}

TEST_F(ManualQuads, PicksColourFacesAndGiveBackWhatTheyHad) {
    grid(0);
    auto at = face_points();
    ASSERT_GE(at.size(), 8u);
    face(0).type = FT_GTMAP3;
    face(0).colour = 0x2003;
    show_quad_marks();  // state 4 without QUAD ON: textured faces stay
    // A left pick recolours face 0 to FT_FLAT3 colour 2 even though it was textured; a right pick
    // uses colour 4.
    click(at[0], 1);
    EXPECT_EQ(face(0).type, FT_FLAT3);
    EXPECT_EQ(face(0).colour, 2);
    click(at[1], 2);
    EXPECT_EQ(face(1).type, FT_FLAT3);
    EXPECT_EQ(face(1).colour, 4);
    // A new left pick gives face 0 its textured word back.
    click(at[2], 1);
    EXPECT_EQ(face(0).type, FT_GTMAP3);
    EXPECT_EQ(face(0).colour, 0x2003);
    EXPECT_EQ(face(2).colour, 2);
    // The new pick replaces the first pick record, and picked_flag is left clear.
    EXPECT_EQ(first_pick.face, 2);
    EXPECT_EQ(picked_flag, 0);
}

TEST_F(ManualQuads, JoinEmOutcomes) {
    grid(0);
    auto at = face_points();
    ASSERT_GE(at.size(), 8u);
    box_script_answer(1);
    manual_quadify_on();

    // With no picks yet, the join only asks for them.
    join_picked_polys();
    EXPECT_STREQ(status_line.text, "Select Polys with mouse buttons");
    click(at[0], 1);
    // Picking face 0 with both buttons gives the same face twice.
    click(at[0], 2);
    join_picked_polys();
    EXPECT_STREQ(status_line.text, "Select Two different polygons");
    // Face 6 is (4, 5, 8) and meets face 0 = (0, 1, 4) only at vertex 4, so no edge is shared.
    click(at[6], 2);  // shares only a corner with face 0
    join_picked_polys();
    EXPECT_STREQ(status_line.text, "Polygons Do Not Join");

    // Another node.
    grid(1);
    object_table[1].shown = 1;
    // The second pick is pointed at slot 1 by hand. Faces in different objects are refused even
    // though slot 1 holds the same grid.
    second_pick.object = 1;
    join_picked_polys();
    EXPECT_STREQ(status_line.text, "Polygons must be on same node");
    // Slot 1 is emptied again, with parent -1, so later steps see only slot 0.
    object_table[1] = EDIT_OBJECT{};
    object_table[1].parent = -1;

    // Face 1 = (0, 4, 3) shares 0-4 backwards with face 0, and both lie in z = 0, so the question
    // shows angle 0.00000.
    click(at[1], 2);
    box_script_answer(0);
    join_picked_polys();
    EXPECT_STREQ(status_line.text, "Aborted joining of Triangles");
    EXPECT_EQ(object_table[0].face_count, 8);
    EXPECT_EQ(box_log().back(), "Angle Is 0.00000           \n    Join Polygons ?");

    box_script_answer(1);
    // Accepting joins the pair: one face fewer, and face 0 becomes a four-corner FT_FLATLIT4 with
    // colour 255.
    join_picked_polys();
    ASSERT_EQ(object_table[0].face_count, 7);
    EXPECT_EQ(face_corners(face(0)), 4);
    EXPECT_EQ(face(0).type, FT_FLATLIT4);
    EXPECT_EQ(face(0).colour, 255);
    EXPECT_EQ(second_pick.face, -1) << "the removed face's pick is cleared";
    EXPECT_NE(object_table[0].vertices[0].nz, 0.0) << "normals recomputed";

    // Two quads; a quad and a triangle; a line and a triangle.
    object_table[0].faces.push_back(make_face(4, FT_FLAT4, 0, 0, 1, 4, 3));
    // The quad just appended sits at index 7 and this line at index 8; face_count is set to match
    // by hand.
    object_table[0].faces.push_back(make_face(2, FT_LINE, 0, 0, 1));
    object_table[0].face_count = 9;
    // Fills a pick record straight from a face, with shown type and colour equal to its own,
    // bypassing the mouse handlers.
    auto set_pick = [](QUAD_PICK& p, int f) {
        const EDIT_FACE& x = object_table[0].faces[size_t(f)];
        p.object = 0, p.face = f, p.flags = x.flags;
        std::memcpy(p.vertex, x.vertex, sizeof p.vertex);
        p.type = p.shown_type = x.type;
        p.colour = p.shown_colour = x.colour;
    };
    // Face 0 is the quad made by the join above, and face 7 is the appended quad.
    set_pick(first_pick, 0);
    set_pick(second_pick, 7);
    join_picked_polys();
    EXPECT_STREQ(status_line.text, "Cant Join 2 Quads Yet!");
    set_pick(second_pick, 2);
    join_picked_polys();
    EXPECT_STREQ(status_line.text, " Cant join Quad to Triangle Yet");
    set_pick(first_pick, 8);
    // Setting the status to "-" first shows that a line with a triangle leaves the status
    // untouched.
    show_status("-");
    join_picked_polys();
    EXPECT_STREQ(status_line.text, "-");
}

TEST_F(ManualQuads, StalePicksAfterDelNodeOrALoadTouchNothing) {
    grid(0);
    auto at = face_points();
    box_script_answer(1);
    manual_quadify_on();
    click(at[4], 1);
    ASSERT_EQ(face(4).colour, 2);
    // The model is replaced by another with a textured face at that index.
    reset_object_model();
    grid(0);
    face(4).type = FT_GTMAP3;
    face(4).colour = 0x0003;
    compile_all();
    click({0, 700}, 1);  // no face there: the old pick stays as it was
    click(at[5], 1);     // a new pick: the stale one is not "restored"
    // The pick made on the old model must not write its saved type and colour into the new face 4.
    EXPECT_EQ(face(4).type, FT_GTMAP3);
    EXPECT_EQ(face(4).colour, 0x0003);
    EXPECT_EQ(face(5).colour, 2);
}

TEST_F(ManualQuads, AQuadifyPassClearsBothPicks) {
    grid(0);
    auto at = face_points();
    show_quad_marks();
    click(at[0], 1);
    click(at[1], 2);
    box_script_answer(1);
    // A pass removes faces and shifts indices, and both picks must end up cleared.
    quadify_all(1.0);
    EXPECT_EQ(first_pick.face, -1);
    EXPECT_EQ(second_pick.face, -1);
}

TEST_F(ManualQuads, StateFourAndKeyJReachTheHandlers) {
    // Left and right clicks in state 4 must reach the two pick handlers that click() calls.
    EXPECT_EQ(state_row(4)->left, pick_first_poly);
    EXPECT_EQ(state_row(4)->right, pick_second_poly);
    // Key code 0x24 must have a row in key_table whose handler is the join command.
    const int row = find_key_row(key_table, 0, 0x24);
    ASSERT_GE(row, 0);
    EXPECT_EQ(key_table[row].handler, static_cast<void (*)()>(join_picked_polys));
}

}  // namespace
