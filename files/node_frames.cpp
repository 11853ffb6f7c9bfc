/*
 * Reads one PDA.FRAME block of node matrices into the shared node_frames table and turns its
 * entries into per-node offsets and angles. read_node_frame writes an origin entry at index
 * node_count and one entry per node block, and converts each from file axes to editor axes.
 * Callers then fold pivots into the translations with add_pivot_to_translation before calling
 * node_offset and node_rotation, which both measure an entry against its parent's entry.
 * check_node_values refuses results that are not finite, pointing at the block line that the last
 * frame read stored.
 */
#include "files/node_frames.h"

#include <cmath>

#include "files/text_scanner.h"

NODE_FRAMES node_frames;

void reset_node_frames() { node_frames = NODE_FRAMES{}; }

namespace {
// Index map that exchanges axes 1 and 2; it is its own inverse, so an identity matrix stays the
// identity after convert_entry.
const int swap_yz[3] = {0, 2, 1};

void set_identity(NODE_MATRIX& e) {
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) e.m[r][c] = r == c ? 16384.0 : 0.0;
    e.t[0] = e.t[1] = e.t[2] = 0.0;
}

// File axes (a, b, c) to editor axes: rows and columns 1 and 2 exchanged,
// the translation (-a, -c, -b).
void convert_entry(NODE_MATRIX& e) {
    // A copy is needed because the swap reads cells of e that the loop has already overwritten.
    NODE_MATRIX file = e;
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) e.m[r][c] = file.m[swap_yz[r]][swap_yz[c]];
    // Example: a file translation of (1, 2, 3) becomes (-1, -3, -2).
    e.t[0] = -file.t[0];
    e.t[1] = -file.t[2];
    e.t[2] = -file.t[1];
}

// Three column lines then the translation line; p at the first column line.
const uint8* read_entry(const uint8* p, NODE_MATRIX& e) {
    // Each of the three lines is one column j of M, so line j's three numbers go down rows 0 to 2.
    for (int j = 0; j < 3; j++) {
        double col[3];
        if (!scan_float_fields(p, 3, col)) return nullptr;
        for (int r = 0; r < 3; r++) e.m[r][j] = col[r];
        p = next_line(p);
    }
    if (!scan_float_fields(p, 3, e.t)) return nullptr;
    return next_line(p);
}

const NODE_MATRIX& parent_entry(sint32 parent, sint32 node_count) {
    // A parent outside 0 .. node_count-1 uses the origin's entry; for example, parent -1 with
    // node_count 5 uses entry 5. The second clamp keeps the index inside the array even for a
    // node_count out of range.
    sint32 q = parent;
    if (q < 0 || q >= node_count) q = node_count;
    if (q < 0 || q >= NODE_MATRIX_ENTRIES) q = NODE_MATRIX_ENTRIES - 1;
    return node_frames.node_matrix[q];
}

bool valid_entry(int node) { return node >= 0 && node < NODE_MATRIX_ENTRIES; }
}  // namespace

const uint8* read_node_frame(const uint8* from, sint32 node_count, sint32 origin) {
    if (node_count < 0 || node_count > MAX_OBJECTS) {
        scan_refuse(from, "%d nodes in a frame, at most %d", node_count, MAX_OBJECTS);
        return nullptr;
    }
    const uint8* key = find_text("PDA.FRAME ", from);
    if (!key) {
        scan_refuse(from, "no \"PDA.FRAME \" block");
        return nullptr;
    }
    const uint8* p = next_line(key);
    // The origin's entry sits just past the node entries; the range check above keeps index
    // node_count inside the array, since it is at most MAX_OBJECTS.
    NODE_MATRIX& o = node_frames.node_matrix[node_count];
    if (origin) {
        // The origin's matrix lines are read and then replaced by the identity.
        if (p >= text_scanner.end) {
            scan_refuse(p, "the frame ends before its origin block");
            return nullptr;
        }
        // next_line skips the origin's name line; only the translation from the four matrix lines
        // is kept.
        p = read_entry(next_line(p), o);
        if (!p) return nullptr;
        double t[3] = {o.t[0], o.t[1], o.t[2]};
        set_identity(o);
        o.t[0] = t[0], o.t[1] = t[1], o.t[2] = t[2];
    } else {
        set_identity(o);
    }
    convert_entry(o);
    // Matched by name, two blocks could land on one entry and leave another
    // with an older frame's values.
    bool filled[NODE_MATRIX_ENTRIES] = {};
    // Cleared after the origin's entry is read, so the origin's line stays null and no pointer
    // from an earlier frame survives.
    for (const uint8*& line : node_frames.block_line) line = nullptr;
    for (sint32 i = 0; i < node_count; i++) {
        if (p >= text_scanner.end || text_starts_with("PDA.FRAME ", p)) {
            scan_refuse(p, "the frame holds %d of %d node blocks", i, node_count);
            return nullptr;
        }
        // A name that matches nothing, or an index out of range, falls back to the block's
        // position. Because duplicates are refused, node_count blocks fill node_count distinct
        // entries, so a finished loop has rewritten every entry below node_count.
        int target = match_node_name(p, i);
        if (target < 0 || target >= node_count) target = i;
        if (filled[target]) {
            char name[OBJECT_NAME_SIZE];
            // The name is copied from one character past the line start unless the line is empty.
            copy_name(at_line_end(p) ? p : p + 1, name);
            scan_refuse(p, "block \"%s\" is a second block for node %d", name, target);
            return nullptr;
        }
        filled[target] = true;
        node_frames.block_line[target] = p;
        NODE_MATRIX& e = node_frames.node_matrix[target];
        p = read_entry(next_line(p), e);
        if (!p) return nullptr;
        convert_entry(e);
    }
    return p;
}

bool finite_vector(const EDIT_VECTOR& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

int check_node_values(int node, const char* name, const EDIT_VECTOR& offset, const EDIT_VECTOR& rotation) {
    if (finite_vector(offset) && finite_vector(rotation)) return 1;
    const uint8* at = valid_entry(node) ? node_frames.block_line[node] : nullptr;
    // The offset is reported when it is the value that is not finite; otherwise the rotation is
    // reported. The refusal points at the node's block line, which is null for an invalid node.
    return scan_refuse(at, "node %s: its frame gives %s (%g, %g, %g), too large to use", name,
                       finite_vector(offset) ? "a rotation of" : "an offset of",
                       finite_vector(offset) ? rotation.x : offset.x, finite_vector(offset) ? rotation.y : offset.y,
                       finite_vector(offset) ? rotation.z : offset.z);
}

void add_pivot_to_translation(int node, const EDIT_VECTOR& pivot) {
    if (!valid_entry(node)) return;
    NODE_MATRIX& e = node_frames.node_matrix[node];
    const double p[3] = {pivot.x, pivot.y, pivot.z};
    for (int r = 0; r < 3; r++)
        e.t[r] += (e.m[r][0] * p[0] + e.m[r][1] * p[1] + e.m[r][2] * p[2]) / 16384.0;
}

void subtract_pivot(EDIT_OBJECT& obj) {
    for (EDIT_VERTEX& v : obj.vertices) {
        v.x -= obj.pivot.x;
        v.y -= obj.pivot.y;
        v.z -= obj.pivot.z;
    }
}

EDIT_VECTOR node_offset(int node, sint32 parent, sint32 node_count) {
    if (!valid_entry(node)) return EDIT_VECTOR{0, 0, 0};
    const NODE_MATRIX& n = node_frames.node_matrix[node];
    const NODE_MATRIX& p = parent_entry(parent, node_count);
    double d[3] = {n.t[0] - p.t[0], n.t[1] - p.t[1], n.t[2] - p.t[2]};
    double o[3];
    // Multiplies the difference by the transpose of the parent's M and rescales by 16384. With an
    // identity parent and d = (10, 0, 0), the offset is (10, 0, 0).
    for (int c = 0; c < 3; c++) o[c] = (p.m[0][c] * d[0] + p.m[1][c] * d[1] + p.m[2][c] * d[2]) / 16384.0;
    return EDIT_VECTOR{o[0], o[1], o[2]};
}

EDIT_VECTOR node_rotation(int node, sint32 parent, sint32 node_count) {
    if (!valid_entry(node)) return EDIT_VECTOR{0, 0, 0};
    const NODE_MATRIX& n = node_frames.node_matrix[node];
    const NODE_MATRIX& p = parent_entry(parent, node_count);
    double R[3][3];
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            R[r][c] = (p.m[0][r] * n.m[0][c] + p.m[1][r] * n.m[1][c] + p.m[2][r] * n.m[2][c]) / 16384.0;
    // For R equal to 16384 × identity, y = atan2(0, 16384) = 0, x = 0 and z = atan2(0, 16384) = 0.
    double y = std::atan2(R[0][2], R[2][2]);
    double x = -std::atan2(R[1][2], std::sqrt(R[0][2] * R[0][2] + R[2][2] * R[2][2]));
    double z = std::atan2(std::sin(y) * R[2][1] - std::cos(y) * R[0][1],
                          std::cos(y) * R[0][0] - std::sin(y) * R[2][0]);
    return EDIT_VECTOR{x, y, z};
}
