// The interpolation file reader shared by LOAD VESK and the WAD build: any
// file gives its first 1024 bytes and zeros after them, and the steps it
// sets come from those bytes alone.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "screen/screen.h"
#include "files/files.h"
#include "fuzz/fuzz_support.h"
#include "wad/wad_build.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFolder folder("vsk");
    static const std::string path = folder.file("input.vsk");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    uint8_t bytes[WAD_INTERP_SIZE];
    std::memset(bytes, 0xAA, sizeof bytes);
    if (read_interpolation_file(path.c_str(), bytes)) {
        const size_t n = size < WAD_INTERP_SIZE ? size : size_t(WAD_INTERP_SIZE);
        FUZZ_CHECK(std::memcmp(bytes, data, n) == 0);
        for (size_t i = n; i < WAD_INTERP_SIZE; i++) FUZZ_CHECK(bytes[i] == 0);
        reset_object_model();
        anim_count = MAX_ANIMS;
        apply_interpolation(bytes);
        for (int a = 0; a < MAX_ANIMS; a++) FUZZ_CHECK(anim_table[a].interp_step == bytes[a]);
    } else {
        FUZZ_CHECK(size == 0);  // only an empty file is no file to load
    }
    return 0;
}
