// The two things the model asks of whatever shows it: a status text and a
// redraw of the view. The screen fills them at start-up; a null entry means
// nothing is shown.
#pragma once

struct MODEL_HOOKS {
    void (*status)(const char* text) = nullptr;
    void (*redraw)() = nullptr;
};
extern MODEL_HOOKS model_hooks;

// The model builds its status texts in buffers this size, the status line's.
enum { MODEL_STATUS_SIZE = 256 };
