// The interpolation file: one byte of interpolation step per animation.
#pragma once

#include <cstdint>

enum { WAD_INTERP_SIZE = 1024 };

// Reads an interpolation file: at most WAD_INTERP_SIZE bytes into a zeroed
// buffer. 1 read, 0 not (nothing changed in out when 0; the error box
// shown). *unread, when given, tells a file that opened but whose read
// failed from one that did not open.
int read_interpolation_file(const char* path, uint8_t out[WAD_INTERP_SIZE], bool* unread = nullptr);
