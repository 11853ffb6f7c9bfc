// The path helpers the rooms share: the project's base name and the
// extension swap.
#pragma once

#include <cstddef>

#include "winsys/files.h"

// The name part of the last project file saved or loaded: no folder, no
// extension, at most 19 characters. Requesters are prefilled with it.
constexpr int BASE_NAME_CHARS = 19;
struct PROJECT_NAMES {
    char base_name[BASE_NAME_CHARS + 1] = "*";
};
extern PROJECT_NAMES project_names;
inline char (&base_name)[BASE_NAME_CHARS + 1] = project_names.base_name;
void reset_project_names();

// Replaces the extension of the path's last component in place (one is
// added when it has none); '/' and '\' both end a folder. 1 done, 0 when the
// result would not fit in capacity bytes (path unchanged).
int change_ext(char* path, const char* extension, size_t capacity = PATH_CAPACITY);
