// ASC importer: any bytes through the count, the limits and the read. An
// accepted mesh must hold what the commit relies on; a refusal must say why.
#include <cmath>
#include <cstdint>
#include <memory>

#include "screen/screen.h"
#include "files/files.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    reset_text_scanner();
    const std::unique_ptr<uint8_t[]> text = exact_copy(data, size);
    std::unique_ptr<MESH_IMPORT> stage(new MESH_IMPORT);
    if (parse_asc(text.get(), size, *stage)) {
        FUZZ_CHECK(!stage->vertices.empty() && stage->vertices.size() <= IMPORT_MAX_VERTICES);
        FUZZ_CHECK(!stage->faces.empty() && stage->faces.size() <= IMPORT_MAX_FACES);
        for (const EDIT_VERTEX& v : stage->vertices)
            FUZZ_CHECK(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        for (const EDIT_FACE& f : stage->faces) {
            const int n = face_corners(f);
            FUZZ_CHECK(n == 3);
            for (int c = 0; c < n; c++)
                FUZZ_CHECK(f.vertex[c] >= 0 && size_t(f.vertex[c]) < stage->vertices.size());
        }
    } else {
        FUZZ_CHECK(stage->title != nullptr);
    }
    set_scan_range(nullptr, 0);
    return 0;
}
