// Node frames: the PDA.FRAME block the PDM and PDA files share, read into
// NODE_MATRIX, and the conversion of an entry into an offset from its parent
// and Euler angles relative to it.
#pragma once

#include "platform/platform.h"
#include "model/object_model.h"

enum { NODE_MATRIX_ENTRIES = MAX_OBJECTS + 1, FRAME_BLOCK_LINES = 5 };

// One node's frame in editor axes: M in 14-bit units (16384.0 = 1.0),
// row-major, and its translation in editor units.
struct NODE_MATRIX {
    double m[3][3];
    double t[3];
};

struct NODE_FRAMES {
    // One entry per node; the origin's entry sits at index node count.
    NODE_MATRIX node_matrix[NODE_MATRIX_ENTRIES];
    // The name line of the block each entry came from in the last frame
    // read (null for the origin's and unread entries), for messages.
    const uint8* block_line[NODE_MATRIX_ENTRIES] = {};
    // The value after "PDA-Origin " of the last figure loaded: 0 no origin node.
    sint32 origin_flag = 0;
};
extern NODE_FRAMES node_frames;
void reset_node_frames();

inline NODE_MATRIX (&node_matrix)[NODE_MATRIX_ENTRIES] = node_frames.node_matrix;
inline sint32& origin_flag = node_frames.origin_flag;

// Reads the first "PDA.FRAME " block at or after from for node_count nodes
// (0 to 60), with an origin block when origin is not 0. Each node block goes
// to match_node_name's entry. Returns the position after the last node block,
// or null after a scanner fault (a short block or frame, a malformed number
// line, a second block for one entry).
const uint8* read_node_frame(const uint8* from, sint32 node_count, sint32 origin);

// 1 when every value is finite.
bool finite_vector(const EDIT_VECTOR& v);
// Refuses (0) at the entry's block line when a value computed for the
// node is not finite: a frame's numbers can be finite and their products not.
int check_node_values(int node, const char* name, const EDIT_VECTOR& offset, const EDIT_VECTOR& rotation);

// t += M pivot / 16384 for entry node.
void add_pivot_to_translation(int node, const EDIT_VECTOR& pivot);
// Every vertex of the object minus its pivot.
void subtract_pivot(EDIT_OBJECT& obj);
// Offset of entry node in the frame of its parent's entry (the origin's entry
// for a parent outside 0 .. node_count-1), editor units.
EDIT_VECTOR node_offset(int node, sint32 parent, sint32 node_count);
// Angles x, y, z (radians) of entry node relative to its parent's entry,
// applied in the order Y, X, Z.
EDIT_VECTOR node_rotation(int node, sint32 parent, sint32 node_count);
