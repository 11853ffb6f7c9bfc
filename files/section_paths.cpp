/*
 * Turns section paths written the Windows way (backslashes, drive prefixes, any letter case) into
 * paths this system opens, and reads whole sections through them. Each lookup goes through
 * with_slashes and then resolve_path_case, so get_file_size and read_section_file see the same
 * real name. private_temp_folder keeps one opened folder descriptor in file-level state and hands
 * out a path through it. autosave_path, map_fixed_path and remove_stale_temporaries_at_start all
 * reach the private folder through that function. Failures come back as 0 or SECTION_FAILED, with
 * a message built from file_error_text.
 */
#include "files/section_paths.h"

#include <cerrno>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "winsys/files.h"

static bool is_separator(char c) { return c == '/' || c == '\\'; }

int keep_base_name(const char* path, char* base, size_t capacity) {
    if (!path || !base || capacity == 0) return 0;
    const char* name = path;
    for (const char* p = path; *p; p++)
        if (is_separator(*p)) name = p + 1;
    const char* dot = std::strrchr(name, '.');
    size_t length = dot ? size_t(dot - name) : std::strlen(name);
    // A name part that is only an extension, such as ".rc", gives length 0, so 0 is returned and
    // base is left untouched.
    if (length == 0) return 0;
    // Leaves room for the terminator: "robot" with capacity 4 becomes "rob".
    if (length > capacity - 1) length = capacity - 1;
    std::memcpy(base, name, length);
    base[length] = 0;
    return 1;
}

static std::string with_slashes(const char* path) {
    std::string s = path ? path : "";
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

std::string find_section_file(const char* path) {
    return resolve_path_case(with_slashes(path).c_str());
}

sint64 get_file_size(const char* path) {
    if (!path || !*path) return -1;
    struct stat st;
    // stat follows links, so a link to a regular file counts; a folder or device gives -1.
    if (stat(find_section_file(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return sint64(st.st_size);
}

// Always returns SECTION_FAILED, so callers can return its result directly; the line is cut to the
// buffer, sized for one path plus the fault text.
static int section_fault(std::string& problem, const char* path, int error) {
    const char* text = file_error_text(error);
    char line[PATH_CAPACITY + 96];
    std::snprintf(line, sizeof line, "%s: %s", path, text ? text : "Unknown error");
    problem = line;
    return SECTION_FAILED;
}

int read_section_file(const char* path, std::vector<uint8>& bytes, std::string& problem, size_t max_bytes,
                      sint64* file_size) {
    bytes.clear();
    if (file_size) *file_size = 0;
    // A null or empty path is a failure with an empty name in the message, not SECTION_MISSING.
    if (!path || !*path) return section_fault(problem, "", ENOENT);
    const std::string real = find_section_file(path);
    sint64 size = 0;
    // Cleared so that a stale ENOENT left by an earlier call is not read as the file being
    // missing.
    errno = 0;
    int fd = open_regular_file(real.c_str(), &size);
    if (fd < 0) {
        // Only a missing file gives SECTION_MISSING, and problem is left untouched in that case.
        if (errno == ENOENT) return SECTION_MISSING;
        return section_fault(problem, path, errno);
    }
    if (file_size) *file_size = size;
    // The smaller of the size and max_bytes, compared at 64-bit unsigned width: a size of 10 with
    // max_bytes 4 reads 4 bytes, while *file_size still gets 10.
    const size_t want = uint64_t(size) < max_bytes ? size_t(size) : max_bytes;
    try {
        // A huge size can make resize throw; catching it lets the descriptor be closed and the
        // fault reported as ENOMEM.
        bytes.resize(want);
    } catch (const std::bad_alloc&) {
        close(fd);
        return section_fault(problem, path, ENOMEM);
    }
    size_t got = 0;
    while (got < want) {
        ssize_t n = read(fd, bytes.data() + got, want - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n == 0 ? EIO : errno;  // the file shrank under us
            close(fd);
            // Cleared so that a failed read never hands back a partial section.
            bytes.clear();
            return section_fault(problem, path, error);
        }
        got += size_t(n);
    }
    close(fd);
    return SECTION_READ;
}

namespace {
// The private folder as opened: the path it had, and its descriptor, which
// every later use goes through.
struct PRIVATE_FOLDER {
    std::string path;
    int fd = -1;
};
// Lives across calls; fd is -1 until a folder has passed the checks.
PRIVATE_FOLDER private_folder;

std::string fault_words(int error) {
    const char* text = file_error_text(error);
    return text ? text : "Unknown error";
}

// The open folder as a path that the kernel resolves through its
// descriptor, so a rename of the folder or a link put in its place later
// changes nothing; its own path where no /proc is there to do so.
std::string descriptor_path(int fd, const std::string& path) {
    const std::string via = "/proc/self/fd/" + std::to_string(fd);
    struct stat a, b;
    // The /proc entry is used only when it stats to the same device and inode as the descriptor
    // itself.
    if (fstat(fd, &a) == 0 && stat(via.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino) return via;
    return path;
}
}  // namespace

int private_temp_folder(std::string& folder, std::string& problem, const char* called) {
    // Lower- and upper-case forms of the folder's name, so a message can start with it or carry it
    // mid-sentence.
    const std::string the = std::string("the ") + called, The = std::string("The ") + called;
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    char name[48];
    std::snprintf(name, sizeof name, "kinetor-%u", unsigned(geteuid()));
    const std::string path = base + "/" + name;
    struct stat st;
    // The folder opened before stays the folder, whatever its name now names,
    // for as long as it stays closed to others.
    if (private_folder.fd >= 0 && private_folder.path == path && fstat(private_folder.fd, &st) == 0 &&
        st.st_nlink > 0) {
        // fstat reads the opened folder itself, so a chmod made after it was opened is seen; the
        // folder is refused, but its descriptor is kept.
        if ((st.st_mode & 077) != 0) {
            problem = The + " " + path + " is open to other users: move it away and a new one is made";
            return 0;
        }
        folder = descriptor_path(private_folder.fd, path);
        return 1;
    }
    // EEXIST passes on to the checks below, so an existing entry of any kind is examined before
    // use.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        problem = "Cannot make " + the + " " + path + ": " + fault_words(errno);
        return 0;
    }
    // The folder may be left from an earlier run or planted by someone else:
    // only this user's own real folder, closed to everyone else, is used.
    // One that was open is never closed and trusted: what others put in it
    // while it was open would stay.
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // Saved because the lstat calls below may change errno.
        const int error = errno;
        if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            problem = The + " " + path + " is a symbolic link";
        else if (lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
            problem = The + " " + path + " is not a folder";
        else
            problem = "Cannot use " + the + " " + path + ": " + fault_words(error);
        return 0;
    }
    std::string refusal;
    // Ownership and mode are checked on the descriptor, so they apply to the very folder that will
    // be used.
    if (fstat(fd, &st) != 0)
        refusal = "Cannot use " + the + " " + path + ": " + fault_words(errno);
    else if (st.st_uid != geteuid())
        refusal = The + " " + path + " belongs to another user";
    else if ((st.st_mode & 077) != 0)
        refusal = The + " " + path + " is open to other users: move it away and a new one is made";
    if (!refusal.empty()) {
        close(fd);
        problem = refusal;
        return 0;
    }
    // A folder held from before (another path, or one since removed) is passed to
    // name_folder_descriptor with an empty name and closed before the new one replaces it.
    if (private_folder.fd >= 0) {
        name_folder_descriptor(private_folder.fd, "");
        close(private_folder.fd);
    }
    private_folder.fd = fd;
    private_folder.path = path;
    folder = descriptor_path(fd, path);
    if (folder != path) name_folder_descriptor(fd, path);
    return 1;
}

void remove_stale_temporaries_at_start() {
    remove_stale_save_temporaries(".");
    std::string folder, problem;
    // The private folder is swept only when it passes the checks; its problem text is dropped.
    if (private_temp_folder(folder, problem)) remove_stale_save_temporaries(folder.c_str());
}

static int copy_out(const std::string& result, char* out, size_t capacity, std::string& problem) {
    // The terminator needs room too: a 10-character result needs a capacity of 11, and out is
    // untouched when it does not fit.
    if (result.size() + 1 > capacity) {
        problem = "Name too long: " + result;
        return 0;
    }
    std::memcpy(out, result.c_str(), result.size() + 1);
    return 1;
}

int autosave_path(char* path, size_t capacity, std::string& problem) {
    std::string folder;
    if (!private_temp_folder(folder, problem)) return 0;
    return copy_out(folder + "/autosave.qvx", path, capacity, problem);
}

// Longest first, so the deeper folders are matched before "z:/vornk/".
static const char* const current_folders[] = {"z:/vornk/graphics/wads/", "z:/vornk/graphics/", "z:/vornk/"};
static const char private_prefix[] = "c:/temp/";

int map_fixed_path(const char* path, char* out, size_t capacity, std::string& problem) {
    if (!path || !out || capacity == 0) return 0;
    const std::string s = with_slashes(path);
    for (const char* folder : current_folders) {
        const size_t n = std::strlen(folder);
        // The matched prefix is removed, leaving a path relative to the current folder:
        // "Z:/VORNK/graphics/a.prk" matches the second entry and gives "a.prk".
        if (strncasecmp(s.c_str(), folder, n) == 0) return copy_out(s.substr(n), out, capacity, problem);
    }
    const size_t n = sizeof private_prefix - 1;
    if (strncasecmp(s.c_str(), private_prefix, n) == 0) {
        std::string folder;
        if (!private_temp_folder(folder, problem, "temporary folder")) return 0;
        return copy_out(folder + "/" + s.substr(n), out, capacity, problem);
    }
    // Read as unsigned char; OR-ing with 0x20 folds an ASCII capital to lower case, so "D:" and
    // "d:" both count as a drive prefix.
    const unsigned char drive = static_cast<unsigned char>(s.size() > 1 ? s[0] : 0);
    if (s.size() > 1 && s[1] == ':' && ((drive | 0x20) >= 'a' && (drive | 0x20) <= 'z')) {
        problem = "No such folder here: " + std::string(path);
        return 0;
    }
    // A path with no drive prefix only has its separators changed: "data\a.prk" gives
    // "data/a.prk".
    return copy_out(s, out, capacity, problem);
}
