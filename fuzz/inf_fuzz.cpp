// Texture tables: parsed against a page whose height the first two bytes
// give; every map kept must lie inside that page.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "files/project_set.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzBytes settings(data, size);
    const sint32 rows = settings.range(0, 4096);
    const size_t n = settings.remaining();
    std::unique_ptr<uint8_t[]> copy = exact_copy(settings.rest(), n);
    std::unique_ptr<INF_STAGE> stage(new INF_STAGE);
    std::string problem;
    if (!parse_texture_info(copy.get(), n, rows, *stage, problem)) {
        FUZZ_CHECK(n < size_t(INF_FILE_SIZE));
        return 0;
    }
    FUZZ_CHECK(stage->freed <= stage->used);
    for (int i = 1; i < TEXTURE_MAP_CAPACITY; i++) {
        const RENDER_TEXTURE& map = stage->maps[i];
        if (map.offset == -1) continue;
        const sint64 x = map.offset % 256, y = map.offset / 256;
        FUZZ_CHECK(map.offset >= 0);
        FUZZ_CHECK(x + (map.u_max >> 8) + 1 <= 256);
        FUZZ_CHECK(y + (map.v_max >> 8) + 1 <= rows);
    }
    return 0;
}
