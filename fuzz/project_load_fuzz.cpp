// The whole project set as LOAD PROJECT, OVERLAY PRK and IMPORT ANIMS read
// it: six section files staged, then committed together. A refusal changes
// nothing at all (model, links, commands, settings, texture page); an
// accepted set leaves a model that passes the one model check. Input: a byte
// choosing the command, then for each section (INF, TGA, PAM, PRK, RNG,
// SPC) a byte saying whether the file is there, its length as a u32, and
// its bytes.
#include <cstdint>
#include <string>
#include <unistd.h>

#include "files/files.h"
#include "fuzz/model_state.h"
#include "textures/textures.h"

namespace {
std::vector<uint8_t> everything() {
    std::vector<uint8_t> all = model_bytes();
    ByteWriter w;
    write_prj_info(w);
    write_texture_info(w);
    all.insert(all.end(), w.buf.begin(), w.buf.end());
    all.insert(all.end(), texture_page.texels.begin(), texture_page.texels.end());
    all.insert(all.end(), rgb_mirror.rgb.begin(), rgb_mirror.rgb.end());
    all.push_back(uint8_t(texture_page.height));
    return all;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFolder& folder = started_editor("project");
    FuzzBytes in(data, size);
    const PROJECT_LOAD kind = PROJECT_LOAD(in.u8() % 3);
    for (int s = 0; s < SECTIONS; s++) {
        const bool present = in.u8() & 1;
        size_t length = in.u32();
        if (length > in.remaining()) length = in.remaining();
        const std::string file = folder.file(std::string("set.") + section_extensions[s]);
        unlink(file.c_str());
        if (present) write_fuzz_file(file, in.rest(), length);
        in.pos += length;
    }
    load_base_model();
    clear_texture_page();
    const std::vector<uint8_t> before = everything();
    folder.enter();
    const sint32 saved_mode = project_mode;
    project_mode = 1;
    overlay_mode = kind == LOAD_OVERLAY;
    PROJECT_STAGE_PTR stage;
    const std::string path = folder.file("set.PRK");
    const int staged = stage_project(path.c_str(), kind, stage);
    if (staged) commit_project(*stage);
    stage.reset();
    overlay_mode = 0;
    project_mode = saved_mode;
    folder.leave();
    if (!staged) {
        FUZZ_CHECK(everything() == before);
        return 0;
    }
    check_live_model();
    if (kind != LOAD_FULL) FUZZ_CHECK(object_count == 3);
    return 0;
}
