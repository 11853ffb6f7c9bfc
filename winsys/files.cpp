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
#include <sys/file.h>
#include <sys/stat.h>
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
};
enum { FILE_ERROR_COUNT = sizeof file_errors / sizeof file_errors[0] };

const char* file_error_text(int error) {
    if (error == 0) return "Unknown error";
    for (int i = 0; i < FILE_ERROR_COUNT; i++)
        if (file_errors[i].error == error) return file_errors[i].text;
    return nullptr;
}

void show_file_error(const char* path) {
    int error = errno;
    const char* name = path ? path : "";
    const char* text = file_error_text(error);
    char box[PATH_CAPACITY + 64];
    if (text)
        std::snprintf(box, sizeof box, "  %s\n%s", text, name);
    else
        std::snprintf(box, sizeof box, " Unknown Error!! \n%s", name);
    system_request(box, 0, 0, 7);
}

// --- Case fallback -----------------------------------------------------------------

std::string resolve_path_case(const char* path) {
    if (!path || !*path) return path ? path : "";
    struct stat st;
    if (lstat(path, &st) == 0) return path;
    std::string full = path;
    size_t slash = full.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : full.substr(0, slash));
    std::string last = slash == std::string::npos ? full : full.substr(slash + 1);
    if (last.empty()) return full;
    DIR* d = opendir(folder.c_str());
    if (!d) return full;
    std::string best;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, last.c_str()) != 0) continue;
        // Several matches: take the smallest name so the choice does not
        // depend on the directory's order.
        if (best.empty() || std::strcmp(e->d_name, best.c_str()) < 0) best = e->d_name;
    }
    closedir(d);
    if (best.empty()) return full;
    return slash == std::string::npos ? best : full.substr(0, slash + 1) + best;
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
        errno = 0;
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

// A save holds a lock on its temporary until the rename, so one that is not
// locked was left by a save that was killed. Only those of this target, and
// only this user's regular files, go.
static void remove_save_leftovers(const std::string& folder, const std::string& stem) {
    DIR* d = opendir(folder.c_str());
    if (!d) return;
    int dfd = dirfd(d);
    uid_t me = geteuid();
    while (dirent* e = readdir(d)) {
        if (std::strncmp(e->d_name, stem.c_str(), stem.size()) != 0 || !is_save_temporary(e->d_name)) continue;
        int fd = openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == me && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlinkat(dfd, e->d_name, 0);
        close(fd);
    }
    closedir(d);
}

// A new locked temporary named in name; -1 with errno on failure.
static int make_save_temporary(std::vector<char>& name, const std::string& pattern) {
    for (int attempt = 0; attempt < 4; attempt++) {
        name.assign(pattern.begin(), pattern.end());
        name.push_back(0);
        int fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        // Another save's clean-up may have taken it before the lock was held.
        struct stat st;
        if (flock(fd, LOCK_EX) == 0 && fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
        close(fd);
    }
    errno = EAGAIN;
    return -1;
}

// The rename reaches the disk with the folder. A folder that cannot be read
// or does not sync (EINVAL) keeps the rename as it stands.
static bool sync_folder(const std::string& folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    bool ok = fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    int error = errno;
    close(fd);
    errno = error;
    return ok;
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

// The temporary of a save whose bytes come in pieces, each written before
// the next is asked for.
int stage_save_pieces(const char* path, size_t size, SAVE_PIECE_HANDLER next, void* context,
                             SAVE_STAGE& stage) {
    discard_save(stage);
    errno = 0;
    if (!path || !*path) return stage_fails(stage, ENOENT);
    if (size > size_t(FILE_SIZE_LIMIT)) return stage_fails(stage, EFBIG);
    // A link is replaced where it points, so the link itself stays.
    std::string target = path;
    struct stat st;
    mode_t mode = new_file_mode();
    if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
        char* real = realpath(path, nullptr);
        if (real) { target = real; std::free(real); }
    }
    if (stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return stage_fails(stage, not_regular_error(st.st_mode));
        // The rename needs only the folder's permission: a file the user may
        // not write is refused here, as opening it to write would be.
        int probe = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (probe < 0) return stage_fails(stage, errno);
        close(probe);
        mode = st.st_mode & 07777;
    }
    // The temporary sits beside the target so the rename stays on one file system.
    size_t slash = target.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    std::string stem = save_temporary_stem(slash == std::string::npos ? target : target.substr(slash + 1));
    std::string pattern = (slash == std::string::npos ? "" : target.substr(0, slash + 1)) + stem + "XXXXXX";
    if (pattern.size() >= PATH_MAX) return stage_fails(stage, ENAMETOOLONG);
    remove_save_leftovers(folder, stem);
    std::vector<char> name;
    int fd = make_save_temporary(name, pattern);
    if (fd < 0) return stage_fails(stage, errno);
    stage.fd = fd;
    stage.temporary = name.data();
    stage.target = target;
    stage.folder = folder;
    stage.size = size;
    size_t done = 0;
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

static int commit_one(SAVE_STAGE& stage, bool sync) {
    if (stage.fd < 0) { errno = EINVAL; return 0; }
    // The descriptor, and so the lock, stays open until the name is gone.
    bool ok = rename(stage.temporary.c_str(), stage.target.c_str()) == 0;
    int saved_errno = errno;
    if (!ok) unlink(stage.temporary.c_str());
    if (ok && sync && !sync_folder(stage.folder)) { ok = false; saved_errno = errno; }
    if (close(stage.fd) != 0 && ok) { ok = false; saved_errno = errno; }
    stage.fd = -1;
    stage.temporary.clear();
    errno = saved_errno;
    if (ok) last_io_size = sint32(stage.size);
    return ok ? 1 : 0;
}

int commit_save(SAVE_STAGE& stage) { return commit_one(stage, true); }

int commit_saves(SAVE_STAGE* stages, int count, int* failed) {
    for (int i = 0; i < count; i++) {
        if (stages[i].fd < 0) continue;
        const std::string folder = stages[i].folder;
        if (!commit_one(stages[i], false)) {
            if (failed) *failed = i;
            return 0;
        }
        // Each folder reaches the disk once, after its last rename.
        bool last = true;
        for (int j = i + 1; j < count; j++) last = last && !(stages[j].fd >= 0 && stages[j].folder == folder);
        if (last && !sync_folder(folder)) {
            if (failed) *failed = i;
            return 0;
        }
    }
    return 1;
}

void discard_save(SAVE_STAGE& stage) {
    if (stage.fd < 0) return;
    int saved_errno = errno;
    unlink(stage.temporary.c_str());
    close(stage.fd);
    stage.fd = -1;
    stage.temporary.clear();
    errno = saved_errno;
}

SAVE_STAGE::~SAVE_STAGE() { discard_save(*this); }

sint32 save_file_pieces(const char* path, size_t size, SAVE_PIECE_HANDLER next, void* context) {
    SAVE_STAGE stage;
    if (!stage_save_pieces(path, size, next, context, stage) || !commit_save(stage)) {
        show_file_error(path);
        return 0;
    }
    return sint32(size);
}

sint32 save_file(const char* path, const void* data, size_t size) {
    SAVE_STAGE stage;
    if (!stage_save(path, data, size, stage) || !commit_save(stage)) {
        show_file_error(path);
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
