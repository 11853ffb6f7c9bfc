// The artist-file commands as the program runs them: the bytes as a file,
// read through the streamed stage and committed (a full load, an overlay or
// an import onto a loaded model). A refusal changes nothing; an accepted
// file leaves a model that passes the one model check. Input: a byte
// choosing the command, then the file.
#include <cstdint>
#include <string>

#include "files/files.h"
#include "fuzz/model_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFolder& folder = started_editor("artist");
    FuzzBytes in(data, size);
    const int command = in.u8() % 3;
    const std::string file = folder.file("model.PAM");
    write_fuzz_file(file, in.rest(), in.remaining());
    load_base_model();
    const std::vector<uint8_t> before = model_bytes();
    folder.enter();
    std::snprintf(path_buffer, PATH_CAPACITY, "%s", file.c_str());
    int loaded = 0;
    if (command == 0) {
        loaded = load_artist();
    } else if (command == 1) {
        overlay_mode = 1;
        loaded = load_artist();
        overlay_mode = 0;
    } else {
        loaded = import_pam_anims();
    }
    folder.leave();
    if (!loaded) {
        FUZZ_CHECK(model_bytes() == before);
        return 0;
    }
    check_live_model();
    if (command != 0) FUZZ_CHECK(object_count == 3);
    return 0;
}
