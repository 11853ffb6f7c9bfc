/*
 * Draws and handles the list panel of editor objects, and runs the object commands on the object
 * table: show and hide, kind cycling, deleting unshown slots, wire toggles and a random pose.
 * list_mode chooses between the object and animation lists, and anim_editor_active chooses which
 * of two sliders scrolls the panel. show_object_list resets both sliders before drawing. A slot
 * that is shown or changed is rebuilt with build_object and the list is redrawn. View clicks go to
 * the list, then the info panel, then the palette or the hooks in view_click_tails.
 */
#include "screen/object_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "screen/screen.h"
#include "screen/layout_rows.h"
#include "screen/screen_layout.h"
#include "screen/shell.h"
#include "winsys/winsys.h"

GADGET start_anim_list_slider() {
    // Starts with a total of 1; show_object_list later sets the total to the object count.
    return slider(495, 40, 8, 470, false, 1, LIST_VISIBLE_ROWS, 0, redraw_list_panel);
}

namespace {
// Blank pixel columns kept between a count and the next column: more than
// the one between two digits, so two counts never read as one number.
enum { LIST_COLUMN_GAP = 4 };
}  // namespace

OBJECT_LIST object_list;
VIEW_CLICK_TAILS view_click_tails;

void reset_object_list() { object_list = OBJECT_LIST{}; }

GADGET& shown_list_slider() {
    if (anim_editor_active) return object_list.anim_list_slider;
    return main_list_slider();
}

void draw_object_list() {
    list_mode = LIST_OBJECTS;
    if (display_mode == DISPLAY_HIRES && current_screen) {
        const int x = object_list.x, y = object_list.y;
        // Bounds the drawn rows by the slider position, LIST_DRAWN_ROWS, object_count and
        // MAX_OBJECTS, so an empty table draws only the headings.
        const sint32 first = std::max<sint32>(shown_list_slider().slider_top, 0);
        const sint32 last = std::min<sint32>(first + LIST_DRAWN_ROWS, std::min<sint32>(object_count, MAX_OBJECTS));
        hide_pointer();
        fill_rect(x, y, object_list.width, object_list.height, 3);
        text_pen = 1;
        print_fmt(x + 2, y + 1, "        OBJECTS");
        print_fmt(x + 2, y + 10, "Status Lit Vert Face Name");
        // The counts are shown whole: where the widest one drawn does not fit
        // before the next column, the later columns move right for every row
        // and the name gives way at the panel's edge.
        auto ink = [](const char* text) {
            int w = 0;
            for (const char* p = text; *p; p++) w += char_width(uint8(*p));
            // For example, if "12" has two glyphs 4 pixels wide, it measures 7.
            return w > 0 ? w - 1 : 0;  // no spacing after the last glyph
        };
        // The texts are formatted once and measured in this pass, then reused when the rows are
        // printed, so both passes show the same strings.
        char vertices[LIST_DRAWN_ROWS][16] = {}, faces[LIST_DRAWN_ROWS][16] = {};
        int vertex_ink = 0, face_ink = 0;
        for (sint32 slot = first; slot < last; slot++) {
            const EDIT_OBJECT& obj = object_table[slot];
            if (!obj.used) continue;
            std::snprintf(vertices[slot - first], sizeof vertices[0], "%d", obj.vertex_count);
            std::snprintf(faces[slot - first], sizeof faces[0], "%d", obj.face_count);
            vertex_ink = std::max(vertex_ink, ink(vertices[slot - first]));
            face_ink = std::max(face_ink, ink(faces[slot - first]));
        }
        const int right = x + object_list.width - 1;
        const int vertex_x = x + 28;
        // For example, a widest vertex count 20 pixels wide puts face_x at the larger of x+45 and
        // x+28+20+4, which is x+52.
        const int face_x = std::max(x + 45, vertex_x + vertex_ink + LIST_COLUMN_GAP);
        const int name_x = std::max(x + 64, face_x + face_ink + LIST_COLUMN_GAP);
        for (sint32 slot = first; slot < last; slot++) {
            const EDIT_OBJECT& obj = object_table[slot];
            if (!obj.used) continue;
            // Rows are 9 pixels apart from y+20, the same spacing clicked_object divides by.
            int row_y = y + 20 + 9 * (slot - first);
            print_cut(obj.name, name_x, row_y, right - name_x);
            print_cut(obj.shown ? "ON" : "OFF", x + 1, row_y, 16);
            print_cut(object_kind_letter(obj.kind), x + 18, row_y, 9);
            print_cut(vertices[slot - first], vertex_x, row_y, right - vertex_x);
            print_cut(faces[slot - first], face_x, row_y, right - face_x);
        }
        refresh_rect(x, y, object_list.width, object_list.height);
        show_pointer();
    }
    print_objects();
}

void show_object_list() {
    GADGET* sliders[2] = {&main_list_slider(), &object_list.anim_list_slider};
    for (GADGET* slider : sliders) {
        slider->visible = LIST_VISIBLE_ROWS;
        // The total is never below 1, even for an empty table.
        slider->total = object_count > 0 ? object_count : 1;
        slider->slider_top = 0;
    }
    list_mode = LIST_OBJECTS;
    if (display_mode == DISPLAY_HIRES && current_screen) draw_slider(&shown_list_slider());
    draw_object_list();
}

void show_list_panel() {
    if (list_mode == LIST_OBJECTS)
        show_object_list();
    else
        reset_anim_list();
}

int swap_list_panel(void*) {
    if (list_mode == LIST_OBJECTS)
        reset_anim_list();
    else
        show_object_list();
    // Waiting for release makes one click swap the list only once.
    wait_release();
    return 0;
}

int redraw_list_panel(void*) {
    if (list_mode == LIST_OBJECTS)
        draw_object_list();
    else
        draw_anim_list();
    return 0;
}

namespace {

// The used slot under the pointer in the object list, or -1.
int clicked_object() {
    if (list_mode != LIST_OBJECTS) return -1;
    const int dx = mouse_x - object_list.x, dy = mouse_y - object_list.y - 20;
    // For example, a dy of 19 picks row 2 of the view, to which the slider's top row is added.
    if (dx < 0 || dx > object_list.width || dy < 0 || dy > 450) return -1;
    const sint64 slot = dy / 9 + sint64(shown_list_slider().slider_top);
    if (slot < 0 || slot >= object_count || slot >= MAX_OBJECTS || !object_table[slot].used) return -1;
    return int(slot);
}

void compile(int slot) { build_object(slot, nullptr); }

}  // namespace

void object_list_left_click() {
    int slot = clicked_object();
    if (slot < 0) return;
    EDIT_OBJECT& obj = object_table[slot];
    // Hiding needs no rebuild; showing rebuilds the slot before the redraw.
    if (obj.shown) {
        obj.shown = 0;
    } else {
        obj.shown = 1;
        compile(slot);
    }
    draw_object_list();
    wait_release();
}

void object_list_right_click() {
    int slot = clicked_object();
    if (slot < 0) return;
    EDIT_OBJECT& obj = object_table[slot];
    // Steps to the next kind, and the last kind wraps to KIND_NULL. The object also takes the
    // current left colour.
    obj.kind = sint16(obj.kind + 1 >= OBJECT_KIND_COUNT ? KIND_NULL : obj.kind + 1);
    obj.colour = left_colour;
    compile(slot);
    draw_object_list();
    wait_release();
}

int all_objects_on(void*) {
    // Covers all MAX_OBJECTS slots rather than only object_count, skipping unused ones.
    for (int slot = 0; slot < MAX_OBJECTS; slot++) {
        if (!object_table[slot].used) continue;
        object_table[slot].shown = 1;
        compile(slot);
    }
    draw_object_list();
    return 0;
}

int all_objects_off(void*) {
    // Clears the shown flag on every slot, used or not, and rebuilds nothing.
    for (EDIT_OBJECT& obj : object_table) obj.shown = 0;
    draw_object_list();
    return 0;
}

// --- DEL NODE ------------------------------------------------------------------

namespace {

// Slots below the count that stay: the shown ones and the hidden ones that
// place a shown descendant. A kept child keeps its parent, so the walk
// repeats until nothing changes (at most one round per level).
void mark_kept(bool (&kept)[MAX_OBJECTS]) {
    const sint32 count = std::clamp<sint32>(object_count, 0, MAX_OBJECTS);
    for (int i = 0; i < MAX_OBJECTS; i++) kept[i] = i < count && object_table[i].shown;
    // For example, in a chain where 0 places 1 and 1 places 2, with only 2 shown, one pass keeps 1
    // and then a later pass keeps 0.
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < count; i++) {
            if (kept[i]) continue;
            const EDIT_OBJECT& obj = object_table[i];
            const int children = std::clamp<sint32>(obj.child_count, 0, MAX_OBJECTS);
            for (int k = 0; k < children; k++) {
                int c = obj.children[k];
                if (c >= 0 && c < count && kept[c]) {
                    kept[i] = changed = true;
                    break;
                }
            }
        }
    }
}

// Every frame loses the rotation triples of the removed slots; the root
// position and the kept triples stay in order.
void drop_frame_triples(const bool (&kept)[MAX_OBJECTS], sint32 old_count, sint32 new_count) {
    const sint64 old_triples = anim_frame_triples(old_count), new_triples = anim_frame_triples(new_count);
    for (EDIT_ANIM& anim : anim_table) {
        if (anim.frames.empty()) continue;
        // The frame count is the vector's size divided by the per-frame stride for the old count.
        const sint64 frames = sint64(anim.frames.size()) / old_triples;
        ANIM_FRAMES out;
        out.reserve(size_t(frames * new_triples));
        for (sint64 f = 0; f < frames; f++) {
            const EDIT_VECTOR* in = anim.frames.data() + f * old_triples;
            out.push_back(in[0]);
            for (sint32 slot = 0; slot < old_count; slot++)
                if (kept[slot]) out.push_back(in[1 + slot]);
        }
        anim.frames = std::move(out);
    }
}

// The hierarchy after the removal: the kept slots renumbered through the map,
// removed slots gone from the child lists.
void renumber_tree(const int (&new_slot)[MAX_OBJECTS], sint32 old_count, sint32 new_count) {
    // A slot outside the old range or one removed maps to -1, so a removed parent becomes -1.
    auto mapped = [&](sint32 s) { return s >= 0 && s < old_count ? new_slot[s] : -1; };
    for (sint32 i = 0; i < new_count; i++) {
        EDIT_OBJECT& obj = object_table[i];
        obj.parent = mapped(obj.parent);
        const int children = std::clamp<sint32>(obj.child_count, 0, MAX_OBJECTS);
        int kept = 0;
        for (int k = 0; k < children; k++) {
            int c = mapped(obj.children[k]);
            if (c >= 0) obj.children[kept++] = c;
        }
        // Entries past the new count are zeroed so no stale index remains.
        for (int k = kept; k < MAX_OBJECTS; k++) obj.children[k] = 0;
        obj.child_count = kept;
    }
}

void empty_slot(EDIT_OBJECT& obj) {
    free_object_arrays(obj);
    obj.used = 0;
    obj.shown = 0;
    obj.parent = -1;
    obj.child_count = 0;
    std::memset(obj.children, 0, sizeof obj.children);
}

}  // namespace

int delete_unselected(void*) {
    if (system_request("Delete ALL UNSELECTED Objects??", 0, 0, 15) == 0) return 0;
    const sint32 old_count = std::clamp<sint32>(object_count, 0, MAX_OBJECTS);
    bool kept[MAX_OBJECTS];
    mark_kept(kept);
    int new_slot[MAX_OBJECTS];
    sint32 new_count = 0, placing = 0;
    for (sint32 i = 0; i < old_count; i++) {
        // Kept slots get rising numbers in their old order, so new_slot[i] is never above i and
        // the move below never overwrites a slot not yet moved. For example, kept {yes, no, yes}
        // gives {0, -1, 1}.
        new_slot[i] = kept[i] ? new_count++ : -1;
        // placing counts kept slots that are hidden, that is, kept only to place shown ones.
        if (kept[i] && !object_table[i].shown) placing++;
    }
    // When every slot is kept, the table and the frames are left untouched.
    if (new_count < old_count) {
        for (sint32 i = 0; i < old_count; i++) {
            if (!kept[i]) {
                empty_slot(object_table[i]);
            } else if (new_slot[i] != i) {
                object_table[new_slot[i]] = std::move(object_table[i]);
                // The old slot is then reset to unused with no parent or children.
                empty_slot(object_table[i]);
            }
        }
        renumber_tree(new_slot, old_count, new_count);
        drop_frame_triples(kept, old_count, new_count);
        // The count changes only after the tree and the frames are rewritten, since both steps use
        // the old count.
        object_count = new_count;
    }
    print_objects();
    show_object_list();
    // After the redraw, which may show the preview's frame kind.
    if (placing > 0) {
        char text[80];
        std::snprintf(text, sizeof text, "Hidden objects kept to place shown ones: %d", placing);
        show_status(text);
    }
    return 0;
}

// --- Wire toggles and the random pose -------------------------------------------

namespace {
int toggle_wire_setting(sint32& flag, const char* on_text, const char* off_text) {
    // Flips the flag, then rebuilds every used and shown slot so the new setting shows at once.
    flag ^= 1;
    show_status(flag ? on_text : off_text);
    for (int slot = 0; slot < MAX_OBJECTS; slot++)
        if (object_table[slot].used && object_table[slot].shown) compile(slot);
    print_objects();
    return 0;
}
}  // namespace

int toggle_wire(void*) { return toggle_wire_setting(wire_flag, "WireFrame Outline ON", "WireFrame Outline OFF"); }

int toggle_wire_only(void*) {
    return toggle_wire_setting(wire_only_flag, "WireFrame Only ON", "WireFrame Only OFF");
}

// A draw of 16384 adds 0; a draw of 32768 adds the full constant, and a draw of 0 subtracts it.
double random_angle() { return (random_number() - 16384.0) / 16384.0 * 0.43633215698183814; }

void random_pose() {
    for (sint32 slot = 0; slot < object_count && slot < MAX_OBJECTS; slot++) {
        EDIT_OBJECT& obj = object_table[slot];
        if (!obj.used || !obj.shown) continue;
        obj.rotation.x += random_angle();
        obj.rotation.y += random_angle();
        obj.rotation.z += random_angle();
    }
    show_status(" Whargh!!!");
    print_objects();
}

// --- The view state's clicks -------------------------------------------------------

void view_left_click() {
    if (display_mode != DISPLAY_HIRES) return;
    if (list_mode == LIST_OBJECTS)
        object_list_left_click();
    else
        anim_list_left_click();
    // A left click steps the info panel forward and a right click steps it back; step_info_panel
    // ignores clicks outside the panel.
    step_info_panel(+1);
    if (anim_editor_active) {
        if (view_click_tails.anim_left) view_click_tails.anim_left();
    } else {
        palette_left_click();
        if (view_click_tails.main_left) view_click_tails.main_left();
    }
}

void view_right_click() {
    if (display_mode != DISPLAY_HIRES) return;
    if (list_mode == LIST_OBJECTS)
        object_list_right_click();
    else
        anim_list_right_click();
    // Mirrors view_left_click, with the list's right-click action and the hooks for the right
    // button.
    step_info_panel(-1);
    if (anim_editor_active) {
        if (view_click_tails.anim_right) view_click_tails.anim_right();
    } else {
        palette_right_click();
        if (view_click_tails.main_right) view_click_tails.main_right();
    }
}
