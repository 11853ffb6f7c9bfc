#include "render3d/render_context.h"

#include <cstring>

RENDER_CONTEXT render_context;

void reset_render_context() {
    std::memset(&render_context, 0, sizeof render_context);
    RENDER_CONTEXT& rc = render_context;
    for (int i = 0; i < 3; ++i) {
        rc.matrix_stack[0].m[i][i] = FIXED_ONE;
        rc.camera_matrix.m[i][i] = FIXED_ONE;
    }
    rc.vertex_lighting = 1;
    rc.viewport.focal_length = 1;  // never divide by zero, even before set_viewport
}

namespace {
// The program starts from the same state the tests reset to.
struct RENDER_CONTEXT_INIT {
    RENDER_CONTEXT_INIT() { reset_render_context(); }
} render_context_init;
}  // namespace
