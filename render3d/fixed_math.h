// Fixed-point maths and the matrix stack.
// Numbers carry 14 fractional bits (16384 = 1.0) in signed 32-bit integers;
// angles run 65536 units per turn and only their low 16 bits count.
#pragma once

#include "platform/platform.h"

enum {
    FIXED_SHIFT = 14,
    FIXED_ONE = 16384,
    ANGLE_QUARTER = 0x4000,
    ANGLE_HALF = 0x8000,
    SINE_TABLE_SIZE = 1025,
    ATAN_TABLE_SIZE = 2049,
    MATRIX_STACK_SIZE = 64  // camera, a 60-deep object chain and the markers
};

// Quarter-wave sine, 16384 * sin(i * 90 / 1024 degrees), and the arctangent
// of i / 2048 in angle units. Built at compile time from basic arithmetic
// only, so they do not depend on the maths library.
extern const sint16 (&SINE_TABLE)[SINE_TABLE_SIZE];
extern const sint16 (&ATAN_TABLE)[ATAN_TABLE_SIZE];
extern const sint32 ATAN_OCTANT_BASE[8];

// Rows of three rotation entries (14-bit) and one translation entry
// (world units * 16384): m[r][0..2] rotation, m[r][3] translation.
// Row 2 gives view depth, rows 0 and 1 the horizontal and vertical view axes.
struct MATRIX_3X4 {
    sint32 m[3][4];
};

// A placement: world position and three rotation angles.
struct POSITION_3D {
    sint32 x, y, z;
    sint16 rot_x, rot_y, rot_z;
};

sint32 fixed_sin(sint32 angle);
sint32 fixed_cos(sint32 angle);
// Angle 0..65535 of the vector (x, y), from +x toward +y.
sint32 fixed_atan2(sint32 x, sint32 y);
// floor(sqrt(n)) for n >= 0, 0 for n < 0.
sint32 int_sqrt(sint32 n);

// --- Matrix stack -------------------------------------------------------------
// A fixed array of placements; matrix_depth is the current (top) slot.
struct MATRIX_STACK {
    MATRIX_3X4 matrix_stack[MATRIX_STACK_SIZE];
    sint32 matrix_depth;
};
inline MATRIX_3X4& top_matrix(MATRIX_STACK& s) { return s.matrix_stack[s.matrix_depth]; }

// The routines below act on a given stack; the forms without one act on the
// renderer's own stack (render_context.h, current_matrix() its top slot).
int push_matrix(MATRIX_STACK& s);
int push_unit_matrix(MATRIX_STACK& s);
int pop_matrix(MATRIX_STACK& s);
void rotate_x(MATRIX_STACK& s, sint32 angle);
void rotate_y(MATRIX_STACK& s, sint32 angle);
void rotate_z(MATRIX_STACK& s, sint32 angle);
void rotate_yxz(MATRIX_STACK& s, sint32 angle_y, sint32 angle_x, sint32 angle_z);
sint32 translate_rel(MATRIX_STACK& s, sint32 x, sint32 y, sint32 z);

// Empties the stack and builds slot 0 and the camera matrix from p.
void set_camera(const POSITION_3D& p);
// Copies the current matrix into the next slot and makes it current.
// 1 done, 0 refused (stack full; nothing written).
int push_matrix();
// Makes the next slot current with an identity rotation; its translation
// keeps whatever the slot held. 1 done, 0 refused (stack full).
int push_unit_matrix();
// Steps back one slot. 1 done, 0 refused (already at slot 0).
int pop_matrix();

// Post-multiply the current rotation by a rotation about one axis.
void rotate_x(sint32 angle);
void rotate_y(sint32 angle);
void rotate_z(sint32 angle);
void rotate_yxz(sint32 angle_y, sint32 angle_x, sint32 angle_z);

// Moves the current translation by the rotated offset. 1 when it stays
// within the far distance, else 0 (nothing acts on it).
sint32 translate_rel(sint32 x, sint32 y, sint32 z);
// Sets the current translation to the view position of a world point.
void translate_abs(sint32 x, sint32 y, sint32 z);
// The x, y, z angles that rebuild the current rotation through rotate_yxz.
void get_matrix_angles(sint16 out[3]);
