// The interpolation preview: a rebuilt frame is drawn from its two key
// frames, each node's matrix blended element by element between the
// placements the tree walk gives it in the earlier and the later key.
#include "anim_editor/interp_preview.h"

#include <cstring>

#include "anim_editor/anim_editor_screen.h"
#include "screen/anim_list.h"
#include "model/anim_pose.h"
#include "screen/gadget_images.h"
#include "model/node_walk.h"
#include "screen/screen_layout.h"
#include "screen/shell.h"
#include "screen/status_line.h"
#include "screen/view3d.h"
#include "model/bounds.h"
#include "screen/bound_circles.h"
#include "winsys/winsys.h"

INTERP_PREVIEW interp_preview_state;

void reset_interp_preview() {
    interp_preview_state = INTERP_PREVIEW{};
    interp_preview = 1;
}

namespace {

// Every entry starts from its object's own placement; the key frame then
// gives the root position and every object's rotation.
void fill_pose(POSE_ENTRY (&pose)[MAX_OBJECTS], EDIT_ANIM& anim, sint32 frame) {
    for (int i = 0; i < MAX_OBJECTS; i++) pose[i] = POSE_ENTRY{object_table[i].offset, object_table[i].rotation};
    const sint32 n = object_count;
    ANIM_FRAME f = anim_frame(anim, frame, n);
    if (n > 0) pose[0].offset = f.root();
    for (int i = 0; i < n; i++) pose[i].rotation = f.rotation(i);
}

// The frame's keys when it is rebuilt; a frame without data for the object
// count, or outside the animation, is drawn as a key frame.
bool rebuilt_span(KEY_SPAN& span, EDIT_ANIM*& anim) {
    anim = current_anim_frames();
    if (!anim || current_frame < 0 || current_frame >= anim->frame_count) return false;
    return find_key_span(current_frame, anim->frame_count, anim->interp_step, span) != 0;
}

void blend_top_matrix(const MATRIX_3X4& m2, sint32 o, sint32 d) {
    MATRIX_3X4& m = current_matrix();
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++) m.m[r][c] = blend_element(m.m[r][c], m2.m[r][c], o, d);
}

void draw_blended_tree(const KEY_SPAN& span) {
    INTERP_PREVIEW& ip = interp_preview_state;
    ip.second_stack.matrix_depth = 0;
    ip.second_stack.matrix_stack[0] = current_matrix();
    ip.blend_offset = span.o;
    ip.blend_span = span.d;
    auto enter = [](int s) {
        INTERP_PREVIEW& p = interp_preview_state;
        if (!push_matrix()) return false;
        if (!push_matrix(p.second_stack)) {
            pop_matrix();
            return false;
        }
        place_node(render_context, p.pose_1[s].offset, p.pose_1[s].rotation);
        place_node(p.second_stack, p.pose_2[s].offset, p.pose_2[s].rotation);
        return true;
    };
    // No pivot markers and no picking number: the preview only shows.
    auto visit = [](int s) {
        INTERP_PREVIEW& p = interp_preview_state;
        const EDIT_OBJECT& obj = object_table[s];
        if (!node_drawable(obj)) return;
        if (push_matrix()) {
            blend_top_matrix(top_matrix(p.second_stack), p.blend_offset, p.blend_span);
            print_mesh(obj.mesh.data(), sint32(obj.mesh.size()));
            pop_matrix();
        }
        if (bounds_display_mode == BOUNDS_SPHERES) print_node_sphere(obj.mesh, 1);
    };
    auto leave = [](int) {
        pop_matrix(interp_preview_state.second_stack);
        pop_matrix();
    };
    walk_tree(0, enter, visit, leave);
}

// Redraws the gadget when the current screen shows it.
void redraw_if_shown(GADGET& g) {
    if (!current_screen) return;
    for (GADGET* s = current_screen->gadgets; s; s = s->next)
        if (s == &g) redraw_image_button(&g);
}

const char* const KEY_FRAME_TEXT = "Key Frame";
const char* const REBUILT_FRAME_TEXT = "Interpolated Frame";

void show_preview_status(bool rebuilt) {
    INTERP_PREVIEW& ip = interp_preview_state;
    if (ip.shown_anim == current_anim && ip.shown_frame == current_frame && ip.shown_rebuilt == sint32(rebuilt))
        return;
    ip.shown_anim = current_anim;
    ip.shown_frame = current_frame;
    ip.shown_rebuilt = rebuilt;
    // A looping player's own request stays on show while it runs.
    if (anim_playback.player_asks_stop) return;
    show_status(rebuilt ? REBUILT_FRAME_TEXT : KEY_FRAME_TEXT);
}

}  // namespace

void draw_interpolated() {
    KEY_SPAN span;
    EDIT_ANIM* anim = nullptr;
    if (!rebuilt_span(span, anim)) {
        show_preview_status(false);
        print_node_tree(0);
        return;
    }
    show_preview_status(true);
    INTERP_PREVIEW& ip = interp_preview_state;
    fill_pose(ip.pose_1, *anim, span.k1);
    fill_pose(ip.pose_2, *anim, span.k2);
    draw_blended_tree(span);
}

void dress_interp_toggle(GADGET& g) {
    const GADGET_IMAGES& im = gadget_images();
    const bool on = interp_preview != 0;
    g.image = on ? &im.interp_on : &im.interp_off;
    g.alt_image = on ? &im.interp_off : &im.interp_on;
    if (on)
        g.flags |= GADGET_SELECTED;
    else
        g.flags &= uint16(~GADGET_SELECTED);
}

int toggle_interp_preview(void*) {
    // Flipping all bits of 1 gives a non-zero byte: the preview never went off.
    interp_preview = interp_preview ? 0 : 1;
    // The preview's own text goes with it; turned on again it says it afresh.
    INTERP_PREVIEW& ip = interp_preview_state;
    ip.shown_anim = ip.shown_frame = ip.shown_rebuilt = -1;
    if (!interp_preview && (std::strcmp(status_line.text, KEY_FRAME_TEXT) == 0 ||
                            std::strcmp(status_line.text, REBUILT_FRAME_TEXT) == 0))
        show_status("");
    for (GADGET* g : {&main_layout().gadgets[G_INTERP], &anim_layout().gadgets[AG_INTERP]}) {
        dress_interp_toggle(*g);
        redraw_if_shown(*g);
    }
    print_objects();
    wait_release();
    return 0;
}
