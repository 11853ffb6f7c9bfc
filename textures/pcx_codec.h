// 8-bit run-length PCX with a trailing 256-colour palette: the reader of
// sheets and palettes, and the encoder of snapshots and screen dumps.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/platform.h"
#include "textures/texture_sheet.h"

enum {
    PCX_HEADER_SIZE = 128,
    PCX_PALETTE_BLOCK = 769,     // the 0x0C marker and 768 palette bytes
    PCX_PALETTE_MARKER = 0x0C,
    PCX_RUN_MAX = 63
};

// A PCX as read, before it goes anywhere.
struct PCX_IMAGE {
    sint32 width = 0;
    sint32 height = 0;
    std::vector<uint8> pixels;          // width * height palette indices
    uint8 palette[PALETTE_BYTES] = {};  // 6-bit
};

// Bytes to an image: 1, or 0 with the reason. Nothing but image and why changes.
int read_pcx(const uint8* bytes, size_t size, PCX_IMAGE& image, IMAGE_REFUSAL& why);

// The sheet's pixels, size and palette from the file's bytes, committed only
// when the whole file decoded (1); else nothing changes (0; the reason is
// logged and shown). The RGB mirror is not touched.
int decode_pcx(const uint8* bytes, size_t size);

// The encoder's output: filled by encode_pcx, released by its caller after
// saving (or by the next encode_pcx).
struct PCX_OUTPUT {
    std::vector<uint8> block;
    sint32 size = 0;
};
extern PCX_OUTPUT pcx_output;
void release_pcx_output();

// 1 with pcx_output holding the file (header, rows, 0x0C and the game
// palette times 4), 0 with no buffer.
int encode_pcx(const uint8* image, sint32 width, sint32 height);
// One row into output (room for 2 bytes per pixel): bytes written, 0 for an
// empty row.
int encode_pcx_line(const uint8* row, sint32 width, uint8* output);
// 1 or 2 bytes written; 0 for a count of 0 or above 63.
int emit_pcx_run(uint8 value, sint32 count, uint8* output);
