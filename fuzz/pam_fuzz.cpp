// Artist files: parse and validate, as a full load, an overlay and an import
// read them. Nothing reaches the model.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "files/artist_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int what : {PAM_FULL, PAM_OBJECTS, PAM_ANIMS}) {
        std::unique_ptr<STAGED_ARTIST> staged = std::make_unique<STAGED_ARTIST>();
        std::string problem;
        parse_artist(data, size, what, *staged, problem);
    }
    return 0;
}
