/*
 * Holds the shared texture sheet and its RGB mirror, plus helpers the image decoders share. A
 * refusal's reason is formatted into a fixed buffer by refuse, then sent to both the log and a
 * message box by report_refusal. alloc_pixels sizes a block and shows a system request if
 * allocation throws. fill_key_colour fills an RGB run by repeatedly copying the part already
 * filled.
 */
#include "textures/texture_sheet.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "screen/shell.h"
#include "textures/pcx_codec.h"
#include "winsys/requesters.h"

LOADED_IMAGE texture_sheet;
RGB_MIRROR rgb_mirror;
sint32 pixel_alloc_failure = 0;

void reset_texture_sheet() {
    texture_sheet = LOADED_IMAGE{};
    rgb_mirror = RGB_MIRROR{};
    release_pcx_output();
    pixel_alloc_failure = 0;
}

void refuse(IMAGE_REFUSAL& why, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // vsnprintf cuts an over-long reason at the buffer's size and still ends it with a terminator.
    std::vsnprintf(why.text, sizeof why.text, format, args);
    va_end(args);
}

void report_refusal(const char* kind, const IMAGE_REFUSAL& why, const char* file) {
    char text[PATH_CAPACITY + IMAGE_REASON_SIZE + 40];
    std::snprintf(text, sizeof text, "\t\t%s refused: %s", kind, why.text);
    write_log(text);
    if (file && *file)
        std::snprintf(text, sizeof text, "Cant Decode %s!!\n%s\n%s", kind, file, why.text);
    else
        std::snprintf(text, sizeof text, "Cant Decode %s!!\n%s", kind, why.text);
    show_message(text);
}

bool alloc_pixels(std::vector<uint8>& block, size_t size, uint8 fill) {
    try {
        // Only the call that brings the countdown from 1 to 0 is refused: 2 lets one block through
        // and refuses the next, after which it stays 0.
        if (pixel_alloc_failure > 0 && --pixel_alloc_failure == 0) throw std::bad_alloc();
        block.assign(size, fill);
        return true;
    } catch (const std::bad_alloc&) {
        char text[64];
        std::snprintf(text, sizeof text, "Alloc() Failed %llu bytes", static_cast<unsigned long long>(size));
        system_request(text, 0, 0, 7);
        return false;
    }
}

void fill_key_colour(uint8* rgb, size_t texels) {
    if (texels == 0) return;
    rgb[0] = KEY_RED, rgb[1] = KEY_GREEN, rgb[2] = KEY_BLUE;
    const size_t bytes = texels * 3;
    // Each copy doubles the filled run, capped at what remains: 5 texels (15 bytes) take copies of
    // 3, 6 and 3 bytes.
    for (size_t done = 3; done < bytes;) {
        const size_t n = done < bytes - done ? done : bytes - done;
        std::memcpy(rgb + done, rgb, n);
        done += n;
    }
}
