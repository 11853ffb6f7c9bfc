// "sounds.txt" and "effects.txt": the names that SFX and FX commands index.
#include "anim_editor/name_lists.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "screen/shell.h"
#include "winsys/files.h"

NAME_LIST_STATE name_lists;

void reset_name_lists() { std::memset(&name_lists, 0, sizeof name_lists); }

namespace {
// One line of at most NAME_LIST_LINE - 1 characters, with its line end kept
// as "\n" (CR LF counts as one line end). False at the end of the file.
bool read_line(std::FILE* f, char (&line)[NAME_LIST_LINE]) {
    int length = 0;
    int c = std::fgetc(f);
    if (c == EOF) return false;
    for (; c != EOF; c = std::fgetc(f)) {
        if (c == '\r') {
            int next = std::fgetc(f);
            if (next == '\n') {
                c = '\n';
            } else if (next != EOF) {
                std::ungetc(next, f);
            }
        }
        if (c == '\n') {
            if (length < NAME_LIST_LINE - 1) line[length++] = '\n';
            break;
        }
        if (length < NAME_LIST_LINE - 1) line[length++] = char(c);
    }
    line[length] = 0;
    return true;
}

// The line's first token delimited by ':'; false when it has none.
bool first_token(const char* line, char (&name)[NAME_LIST_NAME_SIZE]) {
    while (*line == ':') line++;
    if (!*line) return false;
    size_t length = std::strcspn(line, ":");
    if (length > NAME_LIST_NAME_SIZE - 1) length = NAME_LIST_NAME_SIZE - 1;
    std::memcpy(name, line, length);
    name[length] = 0;
    return true;
}
}  // namespace

bool read_name_list(const char* path, NAME_LIST& list) {
    list.count = 0;
    int fd = open_regular_file(path);
    if (fd < 0) {
        // A missing list is the status line's; anything else there that
        // cannot be read (a FIFO, a device, a folder, a link loop) gets a box.
        if (errno == ENOENT) return false;
        show_file_error(path);
        return true;
    }
    std::FILE* f = fdopen(fd, "rb");
    if (!f) {
        close(fd);
        return false;
    }
    char line[NAME_LIST_LINE];
    errno = 0;
    while (list.count < NAME_LIST_CAPACITY && read_line(f, line)) {
        if (first_token(line, list.names[list.count])) list.count++;
    }
    // A read that failed is no end of the list: the names so far stay, with a box.
    if (std::ferror(f)) {
        if (!errno) errno = EIO;
        show_file_error(path);
    }
    std::fclose(f);
    return true;
}

void ReadSoundH() {
    if (!read_name_list("sounds.txt", SOUND_NAMES)) show_status("Cant find 'Sounds.txt' file");
}

void ReadEffectH() {
    if (!read_name_list("effects.txt", EFFECT_NAMES)) show_status("Cant find 'Effects.txt' file");
}
