/*
 * Keeps the project base name shared by the requesters and swaps a path's extension in place.
 */
#include "model/path_names.h"

#include <cstring>

PROJECT_NAMES project_names;

void reset_project_names() { project_names = PROJECT_NAMES{}; }

int change_ext(char* path, const char* extension, size_t capacity) {
    if (!path || !extension || capacity == 0) return 0;
    size_t length = strnlen(path, capacity);
    // strnlen stops at capacity, so a path with no terminator within capacity bytes is refused.
    if (length == capacity) return 0;
    size_t name = 0;
    for (size_t i = 0; i < length; i++) {
        if (path[i] == '/' || path[i] == '\\') name = i + 1;
    }
    size_t dot = length;
    for (size_t i = name; i < length; i++) {
        if (path[i] == '.') dot = i;
    }
    const size_t ext_length = std::strlen(extension);
    // Example: "a/b.c/d.x" with "bin" swaps from the last dot after the last slash, giving
    // "a/b.c/d.bin".
    if (dot + 1 + ext_length + 1 > capacity) return 0;
    path[dot] = '.';
    std::memcpy(path + dot + 1, extension, ext_length + 1);
    return 1;
}
