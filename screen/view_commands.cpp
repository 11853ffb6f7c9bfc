// The view camera's keys, the FOV and CAM buttons, the light sliders, the
// grid spacing and the display toggles.
#include <algorithm>

#include "screen/screen.h"
#include "screen/view3d.h"
#include "render3d/render3d.h"
#include "winsys/winsys.h"

namespace {

// A held key must not pile up redraws: what waits in the queue is dropped.
void after_view_key() {
    flush_key_queue();
    print_objects();
}

void move_distance(sint32 step) {
    // The sum is formed in 64 bits, so a step added near the 32-bit limit cannot overflow before
    // sat32 brings it back to 32 bits.
    object_view.z = sat32(sint64(object_view.z) + step);
    after_view_key();
}

// The axis comes by reference, so one helper pans either camera_placement.x or camera_placement.y.
void move_camera(sint32& axis, sint32 step) {
    axis = sat32(sint64(axis) + step);
    after_view_key();
}

void store_view_angles() {
    sint16 angles[3];
    // The angles are read from the matrix the caller built, so this runs before that caller's
    // pop_matrix.
    get_matrix_angles(angles);
    object_view.rot_x = angles[0];
    object_view.rot_y = angles[1];
    object_view.rot_z = angles[2];
}

// Turns about a screen axis: the step comes before the model's rotation.
void turn_screen(void (*rotate)(sint32), sint32 step) {
    // If the push fails, the angles stay as they were, but the view is still redrawn below.
    if (push_unit_matrix()) {
        rotate(step);
        rotate_yxz(object_view.rot_y, object_view.rot_x, object_view.rot_z);
        store_view_angles();
        pop_matrix();
    }
    after_view_key();
}

// Turns about the model's own y axis: the step comes after its rotation.
void turn_model_y(sint32 step) {
    if (push_unit_matrix()) {
        rotate_yxz(object_view.rot_y, object_view.rot_x, object_view.rot_z);
        rotate_y(step);
        store_view_angles();
        pop_matrix();
    }
    after_view_key();
}

void update_viewport() {
    // Without a current screen, the pitch falls back to the view's width and no pixel buffer is
    // passed.
    const sint32 pitch = current_screen ? current_screen->width : view_width;
    uint8* pixels = current_screen ? current_screen->pixels : nullptr;
    set_viewport(view_x, view_y, view_width, view_height, 32, 30000, field_of_view, pitch, pixels);
}

void change_fov(sint32 step) {
    // The viewport is reset before print_objects, so the redraw already uses the clamped field of
    // view.
    field_of_view = std::clamp<sint32>(field_of_view + step, FOV_MIN, FOV_MAX);
    show_fov();
    update_viewport();
    print_objects();
}

void change_camera_step(sint32 step) {
    // Nothing is redrawn here; the new step only changes how far later distance and pan keys move.
    camera_step = std::clamp<sint32>(camera_step + step, CAMERA_STEP_MIN, CAMERA_STEP_MAX);
    show_cam_distance();
}

// The slider that raised the event, else the main screen's.
sint32 slider_value(void* arg, int main_gadget) {
    EVENT* e = static_cast<EVENT*>(arg);
    // Falls back to the main layout's gadget when arg is null or its event carries no gadget.
    const GADGET* g = e && e->gadget ? e->gadget : &main_layout().gadgets[main_gadget];
    return g->slider_top;
}

int flip(uint8& flag) {
    // Only bit 0 flips, so a flag holding 0 or 1 alternates between them.
    flag ^= 1;
    print_objects();
    return 0;
}

void show_value_box(int y, const char* label, sint32 value) {
    // Outside hi-res, or with no screen open, the value still changes but no box is drawn.
    if (display_mode != DISPLAY_HIRES || !current_screen) return;
    hide_pointer();
    text_pen = 1;
    fill_rect(310, y, 18, 20, 0);
    print_fmt(310, y + 2, "%s", label);
    print_fmt(311, y + 10, "%d", value);
    refresh_rect(310, y, 18, 20);
    show_pointer();
}

}  // namespace

// camera_step is read at each press, so the CAM buttons change how far distance and pan keys move.
void view_distance_down() { move_distance(-camera_step); }
void view_distance_up() { move_distance(camera_step); }
void view_pan_left() { move_camera(camera_placement.x, -camera_step); }
void view_pan_right() { move_camera(camera_placement.x, camera_step); }
void view_pan_up() { move_camera(camera_placement.y, -camera_step); }
void view_pan_down() { move_camera(camera_placement.y, camera_step); }
void view_rotate_z_minus() { turn_screen(rotate_z, -VIEW_TURN_STEP); }
void view_rotate_z_plus() { turn_screen(rotate_z, VIEW_TURN_STEP); }
void view_rotate_x_plus() { turn_screen(rotate_x, VIEW_TURN_STEP); }
void view_rotate_x_minus() { turn_screen(rotate_x, -VIEW_TURN_STEP); }
// Turns about x and z go through turn_screen; turns about y go through turn_model_y.
void view_rotate_y_plus() { turn_model_y(VIEW_TURN_STEP); }
void view_rotate_y_minus() { turn_model_y(-VIEW_TURN_STEP); }

// Routed through after_view_key like the movement keys, so queued repeats are dropped here too.
void toggle_lighting() {
    vertex_lighting ^= 1;
    after_view_key();
}

void toggle_vertex_numbers() {
    vertex_numbers ^= 1;
    after_view_key();
}

int fov_up(void*) {
    change_fov(VIEW_FOV_STEP);
    return 0;
}

int fov_down(void*) {
    change_fov(-VIEW_FOV_STEP);
    return 0;
}

int cam_distance_up(void*) {
    change_camera_step(CAMERA_STEP_STEP);
    return 0;
}

int cam_distance_down(void*) {
    change_camera_step(-CAMERA_STEP_STEP);
    return 0;
}

void show_fov() { show_value_box(632, "FOV", field_of_view); }
void show_cam_distance() { show_value_box(652, "CAM", camera_step); }

int on_light_slider_a(void* arg) {
    // The slider value is mirrored: a larger slider_top gives a smaller number before lo16.
    light_angle_2 = lo16(-32768 - slider_value(arg, G_LIGHT_SLIDER_A));
    print_objects();
    return 0;
}

int on_light_slider_b(void* arg) {
    // The slider value is offset by 16384, so a slider_top of 16384 gives 0.
    light_angle_1 = lo16(slider_value(arg, G_LIGHT_SLIDER_B) - 16384);
    print_objects();
    return 0;
}

int double_grid(void*) {
    // Spacing doubles only while it is below GRID_SPACING_MAX; the redraw happens either way.
    if (grid_spacing <= GRID_SPACING_MAX - 1) grid_spacing *= 2;
    print_objects();
    return 0;
}

int halve_grid(void*) {
    // Integer division drops an odd remainder, so a spacing of 5 becomes 2.
    if (grid_spacing >= GRID_SPACING_MIN + 1) grid_spacing /= 2;
    print_objects();
    return 0;
}

// flip returns 0, which these handlers pass on as their result.
int toggle_grid(void*) { return flip(view3d.grid_on); }
int toggle_block(void*) { return flip(view3d.block_on); }
int toggle_origin(void*) { return flip(view3d.origin_on); }
int toggle_pivot_points(void*) { return flip(view3d.pivot_points_on); }
