// Any bytes and tile sizes through a project texture load: it commits a page
// on which every map lies and a whole 256-wide mirror, or it changes nothing
// at all. (The tile cap can leave the page shorter than the mirror.)
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/app.h"
#include "screen/screen.h"
#include "fuzz/fuzz_support.h"
#include "platform/platform.h"
#include "textures/textures.h"

namespace {

std::string sheet_path;

FuzzFolder& scratch() {
    static FuzzFolder folder("texture");
    return folder;
}

struct Snapshot {
    std::vector<uint8> page, mirror;
    std::vector<TEXTURE_INFO> maps;
    sint32 rows;
    bool operator==(const Snapshot& o) const {
        return page == o.page && mirror == o.mirror && rows == o.rows &&
               std::memcmp(maps.data(), o.maps.data(), maps.size() * sizeof(TEXTURE_INFO)) == 0;
    }
};

Snapshot snapshot() {
    return Snapshot{texture_page.texels, rgb_mirror.rgb,
                    std::vector<TEXTURE_INFO>(texture_info, texture_info + TEXTURE_INFO_COUNT), texture_page.height};
}

// A loaded 256 x 64 page and mirror with three maps, one of them low down.
void start_state() {
    reset_texture_page();
    reset_texture_sheet();
    texture_page.height = 64;
    texture_page.texels.assign(256 * 64 + TEXTURE_PAGE_TAIL, 0);
    rgb_mirror.width = 256, rgb_mirror.height = 64;
    rgb_mirror.rgb.assign(256 * 64 * 3, 7);
    texture_sheet.width = 256, texture_sheet.height = 64;
    texture_info[1] = TEXTURE_INFO{0, 0x0FFF, 0x0FFF};
    texture_info[2] = TEXTURE_INFO{32 * 256 + 200, 0x1FFF, 0x1FFF};
    texture_info[3] = TEXTURE_INFO{60 * 256, 0x03FF, 0x03FF};
    lend_texture_page();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    headless_start();
    headless_set_unattended(true);
    install_hooks();
    sheet_path = scratch().file("sheet.TGA");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzBytes in(data, size);
    start_state();
    tile_width = in.s16();
    tile_height = in.s16();
    write_fuzz_file(sheet_path, data + in.pos, in.remaining());
    // Every input starts from the same state.
    static const Snapshot before = snapshot();
    // The load's log and any file it makes stay in the scratch folder.
    scratch().enter();
    std::snprintf(path_buffer, PATH_CAPACITY, "%s", sheet_path.c_str());
    const int loaded = load_textures(TEXTURE_LOAD_PROJECT);
    scratch().leave();
    if (!loaded) {
        FUZZ_CHECK(snapshot() == before);
        return 0;
    }
    FUZZ_CHECK(texture_page.height > 0);
    FUZZ_CHECK(texture_page.texels.size() == size_t(texture_page_size()) + TEXTURE_PAGE_TAIL);
    FUZZ_CHECK(rgb_mirror.width == 256 && rgb_mirror.height > 0);
    FUZZ_CHECK(rgb_mirror.rgb.size() == size_t(rgb_mirror.width) * rgb_mirror.height * 3);
    for (int i = 1; i < TEXTURE_INFO_COUNT; i++) {
        const TEXTURE_INFO& m = texture_info[i];
        if (m.offset == TEXTURE_FREE) continue;
        const sint32 x = m.offset % 256, y = m.offset / 256;
        FUZZ_CHECK(m.offset >= 0 && x + (m.u_max >> 8) + 1 <= 256 && y + (m.v_max >> 8) + 1 <= texture_page.height);
    }
    return 0;
}
