// The one walk of the object tree that the redraw, fit_view, face picking and
// the interpolation preview make. Child lists may have been broken by edits,
// so each slot is entered once, children outside the object count are
// skipped, and a refused matrix push ends that descent.
#pragma once

#include <algorithm>

#include "model/build_object.h"
#include "model/object_model.h"
#include "render3d/render3d.h"

// A node's placement under its parent on a stack: offset in output units,
// rotation in angle units.
inline void place_node(MATRIX_STACK& stack, const EDIT_VECTOR& offset, const EDIT_VECTOR& rotation) {
    translate_rel(stack, round_to_int(offset.x * scale_factor), round_to_int(offset.y * scale_factor),
                  round_to_int(offset.z * scale_factor));
    rotate_yxz(stack, round_to_int(rotation.y * 10430.0), round_to_int(rotation.x * 10430.0),
               round_to_int(rotation.z * 10430.0));
}

// Shown, used and compiled: what the view draws of a node.
inline bool node_drawable(const EDIT_OBJECT& obj) { return obj.shown && obj.used && !obj.mesh.empty(); }

inline void place_node(const EDIT_OBJECT& obj) { place_node(render_context, obj.offset, obj.rotation); }

// enter(slot) pushes and places the node, false when refused; leave(slot)
// pops what enter pushed.
template <class ENTER, class VISIT, class LEAVE>
void walk_node(bool (&visited)[MAX_OBJECTS], int slot, ENTER& enter, VISIT& visit, LEAVE& leave) {
    if (slot < 0 || slot >= MAX_OBJECTS || visited[slot]) return;
    visited[slot] = true;
    const EDIT_OBJECT& obj = object_table[slot];
    if (!enter(slot)) return;
    visit(slot);
    const int children = std::clamp<sint32>(obj.child_count, 0, MAX_OBJECTS);
    for (int i = 0; i < children; i++) {
        int child = obj.children[i];
        if (child < 0 || child >= object_count) continue;
        walk_node(visited, child, enter, visit, leave);
    }
    leave(slot);
}

template <class ENTER, class VISIT, class LEAVE>
void walk_tree(int slot, ENTER enter, VISIT visit, LEAVE leave) {
    bool visited[MAX_OBJECTS] = {};
    walk_node(visited, slot, enter, visit, leave);
}

// Visits slot and its descendants in child-list order, each under its
// placement; visit(slot) runs with the node's matrix current.
template <class VISIT>
void walk_tree(int slot, VISIT visit) {
    auto enter = [](int s) {
        if (!push_matrix()) return false;
        place_node(object_table[s]);
        return true;
    };
    auto leave = [](int) { pop_matrix(); };
    walk_tree(slot, enter, visit, leave);
}
