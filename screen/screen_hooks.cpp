/*
 * Routes the model's status texts to the status line and its redraw requests to the 3D view's
 * redraw.
 */
#include "screen/screen_hooks.h"

#include "model/model_hooks.h"
#include "screen/status_line.h"
#include "screen/view3d.h"

static_assert(int(MODEL_STATUS_SIZE) == int(STATUS_TEXT_SIZE), "the model's status texts fit the status line");

void hook_screen_into_model() {
    model_hooks.status = show_status;
    model_hooks.redraw = print_objects;
}
