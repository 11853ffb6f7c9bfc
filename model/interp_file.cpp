// The interpolation file: one byte of interpolation step per animation.
#include "model/interp_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "winsys/files.h"

int read_interpolation_file(const char* path, uint8_t out[WAD_INTERP_SIZE], bool* unread) {
    if (unread) *unread = false;
    sint64 size = 0;
    int fd = open_file_for_load(path, &size);
    if (fd < 0) return 0;
    uint8_t bytes[WAD_INTERP_SIZE] = {};
    size_t want = size < WAD_INTERP_SIZE ? size_t(size) : size_t(WAD_INTERP_SIZE);
    bool ok = read_exactly(fd, bytes, want);
    // A file shorter than its size was cut under the read.
    const int error = errno ? errno : EIO;
    ::close(fd);
    if (!ok) {
        errno = error;
        show_file_error(path);
        if (unread) *unread = true;
        return 0;
    }
    std::memcpy(out, bytes, WAD_INTERP_SIZE);  // a short file leaves the rest 0
    return 1;
}
