// Stand-ins for the build's entry points until the export and the sprite WAD
// land: every build fails plainly.
#include "editor/shell.h"
#include "wad/sprite_wad.h"
#include "wad/wad_build.h"

int open_build_folder() {
    show_message("WAD building is not available yet");
    return 0;
}
void close_build_folder() {}
int build_part_path(const char*, char*, size_t) { return 0; }
WAD_BUILD* open_wad_parts(const char*) { return nullptr; }
int export_project(const char*, WAD_BUILD*, int) { return 0; }
int assemble_wad(WAD_BUILD*) { return 0; }
void remove_wad_parts(WAD_BUILD*) {}
int make_sprite_wad(char*, char (*)[256], int) { return 0; }
