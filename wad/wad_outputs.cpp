// The WAD, the SWD and the preview of one build: builds of one WAD take
// turns, and the three files are replaced together, also across a kill.
//
// The turn and the commit record lie beside the WAD, in its folder, which
// the build opens once and works in through its descriptor: every build of
// that WAD finds them, whatever its user, TMPDIR or the path that named the
// folder, and a reboot does not lose them.
#include "wad/wad_build.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "screen/shell.h"
#include "screen/status_line.h"
#include "files/project_set.h"
#include "platform/byte_io.h"
#include "wad/wad_script.h"

void (*wad_between_replacements)() = nullptr;

namespace {
// Ends the lasting names staged outputs get before the commit record is
// written; no temporary's name ends so.
const char PENDING_SUFFIX[] = ".new";
enum { PENDING_RANDOM = 6 };

// The commit record: "WADC", a version, the way it goes (0 forward: finish
// the renames, 1 back: put the old files back), the number of files, then
// for each its staged name and its target's (a uint32 length and the bytes,
// names in the record's own folder), the staged file's device and inode
// (uint64 each), and the old target's: a uint32 1 and its device and inode,
// or 0 and two zeros where there was none. Version 2 (written before the
// way was kept) holds no way, no devices and no old targets: it goes forward.
const uint8 RECORD_TAG[4] = {'W', 'A', 'D', 'C'};
enum { RECORD_VERSION = 3, RECORD_FORWARD_ONLY = 2, RECORD_MOST_BYTES = 4096 };
enum RECORD_WAY { RECORD_FORWARD = 0, RECORD_BACK = 1 };
// Each record is a name of its own beside the WAD: the record's stem, '-'
// and random letters; it is written as that name with ".new" after it.
const char RECORD_SUFFIX[] = ".commit";
const char RECORD_WRITING[] = ".new";
enum { RECORD_RANDOM = 6 };

// The log's turn: builds that write one folder's stower.log take turns on it.
const char* const LOG_NAME = BUILD_LOG_NAME;
const char* const LOG_LOCK = BUILD_LOG_LOCK;
const char LOCK_SUFFIX[] = ".lock";

const char* const OUTPUT_EXTENSIONS[WAD_OUTPUT_COUNT] = {"WAD", "SWD", "TGA"};

std::string error_words(int error) {
    const char* text = file_error_text(error);
    return text ? text : std::strerror(error);
}

std::string shown(const std::string& path) { return printable_text(path.c_str()); }

void show_fault(const std::string& what, const std::string& path, int error) {
    show_message((what + "\n" + shown(path) + ": " + error_words(error)).c_str());
}

// A staged output's lasting name for a target named name.
bool is_pending_name(const std::string& entry, const std::string& name) {
    const std::string stem = save_temporary_stem(name);
    const size_t suffix = sizeof PENDING_SUFFIX - 1;
    return entry.size() == stem.size() + PENDING_RANDOM + suffix && entry.compare(0, stem.size(), stem) == 0 &&
           entry.compare(entry.size() - suffix, suffix, PENDING_SUFFIX) == 0;
}

// The old target's second name while the new files are put in place: the
// staged file's name with this suffix in place of the pending one.
const char BACKUP_SUFFIX[] = ".old";

std::string backup_name_of(const std::string& pending) {
    return pending.substr(0, pending.size() - (sizeof PENDING_SUFFIX - 1)) + BACKUP_SUFFIX;
}

bool is_backup_name(const std::string& entry, const std::string& name) {
    const size_t suffix = sizeof BACKUP_SUFFIX - 1;
    return entry.size() > suffix && entry.compare(entry.size() - suffix, suffix, BACKUP_SUFFIX) == 0 &&
           is_pending_name(entry.substr(0, entry.size() - suffix) + PENDING_SUFFIX, name);
}

// A name of a file in one folder: no folder part, not "." or "..".
bool is_plain_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string in_folder(const WAD_TURN& turn, const std::string& name) {
    return turn.folder_path == "." ? name : turn.folder_path + "/" + name;
}

int output_index(const WAD_TURN& turn, const std::string& name) {
    for (int i = 0; i < WAD_OUTPUT_COUNT; i++)
        if (turn.outputs[i] == name) return i;
    return -1;
}

std::string owner_words(uid_t uid) {
    const std::string name = user_name(uid);
    return "user " + std::to_string(uid) + (name.empty() ? "" : " (" + shown(name) + ")");
}

const char* kind_words(mode_t mode) {
    if (S_ISLNK(mode)) return "a link";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "a file";
}

// A lock file opened (made when missing) to be held: a regular file that
// is no link, opened read-only, so every user who can reach the folder
// shares it. A new one is opened to all whatever the umask: it holds nothing.
int open_lock_file(int folder, const char* name) {
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // Made only when missing: another user's lock in a sticky folder opens
    // as it is where the kernel refuses a create over it.
    int fd = -1;
    for (int attempt = 0; attempt < 4 && fd < 0; attempt++) {
        fd = openat(folder, name, flags);
        if (fd >= 0 || errno != ENOENT) {
            if (fd < 0) break;
            continue;
        }
        fd = openat(folder, name, flags | O_CREAT | O_EXCL, 0666);
        if (fd >= 0 && fchmod(fd, 0666) != 0) {
            const int error = errno;
            unlinkat(folder, name, 0);
            close(fd);
            errno = error;
            return -1;
        }
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return -1;
    struct stat st;
    const bool got = fstat(fd, &st) == 0;
    if (!got || !S_ISREG(st.st_mode)) {
        const int error = got ? FILE_NOT_REGULAR : errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// Holds the lock, saying once that the build waits for it; false with
// errno when the lock cannot be taken at all.
bool hold_lock(int fd, const std::string& waiting) {
    int rc;
    while ((rc = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {}
    if (rc == 0) return true;
    if (errno != EWOULDBLOCK) return false;
    show_status(waiting.c_str());
    if (batch_mode) std::fprintf(stderr, "%s\n", waiting.c_str());
    while ((rc = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {}
    return rc == 0;
}

// The message for a lock file that cannot be opened or held: what it is,
// whose, and what to do where the file itself is the cause.
void show_lock_fault(const std::string& what, int folder, const std::string& name, const std::string& path, int error) {
    struct stat st;
    const bool there = fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    const std::string owner = there ? owner_words(st.st_uid) : "";
    std::string text;
    if (there && S_ISLNK(st.st_mode))
        text = shown(path) + (st.st_uid == geteuid() ? " is a link, no lock file: it is not followed (its owner: "
                                                     : " is a link another user planted, no lock file: it is not followed (its owner: ") +
               owner + ")\nhave its owner (or the folder's) remove it, then build again";
    else if (there && !S_ISREG(st.st_mode))
        text = shown(path) + " is " + kind_words(st.st_mode) + ", no lock file (its owner: " + owner +
               ")\nhave its owner (or the folder's) remove it, then build again";
    else if (there && (error == EACCES || error == EPERM))
        text = shown(path) + ": " + error_words(error) + "\nit belongs to " + owner +
               ", and it is closed to you: have them run chmod 0666 on it (or remove it), then build again";
    else
        text = shown(path) + ": " + error_words(error);
    show_message((what + "\n" + text).c_str());
}

// Why this user cannot rename a file over name in the folder, empty when
// it can: where only a file's owner (or the folder's) may replace it, the
// rename of another user's file is refused though the file can be written.
std::string replace_refusal(const WAD_TURN& turn, const std::string& name) {
    struct stat st;
    if (fstatat(turn.folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return "";
    if (S_ISDIR(st.st_mode)) return shown(name) + " is a folder: remove it, then build again";
    const uid_t me = geteuid();
    if ((turn.folder_stat.st_mode & S_ISVTX) && me != 0 && st.st_uid != me && turn.folder_stat.st_uid != me)
        return shown(name) + " belongs to another user, and in this folder only a file's owner may replace it:\n"
                      "have its owner (or the folder's) remove it, then build again";
    return "";
}

// Names derived from the WAD's: today's form where the longest of them fits
// the file system's limit on a name, else a fixed-length form made from a
// hash of the WAD's name.
std::string derived_stem(const std::string& wad_name, size_t longest_tail) {
    if (1 + wad_name.size() + longest_tail <= NAME_MAX) return "." + wad_name;
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : wad_name) hash = (hash ^ c) * 1099511628211ull;
    char stem[40];
    std::snprintf(stem, sizeof stem, ".kinetor-wad-%016llx", static_cast<unsigned long long>(hash));
    return stem;
}

std::string record_stem(const std::string& wad_name) {
    return derived_stem(wad_name, sizeof RECORD_SUFFIX - 1 + 1 + RECORD_RANDOM + sizeof RECORD_WRITING - 1) +
           RECORD_SUFFIX;
}

// The one fixed name earlier builds gave their record, and its temporary.
std::string fixed_record_name(const std::string& wad_name) { return "." + wad_name + RECORD_SUFFIX; }

bool is_record_name(const std::string& entry, const std::string& stem) {
    if (entry.size() != stem.size() + 1 + RECORD_RANDOM || entry.compare(0, stem.size(), stem) != 0 ||
        entry[stem.size()] != '-')
        return false;
    for (size_t i = stem.size() + 1; i < entry.size(); i++)
        if (!std::isalnum(static_cast<unsigned char>(entry[i]))) return false;
    return true;
}

bool ends_with_writing(const std::string& entry) {
    const size_t n = sizeof RECORD_WRITING - 1;
    return entry.size() > n && entry.compare(entry.size() - n, n, RECORD_WRITING) == 0;
}

std::string without_writing(const std::string& entry) { return entry.substr(0, entry.size() - (sizeof RECORD_WRITING - 1)); }

// Letters no other user can foresee; the names are taken with O_EXCL or a
// link in any case, so a name that is there is only tried again.
std::string random_letters() {
    char text[RECORD_RANDOM + 1] = {};
    fill_random_suffix(text, RECORD_RANDOM);
    return text;
}

// A file by device and inode; "none there" when there is none.
struct FILE_ID {
    bool there = false;
    uint64_t dev = 0, ino = 0;
};

FILE_ID id_of(const struct stat& st) { return {true, uint64_t(st.st_dev), uint64_t(st.st_ino)}; }

struct RECORD_FILE {
    std::string pending, target;
    FILE_ID staged, old;
};

struct RECORD {
    std::string name;  // in the WAD's folder
    uint32 version = RECORD_VERSION;
    uint32 way = RECORD_FORWARD;
    std::vector<RECORD_FILE> files;
};

// Whether st is the file id names; an earlier record names no device.
bool is_file(const RECORD& r, const FILE_ID& id, const struct stat& st) {
    return id.there && id.ino == uint64_t(st.st_ino) &&
           (r.version == RECORD_FORWARD_ONLY || id.dev == uint64_t(st.st_dev));
}

void put_text(ByteWriter& out, const std::string& text) {
    out.u32(uint32(text.size()));
    out.bytes(text.data(), text.size());
}

bool get_text(ByteReader& in, std::string& text) {
    const uint32 n = in.u32();
    if (!in.ok() || n == 0 || n > NAME_MAX || n > in.remaining()) return false;
    text.resize(n);
    in.bytes(&text[0], n);
    return in.ok() && is_plain_name(text);
}

std::vector<uint8> record_bytes(const RECORD& r) {
    ByteWriter out;
    out.bytes(RECORD_TAG, 4);
    out.u32(RECORD_VERSION);
    out.u32(r.way);
    out.u32(uint32(r.files.size()));
    for (const RECORD_FILE& f : r.files) {
        put_text(out, f.pending);
        put_text(out, f.target);
        out.u64(f.staged.dev);
        out.u64(f.staged.ino);
        out.u32(f.old.there ? 1 : 0);
        out.u64(f.old.dev);
        out.u64(f.old.ino);
    }
    return out.buf;
}

// The files of a record: each one of this WAD's outputs, once, and its
// staged file beside it under a lasting name.
bool parse_record(const std::vector<uint8>& bytes, const WAD_TURN& turn, RECORD& r) {
    ByteReader in(bytes.data(), bytes.size());
    uint8 tag[4];
    in.bytes(tag, 4);
    r.version = in.u32();
    if (!in.ok() || std::memcmp(tag, RECORD_TAG, 4) != 0 ||
        (r.version != RECORD_VERSION && r.version != RECORD_FORWARD_ONLY))
        return false;
    r.way = r.version == RECORD_VERSION ? in.u32() : uint32(RECORD_FORWARD);
    const uint32 count = in.u32();
    if (!in.ok() || (r.way != RECORD_FORWARD && r.way != RECORD_BACK) || count == 0 || count > WAD_OUTPUT_COUNT)
        return false;
    for (uint32 i = 0; i < count; i++) {
        RECORD_FILE f;
        if (!get_text(in, f.pending) || !get_text(in, f.target)) return false;
        f.staged.there = true;
        if (r.version == RECORD_FORWARD_ONLY) {
            const uint32 low = in.u32(), high = in.u32();
            f.staged.ino = uint64_t(low) | uint64_t(high) << 32;
        } else {
            f.staged.dev = in.u64();
            f.staged.ino = in.u64();
            const uint32 old_there = in.u32();
            f.old.dev = in.u64();
            f.old.ino = in.u64();
            if (old_there > 1) return false;
            f.old.there = old_there == 1;
        }
        if (!in.ok() || output_index(turn, f.target) < 0 || !is_pending_name(f.pending, f.target)) return false;
        for (const RECORD_FILE& g : r.files)
            if (g.target == f.target) return false;
        r.files.push_back(f);
    }
    return in.remaining() == 0;
}

bool sync_turn_folder(const WAD_TURN& turn) {
    return fsync(turn.folder) == 0 || errno == EINVAL || errno == ENOTSUP;
}

bool write_all(int fd, const uint8* data, size_t size) {
    size_t at = 0;
    while (at < size) {
        const ssize_t n = write(fd, data + at, size - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        at += size_t(n);
    }
    return true;
}

// The record written whole: under a fresh name with ".new" after it (made
// with O_EXCL, so no file another user put there is ever written), synced,
// then linked as a new record name (a name that is taken is never
// replaced) or, for a record of this build's being rewritten, renamed over
// it; then the folder is synced. False with errno; nothing is left but the
// record as it was.
bool write_record(const WAD_TURN& turn, RECORD& r, bool over) {
    const std::vector<uint8> bytes = record_bytes(r);
    for (int attempt = 0; attempt < 16; attempt++) {
        const std::string name = turn.record_name + "-" + random_letters();
        const std::string writing = name + RECORD_WRITING;
        const int fd = openat(turn.folder, writing.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                              0644);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return false;
        bool written = write_all(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
        int error = errno;
        if (close(fd) != 0 && written) written = false, error = errno;
        if (written && over) {
            written = renameat(turn.folder, writing.c_str(), turn.folder, r.name.c_str()) == 0;
            error = errno;
        } else if (written) {
            written = linkat(turn.folder, writing.c_str(), turn.folder, name.c_str(), 0) == 0;
            error = errno;
            // A file system without hard links: the name is fresh.
            if (!written && (error == EPERM || error == ENOTSUP || error == EOPNOTSUPP) &&
                renameat(turn.folder, writing.c_str(), turn.folder, name.c_str()) == 0)
                written = true;
            if (written) r.name = name;
        }
        if (!written || !over) unlinkat(turn.folder, writing.c_str(), 0);  // a leftover goes at the next turn
        if (!written && error == EEXIST && !over) continue;
        if (written && !sync_turn_folder(turn)) {
            error = errno;
            if (!over) unlinkat(turn.folder, r.name.c_str(), 0);
            written = false;
        }
        errno = error;
        return written;
    }
    errno = EEXIST;
    return false;
}

// Where each target of a record stands now: still its old file, already
// the staged one, or neither (a later build overtook the record); whether
// its staged file and its old file's second name are still there.
struct TARGET_STATE {
    bool at_new = false, at_old = false, staged_there = false, backup_there = false;
};
struct RECORD_LOOK {
    std::vector<TARGET_STATE> targets;
    bool overtaken = false, forward = true, back = true;
};
struct FAULT_AT {
    std::string name;
    int error = 0;
};

bool look_at_record(const WAD_TURN& turn, const RECORD& r, RECORD_LOOK& look, FAULT_AT& fault) {
    const uid_t me = geteuid();
    auto stat_of = [&](const std::string& name, struct stat& st, bool& there) {
        there = fstatat(turn.folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (there || errno == ENOENT) return true;
        fault = {name, errno};
        return false;
    };
    look = RECORD_LOOK();
    look.back = r.version == RECORD_VERSION;
    for (const RECORD_FILE& f : r.files) {
        TARGET_STATE t;
        struct stat st;
        bool there;
        if (!stat_of(f.target, st, there)) return false;
        t.at_new = there && is_file(r, f.staged, st);
        // An earlier record names no old file: its targets are taken as old.
        t.at_old = !t.at_new && (r.version == RECORD_FORWARD_ONLY || (there ? is_file(r, f.old, st) : !f.old.there));
        if (!stat_of(f.pending, st, there)) return false;
        t.staged_there = there && S_ISREG(st.st_mode) && st.st_uid == me && is_file(r, f.staged, st);
        if (f.old.there) {
            if (!stat_of(backup_name_of(f.pending), st, there)) return false;
            t.backup_there = there && S_ISREG(st.st_mode) && is_file(r, f.old, st);
        }
        look.overtaken = look.overtaken || (!t.at_new && !t.at_old);
        look.forward = look.forward && (t.at_new || (t.staged_there && replace_refusal(turn, f.target).empty()));
        look.back = look.back && (t.at_old || (t.at_new && (!f.old.there || t.backup_there)));
        look.targets.push_back(t);
    }
    return true;
}

// The record's end: synced away with the old files' second names it kept.
bool end_record(const WAD_TURN& turn, const RECORD& r, const RECORD_LOOK& look, FAULT_AT& fault) {
    if (!sync_turn_folder(turn) || unlinkat(turn.folder, r.name.c_str(), 0) != 0) {
        fault = {r.name, errno};
        return false;
    }
    sync_turn_folder(turn);
    for (size_t k = 0; k < r.files.size(); k++)
        if (look.targets[k].backup_there) unlinkat(turn.folder, backup_name_of(r.files[k].pending).c_str(), 0);
    return true;
}

bool go_forward(const WAD_TURN& turn, const RECORD& r, const RECORD_LOOK& look, FAULT_AT& fault) {
    for (size_t k = 0; k < r.files.size(); k++) {
        const RECORD_FILE& f = r.files[k];
        if (!look.targets[k].at_new && renameat(turn.folder, f.pending.c_str(), turn.folder, f.target.c_str()) != 0) {
            fault = {f.target, errno};
            return false;
        }
    }
    return end_record(turn, r, look, fault);
}

// The staged files not in place yet go first, then each target that is the
// staged file gets its old file again (or goes, where there was none).
bool go_back(const WAD_TURN& turn, const RECORD& r, const RECORD_LOOK& look, FAULT_AT& fault) {
    for (size_t k = 0; k < r.files.size(); k++)
        if (look.targets[k].at_old && look.targets[k].staged_there &&
            unlinkat(turn.folder, r.files[k].pending.c_str(), 0) != 0 && errno != ENOENT) {
            fault = {r.files[k].pending, errno};
            return false;
        }
    for (size_t k = r.files.size(); k-- > 0;) {
        const RECORD_FILE& f = r.files[k];
        if (!look.targets[k].at_new) continue;
        const int rc = f.old.there ? renameat(turn.folder, backup_name_of(f.pending).c_str(), turn.folder, f.target.c_str())
                                   : unlinkat(turn.folder, f.target.c_str(), 0);
        if (rc != 0) {
            fault = {f.target, errno};
            return false;
        }
    }
    RECORD_LOOK restored = look;
    for (TARGET_STATE& t : restored.targets)
        if (t.at_new) t.backup_there = false;  // renamed into place
    return end_record(turn, r, restored, fault);
}

// A record a later build overtook: its own staged files and second names
// go with it, and the targets stay as that build left them.
bool drop_record(const WAD_TURN& turn, const RECORD& r, const RECORD_LOOK& look, FAULT_AT& fault) {
    for (size_t k = 0; k < r.files.size(); k++)
        if (look.targets[k].staged_there && unlinkat(turn.folder, r.files[k].pending.c_str(), 0) != 0 && errno != ENOENT) {
            fault = {r.files[k].pending, errno};
            return false;
        }
    return end_record(turn, r, look, fault);
}

// The record's bytes, when it is a regular file of this user's: 1 read,
// 2 gone meanwhile, 3 not this user's own (why says what it is and whose),
// 0 a fault (errno).
int read_record(const WAD_TURN& turn, const std::string& name, std::vector<uint8>& bytes, std::string& why) {
    struct stat st;
    if (fstatat(turn.folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 2 : 0;
    auto not_own = [&](const struct stat& s) {
        if (!S_ISREG(s.st_mode)) why = std::string(kind_words(s.st_mode)) + ", owned by " + owner_words(s.st_uid);
        else if (s.st_uid != geteuid()) why = "a file of another user, owned by " + owner_words(s.st_uid);
        else if (s.st_size > RECORD_MOST_BYTES) why = "no commit record of a build of this WAD, owned by " + owner_words(s.st_uid);
        return !why.empty();
    };
    if (not_own(st)) return 3;
    const int fd = openat(turn.folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return 2;
        if (errno != ELOOP) return 0;
        why = "a link";  // swapped in since the look
        return 3;
    }
    int r = 1;
    if (fstat(fd, &st) != 0)
        r = 0;
    else if (not_own(st))
        r = 3;
    else {
        bytes.resize(size_t(st.st_size));
        if (!read_exactly(fd, bytes.data(), bytes.size())) {
            if (!errno) errno = EIO;
            r = 0;
        }
    }
    const int error = errno;
    close(fd);
    errno = error;
    return r;
}

// The names in the WAD's folder that may be records of its builds or their
// temporaries, sorted; false with errno when the folder cannot be listed.
bool list_records(const WAD_TURN& turn, std::vector<std::string>& names) {
    const int fd = openat(turn.folder, ".", O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC);
    DIR* d = fd < 0 ? nullptr : fdopendir(fd);
    if (!d) {
        const int error = errno;
        if (fd >= 0) close(fd);
        errno = error;
        return false;
    }
    const std::string fixed = fixed_record_name(turn.outputs[0]);
    for (;;) {
        errno = 0;
        const dirent* e = readdir(d);
        if (!e) break;
        const std::string entry = e->d_name;
        const std::string bare = ends_with_writing(entry) ? without_writing(entry) : entry;
        if (is_record_name(bare, turn.record_name) || bare == fixed) names.push_back(entry);
    }
    const int error = errno;
    closedir(d);
    errno = error;
    std::sort(names.begin(), names.end());
    return error == 0;
}


// Records left by builds killed while they put their files in place. Each
// of this user's own is settled the way it goes while its targets are still
// the old files or the staged ones (the other way where that way is no
// longer whole, dropped where a later build overtook it); a record that is
// not this user's own, or no record of this WAD, is left alone and said so.
// 1 done, 0 not (message shown).
int finish_killed_commit(const WAD_TURN& turn) {
    const std::string wad = shown(in_folder(turn, turn.outputs[0]));
    std::vector<std::string> names;
    if (!list_records(turn, names)) {
        show_fault("ERROR: Cannot build " + wad, turn.folder_path, errno);
        return 0;
    }
    const uid_t me = geteuid();
    std::vector<std::string> alone;
    for (const std::string& name : names) {
        if (ends_with_writing(name)) {
            // A record a killed build was writing: nothing was renamed yet.
            struct stat st;
            if (fstatat(turn.folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_uid == me)
                unlinkat(turn.folder, name.c_str(), 0);
            continue;
        }
        std::vector<uint8> bytes;
        std::string why;
        RECORD r;
        r.name = name;
        const int got = read_record(turn, name, bytes, why);
        if (got == 0) {
            show_fault("ERROR: Cannot build " + wad, in_folder(turn, name), errno);
            return 0;
        }
        if (got == 2) continue;
        if (got == 1 && !parse_record(bytes, turn, r))
            why = "no commit record of a build of this WAD, owned by " + owner_words(me);
        if (!why.empty()) {
            alone.push_back(shown(in_folder(turn, name)) + ": " + why);
            continue;
        }
        RECORD_LOOK look;
        FAULT_AT fault;
        std::string lost;
        bool settled = look_at_record(turn, r, look, fault);
        if (settled && look.overtaken) {
            settled = drop_record(turn, r, look, fault);
            if (settled) show_status("Dropped the record of a killed build: a later build replaced its files");
        } else if (settled && look.back && (r.way == RECORD_BACK || !look.forward)) {
            settled = go_back(turn, r, look, fault);
            if (settled) show_status("Put back the old files a killed build was replacing");
        } else if (settled && look.forward) {
            settled = go_forward(turn, r, look, fault);
            if (settled) show_status("Finished the replacement a killed build began");
        } else if (settled) {
            // Neither way is whole any more: this build writes all three.
            for (size_t k = 0; k < r.files.size(); k++)
                if (!look.targets[k].at_new && !look.targets[k].staged_there) lost += "\n" + shown(r.files[k].target);
            settled = drop_record(turn, r, look, fault);
        }
        if (!settled) {
            show_fault("ERROR: Cannot finish the replacement a killed build of " + wad + " began",
                       in_folder(turn, fault.name), fault.error);
            return 0;
        }
        if (!lost.empty())
            show_message(("The replacement a killed build of " + wad +
                          " began cannot be finished: the new files it staged for these are gone" + lost +
                          "\nthis build writes all of them again")
                             .c_str());
    }
    if (!alone.empty()) {
        std::string text = "Left alone, as no commit record of this user's builds of " + wad + ":";
        for (const std::string& line : alone) text += "\n" + line;
        text += "\nthis build writes " + shown(turn.outputs[0]) + ", " + shown(turn.outputs[1]) + " and " +
                shown(turn.outputs[2]) + " anew";
        show_message(text.c_str());
    }
    return 1;
}

// Staged outputs and second names of old targets that killed builds of the
// WAD left: this user's regular files that no running build holds locked.
void remove_left_outputs(const WAD_TURN& turn) {
    for (const std::string& name : turn.outputs)
        remove_unlocked_files_at(
            turn.folder,
            [](const char* entry, const void* context) {
                const std::string& target = *static_cast<const std::string*>(context);
                return is_pending_name(entry, target) || is_backup_name(entry, target);
            },
            &name);
}

// Keeps a staged file where it is (its name stays for the next build's
// turn) and lets its descriptor go.
void leave_staged(SAVE_STAGE& stage) {
    stage.temporary.clear();
    discard_save(stage);
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

void remove_backups(const WAD_TURN& turn, const std::vector<std::string>& backups) {
    for (const std::string& b : backups)
        if (!b.empty()) unlinkat(turn.folder, b.c_str(), 0);
}

// A failure after the record was written: the record is rewritten as going
// back, then the old set goes back; where it cannot (an old file the folder
// gave no second name), or that fails, the record stays for the next build.
int commit_failed(const WAD_TURN& turn, const std::vector<SAVE_STAGE*>& stages, RECORD& r, const std::string& what,
                  const std::string& path, int fault) {
    for (SAVE_STAGE* s : stages) leave_staged(*s);
    RECORD_LOOK look;
    FAULT_AT ignored;
    if (look_at_record(turn, r, look, ignored) && !look.overtaken && look.back) {
        r.way = RECORD_BACK;
        // Written before the first step back, so a kill on the way is
        // finished back by the next build.
        const bool rewritten = write_record(turn, r, true);
        if (go_back(turn, r, look, ignored)) {
            show_fault(what + "\nthe old files are kept", path, fault);
            return 0;
        }
        if (rewritten) {
            show_fault(what + "\nthe next build of this WAD puts the old files back", path, fault);
            return 0;
        }
    }
    show_fault(what + "\nthe next build of this WAD finishes the replacement", path, fault);
    return 0;
}
}  // namespace

void refuse_build(const std::string& text) { show_message(("ERROR: Cannot build the WAD\n" + text).c_str()); }

std::string wad_lock_name(const std::string& wad_name) {
    return derived_stem(wad_name, sizeof LOCK_SUFFIX - 1) + LOCK_SUFFIX;
}

WAD_TURN::~WAD_TURN() { end_wad_turn(*this); }

int take_wad_turn(const char* script_path, WAD_TURN& turn) {
    end_wad_turn(turn);
    // Where each output lands, resolved once, part by part, as a save
    // resolves it; the build then works through the folder it landed in.
    LANDING landing[WAD_OUTPUT_COUNT];
    std::string wad_named;
    for (int i = 0; i < WAD_OUTPUT_COUNT; i++) {
        char named[WAD_PATH_CAPACITY];
        std::snprintf(named, sizeof named, "%s", script_path);
        if (!change_ext(named, OUTPUT_EXTENSIONS[i], sizeof named)) {
            show_message("ERROR: Cannot create wad file!\nthe name is too long");
            return 0;
        }
        if (!resolve_landing(named, landing[i])) {
            const int error = errno;
            if (error == EACCES && !landing_refusal().empty())
                refuse_build(landing_refusal() + "\nremove it, then build again");
            else
                show_fault("ERROR: Cannot build the WAD", named, error);
            return 0;
        }
        if (i == 0) wad_named = named;
    }
    LANDING log;
    if (!resolve_landing(LOG_NAME, log)) {
        const int error = errno;
        if (error == EACCES && !landing_refusal().empty())
            refuse_build(landing_refusal() + "\nremove it, then build again");
        else
            show_fault("ERROR: Cannot build the WAD", LOG_NAME, error);
        return 0;
    }
    turn.folder_path = folder_of(landing[0].path);
    turn.folder = fcntl(landing[0].folder, F_DUPFD_CLOEXEC, 0);
    if (turn.folder < 0 || fstat(turn.folder, &turn.folder_stat) != 0) {
        show_fault("ERROR: Cannot build the WAD", turn.folder_path, errno);
        end_wad_turn(turn);
        return 0;
    }
    // The three are replaced together only within one folder.
    for (int i = 0; i < WAD_OUTPUT_COUNT; i++) {
        turn.outputs[i] = landing[i].name;
        if (i > 0 && !same_file(landing[i].folder_stat, turn.folder_stat)) {
            refuse_build(shown(landing[i].path) + " is not in the folder of " + shown(landing[0].path) +
                        " (a link leads there): the build replaces its files together only in one folder");
            end_wad_turn(turn);
            return 0;
        }
    }
    turn.lock_name = wad_lock_name(turn.outputs[0]);
    turn.record_name = record_stem(turn.outputs[0]);
    turn.fd = open_lock_file(turn.folder, turn.lock_name.c_str());
    if (turn.fd < 0 || !hold_lock(turn.fd, "Waiting for another build of " + shown(wad_named))) {
        const int error = errno;
        show_lock_fault("ERROR: Cannot take the WAD's turn", turn.folder, turn.lock_name, in_folder(turn, turn.lock_name),
                        error);
        end_wad_turn(turn);
        return 0;
    }
    // Then the log's, in the folder the log landed in: builds of other WADs
    // may write it.
    const std::string log_lock = folder_of(log.path) == "." ? LOG_LOCK : folder_of(log.path) + "/" + LOG_LOCK;
    turn.log_fd = open_lock_file(log.folder, LOG_LOCK);
    int log_error = errno;
    if (turn.log_fd >= 0 && !hold_lock(turn.log_fd, std::string("Waiting for another build writing ") + LOG_NAME))
        log_error = errno;
    else if (turn.log_fd >= 0)
        log_error = 0;
    if (log_error) {
        show_lock_fault("ERROR: Cannot take the turn of the build log", log.folder, LOG_LOCK, log_lock, log_error);
        end_wad_turn(turn);
        return 0;
    }
    if (!finish_killed_commit(turn)) {
        end_wad_turn(turn);
        return 0;
    }
    remove_left_outputs(turn);
    return 1;
}

int bind_wad_outputs(const WAD_TURN& turn, WAD_OUTPUTS& outputs) {
    SAVE_STAGE* const stages[] = {&outputs.wad, &outputs.swd, &outputs.sprite_preview, &outputs.texture_preview};
    const int output_of[] = {0, 1, 2, 2};
    for (int i = 0; i < 4; i++) {
        LANDING at;
        at.folder = turn.folder;  // borrowed: copied by bind_stage
        at.folder_stat = turn.folder_stat;
        at.name = turn.outputs[output_of[i]];
        at.path = in_folder(turn, at.name);
        const int bound = bind_stage(*stages[i], at);
        at.folder = -1;
        if (!bound) {
            show_fault("ERROR: Cannot build the WAD", turn.folder_path, errno);
            return 0;
        }
    }
    return 1;
}

void end_wad_turn(WAD_TURN& turn) {
    // The log's turn goes first: a build waiting for the WAD then finds it free.
    if (turn.log_fd >= 0) close(turn.log_fd);
    if (turn.fd >= 0) close(turn.fd);
    if (turn.folder >= 0) close(turn.folder);
    turn.log_fd = turn.fd = turn.folder = -1;
}

int commit_wad_outputs(WAD_TURN& turn, WAD_OUTPUTS& outputs) {
    SAVE_STAGE& preview = outputs.texture_preview.fd >= 0 ? outputs.texture_preview : outputs.sprite_preview;
    SAVE_STAGE* const all[] = {&outputs.wad, &outputs.swd, &preview};
    std::vector<SAVE_STAGE*> stages;
    for (SAVE_STAGE* s : all)
        if (s->fd >= 0) stages.push_back(s);
    if (stages.empty()) return 1;
    if (turn.fd < 0 || turn.folder < 0) {
        show_fault("ERROR: Cannot replace the WAD's files", stages[0]->target, ENOLCK);
        return 0;
    }
    // Before anything is renamed, every target must be one this user can
    // replace: the three are replaced together or not at all.
    for (SAVE_STAGE* s : stages) {
        const std::string name = name_of(s->target);
        if (output_index(turn, name) < 0) {
            refuse_build(shown(s->target) + " is not in the folder of " + shown(in_folder(turn, turn.outputs[0])));
            return 0;
        }
        const std::string refusal = replace_refusal(turn, name);
        if (!refusal.empty()) {
            show_message(("ERROR: Cannot replace the WAD's files\n" + refusal).c_str());
            return 0;
        }
    }

    RECORD r;
    for (SAVE_STAGE* s : stages) {
        if (!name_stage(*s, PENDING_SUFFIX)) {
            show_fault("ERROR: Cannot replace the WAD's files", s->target, errno);
            return 0;
        }
        // The staged file must be the one in the turn's folder under that name.
        struct stat named, staged;
        RECORD_FILE f;
        f.pending = name_of(s->temporary);
        f.target = name_of(s->target);
        if (fstat(s->fd, &staged) != 0 || fstatat(turn.folder, f.pending.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
            show_fault("ERROR: Cannot replace the WAD's files", s->target, errno);
            return 0;
        }
        if (!same_file(named, staged)) {
            refuse_build(shown(s->target) + " is not in the folder of " + shown(in_folder(turn, turn.outputs[0])));
            return 0;
        }
        f.staged = id_of(staged);
        r.files.push_back(f);
    }
    // Each old target keeps a second name until the new set is in place, so
    // a failure on the way puts the old set back. Where the folder refuses
    // the link (another user's file) that target can only go forward.
    std::vector<std::string> backups;
    for (RECORD_FILE& f : r.files) {
        std::string backup = backup_name_of(f.pending);
        struct stat st;
        const bool existed = fstatat(turn.folder, f.target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (!existed && errno != ENOENT) {
            show_fault("ERROR: Cannot replace the WAD's files", in_folder(turn, f.target), errno);
            remove_backups(turn, backups);
            return 0;
        }
        if (existed) f.old = id_of(st);
        if (existed && linkat(turn.folder, f.target.c_str(), turn.folder, backup.c_str(), 0) != 0) {
            if (errno != EPERM && errno != EACCES) {
                show_fault("ERROR: Cannot replace the WAD's files", in_folder(turn, f.target), errno);
                remove_backups(turn, backups);
                return 0;
            }
            backup.clear();
        }
        if (existed) backups.push_back(backup);
    }
    // The record comes whole or not at all, under a name of its own.
    if (!write_record(turn, r, false)) {
        const int error = errno;
        remove_backups(turn, backups);
        show_fault("ERROR: Cannot write the commit record of the WAD", in_folder(turn, turn.record_name), error);
        return 0;  // the staged files go with their stages: the old files stay
    }
    // From here the new files replace the old ones: a failure puts the old
    // ones back, a kill leaves the rest to the next build's turn.
    for (size_t i = 0; i < stages.size(); i++) {
        SAVE_STAGE& s = *stages[i];
        if (renameat(turn.folder, r.files[i].pending.c_str(), turn.folder, r.files[i].target.c_str()) != 0)
            return commit_failed(turn, stages, r, "ERROR: Cannot replace " + shown(s.target), s.target, errno);
        leave_staged(s);
        if (i == 0 && wad_between_replacements) wad_between_replacements();
    }
    if (!sync_turn_folder(turn) || unlinkat(turn.folder, r.name.c_str(), 0) != 0)
        return commit_failed(turn, stages, r, "ERROR: Cannot remove the commit record of the WAD", in_folder(turn, r.name),
                             errno);
    sync_turn_folder(turn);
    remove_backups(turn, backups);
    return 1;
}

FILE* open_build_log(const char* mode) {
    // Never through a link another user could have planted, and written
    // through the folder it was resolved to.
    LANDING log;
    if (!resolve_landing(LOG_NAME, log)) return nullptr;
    struct stat st;
    if (fstatat(log.folder, log.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : FILE_NOT_REGULAR;
        return nullptr;
    }
    const bool truncate = mode[0] == 'w';
    const int fd = openat(log.folder, log.name.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC |
                                                         (truncate ? 0 : O_APPEND), 0666);
    if (fd < 0) {
        if (errno == ENXIO) errno = FILE_NOT_REGULAR;  // a FIFO that no one reads
        return nullptr;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (truncate && ftruncate(fd, 0) != 0)) {
        const int error = fstat(fd, &st) == 0 && !S_ISREG(st.st_mode) ? FILE_NOT_REGULAR : errno;
        close(fd);
        errno = error;
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* f = fdopen(fd, truncate ? "w" : "a");
    if (!f) {
        const int error = errno;
        close(fd);
        errno = error;
    }
    return f;
}
