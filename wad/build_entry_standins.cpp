// Stand-ins for the export's entry points until it lands: every build fails
// plainly after the sprite WAD.
#include "editor/shell.h"
#include "wad/wad_build.h"

WAD_BUILD* open_wad_parts(const char*) {
    show_message("WAD building is not available yet");
    return nullptr;
}
int export_project(const char*, WAD_BUILD*, int) { return 0; }
int assemble_wad(WAD_BUILD*) { return 0; }
void remove_wad_parts(WAD_BUILD*) {}
