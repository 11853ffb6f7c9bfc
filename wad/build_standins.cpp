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

// The build folder, until the export's own lands.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <dirent.h>
#include <unistd.h>

#include "files/section_paths.h"

int open_build_folder() {
    std::string folder, problem;
    if (!private_temp_folder(folder, problem)) {
        show_message(problem.c_str());
        return 0;
    }
    std::string pattern = folder + "/build-XXXXXX";
    if (pattern.size() >= WAD_PATH_CAPACITY || !mkdtemp(&pattern[0])) {
        show_message("Cannot make the build folder");
        return 0;
    }
    std::snprintf(wad_state.build_folder, sizeof wad_state.build_folder, "%s", pattern.c_str());
    return 1;
}

void close_build_folder() {
    if (!wad_state.build_folder[0]) return;
    if (DIR* d = opendir(wad_state.build_folder)) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            unlink((std::string(wad_state.build_folder) + "/" + name).c_str());
        }
        closedir(d);
    }
    rmdir(wad_state.build_folder);
    wad_state.build_folder[0] = 0;
}

int build_part_path(const char* name, char* out, size_t capacity) {
    if (!wad_state.build_folder[0]) return 0;
    int n = std::snprintf(out, capacity, "%s/%s", wad_state.build_folder, name);
    return n > 0 && size_t(n) < capacity;
}

// SEAM: the sprite optimiser lands with the page packer; until then the
// sprite parts stay as they were cut.
#include "wad/sprite_wad.h"
int optimise_sprite_page(const char*, bool) { return 1; }
void show_sprite_optimisation() {}
