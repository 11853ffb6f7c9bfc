// The build folder, the twelve part files of one WAD build and its log.
#include "wad/wad_build.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdarg>
#include <cstring>
#include <string>

#include "screen/shell.h"
#include "files/project_set.h"
#include "files/section_paths.h"

namespace {
enum { PART_BUFFER_BYTES = 1 << 16 };

const char* const part_names[WAD_PART_COUNT] = {
    "stower.tfo", "stower.mfo", "stower.mpg", "stower.ani", "stower.cha", "stower.ran",
    "stower.com", "stower.fra", "stower.bon", "stower.obs", "stower.stt", "stower.tru"};

void show_part_fault(const char* what, const char* path, int error) {
    std::string text = std::string(what) + "\n" + path + ": " + std::strerror(error);
    show_message(text.c_str());
}
}  // namespace

namespace {
const char BUILD_FOLDER_STEM[] = "build-";

bool is_build_folder_name(const char* name) {
    const size_t stem = sizeof BUILD_FOLDER_STEM - 1;
    if (std::strncmp(name, BUILD_FOLDER_STEM, stem) != 0 || std::strlen(name) != stem + 6) return false;
    for (size_t i = stem; name[i]; i++)
        if (!std::isalnum(uint8(name[i]))) return false;
    return true;
}

// Every entry of a build folder is a file the build made.
void empty_folder(int fd) {
    DIR* d = fdopendir(dup(fd));
    if (!d) return;
    while (dirent* e = readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        unlinkat(fd, e->d_name, 0);
    }
    closedir(d);
}

// A running build holds a lock on its folder until it has removed it, so a
// folder whose lock can be had belongs to a build that was killed.
void remove_stale_build_folders(const std::string& private_folder) {
    DIR* d = opendir(private_folder.c_str());
    if (!d) return;
    const int dfd = dirfd(d);
    const uid_t me = geteuid();
    while (dirent* e = readdir(d)) {
        if (!is_build_folder_name(e->d_name)) continue;
        int fd = openat(dfd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        if (fstat(fd, &st) == 0 && st.st_uid == me && flock(fd, LOCK_EX | LOCK_NB) == 0) {
            empty_folder(fd);
            unlinkat(dfd, e->d_name, AT_REMOVEDIR);
        }
        close(fd);
    }
    closedir(d);
}
}  // namespace

int open_build_folder() {
    if (wad_state.build_folder[0]) return 1;
    std::string folder, problem;
    if (!private_temp_folder(folder, problem)) {
        show_message(("ERROR: No folder for the WAD parts\n" + problem).c_str());
        return 0;
    }
    remove_stale_build_folders(folder);
    std::string templ = folder + "/" + BUILD_FOLDER_STEM + "XXXXXX";
    if (templ.size() + 1 + 16 > WAD_PATH_CAPACITY) {
        show_part_fault("ERROR: No folder for the WAD parts", templ.c_str(), ENAMETOOLONG);
        return 0;
    }
    int lock = -1;
    for (int attempt = 0; attempt < 4 && lock < 0; attempt++) {
        std::string made = templ;
        if (!mkdtemp(&made[0])) {
            show_part_fault("ERROR: No folder for the WAD parts", templ.c_str(), errno);
            return 0;
        }
        lock = open(made.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Another build's clean-up may have taken the folder before the lock was held.
        struct stat st;
        if (lock >= 0 && (flock(lock, LOCK_EX) != 0 || fstat(lock, &st) != 0 || st.st_nlink == 0)) {
            close(lock);
            lock = -1;
            rmdir(made.c_str());
            continue;
        }
        if (lock < 0) {
            show_part_fault("ERROR: No folder for the WAD parts", made.c_str(), errno);
            rmdir(made.c_str());
            return 0;
        }
        templ = made;
    }
    if (lock < 0) {
        show_part_fault("ERROR: No folder for the WAD parts", templ.c_str(), EAGAIN);
        return 0;
    }
    // The build starts here, so its log is created now: the sprite WAD's
    // lines come before the parts are opened.
    if (FILE* log = std::fopen("stower.log", "w")) {
        std::fclose(log);
    } else {
        show_part_fault("ERROR: Cannot create log file", "stower.log", errno);
        rmdir(templ.c_str());
        close(lock);
        return 0;
    }
    std::snprintf(wad_state.build_folder, WAD_PATH_CAPACITY, "%s", templ.c_str());
    wad_state.build_lock = lock;
    return 1;
}

void close_build_folder() {
    if (!wad_state.build_folder[0]) return;
    // Only this build's own files are in it (it was made empty, mode 0700).
    if (wad_state.build_lock >= 0) empty_folder(wad_state.build_lock);
    rmdir(wad_state.build_folder);
    // The lock goes only after the folder: no other build's clean-up races this one.
    if (wad_state.build_lock >= 0) close(wad_state.build_lock);
    wad_state.build_lock = -1;
    wad_state.build_folder[0] = 0;
    // The names belong to this build's script: the next build names its own.
    wad_state.named_files.clear();
}

int build_part_path(const char* name, char* out, size_t capacity) {
    if (!wad_state.build_folder[0]) return 0;
    int n = std::snprintf(out, capacity, "%s/%s", wad_state.build_folder, name);
    return n > 0 && size_t(n) < capacity;
}

static void close_parts(WAD_BUILD* build) {
    for (WAD_PART& part : build->parts)
        if (part.file) {
            if (std::fclose(part.file) != 0 && !build->failed) {
                show_part_fault("ERROR: Cannot write part file", part.path, errno);
                build->failed = true;
            }
            part.file = nullptr;
        }
}

WAD_BUILD* open_wad_parts(const char* script_path) {
    if (std::strlen(script_path) >= WAD_PATH_CAPACITY) {
        show_part_fault("ERROR: Cannot start the WAD build", script_path, ENAMETOOLONG);
        return nullptr;
    }
    const bool own_folder = !wad_state.build_folder[0];
    if (!open_build_folder()) return nullptr;
    WAD_BUILD* build = new WAD_BUILD();
    build->own_folder = own_folder;
    std::snprintf(build->script_path, WAD_PATH_CAPACITY, "%s", script_path);
    wad_state.texel_counter = 0;

    bool ok = true;
    for (int i = 0; i < WAD_PART_COUNT && ok; i++) {
        WAD_PART& part = build->parts[i];
        if (!build_part_path(part_names[i], part.path, sizeof part.path)) {
            show_part_fault("ERROR: Cannot create part file", part_names[i], ENAMETOOLONG);
            ok = false;
            break;
        }
        if (i == PART_TRU) {
            // The log comes between the static part and the texels, as ever.
            // Created empty with the build folder; lines of the build so far stay.
            build->log = std::fopen("stower.log", "a");
            if (!build->log) {
                show_part_fault("ERROR: Cannot create log file", "stower.log", errno);
                ok = false;
                break;
            }
        }
        part.file = std::fopen(part.path, "wbx");
        if (!part.file) {
            show_part_fault("ERROR: Cannot create part file", part.path, errno);
            ok = false;
        } else {
            // Texel rows and meshes come in small pieces: gather them into few writes.
            std::setvbuf(part.file, nullptr, _IOFBF, PART_BUFFER_BYTES);
        }
    }
    if (!ok) {
        remove_wad_parts(build);
        return nullptr;
    }
    return build;
}

int wad_part_append(WAD_BUILD* build, int part, const void* data, size_t size) {
    WAD_PART& p = build->parts[part];
    if (build->failed) return 0;
    if (!p.file) {
        show_part_fault("ERROR: Cannot write part file", p.path, EBADF);
        build->failed = true;
        return 0;
    }
    if (size && std::fwrite(data, 1, size, p.file) != size) {
        show_part_fault("ERROR: Cannot write part file", p.path, errno ? errno : EIO);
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

void wad_close_parts(WAD_BUILD* build) { close_parts(build); }

void remove_wad_parts(WAD_BUILD* build) {
    if (!build) return;
    close_parts(build);
    for (WAD_PART& part : build->parts)
        if (part.path[0]) unlink(part.path);
    if (build->log) {
        std::fclose(build->log);
        build->log = nullptr;
    }
    if (build->own_folder) close_build_folder();
    delete build;
}

// --- Files the script names -----------------------------------------------------

void add_named_file(const char* path) {
    char mapped[PATH_CAPACITY];
    std::string problem;
    if (!map_fixed_path(path, mapped, sizeof mapped, problem)) return;
    wad_state.named_files.push_back(mapped);
}

void name_script_files(char (*slots)[256], int slot_count) {
    for (int i = 0; i < slot_count; i++) {
        const char* colon = static_cast<const char*>(std::memchr(slots[i], ':', 256));
        if (!colon) continue;
        const char* value = colon + 1;
        if (std::strncmp(value, "<Undefined>", 11) == 0) continue;
        if (std::strncmp(value, "SPRITE", 6) == 0) {
            value += 6;
            while (*value >= '0' && *value <= '9') value++;
            if (std::strncmp(value, " TO SPRITE", 10) == 0) {
                value += 10;
                while (*value >= '0' && *value <= '9') value++;
            }
            while (*value == ' ' || *value == '\t') value++;
        }
        if (*value) add_named_file(value);
    }
}

namespace {
// Folder (resolved when it exists) and lower-case base name of a path.
void split_named(const std::string& path, std::string& folder, std::string& base) {
    size_t slash = path.find_last_of('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name.resize(dot);
    for (char& c : name) c = char(std::tolower(uint8(c)));
    base = name;
    char real[PATH_MAX];
    if (realpath(folder.c_str(), real)) folder = real;
}
}  // namespace

int preview_target_named(const char* target) {
    std::string tf, tb;
    split_named(target, tf, tb);
    for (const std::string& named : wad_state.named_files) {
        std::string nf, nb;
        split_named(named, nf, nb);
        if (nf == tf && nb == tb) return 1;
    }
    return 0;
}

namespace {
const char* const set_sections[] = {"INF", "PAM", "PRK", "RNG", "SPC"};

// Another section of a project set of the target's name beside it, in any
// letter case: the target is (or would shadow) that set's TGA section.
bool beside_project_set(const char* target) {
    for (const char* ext : set_sections) {
        char section[WAD_PATH_CAPACITY];
        std::snprintf(section, sizeof section, "%s", target);
        if (!change_ext(section, ext, sizeof section)) continue;
        struct stat st;
        if (stat(find_section_file(section).c_str(), &st) == 0 && S_ISREG(st.st_mode)) return true;
    }
    return false;
}

// The target as a preview leaves it: the optimisers' header and 1 to 16
// whole pages after it.
bool is_page_preview(const char* target, const struct stat& st) {
    enum { HEADER = 18, PAGE_BYTES = 256 * 256 * 3, MOST_PAGES = 16 };
    if (!S_ISREG(st.st_mode) || st.st_size < HEADER + PAGE_BYTES || (st.st_size - HEADER) % PAGE_BYTES) return false;
    const sint64 pages = (st.st_size - HEADER) / PAGE_BYTES;
    if (pages > MOST_PAGES) return false;
    uint8 head[HEADER];
    const int fd = open(target, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool got = read(fd, head, HEADER) == HEADER;
    close(fd);
    const uint8 want[HEADER] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, uint8(pages * 256), uint8(pages), 24, 0};
    return got && std::memcmp(head, want, HEADER) == 0;
}
}  // namespace

const char* preview_refusal(const char* target) {
    if (preview_target_named(target)) return "the script names that file";
    if (beside_project_set(target)) return "a project set of that name is beside it";
    struct stat st;
    if (stat(target, &st) == 0 && !is_page_preview(target, st)) return "that file is no preview of a build";
    return nullptr;
}
