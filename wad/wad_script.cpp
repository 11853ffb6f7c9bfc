// The WAD build. Until the builder exists a build always fails, plainly.
#include "wad/wad_script.h"

#include "editor/shell.h"

int make_wad() {
    show_message("WAD building is not available yet:\nno WAD was built.");
    return 0;
}
