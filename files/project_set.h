// The project set: its sections, the set commands and the autosave.
#pragma once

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

// Called by the idle work every 300 seconds.
void auto_save();
