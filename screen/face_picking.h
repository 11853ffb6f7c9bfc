// Face picking: the face under the mouse in the 3D view, found by letting
// the renderer draw every visible face nearest first over one marker pixel.
// The picking image is drawn into the screen but never presented.
#pragma once

#include "platform/platform.h"
#include "model/mesh_buffer.h"

enum {
    PICK_MARKER = 254,        // the marker pixel before drawing
    PICK_COLOUR = 255,        // every picking polygon
    PICK_RECORD_WORDS = 7,    // v0..v3, colour, object slot, face index
    PICK_DRAW_WORDS = 13      // kind 2, 4 corners, 8 coordinates, colour; object slot, face index
};

struct FACE_PICKING {
    sint32 picked_flag = 0;    // 1 when the last pick found a face
    sint32 picked_object = 0;  // its object slot
    sint32 picked_face = 0;    // its index in the object's faces
    MESH_BUFFER pick_mesh;     // one object's picking mesh, sized to it
    uint8* marker = nullptr;   // the marker pixel while a pick runs
};
extern FACE_PICKING face_picking;
void reset_face_picking();

inline sint32& picked_flag = face_picking.picked_flag;
inline sint32& picked_object = face_picking.picked_object;
inline sint32& picked_face = face_picking.picked_face;

// Picks at the current event's mouse position, then redraws the view.
void pick_face();
// The same at a given screen position.
void pick_face_at(int x, int y);

// The placement walk of print_node_tree, listing the picking faces of every
// used and shown slot.
void pick_node_tree(int slot);
// The picking mesh of one slot: header, flags, vertices, M = 0, then one
// record per face of 2, 3 or 4 corners whose vertex numbers are in range;
// F is the number of records written.
void build_pick_mesh(int slot);
// Projects the picking mesh and appends its faces to the draw list.
void list_pick_faces();
// Culls one record and appends its draw record; returns the next record.
const sint16* add_pick_face(const sint16* record);
// Draws the sorted records nearest first until the marker turns 255.
void find_picked_face();
