// The PCX fallback of a texture load: a project whose TGA is missing makes
// one from the PCX beside it. Either a TGA is written that the TGA reader
// takes whole, at the size the PCX gave, or nothing is written at all.
#include <algorithm>
#include <cstdint>
#include <string>
#include <unistd.h>
#include <vector>

#include "screen/screen.h"
#include "fuzz/fuzz_support.h"
#include "platform/platform.h"
#include "textures/textures.h"
#include "winsys/winsys.h"

namespace {
FuzzFolder& scratch() {
    static FuzzFolder folder("pcx_tga");
    return folder;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    headless_start();
    headless_set_unattended(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFolder& folder = scratch();
    const std::string pcx = folder.file("sheet.PCX"), tga = folder.file("sheet.TGA");
    unlink(tga.c_str());
    write_fuzz_file(pcx, data, size);
    reset_texture_sheet();
    tile_width = 64;
    tile_height = 64;
    folder.enter();
    std::snprintf(path_buffer, PATH_CAPACITY, "%s", tga.c_str());
    const int made = make_tga_from_pcx(TEXTURE_LOAD_PROJECT);
    folder.leave();
    if (!made) {
        FUZZ_CHECK(access(tga.c_str(), F_OK) != 0);
        return 0;
    }
    uint8* bytes = load_file(tga.c_str());
    FUZZ_CHECK(bytes != nullptr);
    const size_t length = size_t(last_io_size);
    TGA_IMAGE image;
    IMAGE_REFUSAL why;
    PCX_IMAGE source;
    IMAGE_REFUSAL pcx_why;
    FUZZ_CHECK(read_pcx(data, size, source, pcx_why) == 1);
    FUZZ_CHECK(read_tga(bytes, length, image, why) == 1);
    FUZZ_CHECK(image.width == 256);
    FUZZ_CHECK(image.height >= 1 && image.height <= PCX_MIRROR_ROWS_MAX);
    std::free(bytes);
    return 0;
}
