/*
 * Joins pairs of triangles that share an edge, walked in opposite directions, into quads. This
 * happens either automatically over the used, shown slots within a chosen angle tolerance, or by
 * hand from two mouse picks. The automatic path runs quadify_all, then quadify_object for each
 * slot; quadify_object checks candidate pairs with quad_pair_test, merges them with
 * merge_quad_pair and then packs the face list. The manual path turns on quad mode, records each
 * click in first_pick or second_pick and paints that face, and join_picked_polys merges the two
 * after a yes to the angle question. A pick keeps a copy of its face's flags and corners, so a
 * face that has changed or moved no longer matches it; quadify_all clears both picks whenever it
 * removed faces.
 */
#include "mesh_tools/quadify.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "model/build_object.h"
#include "model/editor_settings.h"
#include "screen/face_picking.h"
#include "screen/object_list.h"
#include "model/object_model.h"
#include "screen/shell.h"
#include "render3d/face_types.h"
#include "winsys/winsys.h"

QUADIFY_STATE quadify_state;

// Assigning a value-initialised QUADIFY_STATE puts every member back to zero or its default.
void reset_quadify_state() { quadify_state = QUADIFY_STATE{}; }

namespace {

// Degrees = radians x this value; it turns the result of acos into degrees.
const double DEGREES_PER_RADIAN = 57.29577951;

bool is_triangle(const EDIT_FACE& f) { return face_corners(f) == 3; }
bool is_quad(const EDIT_FACE& f) { return face_corners(f) == 4; }

// A triangle whose three corners the object owns.
bool owned_triangle(const EDIT_OBJECT& obj, const EDIT_FACE& f) {
    // Besides having exactly three corners, every corner index must lie below both vertex_count
    // and vertices.size(). This keeps vertex lookups and the edge buckets in quadify_object in
    // range.
    if (!is_triangle(f)) return false;
    for (int c = 0; c < 3; c++)
        if (f.vertex[c] < 0 || f.vertex[c] >= obj.vertex_count || size_t(f.vertex[c]) >= obj.vertices.size())
            return false;
    return true;
}

// Corner k of a triangle's edge j: edges run v0-v1, v1-v2, v2-v0.
sint16 edge_from(const EDIT_FACE& f, int j) { return f.vertex[j]; }
// Edge j runs from corner j to corner (j + 1) % 3, so edge 2 runs from v2 back to v0.
sint16 edge_to(const EDIT_FACE& f, int j) { return f.vertex[(j + 1) % 3]; }

// Unit normal (P0 - P1) x (P2 - P1); NaN components for a degenerate face.
void unit_normal(const EDIT_OBJECT& obj, const EDIT_FACE& f, double n[3]) {
    // The corner indices are used unchecked; in every caller shown, quad_pair_shares_edge has
    // already accepted both faces as owned triangles.
    const EDIT_VERTEX& p0 = obj.vertices[size_t(f.vertex[0])];
    const EDIT_VERTEX& p1 = obj.vertices[size_t(f.vertex[1])];
    const EDIT_VERTEX& p2 = obj.vertices[size_t(f.vertex[2])];
    const double ax = p0.x - p1.x, ay = p0.y - p1.y, az = p0.z - p1.z;
    const double bx = p2.x - p1.x, by = p2.y - p1.y, bz = p2.z - p1.z;
    n[0] = ay * bz - az * by;
    n[1] = az * bx - ax * bz;
    n[2] = ax * by - ay * bx;
    // A zero-length normal (collinear or repeated corners) makes every component NaN rather than
    // dividing by zero.
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int i = 0; i < 3; i++) n[i] = length > 0 ? n[i] / length : std::nan("");
}

// A slot counts only when its index is within the table and its entry is marked used.
bool slot_in_use(sint32 slot) { return slot >= 0 && slot < MAX_OBJECTS && object_table[slot].used; }

void clear_pick(QUAD_PICK& pick) { pick = QUAD_PICK{}; }

}  // namespace

// --- Pair test and merge -----------------------------------------------------------------

bool quad_pair_shares_edge(const EDIT_OBJECT& obj, const EDIT_FACE& a, const EDIT_FACE& b) {
    if (!owned_triangle(obj, a) || !owned_triangle(obj, b)) return false;
    // An edge counts as shared only when a's edge i runs opposite to b's edge j. E.g. a = (0,1,2)
    // and b = (1,0,3) share 0-1, but b = (0,1,3) does not.
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            if (edge_from(a, i) == edge_to(b, j) && edge_to(a, i) == edge_from(b, j)) return true;
    return false;
}

double quad_pair_angle(const EDIT_OBJECT& obj, const EDIT_FACE& a, const EDIT_FACE& b) {
    double na[3], nb[3];
    unit_normal(obj, a, na);
    unit_normal(obj, b, nb);
    // The dot product of two unit normals is the cosine of the angle between them. A NaN from a
    // degenerate face becomes -1, i.e. 180 degrees, so such a pair passes only at a tolerance of
    // 180 or more. The clamp keeps rounding just past plus or minus 1 from making acos return NaN.
    double d = na[0] * nb[0] + na[1] * nb[1] + na[2] * nb[2];
    if (std::isnan(d)) d = -1;
    d = std::min(1.0, std::max(-1.0, d));
    return std::acos(d) * DEGREES_PER_RADIAN;
}

bool quad_pair_test(const EDIT_OBJECT& obj, const EDIT_FACE& a, const EDIT_FACE& b, double tolerance) {
    if (!quad_pair_shares_edge(obj, a, b)) return false;
    // The angle from acos lies in 0..180, so the pair passes when the two normals differ by at
    // most the tolerance; e.g. coplanar faces give 0.
    return std::fabs(quad_pair_angle(obj, a, b)) <= tolerance;
}

bool quad_merge_corners(const EDIT_FACE& a, const EDIT_FACE& b, sint16 out[4]) {
    if (!is_triangle(a) || !is_triangle(b)) return false;
    // The edges of a are tried in this order, and the first one that b walks in reverse decides
    // the quad.
    static const int order[3] = {0, 2, 1};  // a0-a1, a2-a0, a1-a2
    for (int k : order) {
        const sint16 s = edge_from(a, k), e = edge_to(a, k), free_a = a.vertex[(k + 2) % 3];
        for (int j = 0; j < 3; j++) {
            if (edge_from(b, j) != e || edge_to(b, j) != s) continue;
            // Trace: for a = (0,1,2) and b = (1,0,3), k = 0 gives s = 0, e = 1 and free_a = 2, and
            // b's edge 0 runs 1 to 0. The result is (0,3,1,2): b's free corner sits between the
            // shared ends and a's free corner comes last.
            out[0] = s;
            out[1] = b.vertex[(j + 2) % 3];
            out[2] = e;
            out[3] = free_a;
            return true;
        }
    }
    return false;
}

bool merge_quad_pair(EDIT_FACE& a, const EDIT_FACE& b) {
    sint16 corners[4];
    if (!quad_merge_corners(a, b, corners)) return false;
    // Only a changes: it takes the four corners, its corner-count bits are set to 4 with the other
    // flags kept, and both its current and saved type and colour are overwritten. The caller must
    // remove b.
    std::memcpy(a.vertex, corners, sizeof corners);
    a.flags = (a.flags & ~uint32(FACE_CORNERS)) | 4u;
    a.type = a.saved_type = FT_GOURAUD4;
    a.colour = a.saved_colour = 255;
    return true;
}

// An index of directed edges gives each triangle the faces that could pair
// with it; taking the lowest later remaining one that passes is what a scan
// of every later face in order would take, without the quadratic cost. The
// edges are bucketed by their first corner (a counting sort, faces in order
// within a bucket), so building and looking up stay linear.
sint32 quadify_object(EDIT_OBJECT& obj, double tolerance) {
    const size_t n = obj.faces.size();
    // A negative vertex_count gives 0 buckets. owned_triangle keeps every indexed corner below
    // this count.
    const size_t vertices = std::min(size_t(std::max(obj.vertex_count, 0)), obj.vertices.size());
    struct EDGE_END {
        uint32 to;
        uint32 face;
    };
    // Counting sort: first[v + 1] counts the edges that start at v, and after the prefix sum
    // first[v] is where bucket v starts. E.g. one triangle (0,1,2) over 3 vertices counts
    // [0,1,1,1], which becomes [0,1,2,3].
    std::vector<uint32> first(vertices + 1, 0);
    for (size_t f = 0; f < n; f++)
        if (owned_triangle(obj, obj.faces[f]))
            for (int j = 0; j < 3; j++) first[size_t(edge_from(obj.faces[f], j)) + 1]++;
    for (size_t v = 0; v < vertices; v++) first[v + 1] += first[v];
    std::vector<EDGE_END> edges(first[vertices]);
    // fill holds each bucket's next write position. Faces are visited in order, so each bucket
    // lists its faces in ascending order.
    std::vector<uint32> fill(first.begin(), first.end() - 1);
    for (size_t f = 0; f < n; f++) {
        const EDIT_FACE& face = obj.faces[f];
        if (!owned_triangle(obj, face)) continue;
        for (int j = 0; j < 3; j++)
            edges[fill[size_t(edge_from(face, j))]++] = EDGE_END{uint32(edge_to(face, j)), uint32(f)};
    }

    // removed marks the partners that were absorbed. Only faces after i are taken as partners, and
    // face i becomes a quad once merged, so no face takes part in two merges.
    std::vector<uint8> removed(n, 0);
    std::vector<uint32> candidates;
    sint32 removed_count = 0;
    for (size_t i = 0; i < n; i++) {
        if (removed[i] || !owned_triangle(obj, obj.faces[i])) continue;
        const EDIT_FACE& a = obj.faces[i];
        candidates.clear();
        for (int j = 0; j < 3; j++) {
            // Faces with the edge walked the other way: from a's end to its start.
            const size_t from = size_t(edge_to(a, j));
            const uint32 to = uint32(edge_from(a, j));
            // The bucket of a's end vertex is scanned, keeping only edges that end at a's start
            // and belong to later faces still present.
            for (uint32 e = first[from]; e < first[from + 1]; e++)
                if (edges[e].to == to && edges[e].face > i && !removed[edges[e].face])
                    candidates.push_back(edges[e].face);
        }
        // After sorting, the lowest index that passes wins. A face that shares two edges with a
        // can be listed twice; the break after the first merge makes this harmless.
        std::sort(candidates.begin(), candidates.end());
        for (uint32 l : candidates) {
            if (!quad_pair_test(obj, obj.faces[i], obj.faces[l], tolerance)) continue;
            if (!merge_quad_pair(obj.faces[i], obj.faces[l])) continue;
            removed[l] = 1;
            removed_count++;
            break;
        }
    }
    // With nothing merged, the face list and face_count are left as they were.
    if (removed_count == 0) return 0;
    size_t to = 0;
    // Survivors are packed in their original order, and face_count is kept equal to the vector's
    // size.
    for (size_t f = 0; f < n; f++)
        if (!removed[f]) obj.faces[to++] = obj.faces[f];
    obj.faces.resize(to);
    obj.face_count = sint32(to);
    return removed_count;
}

// --- Automatic join ------------------------------------------------------------------------

void quadify_all(double tolerance) {
    // Declining changes nothing. Otherwise each used, shown slot among all MAX_OBJECTS slots is
    // quadified and compiled, even when nothing in it merged.
    if (system_request("Quadify Everything ?", 0, 0, 15) != 1) return;
    sint32 removed = 0;
    for (int slot = 0; slot < MAX_OBJECTS; slot++) {
        EDIT_OBJECT& obj = object_table[slot];
        if (!obj.used || !obj.shown) continue;
        removed += quadify_object(obj, tolerance);
        build_object(slot, nullptr);
    }
    // Faces moved: no pick names what it named.
    if (removed > 0) {
        clear_pick(first_pick);
        clear_pick(second_pick);
    }
    show_list_panel();
    show_status("Ready........");
}

namespace {
// Declared here so the table below can take the address of each instance before its body appears.
template <int N>
int quadify_entry(void*);
}  // namespace

// The status keeps the entry's number as printed: "0.1 DEGREE" gives
// "Making Quads: 0.1 Degrees Tolerance...".
const QUAD_TOLERANCE_ENTRY quad_tolerance_entries[QUAD_TOLERANCE_ENTRIES] = {
    {"0.1 DEGREE", "Making Quads: 0.1 Degrees Tolerance...", 0.1, quadify_entry<0>},
    {"0.2 DEGREE", "Making Quads: 0.2 Degrees Tolerance...", 0.2, quadify_entry<1>},
    {"0.5 DEGREE", "Making Quads: 0.5 Degrees Tolerance...", 0.5, quadify_entry<2>},
    {"1.0 DEGREE", "Making Quads: 1.0 Degrees Tolerance...", 1.0, quadify_entry<3>},
    {"2.0 DEGREE", "Making Quads: 2.0 Degrees Tolerance...", 2.0, quadify_entry<4>},
    {"3.0 DEGREE", "Making Quads: 3.0 Degrees Tolerance...", 3.0, quadify_entry<5>},
    {"4.0 DEGREE", "Making Quads: 4.0 Degrees Tolerance...", 4.0, quadify_entry<6>},
    {"5.0 DEGREE", "Making Quads: 5.0 Degrees Tolerance...", 5.0, quadify_entry<7>},
    {"6.0 DEGREE", "Making Quads: 6.0 Degrees Tolerance...", 6.0, quadify_entry<8>},
    {"7.0 DEGREE", "Making Quads: 7.0 Degrees Tolerance...", 7.0, quadify_entry<9>},
    {"8.0 DEGREE", "Making Quads: 8.0 Degrees Tolerance...", 8.0, quadify_entry<10>},
    {"9.0 DEGREE", "Making Quads: 9.0 Degrees Tolerance...", 9.0, quadify_entry<11>},
    {"10.0 DEGREE", "Making Quads: 10.0 Degrees Tolerance...", 10.0, quadify_entry<12>},
};

namespace {
// Instance N reads row N of the table for its status text and its tolerance; e.g. quadify_entry<3>
// merges within 1.0 degree.
template <int N>
int quadify_entry(void*) {
    show_status(quad_tolerance_entries[N].status);
    quadify_all(quad_tolerance_entries[N].tolerance);
    return 0;
}
}  // namespace

// --- Manual quad mode ------------------------------------------------------------------------

namespace {
template <class CHANGE>
void change_shown_slots(CHANGE change) {
    // Unlike the whole-model helper in face_commands.cpp, this walks all MAX_OBJECTS slots and
    // compiles slots that have no faces as well.
    for (int slot = 0; slot < MAX_OBJECTS; slot++) {
        EDIT_OBJECT& obj = object_table[slot];
        if (!obj.used || !obj.shown) continue;
        for (EDIT_FACE& f : obj.faces) change(f);
        build_object(slot, nullptr);
    }
}
}  // namespace

void manual_quadify_on() {
    if (system_request("ALL Polygon Info will be LOST, OK?", 0, 0, 15) != 1) return;
    // After a yes, every face of each used, shown slot gets type FT_NULL; colours and flags are
    // kept.
    for (EDIT_OBJECT& obj : object_table)
        if (obj.used && obj.shown)
            for (EDIT_FACE& f : obj.faces) f.type = FT_NULL;
    // Only switched on: a second QUAD ON leaves the outline on.
    wire_flag = 1;
    // def_pointer runs only while a screen is up.
    if (current_screen) def_pointer();
    show_quad_marks();
    editor_state = QUAD_STATE;
    show_status(" Manual Quadify Mode ON ");
}

int manual_quadify_on(void*) {
    manual_quadify_on();
    return 0;
}

void show_quad_marks() {
    change_shown_slots([](EDIT_FACE& f) {
        if (!is_quad(f)) return;
        // A hidden quad becomes highlighted; any other quad has its highlight toggled. So calling
        // this twice in a row on a quad that is not hidden turns its highlight on and then off
        // again.
        if (f.flags & FACE_QUAD_HIDDEN)
            f.flags = (f.flags & ~uint32(FACE_QUAD_HIDDEN)) | FACE_QUAD_HIGHLIGHT;
        else
            f.flags ^= FACE_QUAD_HIGHLIGHT;
    });
    quads_shown = 1;
    editor_state = QUAD_STATE;
}

int show_quad_marks(void*) {
    show_quad_marks();
    return 0;
}

void hide_quad_marks() {
    change_shown_slots([](EDIT_FACE& f) {
        // The hidden bit is toggled, not set, so a second hide shows the quads again.
        if (is_quad(f)) f.flags ^= FACE_QUAD_HIDDEN;
    });
    quads_shown = 0;
    editor_state = QUAD_STATE;
}

int hide_quad_marks(void*) {
    hide_quad_marks();
    return 0;
}

// --- Picks --------------------------------------------------------------------------------------

bool quad_pick_valid(const QUAD_PICK& pick) {
    // A pick stays valid only while its index is in range of both face_count and faces, and the
    // face there still has the flags and corners copied when it was picked. A merge, deletion or
    // reorder that changes these drops the pick.
    if (pick.face < 0 || !slot_in_use(pick.object)) return false;
    const EDIT_OBJECT& obj = object_table[pick.object];
    if (pick.face >= obj.face_count || size_t(pick.face) >= obj.faces.size()) return false;
    const EDIT_FACE& f = obj.faces[size_t(pick.face)];
    return f.flags == pick.flags && std::memcmp(f.vertex, pick.vertex, sizeof f.vertex) == 0;
}

namespace {

// Gives the face back what it had; a face picked at type 0 (manual quad
// mode) shows as a plain quad or nothing.
void restore_pick(QUAD_PICK& pick) {
    if (!quad_pick_valid(pick)) return;
    EDIT_FACE& f = object_table[pick.object].faces[size_t(pick.face)];
    // Changed since (another command, the other button): left as it is.
    if (f.type != pick.shown_type || f.colour != pick.shown_colour) return;
    // A face picked at FT_NULL does not get its own colour back: with quads shown a quad becomes
    // FT_FLAT4 in colour 6, otherwise FT_NULL in colour 0.
    if (pick.type == FT_NULL) {
        const bool plain_quad = quads_shown && is_quad(f);
        f.type = plain_quad ? FT_FLAT4 : FT_NULL;
        f.colour = plain_quad ? 6 : 0;
    } else {
        f.type = pick.type;
        f.colour = pick.colour;
    }
    // Only the restored face's slot is compiled.
    build_object(pick.object, nullptr);
}

void pick_poly(QUAD_PICK& pick, sint16 colour) {
    pick_face();
    bool fresh = false;
    if (picked_flag) {
        // A new hit first restores and clears the previous pick on this button, then copies the
        // face. Its original type and colour go into both the saved and the shown fields.
        restore_pick(pick);
        clear_pick(pick);
        picked_flag = 0;
        // Indices from pick_face are checked; a hit out of range leaves the pick cleared.
        if (slot_in_use(picked_object) && picked_face >= 0 &&
            size_t(picked_face) < object_table[picked_object].faces.size()) {
            const EDIT_FACE& f = object_table[picked_object].faces[size_t(picked_face)];
            pick.face = picked_face;
            pick.object = picked_object;
            pick.flags = f.flags;
            std::memcpy(pick.vertex, f.vertex, sizeof pick.vertex);
            pick.type = pick.shown_type = f.type;
            pick.colour = pick.shown_colour = f.colour;
            fresh = true;
        }
    }
    // A click that picks nothing still repaints the older pick, as long as its face is valid and
    // still shows that pick's colours.
    if (!quad_pick_valid(pick)) return;
    EDIT_FACE& f = object_table[pick.object].faces[size_t(pick.face)];
    // An older pick is coloured again only while its face still shows it.
    if (!fresh && (f.type != pick.shown_type || f.colour != pick.shown_colour)) return;
    // Only triangles and quads are painted, as FT_FLAT3 or FT_FLAT4 in the button's colour.
    // shown_type and shown_colour record that paint so restore_pick can tell whether the face was
    // changed since.
    if (!is_triangle(f) && !is_quad(f)) return;
    f.type = is_triangle(f) ? FT_FLAT3 : FT_FLAT4;
    f.colour = colour;
    pick.shown_type = f.type;
    pick.shown_colour = f.colour;
    build_object(pick.object, nullptr);
}

}  // namespace

void pick_first_poly() {
    view_left_click();
    // The left button's pick is painted colour 2, the right button's (pick_second_poly) colour 4.
    pick_poly(first_pick, 2);
}

void pick_second_poly() {
    view_right_click();
    pick_poly(second_pick, 4);
}

// --- JOIN EM ----------------------------------------------------------------------------------

void angle_question(double angle, char out[ANGLE_QUESTION_SIZE]) {
    static const char question[] = "Angle Is                   \n    Join Polygons ?";
    static_assert(sizeof question <= ANGLE_QUESTION_SIZE, "question fits");
    // The template is copied whole, terminator included, so the digits only have to overwrite
    // blanks.
    std::memcpy(out, question, sizeof question);
    // NaN fails the comparison and becomes 0, as do negatives. The 1e9 cap keeps angle x 100000
    // within sint64.
    if (!(angle >= 0)) angle = 0;
    if (angle > 1e9) angle = 1e9;
    // Truncated to five decimals: 12.3456789 gives 1234567, which prints as "12.34567".
    const sint64 scaled = sint64(angle * 100000.0);
    char digits[32];
    const int length = std::snprintf(digits, sizeof digits, "%lld.%05lld", (long long)(scaled / 100000),
                                     (long long)(scaled % 100000));
    // Over the blanks only: the line's end and the second line stay.
    const int room = 27 - ANGLE_TEXT_COLUMN;
    // Digits past column 27 are dropped and the terminator from snprintf is not copied.
    std::memcpy(out + ANGLE_TEXT_COLUMN, digits, size_t(std::min(length, room)));
}

void join_picked_polys() {
    // The checks run in this order, each reporting its own reason on the status line and leaving
    // the faces untouched.
    if (!quad_pick_valid(first_pick) || !quad_pick_valid(second_pick)) {
        show_status("Select Polys with mouse buttons");
        return;
    }
    if (first_pick.object != second_pick.object) {
        show_status("Polygons must be on same node");
        return;
    }
    if (first_pick.face == second_pick.face) {
        show_status("Select Two different polygons");
        return;
    }
    const int slot = first_pick.object;
    EDIT_OBJECT& obj = object_table[slot];
    const EDIT_FACE& one = obj.faces[size_t(first_pick.face)];
    const EDIT_FACE& two = obj.faces[size_t(second_pick.face)];
    if (is_quad(one) && is_quad(two)) {
        show_status("Cant Join 2 Quads Yet!");
        return;
    }
    if ((is_quad(one) && is_triangle(two)) || (is_triangle(one) && is_quad(two))) {
        show_status(" Cant join Quad to Triangle Yet");
        return;
    }
    // Any other corner-count mix, lines for example, ends here without a message.
    if (!is_triangle(one) || !is_triangle(two)) return;

    // The merge goes into the lower-indexed face and the higher one is erased, so the lower index
    // still names the merged face after the erase.
    QUAD_PICK& low = first_pick.face < second_pick.face ? first_pick : second_pick;
    QUAD_PICK& high = first_pick.face < second_pick.face ? second_pick : first_pick;
    EDIT_FACE& a = obj.faces[size_t(low.face)];
    const EDIT_FACE& b = obj.faces[size_t(high.face)];
    sint16 corners[4];
    // Rejected when either face is not an owned triangle or no edge is walked in opposite
    // directions.
    if (!quad_pair_shares_edge(obj, a, b) || !quad_merge_corners(a, b, corners)) {
        show_status("Polygons Do Not Join");
        return;
    }
    char question[ANGLE_QUESTION_SIZE];
    angle_question(quad_pair_angle(obj, a, b), question);
    // The question shows the angle between the normals; any answer but yes changes nothing.
    if (system_request(question, 0, 0, 15) != 1) {
        show_status("Aborted joining of Triangles");
        return;
    }
    // The corners are set as in merge_quad_pair, but the type is FT_FLATLIT4, and the saved type
    // and colour stay as they were.
    std::memcpy(a.vertex, corners, sizeof corners);
    a.flags = (a.flags & ~uint32(FACE_CORNERS)) | 4u;
    a.type = FT_FLATLIT4;
    a.colour = 255;
    obj.faces.erase(obj.faces.begin() + high.face);
    obj.face_count = sint32(obj.faces.size());
    // The erased face's pick is cleared, since its index now names the next face in the list.
    clear_pick(high);
    // Vertex normals for the slot are worked out again before it is compiled.
    calc_vertex_normals(slot);
    build_object(slot, nullptr);
}

int join_picked_polys(void*) {
    join_picked_polys();
    return 0;
}
