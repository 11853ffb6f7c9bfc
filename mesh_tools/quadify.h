// Joining triangle pairs into quads: the automatic pass over every shown
// object within an angle tolerance, and the manual join of two faces picked
// with the mouse in manual quad mode (editor state 4).
#pragma once

#include <cstddef>

#include "platform/platform.h"
#include "winsys/screen.h"

struct EDIT_OBJECT;
struct EDIT_FACE;

enum {
    QUAD_STATE = 4,
    QUAD_TOLERANCE_ENTRIES = 13,
    // The join question: the angle goes over the blanks from this character.
    ANGLE_TEXT_COLUMN = 9,
    ANGLE_QUESTION_SIZE = 48
};

// One button's pick, with the face as it was before the pick coloured it, so
// the colouring can be given back (and a pick whose face has since changed
// or gone is seen as stale).
struct QUAD_PICK {
    sint32 face = -1;
    sint32 object = -1;
    uint32 flags = 0;
    sint16 vertex[4] = {};
    sint16 type = 0, colour = 0;            // before the pick
    sint16 shown_type = 0, shown_colour = 0;  // what the pick gave it
};

struct QUADIFY_STATE {
    QUAD_PICK first, second;  // left and right button
    sint32 quads_shown = 0;
};
extern QUADIFY_STATE quadify_state;
void reset_quadify_state();

inline QUAD_PICK& first_pick = quadify_state.first;
inline QUAD_PICK& second_pick = quadify_state.second;
inline sint32& quads_shown = quadify_state.quads_shown;

// --- The pair test and the merge ---------------------------------------------------
// True when the two faces are triangles whose corners all lie inside the
// object and that share an edge walked in opposite directions.
bool quad_pair_shares_edge(const EDIT_OBJECT& obj, const EDIT_FACE& a, const EDIT_FACE& b);
// The angle between the faces' normals in degrees, 0 to 180 (a degenerate
// face gives 180). Only for faces that passed quad_pair_shares_edge.
double quad_pair_angle(const EDIT_OBJECT& obj, const EDIT_FACE& a, const EDIT_FACE& b);
// Shared edge and angle within the tolerance.
bool quad_pair_test(const EDIT_OBJECT& obj, const EDIT_FACE& a, const EDIT_FACE& b, double tolerance);
// The quad's corners (s, free corner of B, e, free corner of A) for the first
// shared edge of A in the order a0-a1, a2-a0, a1-a2; false when none.
bool quad_merge_corners(const EDIT_FACE& a, const EDIT_FACE& b, sint16 out[4]);
// A becomes the quad the automatic pass makes (GOURAUD4, colour 255, saved
// type 5 and colour 255); false (A unchanged) when they share no edge.
bool merge_quad_pair(EDIT_FACE& a, const EDIT_FACE& b);

// One object's pass: each triangle joined with the lowest later remaining
// face that passes, removed faces compacted once. Returns faces removed.
sint32 quadify_object(EDIT_OBJECT& obj, double tolerance);

// --- Commands ----------------------------------------------------------------------
void quadify_all(double tolerance);
struct QUAD_TOLERANCE_ENTRY {
    const char* entry;   // the panel text
    const char* status;  // shown before the pass
    double tolerance;
    HANDLER handler;
};
extern const QUAD_TOLERANCE_ENTRY quad_tolerance_entries[QUAD_TOLERANCE_ENTRIES];

void manual_quadify_on();
int manual_quadify_on(void* arg);
void show_quad_marks();
int show_quad_marks(void* arg);
void hide_quad_marks();
int hide_quad_marks(void* arg);
void pick_first_poly();
void pick_second_poly();
void join_picked_polys();
int join_picked_polys(void* arg);

// The join question with the angle written in (integer part, five decimals
// truncated).
void angle_question(double angle, char out[ANGLE_QUESTION_SIZE]);
// True when the pick names a face with the corners and flags it had when
// picked (a face since joined, removed or replaced is not it).
bool quad_pick_valid(const QUAD_PICK& pick);
