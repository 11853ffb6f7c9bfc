// The project set: its sections, the set commands and the autosave.
#pragma once

#include <cstddef>

#include "platform/platform.h"

// The name part of the last project file saved or loaded: no folder, no
// extension, at most 19 characters. Requesters are prefilled with it.
constexpr int BASE_NAME_CHARS = 19;
struct PROJECT_NAMES {
    char base_name[BASE_NAME_CHARS + 1] = "*";
};
extern PROJECT_NAMES project_names;
inline char (&base_name)[BASE_NAME_CHARS + 1] = project_names.base_name;
void reset_project_names();

struct PROJECT_SET_STATE {
    sint32 overlay_mode = 0;  // 1 only around the project load of "OVERLAY PRK"
};
extern PROJECT_SET_STATE project_set_state;
void reset_project_set_state();

inline sint32& overlay_mode = project_set_state.overlay_mode;

// Replaces the extension of the path's last component in place (one is
// added when it has none); '/' and '\' both end a folder. 1 done, 0 when the
// result would not fit in capacity bytes (path unchanged).
int change_ext(char* path, const char* extension, size_t capacity = PATH_CAPACITY);

// Called by the idle work every 300 seconds.
void auto_save();
