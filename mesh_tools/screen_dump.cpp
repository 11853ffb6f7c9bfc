// F12: the view rendered at 640 by 480 into a numbered PCX in the current
// directory. The redraw goes into a buffer of its own (the view target), so
// the screen keeps what it shows and nothing is presented until the view is
// put back.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

enum { NAME_TAKEN, NO_NAME_FREE, NAME_REFUSED };

// The next dump number whose name nothing in the folder holds (a file, a
// folder or a link of any kind), taken by creating the file there
// exclusively, so no other writer's file is ever replaced: the counter then
// stands at it and made says which file is ours.
int take_dump_name(char name[DUMP_NAME_SIZE], struct stat& made) {
    sint32 counter = bounds_display.dump_counter;
    for (int tries = 0; tries < DUMP_NAMES; tries++) {
        counter = counter + 1 >= 1000 || counter < 1 ? 1 : counter + 1;
        dump_file_name(counter, name);
        const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return NAME_REFUSED;
        }
        const bool known = fstat(fd, &made) == 0;
        close(fd);
        if (!known) {
            unlink(name);
            return NAME_REFUSED;
        }
        bounds_display.dump_counter = counter;
        return NAME_TAKEN;
    }
    return NO_NAME_FREE;
}

// The empty file take_dump_name made goes again when nothing was written
// into its place; anything else under the name is left alone.
void give_back_dump_name(const char* name, const struct stat& made) {
    struct stat now;
    if (lstat(name, &now) == 0 && now.st_dev == made.st_dev && now.st_ino == made.st_ino && now.st_size == 0)
        unlink(name);
}

// 1 when the buffer went to a file of a new name, -1 when every name is in use.
int write_dump(const uint8* pixels, char name[DUMP_NAME_SIZE]) {
    if (!encode_pcx(pixels, DUMP_WIDTH, DUMP_HEIGHT)) return 0;
    struct stat made;
    const int taken = take_dump_name(name, made);
    sint32 saved = 0;
    if (taken == NAME_TAKEN) {
        saved = save_file(name, pcx_output.block.data(), size_t(pcx_output.size));
        if (saved <= 0) give_back_dump_name(name, made);
    } else if (taken == NAME_REFUSED) {
        show_file_error(name);
    }
    release_pcx_output();
    if (taken == NO_NAME_FREE) return -1;
    return saved > 0;
}
}  // namespace

const char* const DUMP_NAMES_IN_USE = "Screen Dump Not Saved: edit0001.pcx to edit0999.pcx All In Use";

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

    char name[DUMP_NAME_SIZE];
    const int written = write_dump(buffer, name);
    if (written > 0) show_status(" PCX File Saved ");

    std::free(buffer);
    restore_view(saved);
    print_objects();
    if (written < 0)
        show_status(DUMP_NAMES_IN_USE);
    else
        show_status(written ? " PCX Dump completed!!" : " PCX Saving Error");
}
