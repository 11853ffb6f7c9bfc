// Any bytes through the TGA reader: it accepts a whole picture or refuses
// with a reason, never reading outside the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "textures/textures.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    headless_start();
    headless_set_unattended(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TGA_IMAGE image;
    IMAGE_REFUSAL why;
    if (read_tga(data, size, image, why)) {
        if (image.width < 1 || image.height % 256 || image.file_height > image.height ||
            image.rgb.size() != size_t(image.width) * size_t(image.height) * 3)
            std::abort();
    } else if (!why.text[0]) {
        std::abort();  // every refusal says why
    }
    return 0;
}
