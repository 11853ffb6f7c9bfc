// Stand-ins for the build record's part writers until the export lands.
#include <cstdarg>

#include "editor/shell.h"
#include "wad/wad_build.h"

int wad_part_append(WAD_BUILD* build, int part, const void* data, size_t size) {
    WAD_PART& p = build->parts[part];
    if (build->failed || !p.file || std::fwrite(data, 1, size, p.file) != size) {
        if (!build->failed) show_message("Cannot write a WAD part");
        build->failed = true;
        return 0;
    }
    p.length += size;
    return 1;
}

void wad_log(WAD_BUILD* build, const char* format, ...) {
    if (!build->log) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(build->log, format, args);
    va_end(args);
}
