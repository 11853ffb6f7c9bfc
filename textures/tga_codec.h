// Uncompressed 24-bit TGA: the reader behind texture loads and the writer of
// sheets and project sections.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/platform.h"
#include "platform/byte_io.h"
#include "render3d/projection.h"
#include "textures/texture_sheet.h"

enum { TGA_HEADER_SIZE = 18, TGA_TOP_FIRST = 0x20, TGA_RIGHT_FIRST = 0x10 };

// A TGA as read, before it becomes the sheet.
struct TGA_IMAGE {
    sint32 width = 0;
    sint32 height = 0;           // padded to a multiple of 256
    sint32 file_height = 0;      // rows the file holds; rows below are key colour
    std::vector<uint8> rgb;      // width * height texels, R G B, top row first
};

// Bytes to an image: 1, or 0 with the reason. Nothing but image and why changes.
int read_tga(const uint8* bytes, size_t size, TGA_IMAGE& image, IMAGE_REFUSAL& why);

// "PROCESSING TGA w:%d h:%d" from the header, to the log and the status line.
void announce_tga(const uint8* bytes, size_t size);
// The decode's second half: the image's palette indices and 6-bit palette
// (palette holds the kept palette on entry; with no_remap indices stay 0 and
// it is kept). 1, or 0 with the reason (an allocator refusal has had its box).
int reduce_tga(const TGA_IMAGE& image, bool no_remap, sint16* cells, std::vector<uint8>& pixels,
               uint8* palette, IMAGE_REFUSAL& why);

// The texture load's decode: the sheet, its palette and the RGB mirror from
// the file's bytes, committed only when everything succeeded (1), else
// nothing changes (0; the reason is logged and shown). With no_remap the
// sheet's indices stay 0 and its palette as it was. cells is the 5-5-5 match
// cache (RGB_CELLS entries) that the quantiser fills, cleared to -1 here;
// null uses a table of the decode's own.
int decode_tga(const uint8* bytes, size_t size, bool no_remap = false, sint16* cells = nullptr);

// width x height texels of R G B, top row first, to a top-first 24-bit TGA:
// 1 written, 0 (after an error box) when any part of the write failed; a
// failed write leaves an existing file as it was.
int write_tga(const char* path, const uint8* rgb, sint32 width, sint32 height);
// The same file's bytes appended to out: 1, or 0 after the box.
int encode_tga(ByteWriter& out, const uint8* rgb, sint32 width, sint32 height);
