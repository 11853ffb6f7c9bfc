// A project set as the WAD build reads it: export_project stages the six
// section files as the builder loads them (the mirror only, no PCX in place
// of a missing TGA), then exports the model into a build. A set the stage
// refuses changes nothing and the export says so; an accepted one leaves a
// model that passes the one model check, and a build that exports it writes
// a whole WAD. The set's own TGA is never replaced by the build's preview,
// not even when the script is named like the set; no build folder is left.
// Input: a settings byte (bit 0: a static slot; bit 1: the script named
// like the set), then the sections as the project load target takes them.
#include <cstdint>
#include <string>

#include "fuzz/project_sections.h"
#include "fuzz/wad_files.h"
#include "wad/wad.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFolder& folder = started_editor("wad-project");
    static const bool private_builds = setenv("TMPDIR", folder.path.c_str(), 1) == 0;  // build folders in it
    FUZZ_CHECK(private_builds);
    FuzzBytes in(data, size);
    const uint8_t flags = in.u8();
    write_project_sections(in, folder, "set");
    const std::string set_tga = folder.file("set.TGA");
    const std::vector<uint8_t> tga_before = read_fuzz_file(set_tga.c_str());

    load_base_model();
    clear_texture_page();
    reset_wad_state();
    wad_state.normal_slot_count = flags & 1 ? 0 : 1;
    const std::vector<uint8_t> before = project_state_bytes();
    clear_box_log();
    folder.enter();
    // As a build runs: project mode on, the view's redraws off.
    const sint32 saved_mode = project_mode, saved_redraw = redraw_switch;
    project_mode = 1;
    redraw_switch = 0;

    const std::string project = folder.file("set.PRK");
    PROJECT_STAGE_PTR stage;
    const bool stages = stage_project(project.c_str(), LOAD_WAD, stage) == 1;
    stage.reset();
    clear_box_log();

    const char* script = flags & 2 ? "set.was" : "fuzz.was";
    WAD_BUILD* build = open_wad_parts(script);
    FUZZ_CHECK(build != nullptr);
    const int exported = export_project(project.c_str(), build, 0);
    if (!stages) {
        FUZZ_CHECK(!exported && !box_log().empty());
        FUZZ_CHECK(project_state_bytes() == before);
    } else {
        check_live_model();
        if (!exported) FUZZ_CHECK(!box_log().empty());
    }
    int assembled = 0;
    if (exported) {
        FUZZ_CHECK(build->normal_count + build->static_count == 1);
        assembled = assemble_wad(build);
        if (assembled) FUZZ_CHECK(whole_wad(read_fuzz_file(flags & 2 ? "set.WAD" : "fuzz.WAD")));
    }
#ifdef FUZZ_TRACE
    std::fprintf(stderr, "staged %d, exported %d, assembled %d\n", int(stages), exported, assembled);
    for (const std::string& text : box_log()) std::fprintf(stderr, "  box: %s\n", text.c_str());
    for (uint8_t c : read_fuzz_file("stower.log")) std::fputc(c, stderr);
#endif
    remove_wad_parts(build);
    FUZZ_CHECK(!wad_state.build_folder[0]);
    FUZZ_CHECK(read_fuzz_file(set_tga.c_str()) == tga_before);

    project_mode = saved_mode;
    redraw_switch = saved_redraw;
    unlink("fuzz.WAD"), unlink("fuzz.TGA"), unlink("set.WAD"), unlink("stower.log"), unlink("kinetor.log");
    clear_box_log();
    folder.leave();
    return 0;
}
