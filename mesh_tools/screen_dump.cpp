// F12: the view rendered at 640 by 480 into a numbered PCX in the current
// directory. The redraw goes into a buffer of its own (the view target), so
// the screen keeps what it shows and nothing is presented until the view is
// put back.
#include <cstdio>
#include <cstdlib>

#include "screen/shell.h"
#include "screen/view3d.h"
#include "mesh_tools/bounds_display.h"
#include "render3d/render3d.h"
#include "textures/pcx_codec.h"
#include "winsys/winsys.h"

namespace {
// The screen's display mode while the dump draws: not the editor screen, so
// the panel, the list and the status line stay as they are.
const sint32 DUMP_DISPLAY_MODE = 3;

struct SAVED_VIEW {
    sint32 x, y, width, height, display_mode;
    uint8* target;
    VIEWPORT viewport;
};

SAVED_VIEW save_view() {
    return SAVED_VIEW{view_x, view_y, view_width, view_height, display_mode, editor_settings.view_target,
                      save_viewport()};
}

void restore_view(const SAVED_VIEW& s) {
    view_x = s.x, view_y = s.y, view_width = s.width, view_height = s.height;
    display_mode = s.display_mode;
    editor_settings.view_target = s.target;
    restore_viewport(s.viewport);
}

// 1 when the buffer went to the file.
int write_dump(const uint8* pixels, const char* name) {
    if (!encode_pcx(pixels, DUMP_WIDTH, DUMP_HEIGHT)) return 0;
    const sint32 saved = save_file(name, pcx_output.block.data(), size_t(pcx_output.size));
    release_pcx_output();
    return saved > 0;
}
}  // namespace

void dump_file_name(sint32 counter, char name[DUMP_NAME_SIZE]) {
    std::snprintf(name, DUMP_NAME_SIZE, "edit0000.pcx");
    const sint32 c = counter < 0 ? 0 : counter % 1000;
    name[5] = char('0' + c / 100);
    name[6] = char('0' + c / 10 % 10);
    name[7] = char('0' + c % 10);
}

void dump_screen_pcx() {
    uint8* buffer = static_cast<uint8*>(request_memory(size_t(DUMP_WIDTH) * DUMP_HEIGHT));
    if (!buffer) {
        show_status("Cant Alloc Mem for Screen Dump!");
        return;
    }
    const SAVED_VIEW saved = save_view();
    display_mode = DUMP_DISPLAY_MODE;
    view_x = 0, view_y = 0, view_width = DUMP_WIDTH, view_height = DUMP_HEIGHT;
    editor_settings.view_target = buffer;
    set_viewport(0, 0, DUMP_WIDTH, DUMP_HEIGHT, 32, 30000, field_of_view, DUMP_WIDTH, buffer);
    print_objects();

    sint32& counter = bounds_display.dump_counter;
    counter = counter + 1 >= 1000 || counter < 0 ? 1 : counter + 1;
    char name[DUMP_NAME_SIZE];
    dump_file_name(counter, name);
    const int written = write_dump(buffer, name);
    if (written) show_status(" PCX File Saved ");

    std::free(buffer);
    restore_view(saved);
    print_objects();
    show_status(written ? " PCX Dump completed!!" : " PCX Saving Error");
}
