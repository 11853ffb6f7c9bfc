// Radius scale factors of the shown objects and the model's scale factor.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "model/anim_pose.h"
#include "model/build_object.h"
#include "model/object_model.h"
#include "screen/shell.h"
#include "screen/view3d.h"
#include "mesh_tools/bounds_display.h"

namespace {
const double RADIUS_STEP = 1.05;
const double RADIUS_STEP_DOWN = 0.9523809523809523;  // 1 / 1.05

bool radius_mode() { return bounds_display_mode == BOUNDS_SPHERES || bounds_display_mode == BOUNDS_BOXES; }

// Every used, shown slot gets change() applied to its factor and is compiled
// again; in box mode the model is measured again; then the view is redrawn.
template <class CHANGE>
void change_radius_factors(CHANGE change) {
    for (int i = 0; i < object_count && i < MAX_OBJECTS; i++) {
        EDIT_OBJECT& obj = object_table[i];
        if (!obj.used || !obj.shown) continue;
        obj.radius_scale = change(obj.radius_scale);
        build_object(i, nullptr);
    }
    if (bounds_display_mode == BOUNDS_BOXES) measure_object_bounds();
    print_objects();
}

// The text as a decimal number: the standard conversion, 0.0 for text that
// holds none.
double text_value(const char* text) {
    char bounded[VALUE_TEXT_SIZE + 1];
    std::snprintf(bounded, sizeof bounded, "%.*s", int(VALUE_TEXT_SIZE), text);
    return std::strtod(bounded, nullptr);
}

// The new scale factor, or a message and nothing changed.
void set_scale_factor(double value) {
    if (!usable_scale(value)) {
        char text[96];
        std::snprintf(text, sizeof text, "Scale factor %g refused: it must be finite and not 0", value);
        show_status(text);
        return;
    }
    scale_factor = value;
    const sint32 saved = redraw_switch;
    redraw_switch = 0;
    for (int i = 0; i < object_count && i < MAX_OBJECTS; i++) build_object(i, nullptr);
    apply_anim_frame();
    // Both boxes are drawn in scaled units.
    refill_box_meshes();
    redraw_switch = saved;
    print_objects();
}
}  // namespace

bool usable_scale(double value) { return std::isnormal(value); }

int grow_radius(void*) {
    if (!radius_mode()) return 0;
    change_radius_factors([](double f) { return f * RADIUS_STEP; });
    return 0;
}

int shrink_radius(void*) {
    if (!radius_mode()) return 0;
    change_radius_factors([](double f) {
        double g = f * RADIUS_STEP_DOWN;
        return g < 0.0 ? 0.0 : g;
    });
    return 0;
}

int clear_radius(void*) {
    if (!radius_mode()) return 0;
    change_radius_factors([](double) { return 0.0; });
    return 0;
}

int ask_radius(void*) {
    if (!ask_text_value("RADIUS SCALE FACTOR", bounds_display.radius_text)) return 0;
    const double value = text_value(bounds_display.radius_text);
    if (!std::isfinite(value)) {
        show_status("Radius scale factor refused: it must be a finite number");
        return 0;
    }
    change_radius_factors([value](double) { return value; });
    return 0;
}

int double_scale(void*) {
    set_scale_factor(scale_factor * 2.0);
    return 0;
}

int halve_scale(void*) {
    set_scale_factor(scale_factor / 2.0);
    return 0;
}

int ask_scale(void*) {
    char* text = bounds_display.scale_text;
    std::snprintf(text, VALUE_TEXT_SIZE, "%f", scale_factor);
    if (!ask_text_value("OBJECT SCALE FACTOR", text)) return 0;
    const double value = text_value(text);
    if (value == 0.0) return 0;  // no number, or 0: ignored
    set_scale_factor(value);
    return 0;
}
