// The build folder, the twelve part files of one WAD build and its log.
#include "wad/wad_build.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <new>
#include <cstdlib>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "screen/shell.h"
#include "files/project_set.h"
#include "files/section_paths.h"
#include "wad/texture_optimiser.h"
#include "wad/wad_script.h"
#include "winsys/requesters.h"

namespace {
enum { PART_BUFFER_BYTES = 1 << 16 };

const char* const part_names[WAD_PART_COUNT] = {
    "stower.tfo", "stower.mfo", "stower.mpg", "stower.ani", "stower.cha", "stower.ran",
    "stower.com", "stower.fra", "stower.bon", "stower.obs", "stower.stt", "stower.tru"};

// "path: what went wrong", in the file layer's words where it has them.
std::string fault_text(const std::string& path, int error) {
    const char* words = file_error_text(error);
    return path + ": " + (words ? words : std::strerror(error));
}

void show_part_fault(const char* what, const char* path, int error) {
    show_message((std::string(what) + "\n" + fault_text(path, error)).c_str());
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
    if (!private_temp_folder(folder, problem, "temporary folder")) {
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
    if (FILE* log = open_build_log("w")) {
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

int read_part_file(const char* path, std::vector<uint8>& bytes, std::string& problem) {
    bytes.clear();
    const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    int error = 0;
    if (fd < 0 || fstat(fd, &st) != 0) {
        error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        error = FILE_NOT_REGULAR;
    } else {
        try {
            bytes.resize(size_t(st.st_size));
        } catch (const std::bad_alloc&) {
            error = ENOMEM;
        }
        // A part shorter than its size was cut under the build.
        if (!error && !read_exactly(fd, bytes.data(), bytes.size())) error = errno ? errno : EIO;
    }
    if (fd >= 0) close(fd);
    if (!error) return 1;
    bytes.clear();
    problem = fault_text(path, error);
    return 0;
}

// A part is the build's own scratch file: rewritten in place, without a
// temporary or a sync (the WAD made from it is synced).
int write_part_file(const char* path, const void* data, size_t size) {
    errno = 0;
    std::FILE* f = std::fopen(path, "wb");
    bool ok = f && (size == 0 || std::fwrite(data, 1, size, f) == size);
    int error = errno;
    if (f && std::fclose(f) != 0 && ok) ok = false, error = errno;
    if (!ok) show_part_fault("ERROR: Cannot write part file", path, error ? error : EIO);
    return ok ? 1 : 0;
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
            build->log = open_build_log("a");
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
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string line(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0) std::vsnprintf(&line[0], line.size() + 1, format, again);
    va_end(again);
    // Names and paths from scripts and projects with their control
    // characters escaped: the log is read on a terminal.
    std::fputs(printable_text(shown_paths(line.c_str()).c_str(), "\n").c_str(), build->log);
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
    // As the loaders find it: a folder named in another letter case is the same folder.
    wad_state.named_files.push_back(resolve_path_case(mapped));
}

void name_script_files(char (*slots)[256], int slot_count) {
    for (int i = 0; i < slot_count; i++) {
        // Slots are whole entries of 256 bytes; one with no end is skipped.
        if (!std::memchr(slots[i], 0, 256)) continue;
        const char* value = slot_file(slots[i]);
        if (*value) add_named_file(value);
    }
}

namespace {
// Folder (resolved when it exists) and lower-case base name of a path. A
// folder that is there but cannot be resolved gives 0 with errno set.
bool split_named(const std::string& path, std::string& folder, std::string& base) {
    folder = folder_of(path);
    std::string name = name_of(path);
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name.resize(dot);
    for (char& c : name) c = char(std::tolower(uint8(c)));
    base = name;
    char real[PATH_MAX];
    if (realpath(folder.c_str(), real)) folder = real;
    else if (errno != ENOENT && errno != ENOTDIR) return false;
    return true;
}

// 1 the script names target's file, 0 not, -1 with why when a folder could
// not be resolved.
int named_by_script(const char* target, std::string* why) {
    std::string tf, tb;
    if (!split_named(target, tf, tb)) {
        if (why) *why = fault_text(folder_of(target), errno);
        return -1;
    }
    for (const std::string& named : wad_state.named_files) {
        std::string nf, nb;
        if (!split_named(named, nf, nb)) {
            if (why) *why = fault_text(folder_of(named), errno);
            return -1;
        }
        if (nf == tf && nb == tb) return 1;
    }
    return 0;
}
}  // namespace

int preview_target_named(const char* target) { return named_by_script(target, nullptr) == 1 ? 1 : 0; }

namespace {
const char* const set_sections[] = {"INF", "PAM", "PRK", "RNG", "SPC"};

enum { TGA_HEADER = 18, TGA_ID_MOST = 255, PREVIEW_PAGE_BYTES = 256 * 256 * 3, MOST_PREVIEW_PAGES = 16 };

// The header a preview of pages pages starts with, its image ID of id bytes.
void preview_header(uint8* head, int pages, int id) {
    const uint8 want[TGA_HEADER] = {uint8(id), 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, uint8(pages * 256), uint8(pages), 24, 0};
    std::memcpy(head, want, TGA_HEADER);
}

uint64_t le32_at(const uint8* b) {
    return uint64_t(b[0]) | uint64_t(b[1]) << 8 | uint64_t(b[2]) << 16 | uint64_t(b[3]) << 24;
}

// A missing file, or one that is no regular file, is not read; any other
// failure to open or read is a fault.
bool is_absence(int error) {
    return error == ENOENT || error == ENOTDIR || error == EISDIR || error == FILE_NOT_REGULAR;
}

enum PAGES_READ { PAGES_FOUND, PAGES_NONE, PAGES_UNREAD };

// The texel pages of a WAD or an SWD: the block after the object version
// and the first records (8 bytes each in the WAD, 16 in the SWD). NONE when
// the file is not there or not of that form; UNREAD with errno set.
PAGES_READ read_texel_pages(const char* path, size_t record, std::vector<uint8>& pages) {
    sint64 size = 0;
    errno = 0;
    const int fd = open_regular_file(path, &size);
    if (fd < 0) return is_absence(errno) ? PAGES_NONE : PAGES_UNREAD;
    PAGES_READ result = PAGES_NONE;
    uint8 word[4];
    auto read_at = [&](void* into, size_t n, uint64_t at) {
        const ssize_t got = pread(fd, into, n, off_t(at));
        if (got == ssize_t(n)) return true;
        if (got >= 0) errno = EIO;  // shorter than its size said
        result = PAGES_UNREAD;
        return false;
    };
    if (size >= 8 && read_at(word, 4, 4)) {
        const uint64_t at = 8 + le32_at(word) * record;
        if (at + 4 <= uint64_t(size) && read_at(word, 4, at)) {
            const uint64_t bytes = le32_at(word);
            if (bytes && bytes % PREVIEW_PAGE_BYTES == 0 && bytes <= uint64_t(MOST_PREVIEW_PAGES) * PREVIEW_PAGE_BYTES &&
                at + 4 + bytes <= uint64_t(size)) {
                pages.resize(size_t(bytes));
                if (read_at(pages.data(), size_t(bytes), at + 4)) result = PAGES_FOUND;
            }
        }
    }
    const int error = errno;
    close(fd);
    errno = error;
    return result;
}

// The pixels of a preview (rows bottom up, B G R) show exactly these pages.
bool shows_pages(const uint8* pixels, const std::vector<uint8>& pages) {
    const size_t row = 256 * 3, rows = pages.size() / row;
    for (size_t r = 0; r < rows; r++) {
        const uint8* in = pages.data() + (rows - 1 - r) * row;
        const uint8* out = pixels + r * row;
        for (size_t x = 0; x < row; x += 3)
            if (out[x] != in[x + 2] || out[x + 1] != in[x + 1] || out[x + 2] != in[x]) return false;
    }
    return true;
}

// The checksum in a marked preview's ID, when the ID is the mark with one.
bool id_checksum(const uint8* id, int size, uint64_t& sum) {
    const size_t tag = sizeof PREVIEW_SUM_TAG - 1;
    if (size != PREVIEW_ID_SIZE || std::memcmp(id + PREVIEW_MARK_SIZE, PREVIEW_SUM_TAG, tag) != 0) return false;
    sum = 0;
    for (const uint8* d = id + PREVIEW_MARK_SIZE + tag; d < id + size; d++) {
        const int v = *d >= '0' && *d <= '9' ? *d - '0' : *d >= 'a' && *d <= 'f' ? *d - 'a' + 10 : -1;
        if (v < 0) return false;
        sum = sum << 4 | uint64_t(v);
    }
    return true;
}
}  // namespace

PREVIEW_KIND preview_kind(const char* path) {
    sint64 size = 0;
    errno = 0;
    const int fd = open_regular_file(path, &size);
    if (fd < 0) return is_absence(errno) ? PREVIEW_OTHER : PREVIEW_UNREAD;
    std::vector<uint8> bytes;
    if (size >= TGA_HEADER && size <= TGA_HEADER + TGA_ID_MOST + sint64(MOST_PREVIEW_PAGES) * PREVIEW_PAGE_BYTES) {
        bytes.resize(size_t(size));
        if (!read_exactly(fd, bytes.data(), bytes.size())) {
            const int error = errno ? errno : EIO;
            close(fd);
            errno = error;
            return PREVIEW_UNREAD;
        }
    }
    close(fd);
    if (bytes.size() < TGA_HEADER) return PREVIEW_OTHER;
    const int id = bytes[0];
    const sint64 body = size - TGA_HEADER - id;
    if (body < PREVIEW_PAGE_BYTES || body % PREVIEW_PAGE_BYTES) return PREVIEW_OTHER;
    uint8 head[TGA_HEADER];
    preview_header(head, int(body / PREVIEW_PAGE_BYTES), id);
    if (std::memcmp(bytes.data(), head, TGA_HEADER) != 0) return PREVIEW_OTHER;
    // Other programs write the unmarked header too: only a marked file can be a build's.
    if (id < PREVIEW_MARK_SIZE || std::memcmp(bytes.data() + TGA_HEADER, PREVIEW_MARK, PREVIEW_MARK_SIZE) != 0)
        return PREVIEW_OTHER;
    const uint8* pixels = bytes.data() + TGA_HEADER + id;
    if (id > PREVIEW_MARK_SIZE) {
        // Image editors keep the ID of what they edit: the pixels tell.
        uint64_t sum = 0;
        if (!id_checksum(bytes.data() + TGA_HEADER, id, sum)) return PREVIEW_EDITED;
        return preview_checksum(pixels, size_t(body)) == sum ? PREVIEW_OF_BUILD : PREVIEW_EDITED;
    }
    // The mark alone (an earlier version's preview): it is still a build's
    // only while it shows exactly the texel pages of the WAD of its name
    // beside it (the texture optimiser's preview) or of the SWD (the sprite
    // optimiser's).
    for (const char* ext : {"WAD", "SWD"}) {
        char beside[WAD_PATH_CAPACITY];
        std::snprintf(beside, sizeof beside, "%s", path);
        if (!change_ext(beside, ext, sizeof beside)) continue;
        std::vector<uint8> texels;
        const PAGES_READ read = read_texel_pages(beside, ext[0] == 'W' ? 8 : 16, texels);
        if (read == PAGES_UNREAD) return PREVIEW_UNREAD;
        if (read == PAGES_FOUND && sint64(texels.size()) == body && shows_pages(pixels, texels))
            return PREVIEW_OF_BUILD;
    }
    return PREVIEW_NOT_PAGES;
}

PREVIEW_TARGET check_preview_target(const char* target, std::string& why) {
    why.clear();
    const int named = named_by_script(target, &why);
    if (named < 0) return PREVIEW_FAULT;
    if (named) {
        why = "the script names that file";
        return PREVIEW_SKIP;
    }
    // One listing of the folder finds a project set of the target's name
    // and files of its name in another letter case: a preview would shadow
    // those wherever a loader asks for the name it has.
    const std::string t = target;
    const size_t slash = t.find_last_of('/');
    const std::string folder = folder_of(t), name = name_of(t);
    const size_t dot = name.find_last_of('.');
    const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    DIR* d = opendir(folder.c_str());
    if (!d) {
        why = fault_text(folder, errno);
        return PREVIEW_FAULT;
    }
    bool project_set = false;
    std::string exact, other;  // reasons for a file of the exact name, and for one in another case
    int fault = 0;
    std::string fault_path;
    for (;;) {
        errno = 0;
        dirent* e = readdir(d);
        if (!e) {
            if (errno) fault = errno, fault_path = folder;
            break;
        }
        const std::string entry = e->d_name;
        const std::string found = slash == std::string::npos ? entry : t.substr(0, slash + 1) + entry;
        if (entry.size() == base.size() + 4 && strncasecmp(entry.c_str(), base.c_str(), base.size()) == 0 &&
            entry[base.size()] == '.') {
            for (const char* ext : set_sections) {
                if (strcasecmp(entry.c_str() + base.size() + 1, ext) != 0) continue;
                struct stat st;
                if (stat(found.c_str(), &st) == 0) project_set = project_set || S_ISREG(st.st_mode);
                else if (!is_absence(errno)) fault = errno, fault_path = found;
            }
        }
        if (fault) break;
        if (strcasecmp(entry.c_str(), name.c_str()) != 0) continue;
        const PREVIEW_KIND kind = preview_kind(found.c_str());
        if (kind == PREVIEW_UNREAD) {
            fault = errno ? errno : EIO;
            fault_path = found;
            break;
        }
        if (kind == PREVIEW_OF_BUILD) continue;
        const bool edited = kind == PREVIEW_EDITED || kind == PREVIEW_NOT_PAGES;
        if (entry == name)
            exact = kind == PREVIEW_EDITED      ? "that preview was edited: its pixels differ from the checksum in its mark"
                    : kind == PREVIEW_NOT_PAGES ? "that preview was edited: it does not show the pages of the WAD or the SWD beside it"
                                                : "that file is no preview of a build";
        else if (other.empty())
            other = entry + (edited ? " beside it is an edited preview" : " beside it is no preview of a build");
    }
    closedir(d);
    if (fault) {
        why = fault_text(fault_path, fault);
        return PREVIEW_FAULT;
    }
    if (project_set) why = "a project set of that name is beside it";
    else if (!exact.empty()) why = exact;
    else why = other;
    return why.empty() ? PREVIEW_WRITE : PREVIEW_SKIP;
}
