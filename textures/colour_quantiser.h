// Reduces a 24-bit image to 256 colours.
#pragma once

#include "platform/platform.h"

// Fills indices (one per texel) and palette (256 RGB triples, 8-bit
// components) from rgb (texel_count triples in image byte order). key_word:
// bytes 0-2 the key colour, a non-zero top byte switches key handling on,
// bit 30 reserves entry 0. cells is the 32768-entry 5-5-5 match cache the
// caller cleared to -1. Returns 1, or 0 when working memory was refused.
int quantise_image(const uint8 *rgb, uint8 *indices, uint8 *palette, sint32 texel_count,
                   uint32 key_word, sint16 *cells);
