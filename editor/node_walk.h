// The one walk of the object tree that the redraw, fit_view and face picking
// make. Child lists may have been broken by edits, so each slot is entered
// once, children outside the object count are skipped, and a refused matrix
// push ends that descent.
#pragma once

#include <algorithm>

#include "editor/build_object.h"
#include "editor/object_model.h"
#include "render3d/render3d.h"

// A node's placement under its parent: offset in output units, rotation in
// angle units.
inline void place_node(const EDIT_OBJECT& obj) {
    translate_rel(round_to_int(obj.offset.x * scale_factor), round_to_int(obj.offset.y * scale_factor),
                  round_to_int(obj.offset.z * scale_factor));
    rotate_yxz(round_to_int(obj.rotation.y * 10430.0), round_to_int(obj.rotation.x * 10430.0),
               round_to_int(obj.rotation.z * 10430.0));
}

template <class VISIT>
void walk_node(bool (&visited)[MAX_OBJECTS], int slot, VISIT& visit) {
    if (slot < 0 || slot >= MAX_OBJECTS || visited[slot]) return;
    visited[slot] = true;
    const EDIT_OBJECT& obj = object_table[slot];
    if (!push_matrix()) return;
    place_node(obj);
    visit(slot);
    const int children = std::clamp<sint32>(obj.child_count, 0, MAX_OBJECTS);
    for (int i = 0; i < children; i++) {
        int child = obj.children[i];
        if (child < 0 || child >= object_count) continue;
        walk_node(visited, child, visit);
    }
    pop_matrix();
}

// Visits slot and its descendants in child-list order, each under its
// placement; visit(slot) runs with the node's matrix current.
template <class VISIT>
void walk_tree(int slot, VISIT visit) {
    bool visited[MAX_OBJECTS] = {};
    walk_node(visited, slot, visit);
}
