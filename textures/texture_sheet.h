// The texture sheet: the last image decoded for the texture page, and the
// RGB mirror of its 24-bit texels that projects save and the WAD builder reads.
#pragma once

#include <vector>

#include "platform/platform.h"
#include "render3d/render3d.h"

// Image sides and texel counts every reader and writer keeps to: the sides fit
// the sheet's 16-bit fields, the texel cap keeps the mirror under 48 MB.
enum { IMAGE_SIDE_MAX = 32767, IMAGE_TEXEL_MAX = 1 << 24 };

// The key colour of 24-bit data (empty, cleared and index-0 texels).
enum { KEY_RED = 255, KEY_GREEN = 0, KEY_BLUE = 255 };

struct LOADED_IMAGE {
    sint32 width = 0;
    sint32 height = 0;               // TGA: padded to a multiple of 256; PCX: the file's
    std::vector<uint8> pixels;       // width * height palette indices; empty once the page is built
    uint8 palette[PALETTE_BYTES] = {};  // 6-bit once decoding is done
    sint32 previous_width = 0;       // taken at the start of each texture load
    sint32 previous_height = 0;
};

struct RGB_MIRROR {
    sint32 width = 0;
    sint32 height = 0;               // as padded
    std::vector<uint8> rgb;          // width * height texels, R G B, top row first
};

extern LOADED_IMAGE texture_sheet;
extern RGB_MIRROR rgb_mirror;
void reset_texture_sheet();

// Why a reader refused a file, for the log and the message box.
enum { IMAGE_REASON_SIZE = 160 };
struct IMAGE_REFUSAL {
    char text[IMAGE_REASON_SIZE] = {};
};
void refuse(IMAGE_REFUSAL& why, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A decoder's refusal: "\t\t<kind> refused: <why>" to the log and a box
// "Cant Decode <kind>!!" with the file (when named) and the reason.
void report_refusal(const char* kind, const IMAGE_REFUSAL& why, const char* file = nullptr);

// Sizes a pixel block: false after the "Alloc() Failed" box when memory is refused.
bool alloc_pixels(std::vector<uint8>& block, size_t size, uint8 fill);
// texels RGB texels of the key colour from rgb on, in a few block copies.
void fill_key_colour(uint8* rgb, size_t texels);
// Test hook: with n > 0, the n-th pixel block from now on is refused as if
// memory had run out (0: none refused).
extern sint32 pixel_alloc_failure;
