// Reduces a 24-bit image to 256 colours: a small self-organising colour
// network learns the image's colours, a fixed colour cube and four entries
// near the editor's own colours complete the palette, and texels are matched
// through a 5-5-5 cache.
#pragma once

#include "platform/platform.h"

// Fills indices (one per texel) and palette (256 RGB triples, 8-bit
// components) from rgb (texel_count triples in image byte order). key_word:
// bytes 0-2 the key colour, a non-zero top byte switches key handling on,
// bit 30 reserves entry 0. cells is the 32768-entry 5-5-5 match cache the
// caller cleared to -1. Returns 1, or 0 when working memory was refused.
int quantise_image(const uint8 *rgb, uint8 *indices, uint8 *palette, sint32 texel_count,
                   uint32 key_word, sint16 *cells);

// --- The steps, for tests ------------------------------------------------------
enum {
    COLOUR_NETWORK_ENTRIES = 256,
    COLOUR_NETWORK_LEARNING = 128,  // 127 when palette entry 0 is reserved
    COLOUR_CUBE_FIRST = 128,        // 125 cube entries: 128 .. 252
    COLOUR_LEARNING_CYCLES = 1000
};
// Key word bit that reserves palette entry 0 even without key texels.
constexpr uint32 COLOUR_KEY_RESERVE = 0x40000000;

// Components carry 4 fraction bits while learning. bias is kept in 64 bits:
// an image can drive it past 32 bits (results that fit are unchanged).
struct COLOUR_NETWORK {
    sint32 entry[COLOUR_NETWORK_ENTRIES][4];  // three components, index
    sint32 frequency[COLOUR_NETWORK_LEARNING];
    sint64 bias[COLOUR_NETWORK_LEARNING];
    sint32 radius_weight[COLOUR_NETWORK_LEARNING / 8];
    sint32 size;  // learning entries
};

// All entries zero, then the learning entries on the grey diagonal.
void init_colour_network(COLOUR_NETWORK &net, sint32 size);
// One pass over `bytes` bytes of texels (3 each).
void learn_colour_network(COLOUR_NETWORK &net, const uint8 *texels, sint64 bytes);
// Bytes between two samples of a working copy of `bytes` bytes.
sint64 colour_sample_step(sint64 bytes);
sint32 find_winning_neuron(COLOUR_NETWORK &net, sint32 c0, sint32 c1, sint32 c2);
void move_neuron(COLOUR_NETWORK &net, sint32 alpha, sint32 j, sint32 c0, sint32 c1, sint32 c2);
void move_neighbours(COLOUR_NETWORK &net, sint32 rad, sint32 j, sint32 c0, sint32 c1, sint32 c2);
void unbias_colour_network(COLOUR_NETWORK &net);
void fill_colour_cube(COLOUR_NETWORK &net);
// First entry of all 256 at the least squared distance.
sint32 nearest_network_colour(const COLOUR_NETWORK &net, sint32 c0, sint32 c1, sint32 c2);
// The learning search and the palette match run eight entries at a time on
// processors with AVX2 (same results to the bit); scalar_only forces the
// plain loops, for tests that compare the two.
struct QUANTISER_STATE {
    int scalar_only;
};
extern QUANTISER_STATE quantiser_state;
void reset_quantiser_state();
// Whether quantise_image takes the vector loops now.
bool quantiser_uses_vectors();

// Palette index of a colour from the cell cache, searching entries first ..
// 255 of palette (8-bit RGB triples) when the cell holds -1.
sint32 cached_palette_match(sint32 c0, sint32 c1, sint32 c2, sint32 first, const uint8 *palette, sint16 *cells);
