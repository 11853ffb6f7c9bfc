/*
 * Reads uncompressed 24-bit true-colour TGA into a top-first RGB image, padded with key-colour
 * rows to a multiple of 256. It then reduces that image to palette indices with a 6-bit palette.
 * decode_tga runs announce_tga, read_tga and reduce_tga in that order, all on locals, and swaps
 * the results into the texture sheet and RGB mirror only once every step has succeeded. Writing
 * runs the other way: encode_tga builds the header and BGR rows in a ByteWriter, and write_tga
 * hands them to save_file, or writes them in place for a device or FIFO target.
 */
#include "textures/tga_codec.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "screen/shell.h"
#include "textures/colour_quantiser.h"
#include "winsys/files.h"

namespace {

enum { TGA_TRUE_COLOUR = 2 };

const char* unsupported_type(int type) {
    switch (type) {
    case 1: return "colour-mapped TGA is not supported";
    case 3: return "greyscale TGA is not supported";
    case 9: case 10: case 11: return "run-length TGA is not supported";
    default: return nullptr;
    }
}

// Rounds up by adding 255 and clearing the low eight bits: 300 rows become 512, and 256 stays 256.
sint32 padded_rows(sint32 rows) { return (rows + 255) & ~255; }

}  // namespace

int read_tga(const uint8* bytes, size_t size, TGA_IMAGE& image, IMAGE_REFUSAL& why) {
    if (!bytes || size < TGA_HEADER_SIZE) {
        refuse(why, "file too short for a TGA header (%zu bytes)", bytes ? size : 0);
        return 0;
    }
    ByteReader in(bytes, size);
    const int id_length = in.u8();
    const int map_type = in.u8();
    const int type = in.u8();
    // Skips the colour map's first-entry index; its length and entry size are kept to step over
    // the map.
    in.skip(2);
    const int map_length = in.u16();
    const int map_bits = in.u8();
    in.skip(4);  // the origin means nothing to a sheet
    const sint32 width = in.u16();
    const sint32 height = in.u16();
    const int depth = in.u8();
    const int descriptor = in.u8();

    if (type != TGA_TRUE_COLOUR) {
        const char* text = unsupported_type(type);
        if (text) refuse(why, "%s", text);
        else refuse(why, "TGA image type %d is not supported", type);
        return 0;
    }
    if (depth != 24) {
        refuse(why, "%d-bit TGA is not supported", depth);
        return 0;
    }
    // The padded height, not the file's, is checked against the caps, because the mirror is
    // allocated padded: 20000 x 1000 pads to 1024 rows, which is 20,480,000 texels, so it is
    // refused.
    const sint32 rows = padded_rows(height);
    if (width < 1 || width > IMAGE_SIDE_MAX || height < 1 || rows > IMAGE_SIDE_MAX ||
        sint64(width) * rows > IMAGE_TEXEL_MAX) {
        refuse(why, "TGA size %d x %d is out of range (sides up to %d, %d texels once padded)",
               width, height, IMAGE_SIDE_MAX, IMAGE_TEXEL_MAX);
        return 0;
    }
    // The ID and a colour map, when the file has them, come before the pixels.
    uint64_t start = TGA_HEADER_SIZE + uint64_t(id_length);
    // Map bytes are entries times bytes per entry, rounded up: 256 entries of 15 bits take 512
    // bytes.
    if (map_type == 1) start += uint64_t(map_length) * ((map_bits + 7) / 8);
    // Only the file's own rows must be present, at 3 bytes per texel. The sum is 64-bit, so large
    // header fields cannot wrap it.
    const uint64_t needed = start + uint64_t(width) * uint64_t(height) * 3;
    if (size < needed) {
        refuse(why, "TGA data is truncated (%zu of %llu bytes)", size, static_cast<unsigned long long>(needed));
        return 0;
    }
    std::vector<uint8> rgb;
    if (!alloc_pixels(rgb, size_t(width) * size_t(rows) * 3, 0)) {
        refuse(why, "no memory for a %d x %d TGA", width, height);
        return 0;
    }
    // Every file row is written below; the padding rows take the key colour.
    fill_key_colour(rgb.data() + size_t(height) * size_t(width) * 3, size_t(rows - height) * size_t(width));

    const uint8* source = bytes + start;
    // Without the top-first bit the file's first row lands on row height - 1. With the right-first
    // bit each row is filled from its last column.
    const bool top_first = descriptor & TGA_TOP_FIRST;
    const bool right_first = descriptor & TGA_RIGHT_FIRST;
    for (sint32 r = 0; r < height; r++) {
        const sint32 y = top_first ? r : height - 1 - r;
        uint8* row = &rgb[size_t(y) * size_t(width) * 3];
        for (sint32 c = 0; c < width; c++, source += 3) {
            uint8* texel = row + size_t(right_first ? width - 1 - c : c) * 3;
            // File texels are stored B G R; they are stored here as R G B.
            texel[0] = source[2];
            texel[1] = source[1];
            texel[2] = source[0];
        }
    }
    image.width = width;
    // The image's height is the padded row count; file_height keeps the file's.
    image.height = rows;
    image.file_height = height;
    image.rgb.swap(rgb);
    return 1;
}

void announce_tga(const uint8* bytes, size_t size) {
    if (!bytes || size < TGA_HEADER_SIZE) return;
    char text[64];
    std::snprintf(text, sizeof text, "PROCESSING TGA w:%d h:%d", bytes[12] | bytes[13] << 8,
                  bytes[14] | bytes[15] << 8);
    write_log(text);
    show_status(text);
}

int reduce_tga(const TGA_IMAGE& image, bool no_remap, sint16* cells, std::vector<uint8>& pixels,
               uint8* palette, IMAGE_REFUSAL& why) {
    char text[64];
    // texels counts the padding rows too, so the index block covers the whole padded image.
    const size_t texels = size_t(image.width) * size_t(image.height);
    std::snprintf(text, sizeof text, "\t\tTGA allocating %llu bytes", static_cast<unsigned long long>(texels * 3));
    write_log(text);
    write_log("\t\tTGA decompressing...");
    // The block is filled with 0, which is why no_remap leaves every index 0.
    if (!alloc_pixels(pixels, texels, 0)) {
        refuse(why, "no memory for the %d x %d sheet", image.width, image.height);
        return 0;
    }
    if (no_remap) return 1;
    std::memset(palette, 0, PALETTE_BYTES);
    show_status("Remapping 24bit image...(WAIT)");
    std::vector<sint16> own;
    if (!cells) {
        own.assign(RGB_CELLS, -1);
        cells = own.data();
    }
    // The table is cleared even when the caller supplied it, so entries from an earlier decode are
    // not reused.
    for (int i = 0; i < RGB_CELLS; i++) cells[i] = -1;
    // Packs the key colour with red in the low byte and blue in bits 16 to 23, plus bit 30, for
    // quantise_image.
    const uint32 key_word = 0x40000000u | KEY_BLUE << 16 | KEY_GREEN << 8 | KEY_RED;
    const bool reduced = quantise_image(image.rgb.data(), pixels.data(), palette, sint32(texels), key_word, cells);
    show_status("");  // the wait is over
    if (!reduced) {
        refuse(why, "no memory to reduce the colours");
        return 0;
    }
    // Drops two low bits of each component: 255 becomes 63.
    for (int i = 0; i < PALETTE_BYTES; i++) palette[i] = uint8(palette[i] >> 2);
    // Entry 0 is set to fixed values after the reduction, whatever the quantiser put there.
    palette[0] = 20, palette[1] = 40, palette[2] = 40;
    return 1;
}

int decode_tga(const uint8* bytes, size_t size, bool no_remap, sint16* cells) {
    announce_tga(bytes, size);
    TGA_IMAGE image;
    IMAGE_REFUSAL why;
    if (!read_tga(bytes, size, image, why)) {
        report_refusal("TGA", why);
        return 0;
    }
    std::vector<uint8> pixels;
    uint8 palette[PALETTE_BYTES];
    // The reduction starts from the sheet's own palette, so no_remap commits that palette
    // unchanged.
    std::memcpy(palette, texture_sheet.palette, PALETTE_BYTES);
    if (!reduce_tga(image, no_remap, cells, pixels, palette, why)) {
        // A refused block has had its box already.
        if (!pixels.empty()) report_refusal("TGA", why);
        return 0;
    }
    // Everything is committed by swaps only after both steps succeeded, so an earlier failure
    // leaves the sheet and mirror as they were.
    texture_sheet.width = image.width;
    texture_sheet.height = image.height;
    texture_sheet.pixels.swap(pixels);
    std::memcpy(texture_sheet.palette, palette, PALETTE_BYTES);
    rgb_mirror.width = image.width;
    rgb_mirror.height = image.height;
    rgb_mirror.rgb.swap(image.rgb);
    return 1;
}

namespace {

// A device or FIFO named as the target is written in place: renaming a
// temporary over it would replace the node itself.
bool is_special_target(const char* path) {
    struct stat st;
    // stat follows links, so a link that ends at a device or FIFO is also written in place.
    return stat(path, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

int write_in_place(const char* path, const std::vector<uint8>& bytes) {
    errno = 0;
    // Never through a link another user could have planted.
    LANDING landing;
    if (!resolve_landing(path, landing)) { show_save_error(path); return 0; }
    // O_NOFOLLOW refuses a final link. O_NONBLOCK makes opening a FIFO with no reader fail rather
    // than wait.
    int fd = openat(landing.folder, landing.name.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) { show_file_error(path); return 0; }
    size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes is given EIO, so the error box has a cause to show.
        if (n <= 0) { if (n == 0) errno = EIO; ok = false; break; }
        done += size_t(n);
    }
    // errno is saved before close can change it. A close failure replaces it only when every write
    // had succeeded.
    int saved_errno = errno;
    if (close(fd) != 0 && ok) { ok = false; saved_errno = errno; }
    if (!ok) {
        errno = saved_errno;
        show_file_error(path);
        return 0;
    }
    return 1;
}

}  // namespace

int encode_tga(ByteWriter& out, const uint8* rgb, sint32 width, sint32 height) {
    if (!rgb || width < 1 || height < 1 || width > IMAGE_SIDE_MAX || height > IMAGE_SIDE_MAX ||
        sint64(width) * height > IMAGE_TEXEL_MAX) {
        show_message("Cant Write TGA!!\nno image, or one larger than the sheet can be");
        return 0;
    }
    const size_t texels = size_t(width) * size_t(height);
    try {
        // Reserving the whole size first means a bad_alloc is caught here; the later resize stays
        // within this capacity.
        out.buf.reserve(out.size() + TGA_HEADER_SIZE + texels * 3);
    } catch (const std::bad_alloc&) {
        show_message("Cant Write TGA!!\nno memory for the file");
        return 0;
    }
    out.u8(0);                  // no ID
    out.u8(0);                  // no colour map
    out.u8(TGA_TRUE_COLOUR);
    out.zeros(5);               // colour-map fields
    out.u16(0);                 // x origin
    out.u16(0);                 // y origin
    out.u16(uint16(width));
    out.u16(uint16(height));
    out.u8(24);
    // The top-first descriptor lets rows go out in the mirror's order with no flipping.
    out.u8(TGA_TOP_FIRST);
    const size_t at = out.size();
    out.buf.resize(at + texels * 3);
    uint8* to = out.buf.data() + at;
    for (size_t t = 0; t < texels; t++, to += 3, rgb += 3) {
        to[0] = rgb[2];
        to[1] = rgb[1];
        to[2] = rgb[0];
    }
    return 1;
}

int write_tga(const char* path, const uint8* rgb, sint32 width, sint32 height) {
    ByteWriter out;
    if (!path || !encode_tga(out, rgb, width, height)) {
        // encode_tga has already shown its own box, so only a null path needs one here.
        if (!path) show_message("Cant Write TGA!!\nno image, or one larger than the sheet can be");
        return 0;
    }
    if (is_special_target(path)) return write_in_place(path, out.buf);
    // Success only when save_file reports every byte written.
    return save_file(path, out.data(), out.size()) == sint32(out.size()) ? 1 : 0;
}
