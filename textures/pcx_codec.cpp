/*
 * Reads and writes 8-bit, single-plane, run-length PCX files that end in a 256-colour palette.
 * read_pcx checks the header, the sizes and the palette marker, and proves the data can fill every
 * row before it allocates. It then decodes into a local buffer, handed to the caller only on
 * success; decode_pcx moves that result into texture_sheet. encode_pcx builds a whole file in
 * pcx_output through encode_pcx_line and emit_pcx_run, and the buffer is kept until
 * release_pcx_output or the next encode. Palettes are kept as 6-bit values, shifted down by 2 on
 * read and up by 2 on write.
 */
#include "textures/pcx_codec.h"

#include <cstdio>
#include <cstring>

#include "screen/palette.h"
#include "screen/shell.h"

PCX_OUTPUT pcx_output;

namespace {

enum { PCX_MANUFACTURER = 0x0A, RUN_HEADER = 0xC0 };

// The most pixels n bytes of run-length data can make.
uint64_t most_pixels(uint64_t n) { return n / 2 * PCX_RUN_MAX + n % 2; }

}  // namespace

int read_pcx(const uint8* bytes, size_t size, PCX_IMAGE& image, IMAGE_REFUSAL& why) {
    if (!bytes || size == 0) {
        refuse(why, "empty file");
        return 0;
    }
    if (bytes[0] != PCX_MANUFACTURER) {
        refuse(why, "not a PCX file (first byte 0x%02X)", bytes[0]);
        return 0;
    }
    // The header says what the file is; the length is judged after it.
    if (size < PCX_HEADER_SIZE) {
        refuse(why, "file too short for a PCX header (%zu bytes)", size);
        return 0;
    }
    ByteReader in(bytes, size);
    in.skip(1);
    const int version = in.u8();
    const int encoding = in.u8();
    const int bits = in.u8();
    const sint32 xmin = in.s16(), ymin = in.s16(), xmax = in.s16(), ymax = in.s16();
    // Bytes 0 to 11 have been read, the manufacturer through the four 16-bit bounds; skipping 53
    // more reaches the plane count at offset 65, followed by the 16-bit bytes per line.
    in.skip(65 - 12);
    const int planes = in.u8();
    const sint32 line_bytes = in.u16();

    if (version < 5) {
        refuse(why, "PCX version %d has no 256-colour palette", version);
        return 0;
    }
    if (encoding != 1) {
        refuse(why, "PCX encoding %d is not supported", encoding);
        return 0;
    }
    if (bits != 8) {
        refuse(why, "%d-bit PCX is not supported", bits);
        return 0;
    }
    if (planes != 1) {
        refuse(why, "PCX with %d colour planes is not supported", planes);
        return 0;
    }
    if (size < PCX_HEADER_SIZE + PCX_PALETTE_BLOCK) {
        refuse(why, "file too short for a PCX image with a palette (%zu bytes)", size);
        return 0;
    }
    // The header bounds are inclusive: xmin 0 and xmax 319 give a width of 320. The texel product
    // is formed in 64 bits so large sides cannot overflow it.
    const sint32 width = xmax - xmin + 1, height = ymax - ymin + 1;
    if (width < 1 || width > IMAGE_SIDE_MAX || height < 1 || height > IMAGE_SIDE_MAX ||
        sint64(width) * height > IMAGE_TEXEL_MAX) {
        refuse(why, "PCX size %d x %d is out of range (sides up to %d, %d texels)", width, height,
               IMAGE_SIDE_MAX, IMAGE_TEXEL_MAX);
        return 0;
    }
    if (line_bytes < width) {
        refuse(why, "PCX bytes per line %d is below the width %d", line_bytes, width);
        return 0;
    }
    // The last 769 bytes are the marker and the palette; image data lies between the header and
    // this block.
    const size_t palette_at = size - PCX_PALETTE_BLOCK;
    if (bytes[palette_at] != PCX_PALETTE_MARKER) {
        refuse(why, "PCX palette marker 0x0C is missing");
        return 0;
    }
    // Padded rows: the stream holds line_bytes per row, of which the first
    // width are pixels; runs may cross rows.
    const uint64_t stream = uint64_t(line_bytes) * uint64_t(height);
    const uint8* data = bytes + PCX_HEADER_SIZE;
    const uint8* end = bytes + palette_at;
    if (most_pixels(uint64_t(end - data)) < stream) {
        refuse(why, "PCX image data is truncated");
        return 0;
    }
    std::vector<uint8> pixels;
    if (!alloc_pixels(pixels, size_t(width) * size_t(height), 0)) {
        refuse(why, "no memory for a %d x %d PCX", width, height);
        return 0;
    }
    uint64_t written = 0;
    sint32 column = 0;
    uint8* out = pixels.data();
    while (written < stream) {
        if (data >= end) {
            refuse(why, "PCX image data is truncated");
            return 0;
        }
        uint8 value = *data++;
        uint64_t count = 1;
        if ((value & RUN_HEADER) == RUN_HEADER) {
            if (data >= end) {
                refuse(why, "PCX image data is truncated");
                return 0;
            }
            count = value & 0x3F;
            value = *data++;
        }
        // A run reaching past the end of the stream is cut there, so the loop never writes more
        // than line_bytes * height stream bytes.
        if (count > stream - written) count = stream - written;
        for (; count > 0; count--, written++) {
            // Stream bytes at columns from width up to line_bytes are row padding and are dropped,
            // while the column wraps so runs carry on into the next row. With width 3 and
            // line_bytes 4, the stream a b c p d e f q gives the pixels a b c d e f.
            if (column < width) *out++ = value;
            if (++column == line_bytes) column = 0;
        }
    }
    image.width = width;
    image.height = height;
    image.pixels.swap(pixels);
    // Each 8-bit component is shifted down by 2 to the 6-bit range: 255 becomes 63.
    for (int i = 0; i < PALETTE_BYTES; i++) image.palette[i] = uint8(bytes[palette_at + 1 + i] >> 2);
    return 1;
}

int decode_pcx(const uint8* bytes, size_t size) {
    char text[IMAGE_REASON_SIZE + 40];
    PCX_IMAGE image;
    IMAGE_REFUSAL why;
    if (!read_pcx(bytes, size, image, why)) {
        report_refusal("PCX", why);
        return 0;
    }
    std::snprintf(text, sizeof text, "\t\tPCX w:%d h:%d", image.width, image.height);
    write_log(text);
    std::snprintf(text, sizeof text, "\t\tPCX allocating %d bytes", image.width * image.height);
    write_log(text);
    write_log("\t\tPCX decompressing...");
    write_log("\t\tPCX palette");
    texture_sheet.width = image.width;
    texture_sheet.height = image.height;
    // The sheet's pixels are taken by swap, and only after read_pcx has succeeded, so a failed
    // read leaves the sheet as it was.
    texture_sheet.pixels.swap(image.pixels);
    std::memcpy(texture_sheet.palette, image.palette, PALETTE_BYTES);
    write_log("\t\tPCX complete!!!");
    return 1;
}

// --- Encoder -------------------------------------------------------------------

void release_pcx_output() {
    pcx_output.block.clear();
    // Clearing alone would keep the capacity; shrink_to_fit lets the memory go.
    pcx_output.block.shrink_to_fit();
    pcx_output.size = 0;
}

int emit_pcx_run(uint8 value, sint32 count, uint8* output) {
    if (count < 1 || count > PCX_RUN_MAX) return 0;
    // A lone value below 0xC0 is stored as itself. A lone value with both top bits set must be
    // written as a run of 1 (0xC1 then the value), or a reader would take it for a run header. A
    // run of 63 gives a header of 0xFF.
    if (count == 1 && value < RUN_HEADER) {
        output[0] = value;
        return 1;
    }
    output[0] = uint8(RUN_HEADER + count);
    output[1] = value;
    return 2;
}

int encode_pcx_line(const uint8* row, sint32 width, uint8* output) {
    if (!row || width < 1) return 0;
    int written = 0;
    uint8 value = row[0];
    sint32 length = 1;
    for (sint32 i = 1; i < width; i++) {
        if (row[i] == value) {
            // A run that reaches PCX_RUN_MAX is written at once and the length reset to 0, so the
            // next equal byte begins a new run at 1. In the worst case every pixel is a lone value
            // of 0xC0 or more and takes 2 bytes, hence the 2 * width output buffer.
            if (++length == PCX_RUN_MAX) {
                written += emit_pcx_run(value, length, output + written);
                length = 0;
            }
        } else {
            if (length > 0) written += emit_pcx_run(value, length, output + written);
            value = row[i];
            length = 1;
        }
    }
    if (length > 0) written += emit_pcx_run(value, length, output + written);
    return written;
}

int encode_pcx(const uint8* image, sint32 width, sint32 height) {
    release_pcx_output();
    if (!image || width < 1 || height < 1 || width > IMAGE_SIDE_MAX || height > IMAGE_SIDE_MAX) return 0;
    // Header, the worst case of 2 bytes per pixel, then the marker and palette block.
    const size_t capacity = PCX_HEADER_SIZE + 2 * size_t(width) * size_t(height) + PCX_PALETTE_BLOCK;
    ByteWriter out;
    if (!alloc_pixels(out.buf, capacity, 0)) return 0;
    out.buf.clear();  // the worst case stays reserved
    out.u8(PCX_MANUFACTURER);
    out.u8(5);                      // version
    out.u8(1);                      // run-length encoding
    out.u8(8);                      // bits per pixel
    out.s16(0);                     // xmin
    out.s16(0);                     // ymin
    out.s16(sint16(width - 1));     // xmax
    out.s16(sint16(height - 1));    // ymax
    out.s16(sint16(width));         // horizontal resolution
    out.s16(sint16(height));        // vertical resolution
    out.zeros(48);                  // 16-colour palette
    out.u8(0);                      // reserved
    out.u8(1);                      // colour planes
    out.u16(uint16(width));         // bytes per line, odd widths too
    // 68 header bytes are written by now (16 bytes of fields, 48 of palette, and 4 more), so this
    // pads to PCX_HEADER_SIZE.
    out.zeros(PCX_HEADER_SIZE - 68);
    std::vector<uint8> line(2 * size_t(width));
    for (sint32 y = 0; y < height; y++) {
        int n = encode_pcx_line(image + size_t(y) * size_t(width), width, line.data());
        if (n == 0) return 0;
        out.bytes(line.data(), size_t(n));
    }
    out.u8(PCX_PALETTE_MARKER);
    // Each 6-bit component is shifted up by 2: 63 becomes 252.
    for (int i = 0; i < PALETTE_BYTES; i++) out.u8(uint8(game_palette[i] << 2));
    pcx_output.block.swap(out.buf);
    pcx_output.size = sint32(pcx_output.block.size());
    return 1;
}
