// The PDM and PDA commands as the program runs them, from a file to the
// commit: MESH *.PDM, MESH OVERLAY and ANIM *.PDA onto a loaded figure. A
// refusal changes nothing; an accepted file leaves a model that passes the
// one model check. Input: a byte choosing the command, then the file.
#include <cmath>
#include <cstdint>
#include <string>

#include "files/files.h"
#include "fuzz/model_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFolder& folder = started_editor("text");
    FuzzBytes in(data, size);
    const int command = in.u8() % 3;
    const std::string file = folder.file(command == 2 ? "walk.PDA" : "figure.PDM");
    write_fuzz_file(file, in.rest(), in.remaining());
    load_base_model();
    object_table[2].shown = 0;  // an overlay leaves a hidden node alone
    reset_text_scanner();
    const std::vector<uint8_t> before = model_bytes();
    folder.enter();
    int loaded = 0;
    if (command == 0) loaded = load_pdm_file(file.c_str());
    if (command == 1) loaded = overlay_pdm_file(file.c_str());
    if (command == 2) loaded = load_pda_file(file.c_str());
    folder.leave();
    FUZZ_CHECK(text_scanner.name_matching == 0);
    if (!loaded) {
        FUZZ_CHECK(model_bytes() == before);
        return 0;
    }
    check_live_model();
    for (sint32 i = 0; i < object_count; i++) {
        const EDIT_OBJECT& obj = object_table[i];
        for (const EDIT_VERTEX& v : obj.vertices) FUZZ_CHECK(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        FUZZ_CHECK(std::isfinite(obj.offset.x) && std::isfinite(obj.rotation.y));
    }
    if (command == 2) {
        const EDIT_ANIM& anim = anim_table[anim_count - 1];
        for (const EDIT_VECTOR& t : anim.frames) FUZZ_CHECK(std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z));
    }
    return 0;
}
