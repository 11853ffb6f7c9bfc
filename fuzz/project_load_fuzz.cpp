// The whole project set as LOAD PROJECT, OVERLAY PRK and IMPORT ANIMS read
// it: six section files staged, then committed together. A refusal changes
// nothing at all (model, links, commands, settings, texture page); an
// accepted set leaves a model that passes the one model check. Input: a byte
// choosing the command, then for each section (INF, TGA, PAM, PRK, RNG,
// SPC) a byte saying whether the file is there, its length as a u32, and
// its bytes.
#include <cstdint>
#include <string>

#include "fuzz/project_sections.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFolder& folder = started_editor("project");
    FuzzBytes in(data, size);
    const PROJECT_LOAD kind = PROJECT_LOAD(in.u8() % 3);
    write_project_sections(in, folder, "set");
    load_base_model();
    clear_texture_page();
    const std::vector<uint8_t> before = project_state_bytes();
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
        FUZZ_CHECK(project_state_bytes() == before);
        return 0;
    }
    check_live_model();
    if (kind != LOAD_FULL) FUZZ_CHECK(object_count == 3);
    return 0;
}
