// preview_kind on any file named game.TGA with no WAD or SWD beside it: it
// is the build's own preview only when its ID is the mark followed by the
// checksum of its own pixels.
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "wad/texture_optimiser.h"
#include "wad/wad_build.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFolder folder("preview-kind");
    static const std::string path = folder.file("game.TGA");
    write_fuzz_file(path, data, size);
    const PREVIEW_KIND kind = preview_kind(path.c_str());
    FUZZ_CHECK(kind == PREVIEW_OF_BUILD || kind == PREVIEW_EDITED || kind == PREVIEW_NOT_PAGES || kind == PREVIEW_OTHER);
    if (kind == PREVIEW_OF_BUILD) {
        const size_t header = 18, pixels = header + PREVIEW_ID_SIZE;
        FUZZ_CHECK(size > pixels && data[0] == PREVIEW_ID_SIZE);
        char id[PREVIEW_ID_SIZE + 1];
        std::snprintf(id, sizeof id, "%s%s%016llx", PREVIEW_MARK, PREVIEW_SUM_TAG,
                      static_cast<unsigned long long>(preview_checksum(data + pixels, size - pixels)));
        FUZZ_CHECK(std::memcmp(data + header, id, PREVIEW_ID_SIZE) == 0);
    }
    return 0;
}
