#include "winsys/files.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/random.h>
#include <sys/vfs.h>
#include <linux/magic.h>
#include <ctime>
#include <unistd.h>

#include <vector>

#include "winsys/requesters.h"

FILES_STATE files_state;

namespace {
// Set up before main: a save crossing a file-size limit then fails with
// EFBIG and its box instead of ending the program with its work unsaved.
struct IgnoreFileSizeSignal {
    IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }
} ignore_file_size_signal;
}  // namespace

void reset_files_state() { files_state = FILES_STATE(); }

// --- Alloc ---------------------------------------------------------------------

void* Alloc(size_t size) {
    void* p = std::calloc(size ? size : 1, 1);
    if (!p) {
        char text[64];
        std::snprintf(text, sizeof text, "Alloc() Failed %llu bytes", static_cast<unsigned long long>(size));
        system_request(text, 0, 0, 7);
    }
    return p;
}

// --- Names -------------------------------------------------------------------

int file_request(const char* title, char* path) { return open_file_dialog(title, path); }

namespace {
int ask_to_save(const char* title, char* path, const char* const* extensions, int extension_count, bool exact) {
    struct SAVING {
        SAVING(const char* const* e, int n, bool x) {
            files_state.request_saves = true;
            files_state.request_extensions = e;
            files_state.request_extension_count = e ? n : 0;
            files_state.request_exact_names = x;
        }
        ~SAVING() {
            files_state.request_saves = false;
            files_state.request_extensions = nullptr;
            files_state.request_extension_count = 0;
            files_state.request_exact_names = false;
        }
    } saving(extensions, extension_count, exact);
    return file_request(title, path);
}
}  // namespace

int save_request(const char* title, char* path, const char* const* extensions, int extension_count) {
    return ask_to_save(title, path, extensions, extension_count, false);
}

int save_request_as(const char* title, char* path, const char* extension) {
    const char* const extensions[] = {extension};
    return ask_to_save(title, path, extensions, 1, true);
}

int make_file_name(char* destination, const char* name, const char* extension, size_t capacity) {
    if (!destination || capacity == 0) return 0;
    std::string joined = std::string(name ? name : "") + "." + (extension ? extension : "");
    if (joined.size() >= capacity) return 0;
    std::memcpy(destination, joined.c_str(), joined.size() + 1);
    return 1;
}

// --- Error box -----------------------------------------------------------------

struct FILE_ERROR { int error; const char* text; };

static const FILE_ERROR file_errors[] = {
    {ENOENT, "No such file or directory"}, {E2BIG, "Arg list too big"},
    {ENOEXEC, "Exec format error"}, {EBADF, "Bad file number"},
    {ENOMEM, "Not enough memory"}, {EACCES, "Permission denied"},
    {EEXIST, "File exists"}, {EXDEV, "Cross-device link"},
    {EINVAL, "Invalid argument"}, {ENFILE, "File table overflow"},
    {EMFILE, "Too many open files"}, {ENOSPC, "No space left on device"},
    {EDOM, "Argument too large"}, {ERANGE, "Result too large"},
    {EDEADLK, "Resource deadlock would occur"}, {EINTR, "interrupt"},
    {ECHILD, "Child does not exist"}, {EAGAIN, "Resource unavailable, try again"},
    {EBUSY, "Device or resource busy"}, {EFBIG, "File too large"},
    {EIO, "I/O error"}, {EISDIR, "Is a directory"},
    {ENOTDIR, "Not a directory"}, {EMLINK, "Too many links"},
    {ENOTBLK, "Block device required"}, {ENOTTY, "Not a character device"},
    {ENXIO, "No such device or address"}, {EPERM, "Not owner"},
    {EPIPE, "Broken pipe"}, {EROFS, "Read-only file system"},
    {ESPIPE, "Illegal seek"}, {ESRCH, "No such process"},
    {ETXTBSY, "Text file busy"}, {EFAULT, "Bad address"},
    {ENAMETOOLONG, "Name too long"}, {ENODEV, "No such device"},
    {ENOLCK, "No locks available in system"}, {ENOSYS, "Unknown system call"},
    {ENOTEMPTY, "Directory not empty"},
    {ELOOP, "Too many levels of symbolic links"},
    {FILE_NOT_REGULAR, "Not a regular file"},
    {FILE_EMPTY, "File is empty"},
};
enum { FILE_ERROR_COUNT = sizeof file_errors / sizeof file_errors[0] };

const char* file_error_text(int error) {
    if (error == 0) return "Unknown error";
    for (int i = 0; i < FILE_ERROR_COUNT; i++)
        if (file_errors[i].error == error) return file_errors[i].text;
    // The table is the program's own words; for the rest (a disk quota, a
    // stale handle) the C library's, never an unknown error.
    return strerrordesc_np(error);
}

// --- Folders reached through their descriptors ------------------------------------

namespace {
struct NAMED_FOLDER {
    int fd;
    std::string path;
};
std::vector<NAMED_FOLDER> named_folders;
const char DESCRIPTOR_PATH[] = "/proc/self/fd/";
}  // namespace

void name_folder_descriptor(int fd, const std::string& path) {
    for (size_t i = 0; i < named_folders.size(); i++)
        if (named_folders[i].fd == fd) {
            if (path.empty()) named_folders.erase(named_folders.begin() + long(i));
            else named_folders[i].path = path;
            return;
        }
    if (!path.empty()) named_folders.push_back({fd, path});
}

std::string shown_paths(const char* text) {
    if (!text) return "";
    const size_t stem = sizeof DESCRIPTOR_PATH - 1;
    if (named_folders.empty() || !std::strstr(text, DESCRIPTOR_PATH)) return text;
    std::string out;
    const char* p = text;
    while (const char* at = std::strstr(p, DESCRIPTOR_PATH)) {
        const char* end = at + stem;
        long fd = 0;
        while (*end >= '0' && *end <= '9' && fd < 1000000) fd = fd * 10 + (*end++ - '0');
        const NAMED_FOLDER* named = nullptr;
        if (end > at + stem && !std::isdigit(uint8(*end)))
            for (const NAMED_FOLDER& f : named_folders)
                if (f.fd == fd) named = &f;
        out.append(p, size_t((named ? at : end) - p));
        if (named) out += named->path;
        p = end;
    }
    return out + p;
}

void show_file_error(const char* path) {
    int error = errno;
    const std::string shown = shown_paths(path);
    const char* name = shown.c_str();
    const char* text = file_error_text(error);
    char box[PATH_CAPACITY + 64];
    if (text)
        std::snprintf(box, sizeof box, "  %s\n%s", text, name);
    else
        std::snprintf(box, sizeof box, " Unknown Error!! \n%s", name);
    system_request(box, 0, 0, 7);
}

// --- Case fallback -----------------------------------------------------------------

// The entry of folder whose name matches name in any case; several: the
// smallest, so the choice does not depend on the directory's order. Empty
// when there is none.
static std::string case_match(const std::string& folder, const std::string& name) {
    DIR* d = opendir(folder.c_str());
    if (!d) return "";
    std::string best;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, name.c_str()) != 0) continue;
        if (best.empty() || std::strcmp(e->d_name, best.c_str()) < 0) best = e->d_name;
    }
    closedir(d);
    return best;
}

std::string resolve_path_case(const char* path) {
    if (!path || !*path) return path ? path : "";
    struct stat st;
    if (lstat(path, &st) == 0) return path;
    // Component by component: the exact name, else a match in any case. From
    // the first that has neither the rest stays as given.
    const std::string full = path;
    std::string done;
    size_t start = 0;
    for (;;) {
        const size_t slash = full.find('/', start);
        std::string name = full.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!name.empty() && lstat((done + name).c_str(), &st) != 0) {
            std::string match = case_match(done.empty() ? "." : done, name);
            if (match.empty()) return done + full.substr(start);
            name = match;
        }
        done += name;
        if (slash == std::string::npos) return done;
        done += '/';
        start = slash + 1;
    }
}

// --- Load and save -------------------------------------------------------------

enum : sint64 { FILE_SIZE_LIMIT = 0x7fffffff };

static int fail_with(int fd, int error) {
    if (fd >= 0) close(fd);
    errno = error;
    return -1;
}

static int not_regular_error(mode_t mode) { return S_ISDIR(mode) ? EISDIR : FILE_NOT_REGULAR; }

int open_regular_file(const char* path, sint64* size) {
    if (!path) return fail_with(-1, EINVAL);
    std::string real = resolve_path_case(path);
    // Devices are never opened at all (opening some has effects); the check
    // after opening covers a name swapped in between.
    struct stat st;
    if (stat(real.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return fail_with(-1, not_regular_error(st.st_mode));
    // Without O_NONBLOCK a FIFO with no writer holds the open for ever.
    int fd = open(real.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (fstat(fd, &st) != 0) return fail_with(fd, errno);
    if (!S_ISREG(st.st_mode)) return fail_with(fd, not_regular_error(st.st_mode));
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (size) *size = st.st_size;
    return fd;
}

int open_file_for_load(const char* path, sint64* size) {
    errno = 0;
    if (!path) { errno = EINVAL; show_file_error(""); return -1; }
    sint64 length = 0;
    int fd = open_regular_file(path, &length);
    if (fd < 0) { show_file_error(path); return -1; }
    if (length <= 0) {
        errno = FILE_EMPTY;
        show_file_error(path);
        close(fd);
        return -1;
    }
    if (length > FILE_SIZE_LIMIT) {
        errno = EFBIG;
        show_file_error(path);
        close(fd);
        return -1;
    }
    *size = length;
    return fd;
}

bool read_exactly(int fd, void* data, size_t n) {
    uint8* bytes = static_cast<uint8*>(data);
    size_t got = 0;
    errno = 0;
    while (got < n) {
        ssize_t r = read(fd, bytes + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += size_t(r);
    }
    return got == n;
}

uint8* load_file(const char* path, void* buffer, size_t capacity) {
    sint64 size = 0;
    int fd = open_file_for_load(path, &size);
    if (fd < 0) return nullptr;
    if (buffer && uint64_t(size) > capacity) {
        errno = EFBIG;
        show_file_error(path);
        close(fd);
        return nullptr;
    }
    uint8* data = static_cast<uint8*>(buffer);
    bool allocated = false;
    if (!data) {
        data = static_cast<uint8*>(Alloc(size_t(size)));
        if (!data) {
            system_request("load_file(): Cant Alloc Buffer", 0, 0, 7);
            close(fd);
            return nullptr;
        }
        allocated = true;
    }
    if (!read_exactly(fd, data, size_t(size))) {
        show_file_error(path);
        close(fd);
        if (allocated) std::free(data);
        return nullptr;
    }
    close(fd);
    last_io_size = sint32(size);
    return data;
}

static mode_t new_file_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Temporaries are ".kinetor-", eight hex digits naming the target, "-" and six
// characters from mkostemp: short, so a target name of 255 bytes still saves.
static const char save_temp_prefix[] = ".kinetor-";
enum { SAVE_TEMP_PREFIX = sizeof save_temp_prefix - 1, SAVE_TEMP_STEM = SAVE_TEMP_PREFIX + 9,
       SAVE_TEMP_NAME = SAVE_TEMP_STEM + 6 };

bool is_save_temporary(const char* name) {
    if (!name || std::strlen(name) != SAVE_TEMP_NAME) return false;
    if (std::strncmp(name, save_temp_prefix, SAVE_TEMP_PREFIX) != 0) return false;
    for (int i = SAVE_TEMP_PREFIX; i < SAVE_TEMP_STEM - 1; i++)
        if (!std::strchr("0123456789abcdef", name[i])) return false;
    if (name[SAVE_TEMP_STEM - 1] != '-') return false;
    for (int i = SAVE_TEMP_STEM; i < SAVE_TEMP_NAME; i++)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

std::string save_temporary_stem(const std::string& name) {
    uint32_t hash = 2166136261u;  // FNV-1a
    for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
    char stem[SAVE_TEMP_STEM + 1];
    std::snprintf(stem, sizeof stem, "%s%08x-", save_temp_prefix, unsigned(hash));
    return stem;
}

// A writer holds a lock on its temporary until the rename, so one that is
// not locked was left by one that was killed. Only this user's regular files
// of the pattern go.
void remove_unlocked_files_at(int folder, bool (*matches)(const char* name, const void* context),
                              const void* context) {
    const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = listing >= 0 ? fdopendir(listing) : nullptr;
    if (!d) {
        if (listing >= 0) close(listing);
        return;
    }
    uid_t me = geteuid();
    while (dirent* e = readdir(d)) {
        if (!matches(e->d_name, context)) continue;
        int fd = openat(folder, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == me && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlinkat(folder, e->d_name, 0);
        close(fd);
    }
    closedir(d);
}

void remove_unlocked_files(const char* folder, bool (*matches)(const char* name, const void* context),
                           const void* context) {
    const int fd = open(folder && *folder ? folder : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    remove_unlocked_files_at(fd, matches, context);
    close(fd);
}

static bool names_a_save_temporary(const char* name, const void*) { return is_save_temporary(name); }

void remove_stale_save_temporaries(const char* folder) { remove_unlocked_files(folder, names_a_save_temporary, nullptr); }

// Six characters for the end of a temporary's name, as mkostemp would put.
// System calls only (getrandom, clock_gettime, getpid), so a commit's helper
// may call it.
void fill_random_suffix(char* name, size_t length) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static uint64_t state = 0;
    if (state == 0) {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        uint64_t seed = 0;
        if (getrandom(&seed, sizeof seed, GRND_NONBLOCK) != ssize_t(sizeof seed)) seed = 0;
        state = seed ^ uint64_t(now.tv_nsec) ^ (uint64_t(now.tv_sec) << 20) ^ (uint64_t(getpid()) << 40) ^
                0x9E3779B97F4A7C15ull;
        if (state == 0) state = 0x9E3779B97F4A7C15ull;
    }
    for (size_t i = length - 6; i < length; i++) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        name[i] = letters[state % (sizeof letters - 1)];
    }
}

// A locked temporary without a name in folder; -1 when the file system
// cannot make one (the caller falls back to a named temporary).
static int make_unnamed_temporary(int folder) {
#ifdef O_TMPFILE
    int fd = openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX) != 0) {
        close(fd);
        return -1;
    }
    return fd;
#else
    (void)folder;
    errno = EOPNOTSUPP;
    return -1;
#endif
}

// A new locked temporary in folder named after pattern ("XXXXXX" last, filled
// at random), its name in name; -1 with errno on failure.
static int make_save_temporary(int folder, std::vector<char>& name, const std::string& pattern) {
    for (int attempt = 0; attempt < 16; attempt++) {
        name.assign(pattern.begin(), pattern.end());
        name.push_back(0);
        fill_random_suffix(name.data(), pattern.size());
        int fd = openat(folder, name.data(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return -1;
        // Another save's clean-up may have taken it before the lock was held.
        struct stat st;
        if (flock(fd, LOCK_EX) == 0 && fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
        close(fd);
    }
    errno = EEXIST;
    return -1;
}

std::string folder_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The rename reaches the disk with the folder. A folder that cannot be read
// or does not sync (EINVAL) keeps the rename as it stands.
static bool sync_folder_at(int folder) {
    int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    bool ok = fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    int error = errno;
    close(fd);
    errno = error;
    return ok;
}

// The disk starts on what is written every few megabytes, so the fsync at
// the end waits for the last stretch only, not the whole file. Only a hint:
// what it cannot start, the fsync still writes and reports.
static void start_writeback(int fd, size_t& from, size_t done) {
#if defined(__linux__)
    constexpr size_t STRETCH = size_t(8) << 20;
    if (done - from < STRETCH) return;
    sync_file_range(fd, off_t(from), off_t(done - from), SYNC_FILE_RANGE_WRITE);
    from = done;
#else
    (void)fd, (void)from, (void)done;
#endif
}

std::string user_name(uid_t uid) {
    struct passwd pw, *found = nullptr;
    char buffer[1024];
    if (getpwuid_r(uid, &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_name) return found->pw_name;
    return "";
}

bool others_can_write(const struct stat& folder) {
    return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0 || folder.st_uid != geteuid();
}


// --- Where a write lands -----------------------------------------------------------

LANDING::~LANDING() { clear(); }

void LANDING::clear() {
    if (folder >= 0) close(folder);
    folder = -1;
    folder_stat = {};
    name.clear();
    path.clear();
}

int copy_landing(const LANDING& from, LANDING& to) {
    if (&from == &to) return 1;
    to.clear();
    if (from.folder < 0) {
        errno = EBADF;
        return 0;
    }
    to.folder = fcntl(from.folder, F_DUPFD_CLOEXEC, 0);
    if (to.folder < 0) return 0;
    to.folder_stat = from.folder_stat;
    to.name = from.name;
    to.path = from.path;
    return 1;
}

static thread_local std::string last_refusal;

const std::string& landing_refusal() { return last_refusal; }

namespace {
enum { LINKS_FOLLOWED_MOST = 40 };

std::string joined(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder == "/" ? "/" + name : folder + "/" + name;
}

// The components of a path, last first, so the next one is at the back.
void push_components(std::vector<std::string>& rest, const std::string& path) {
    size_t end = path.size();
    // A path that ends in '/' names a folder: an empty last component says so.
    bool last = true;
    for (;;) {
        const size_t slash = end == 0 ? std::string::npos : path.find_last_of('/', end - 1);
        const size_t start = slash == std::string::npos ? 0 : slash + 1;
        std::string part = path.substr(start, end - start);
        if (!part.empty() || last) rest.push_back(part);
        last = false;
        if (slash == std::string::npos) break;
        end = slash;
    }
}

std::string owner_words(uid_t uid) {
    const std::string name = user_name(uid);
    return name.empty() ? "uid " + std::to_string(unsigned(uid)) : name;
}

int open_folder(const char* path) { return open(path, O_PATH | O_DIRECTORY | O_CLOEXEC); }

// The landing's folder opened to read where it can be (a sync and a listing
// need that), else as a path only.
int readable_folder(int folder) {
    const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return folder;
    close(folder);
    return fd;
}
}  // namespace

int resolve_landing(const char* path, LANDING& landing) {
    landing.clear();
    last_refusal.clear();
    if (!path || !*path) {
        errno = ENOENT;
        return 0;
    }
    if (std::strlen(path) >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return 0;
    }
    const uid_t me = geteuid();
    std::vector<std::string> rest;
    push_components(rest, path);
    std::string text = path[0] == '/' ? "/" : "";
    int at = open_folder(path[0] == '/' ? "/" : ".");
    if (at < 0) return 0;
    // Where a link to nothing lands: the first link met as the last component.
    int dangling = -1;
    std::string dangling_name, dangling_text;
    int links = 0;
    auto fail = [&](int error) {
        close(at);
        if (dangling >= 0) close(dangling);
        errno = error;
        return 0;
    };
    auto land = [&](int folder, const std::string& name, const std::string& folder_text) {
        landing.folder = readable_folder(folder);
        if (fstat(landing.folder, &landing.folder_stat) != 0) {
            const int error = errno;
            landing.clear();
            errno = error;
            return 0;
        }
        landing.name = name;
        landing.path = joined(folder_text, name);
        return 1;
    };
    while (!rest.empty()) {
        const std::string part = rest.back();
        rest.pop_back();
        const bool last = rest.empty();
        if (part.empty() || part == "." || part == "..") {
            if (last) return fail(EISDIR);  // the path names a folder
            if (part.empty() || part == ".") continue;
        }
        if (!last) {
            const int next = openat(at, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next >= 0) {
                close(at);
                at = next;
                text = joined(text, part);
                continue;
            }
            if (errno != ENOTDIR && errno != ELOOP && !(errno == ENOENT && dangling >= 0)) return fail(errno);
        }
        struct stat st;
        if (fstatat(at, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            const int error = errno;
            if (error == ENOENT && last && dangling < 0) return land(at, part, text);
            if ((error == ENOENT || error == ENOTDIR) && dangling >= 0) {
                close(at);
                at = -1;
                const int folder = dangling;
                dangling = -1;
                return land(folder, dangling_name, dangling_text);
            }
            return fail(error);
        }
        if (!S_ISLNK(st.st_mode)) {
            if (!last) return fail(ENOTDIR);
            if (dangling >= 0) close(dangling);
            return land(at, part, text);
        }
        // A link: followed here, by hand, once its folder says it may be.
        // It is judged and read through one descriptor of it, so a link
        // swapped in under its name after the look is not the one read.
        const int link_fd = openat(at, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (link_fd < 0) return fail(errno);
        std::vector<char> target(PATH_MAX + 1);
        ssize_t n = -1;
        int link_error = 0;
        if (fstat(link_fd, &st) != 0) link_error = errno;
        else if (S_ISLNK(st.st_mode) && (n = readlinkat(link_fd, "", target.data(), target.size())) < 0) link_error = errno;
        close(link_fd);
        if (link_error) return fail(link_error);
        if (!S_ISLNK(st.st_mode)) {
            // No link any more: the name is looked at again.
            if (++links > LINKS_FOLLOWED_MOST) return fail(ELOOP);
            rest.push_back(part);
            continue;
        }
        if (st.st_uid != me && st.st_uid != 0) {
            struct stat folder;
            if (fstat(at, &folder) != 0) return fail(errno);
            if (others_can_write(folder)) {
                last_refusal = printable_text(joined(text, part).c_str()) + " is a link another user made (its owner: " +
                               printable_text(owner_words(st.st_uid).c_str()) +
                               ") in a folder others can write: it is not followed";
                return fail(EACCES);
            }
        }
        if (++links > LINKS_FOLLOWED_MOST) return fail(ELOOP);
        // A folder's descriptor named in /proc (the private folder is used
        // so) is the kernel's to follow: its text is only a path, which a
        // swap would redirect. The text is what messages show.
        struct statfs fs;
        if (!last && fstatfs(at, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC) {
            const int next = openat(at, part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (next >= 0) {
                close(at);
                at = next;
                text = n > 0 && size_t(n) < target.size() && target[0] == '/' ? std::string(target.data(), size_t(n))
                                                                                : joined(text, part);
                continue;
            }
        }
        if (n == 0) return fail(ENOENT);
        if (size_t(n) >= target.size()) return fail(ENAMETOOLONG);
        const std::string to(target.data(), size_t(n));
        if (last && dangling < 0) {
            dangling = fcntl(at, F_DUPFD_CLOEXEC, 0);
            if (dangling < 0) return fail(errno);
            dangling_name = part;
            dangling_text = text;
        }
        push_components(rest, to);
        if (to[0] == '/') {
            const int root = open_folder("/");
            if (root < 0) return fail(errno);
            close(at);
            at = root;
            text = "/";
        }
    }
    return fail(ENOENT);
}

// Sets errno and gives 0: the stage's failures are quiet, the caller reports.
static int stage_fails(SAVE_STAGE& stage, int error) {
    discard_save(stage);
    errno = error;
    return 0;
}

namespace {
struct ONE_PIECE {
    const uint8* data;
    size_t size;
};

sint64 next_one_piece(void* context, const uint8** piece) {
    ONE_PIECE& one = *static_cast<ONE_PIECE*>(context);
    *piece = one.data;
    const sint64 n = sint64(one.size);
    one.size = 0;
    return n;
}
}  // namespace

int bind_stage(SAVE_STAGE& stage, const LANDING& at) {
    discard_save(stage);
    stage.bound = false;
    if (!copy_landing(at, stage.at)) return 0;
    stage.bound = true;
    return 1;
}

// The temporary of a save whose bytes come in pieces, each written before
// the next is asked for. Everything after the resolution goes through the
// folder's descriptor, so a folder swapped meanwhile redirects nothing.
int stage_save_pieces(const char* path, size_t size, SAVE_PIECE_HANDLER next, void* context,
                             SAVE_STAGE& stage) {
    discard_save(stage);
    last_refusal.clear();
    errno = 0;
    if (!path || !*path) return stage_fails(stage, ENOENT);
    if (size > size_t(FILE_SIZE_LIMIT)) return stage_fails(stage, EFBIG);
    // A link is replaced where it points, so the link itself stays.
    if (!stage.bound && !resolve_landing(path, stage.at)) return stage_fails(stage, errno);
    const int folder = stage.at.folder;
    const char* name = stage.at.name.c_str();
    struct stat st;
    mode_t mode = new_file_mode();
    if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(st.st_mode)) {
        if (!S_ISREG(st.st_mode)) return stage_fails(stage, not_regular_error(st.st_mode));
        // The rename needs only the folder's permission: a file the user may
        // not write is refused here, as opening it to write would be.
        int probe = openat(folder, name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
        if (probe < 0) return stage_fails(stage, errno);
        close(probe);
        mode = st.st_mode & 07777;
    }
    // The temporary sits beside the target so the rename stays on one file system.
    const std::string pattern = save_temporary_stem(stage.at.name) + "XXXXXX";
    remove_unlocked_files_at(folder, names_a_save_temporary, nullptr);
    int fd = make_unnamed_temporary(folder);
    if (fd >= 0) {
        stage.unnamed = true;
        stage.temporary.clear();
    } else {
        std::vector<char> temporary;
        fd = make_save_temporary(folder, temporary, pattern);
        if (fd < 0) return stage_fails(stage, errno);
        stage.unnamed = false;
        stage.temporary = temporary.data();
    }
    stage.fd = fd;
    stage.pattern = pattern;
    stage.target = stage.at.path;
    stage.size = size;
    size_t done = 0, written_back = 0;
    for (;;) {
        const uint8* piece = nullptr;
        errno = 0;
        const sint64 length = next(context, &piece);
        if (length < 0) return stage_fails(stage, errno ? errno : EIO);
        if (length == 0) break;
        // More than announced would break the size the caller relies on.
        if (uint64_t(length) > size - done) return stage_fails(stage, EIO);
        size_t at = 0;
        while (at < size_t(length)) {
            ssize_t n = write(fd, piece + at, size_t(length) - at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return stage_fails(stage, n == 0 ? EIO : errno);
            at += size_t(n);
        }
        done += at;
        start_writeback(fd, written_back, done);
    }
    if (done != size) return stage_fails(stage, EIO);
    if (fchmod(fd, mode) != 0 || fsync(fd) != 0) return stage_fails(stage, errno);
    return 1;
}

int stage_save(const char* path, const void* data, size_t size, SAVE_STAGE& stage) {
    if (path && *path && size <= size_t(FILE_SIZE_LIMIT) && size && !data) return stage_fails(stage, EINVAL);
    ONE_PIECE one{static_cast<const uint8*>(data), size};
    return stage_save_pieces(path, size, next_one_piece, &one, stage);
}

namespace {
// What placing one stage needs, made before any helper is forked: the
// helper reads it and allocates nothing. Names are in the stage's folder.
struct COMMIT_STEP {
    int fd;
    int folder;
    bool unnamed;
    const char* target;
    const char* temporary;  // a named temporary; empty when unnamed
    const char* pattern;
    size_t pattern_length;
    char proc[32];  // /proc/self/fd/N
};

// The unnamed temporary under name: 0, or -1 with errno (EEXIST when the
// name is taken). Linking needs no privilege through /proc; with it, the
// descriptor itself will do.
int link_written_file(const COMMIT_STEP& step, const char* name) {
    int rc = linkat(AT_FDCWD, step.proc, step.folder, name, AT_SYMLINK_FOLLOW);
#ifdef AT_EMPTY_PATH
    if (rc != 0 && errno == ENOENT) rc = linkat(step.fd, "", step.folder, name, AT_EMPTY_PATH);
#endif
    return rc;
}

// The written file in place of the target: 0, or an errno with no
// temporary name left. System calls only, so the helper can run it.
// Where no target exists the file takes its name in one step; over one it
// needs a name first, as no call links a file over another.
int place_step(const COMMIT_STEP& step, char* scratch) {
    if (!step.unnamed) return renameat(step.folder, step.temporary, step.folder, step.target) == 0 ? 0 : errno;
    if (link_written_file(step, step.target) == 0) return 0;
    if (errno != EEXIST) return errno;
    if (step.pattern_length + 1 > size_t(PATH_MAX)) return ENAMETOOLONG;
    for (int attempt = 0; attempt < 16; attempt++) {
        std::memcpy(scratch, step.pattern, step.pattern_length + 1);
        fill_random_suffix(scratch, step.pattern_length);
        if (link_written_file(step, scratch) == 0) {
            // Nothing stands between the two calls.
            if (renameat(step.folder, scratch, step.folder, step.target) == 0) return 0;
            const int error = errno;
            unlinkat(step.folder, scratch, 0);
            return error;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// Places steps in order until one fails: how many were placed, *error the
// failure's errno (0 when all were).
int place_steps(const COMMIT_STEP* steps, int count, int* error) {
    char scratch[PATH_MAX];
    *error = 0;
    for (int i = 0; i < count; i++)
        if ((*error = place_step(steps[i], scratch)) != 0) return i;
    return count;
}

// place_steps in a child that does nothing else, so that a kill of this
// program between naming a written file and renaming it over the old one
// cannot leave the name: the child finishes the calls and ends. It starts
// with every signal blocked (the program's handlers never run in it) and
// reports through a pipe. The child shares this program's memory (vfork):
// a copy of a large model's page tables, and the copy-on-write faults
// after it, cost more than the save. False when no child could be made.
bool place_steps_in_helper(const COMMIT_STEP* steps, int count, int* placed, int* error) {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return false;
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    const pid_t pid = vfork();
    if (pid == 0) {
        close(report[0]);
        int result[2];
        result[0] = place_steps(steps, count, &result[1]);
        if (write(report[1], result, sizeof result) != ssize_t(sizeof result)) _exit(1);
        _exit(0);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    close(report[1]);
    if (pid < 0) {
        close(report[0]);
        return false;
    }
    int result[2];
    ssize_t got;
    do got = read(report[0], result, sizeof result);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (got != ssize_t(sizeof result) || result[0] < 0 || result[0] > count) {
        // A helper ended from outside: how far it came is unknown.
        *placed = 0;
        *error = EIO;
    } else {
        *placed = result[0];
        *error = result[1];
    }
    return true;
}

bool names_a_file(int folder, const std::string& name) {
    struct stat st;
    return fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool same_folder(const SAVE_STAGE& a, const SAVE_STAGE& b) {
    return a.at.folder_stat.st_dev == b.at.folder_stat.st_dev && a.at.folder_stat.st_ino == b.at.folder_stat.st_ino;
}
}  // namespace

int commit_save(SAVE_STAGE& stage) { return commit_saves(&stage, 1, nullptr); }

int commit_saves(SAVE_STAGE* stages, int count, int* failed) {
    std::vector<COMMIT_STEP> steps;
    std::vector<int> which;
    bool replaces = false;
    for (int i = 0; i < count; i++) {
        SAVE_STAGE& stage = stages[i];
        if (stage.fd < 0) continue;
        COMMIT_STEP step{};
        step.fd = stage.fd;
        step.folder = stage.at.folder;
        step.unnamed = stage.unnamed;
        step.target = stage.at.name.c_str();
        step.temporary = stage.temporary.c_str();
        step.pattern = stage.pattern.c_str();
        step.pattern_length = stage.pattern.size();
        std::snprintf(step.proc, sizeof step.proc, "/proc/self/fd/%d", stage.fd);
        replaces = replaces || (stage.unnamed && names_a_file(stage.at.folder, stage.at.name));
        steps.push_back(step);
        which.push_back(i);
    }
    if (steps.empty() && count == 1) {
        errno = EINVAL;
        if (failed) *failed = 0;
        return 0;
    }
    const int n = int(steps.size());
    int placed = 0, error = 0;
    if (!replaces || !place_steps_in_helper(steps.data(), n, &placed, &error)) placed = place_steps(steps.data(), n, &error);
    // The descriptors, and so the locks, stay open until the names are gone.
    for (int k = 0; k < n; k++) {
        SAVE_STAGE& stage = stages[which[k]];
        if (k < placed) {
            close(stage.fd);
            stage.fd = -1;
            stage.unnamed = false;
            stage.temporary.clear();
            last_io_size = sint32(stage.size);
        } else if (k == placed) {
            // A named temporary that was not renamed goes; an unnamed one with its descriptor.
            discard_save(stage);
        }
    }
    if (placed < n) {
        if (failed) *failed = which[placed];
        errno = error;
        return 0;
    }
    // Each folder reaches the disk once, after its last rename.
    for (int k = 0; k < n; k++) {
        bool last = true;
        for (int j = k + 1; j < n; j++) last = last && !same_folder(stages[which[j]], stages[which[k]]);
        if (last && !sync_folder_at(stages[which[k]].at.folder)) {
            if (failed) *failed = which[k];
            return 0;
        }
    }
    return 1;
}

int name_stage(SAVE_STAGE& stage, const char* suffix) {
    if (stage.fd < 0 || !suffix) {
        errno = EINVAL;
        return 0;
    }
    const size_t random_end = stage.pattern.size();
    std::vector<char> name(stage.pattern.begin(), stage.pattern.end());
    name.insert(name.end(), suffix, suffix + std::strlen(suffix));
    name.push_back(0);
    if (name.size() > size_t(NAME_MAX) + 1) {
        errno = ENAMETOOLONG;
        return 0;
    }
    COMMIT_STEP step{};
    step.fd = stage.fd;
    step.folder = stage.at.folder;
    step.unnamed = stage.unnamed;
    std::snprintf(step.proc, sizeof step.proc, "/proc/self/fd/%d", stage.fd);
    for (int attempt = 0; attempt < 16; attempt++) {
        fill_random_suffix(name.data(), random_end);
        // Linked, never renamed: a name that is taken is never replaced.
        const int rc = stage.unnamed ? link_written_file(step, name.data())
                                     : linkat(stage.at.folder, stage.temporary.c_str(), stage.at.folder, name.data(), 0);
        if (rc == 0) {
            if (!stage.unnamed) unlinkat(stage.at.folder, stage.temporary.c_str(), 0);
            stage.unnamed = false;
            stage.temporary = name.data();
            return 1;
        }
        if (errno != EEXIST) return 0;
    }
    errno = EEXIST;
    return 0;
}

void discard_save(SAVE_STAGE& stage) {
    if (stage.fd < 0) {
        if (!stage.bound) stage.at.clear();
        return;
    }
    int saved_errno = errno;
    // An unnamed temporary goes with its descriptor.
    if (!stage.temporary.empty()) unlinkat(stage.at.folder, stage.temporary.c_str(), 0);
    close(stage.fd);
    stage.fd = -1;
    stage.unnamed = false;
    stage.temporary.clear();
    if (!stage.bound) stage.at.clear();
    errno = saved_errno;
}

SAVE_STAGE::~SAVE_STAGE() { discard_save(*this); }

void show_save_error(const char* path) {
    if (errno == EACCES && !landing_refusal().empty()) {
        const std::string box = "  Permission denied\n" + std::string(path ? path : "") + "\n" + landing_refusal();
        system_request(box.c_str(), 0, 0, 7);
        return;
    }
    show_file_error(path);
}

sint32 save_file_pieces(const char* path, size_t size, SAVE_PIECE_HANDLER next, void* context) {
    SAVE_STAGE stage;
    if (!stage_save_pieces(path, size, next, context, stage) || !commit_save(stage)) {
        show_save_error(path);
        return 0;
    }
    return sint32(size);
}

sint32 save_file(const char* path, const void* data, size_t size) {
    SAVE_STAGE stage;
    if (!stage_save(path, data, size, stage) || !commit_save(stage)) {
        show_save_error(path);
        return 0;
    }
    return sint32(size);
}

// --- Spare block -------------------------------------------------------------------

static const uint8 fdlg_tag[4] = {'F', 'D', 'L', 'G'};

void store_spare_block(ByteWriter& out) {
    out.bytes(fdlg_tag, 4);
    out.bytes(files_state.spare_text, SPARE_TEXT_SIZE);
    out.bytes(files_state.spare_table, SPARE_TABLE_SIZE);
    out.s32(files_state.spare_value);
}

int store_spare_block(uint8* destination) {
    ByteWriter out;
    store_spare_block(out);
    std::memcpy(destination, out.data(), out.size());
    return FDLG_SIZE;
}

bool read_spare_block(ByteReader& in, SPARE_BLOCK& block) {
    if (in.remaining() < size_t(FDLG_SIZE)) return false;
    if (std::memcmp(in.data + in.pos, fdlg_tag, 4) != 0) return false;
    in.skip(4);
    in.bytes(block.text, SPARE_TEXT_SIZE);
    in.bytes(block.table, SPARE_TABLE_SIZE);
    block.value = in.s32();
    return true;
}

bool spare_block_tag_at(const ByteReader& in) {
    return in.remaining() >= 4 && std::memcmp(in.data + in.pos, fdlg_tag, 4) == 0;
}

void take_spare_block(const SPARE_BLOCK& block) {
    std::memcpy(files_state.spare_text, block.text, SPARE_TEXT_SIZE);
    std::memcpy(files_state.spare_table, block.table, SPARE_TABLE_SIZE);
    files_state.spare_value = block.value;
}

bool fetch_spare_block(ByteReader& in) {
    SPARE_BLOCK block;
    if (!read_spare_block(in, block)) return false;
    take_spare_block(block);
    return true;
}

const uint8* fetch_spare_block(const uint8* source, size_t remaining) {
    if (!source) return source;
    ByteReader in(source, remaining);
    return fetch_spare_block(in) ? source + FDLG_SIZE : source;
}
