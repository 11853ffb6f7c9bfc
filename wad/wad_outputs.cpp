// The WAD, the SWD and the preview of one build: builds of one WAD take
// turns, and the three files are replaced together, also across a kill.
//
// The turn and the commit record lie beside the WAD, in its folder, which
// the build opens once and works in through its descriptor: every build of
// that WAD finds them, whatever its user, TMPDIR or the path that named the
// folder, and a reboot does not lose them.
#include "wad/wad_build.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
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

// The commit record: "WADC", a version, the number of files, then for each
// its staged name and its target's (a uint32 length and the bytes, names in
// the record's own folder) and the staged file's inode number (uint64).
const uint8 RECORD_TAG[4] = {'W', 'A', 'D', 'C'};
enum { RECORD_VERSION = 2, RECORD_MOST_BYTES = 4096 };

// The log's turn: builds that write one folder's stower.log take turns on it.
const char LOG_NAME[] = "stower.log";
const char LOG_LOCK[] = ".stower.log.lock";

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

// A lock file opened (made when missing) to be held: a regular file that
// is no link, opened read-only, so every user who can read it shares it.
int open_lock_file(int folder, const char* name) {
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // Made only when missing: another user's lock in a sticky folder opens
    // as it is where the kernel refuses a create over it.
    int fd = -1;
    for (int attempt = 0; attempt < 4 && fd < 0; attempt++) {
        fd = openat(folder, name, flags);
        if (fd < 0 && errno == ENOENT) fd = openat(folder, name, flags | O_CREAT | O_EXCL, 0666);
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

// Holds the lock, saying once that the build waits for it.
bool hold_lock(int fd, const std::string& waiting) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    show_status(waiting.c_str());
    if (batch_mode) std::fprintf(stderr, "%s\n", waiting.c_str());
    int rc;
    while ((rc = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {}
    return rc == 0;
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

struct RECORD_FILE {
    std::string pending, target;
    uint64_t inode = 0;
};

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

// The files of a record: each one of this WAD's outputs, once, and its
// staged file beside it under a lasting name.
bool parse_record(const std::vector<uint8>& bytes, const WAD_TURN& turn, std::vector<RECORD_FILE>& files) {
    ByteReader in(bytes.data(), bytes.size());
    uint8 tag[4];
    in.bytes(tag, 4);
    const uint32 version = in.u32(), count = in.u32();
    if (!in.ok() || std::memcmp(tag, RECORD_TAG, 4) != 0 || version != RECORD_VERSION || count == 0 ||
        count > WAD_OUTPUT_COUNT)
        return false;
    for (uint32 i = 0; i < count; i++) {
        RECORD_FILE f;
        if (!get_text(in, f.pending) || !get_text(in, f.target)) return false;
        const uint32 low = in.u32(), high = in.u32();
        f.inode = uint64_t(low) | uint64_t(high) << 32;
        if (!in.ok() || output_index(turn, f.target) < 0 || !is_pending_name(f.pending, f.target)) return false;
        for (const RECORD_FILE& g : files)
            if (g.target == f.target) return false;
        files.push_back(f);
    }
    return in.remaining() == 0;
}

// The record's bytes, when it is a regular file of this user's: 1 read,
// 2 none there, 0 refused (message shown).
int read_record(const WAD_TURN& turn, std::vector<uint8>& bytes) {
    const std::string shown_record = shown(in_folder(turn, turn.record_name));
    const int fd = openat(turn.folder, turn.record_name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) return 2;
    struct stat st;
    std::string refusal;
    if (fd < 0 && errno == ELOOP)
        refusal = shown_record + " is a link, no commit record of a build";
    else if (fd < 0)
        refusal = shown_record + ": " + error_words(errno);
    else if (fstat(fd, &st) != 0)
        refusal = shown_record + ": " + error_words(errno);
    else if (!S_ISREG(st.st_mode) || st.st_size > RECORD_MOST_BYTES)
        refusal = shown_record + " is no commit record of a build";
    else if (st.st_uid != geteuid())
        refusal = shown_record + " belongs to another user: it is not honoured here\n"
                                 "that user's next build of this WAD finishes it";
    if (refusal.empty()) {
        bytes.resize(size_t(st.st_size));
        if (!read_exactly(fd, bytes.data(), bytes.size())) refusal = shown_record + ": " + error_words(errno ? errno : EIO);
    }
    if (fd >= 0) close(fd);
    if (refusal.empty()) return 1;
    show_message(("ERROR: Cannot build " + shown(in_folder(turn, turn.outputs[0])) + "\n" + refusal +
                  "\nor remove the record to build this WAD again")
                     .c_str());
    return 0;
}

bool sync_turn_folder(const WAD_TURN& turn) {
    return fsync(turn.folder) == 0 || errno == EINVAL || errno == ENOTSUP;
}

// A record left by a build killed while it put its files in place: the
// files it had not renamed yet are renamed now, then the record goes. It is
// honoured only when it lists nothing but this WAD's outputs and their
// staged files beside them, all this user's; otherwise it is refused.
int finish_killed_commit(const WAD_TURN& turn) {
    std::vector<uint8> bytes;
    const int r = read_record(turn, bytes);
    if (r != 1) return r == 2;
    const std::string wad = shown(in_folder(turn, turn.outputs[0]));
    std::vector<RECORD_FILE> files;
    if (!parse_record(bytes, turn, files)) {
        show_message(("ERROR: Cannot build " + wad + "\n" + shown(in_folder(turn, turn.record_name)) +
                      " is no commit record of a build of this WAD\nremove it to build this WAD again")
                         .c_str());
        return 0;
    }
    const uid_t me = geteuid();
    std::vector<const RECORD_FILE*> left;
    std::string lost;
    for (const RECORD_FILE& f : files) {
        struct stat st;
        if (fstatat(turn.folder, f.pending.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // Renamed before the kill, unless the target is some other file.
            struct stat target;
            if (fstatat(turn.folder, f.target.c_str(), &target, AT_SYMLINK_NOFOLLOW) != 0 || target.st_ino != f.inode)
                lost += "\n" + shown(f.target);
            continue;
        }
        if (!S_ISREG(st.st_mode) || st.st_uid != me || st.st_ino != f.inode) {
            show_message(("ERROR: Cannot finish the replacement a killed build of " + wad + " began\n" +
                          shown(in_folder(turn, f.pending)) +
                          " is not the file it staged\nremove it and the record " +
                          shown(in_folder(turn, turn.record_name)) + " to build this WAD again")
                             .c_str());
            return 0;
        }
        const std::string refusal = replace_refusal(turn, f.target);
        if (!refusal.empty()) {
            show_message(("ERROR: Cannot finish the replacement a killed build of " + wad + " began\n" + refusal).c_str());
            return 0;
        }
        left.push_back(&f);
    }
    for (const RECORD_FILE* f : left)
        if (renameat(turn.folder, f->pending.c_str(), turn.folder, f->target.c_str()) != 0) {
            show_fault("ERROR: Cannot finish the replacement a killed build of " + wad + " began",
                       in_folder(turn, f->target), errno);
            return 0;
        }
    if (!sync_turn_folder(turn) || (unlinkat(turn.folder, turn.record_name.c_str(), 0) != 0 && errno != ENOENT)) {
        show_fault("ERROR: Cannot finish the replacement a killed build of " + wad + " began",
                   in_folder(turn, turn.record_name), errno);
        return 0;
    }
    sync_turn_folder(turn);
    if (!lost.empty())
        show_message(("The replacement a killed build of " + wad +
                      " began cannot be finished: the new files it staged for these are gone" + lost +
                      "\nthis build writes all of them again")
                         .c_str());
    show_status("Finished the replacement a killed build began");
    return 1;
}

// Staged outputs and second names of old targets that killed builds of the
// WAD left: this user's regular files that no running build holds locked.
void remove_left_outputs(const WAD_TURN& turn) {
    const std::string folder = "/proc/self/fd/" + std::to_string(turn.folder);
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || st.st_ino != turn.folder_stat.st_ino) return;  // only through the descriptor
    for (const std::string& name : turn.outputs)
        remove_unlocked_files(
            folder.c_str(),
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

// The files the commit has replaced and the old targets' second names.
struct COMMIT_STATE {
    std::vector<SAVE_STAGE*> stages;
    std::vector<std::string> pending, backups;  // backups: empty where no old target was kept
    std::vector<bool> existed;
    size_t renamed = 0;
};

void remove_backups(const WAD_TURN& turn, const COMMIT_STATE& c) {
    for (const std::string& b : c.backups)
        if (!b.empty()) unlinkat(turn.folder, b.c_str(), 0);
}

// After a failure between the record and its removal, the old files go
// back: the staged files not renamed yet go first (so the record finds
// nothing to finish), each renamed target gets its old file again (or goes,
// where there was none), then the record goes. False when that cannot be
// done whole; the record then stays for the next build of the WAD.
bool roll_back(const WAD_TURN& turn, COMMIT_STATE& c) {
    for (size_t k = 0; k < c.renamed; k++)
        if (c.existed[k] && c.backups[k].empty()) return false;  // an old file with no second name
    for (size_t k = c.renamed; k < c.stages.size(); k++) {
        if (unlinkat(turn.folder, c.pending[k].c_str(), 0) != 0 && errno != ENOENT) return false;
        leave_staged(*c.stages[k]);
    }
    for (size_t k = c.renamed; k-- > 0;) {
        const std::string target = name_of(c.stages[k]->target);
        const int rc = c.existed[k] ? renameat(turn.folder, c.backups[k].c_str(), turn.folder, target.c_str())
                                    : unlinkat(turn.folder, target.c_str(), 0);
        if (rc != 0) return false;
        c.backups[k].clear();
    }
    if (!sync_turn_folder(turn) || unlinkat(turn.folder, turn.record_name.c_str(), 0) != 0) return false;
    sync_turn_folder(turn);
    remove_backups(turn, c);
    return true;
}

// A failure after the record was written: the old set back, or the record
// left for the next build.
int commit_failed(const WAD_TURN& turn, COMMIT_STATE& c, const std::string& what, const std::string& path, int fault) {
    if (roll_back(turn, c)) {
        show_fault(what + "\nthe old files are kept", path, fault);
        return 0;
    }
    for (size_t k = c.renamed; k < c.stages.size(); k++) leave_staged(*c.stages[k]);
    show_fault(what + "\nthe next build of this WAD finishes the replacement", path, fault);
    return 0;
}

void refuse_turn(const std::string& text) { show_message(("ERROR: Cannot build the WAD\n" + text).c_str()); }
}  // namespace

WAD_TURN::~WAD_TURN() { end_wad_turn(*this); }

std::string wad_lock_name(const std::string& wad_name) { return "." + wad_name + ".lock"; }

int take_wad_turn(const char* script_path, WAD_TURN& turn) {
    end_wad_turn(turn);
    // Where each output lands, resolved once, part by part, as a save
    // resolves it; the build then works through the folder it landed in.
    LANDING landing[WAD_OUTPUT_COUNT];
    std::string wad_named;
    struct stat script;
    const bool script_there = stat(script_path, &script) == 0;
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
                refuse_turn(landing_refusal() + "\nremove it, then build again");
            else
                show_fault("ERROR: Cannot build the WAD", named, error);
            return 0;
        }
        if (i == 0) wad_named = named;
        struct stat st;
        if (script_there && fstatat(landing[i].folder, landing[i].name.c_str(), &st, 0) == 0 && same_file(st, script)) {
            refuse_turn("the script " + shown(script_path) + " is the build's own " + shown(named) +
                        ", which the build replaces\ngive the script a name of its own (the extension WAS)");
            return 0;
        }
    }
    LANDING log;
    if (!resolve_landing(LOG_NAME, log)) {
        const int error = errno;
        if (error == EACCES && !landing_refusal().empty())
            refuse_turn(landing_refusal() + "\nremove it, then build again");
        else
            show_fault("ERROR: Cannot build the WAD", LOG_NAME, error);
        return 0;
    }
    struct stat st;
    if (script_there && fstatat(log.folder, log.name.c_str(), &st, 0) == 0 && same_file(st, script)) {
        refuse_turn("the script " + shown(script_path) + " is the build's log " + LOG_NAME +
                    "\ngive the script a name of its own (the extension WAS)");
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
            refuse_turn(shown(landing[i].path) + " is not in the folder of " + shown(landing[0].path) +
                        " (a link leads there): the build replaces its files together only in one folder");
            end_wad_turn(turn);
            return 0;
        }
    }
    turn.lock_name = wad_lock_name(turn.outputs[0]);
    turn.record_name = "." + turn.outputs[0] + ".commit";
    turn.fd = open_lock_file(turn.folder, turn.lock_name.c_str());
    if (turn.fd < 0 || !hold_lock(turn.fd, "Waiting for another build of " + shown(wad_named))) {
        show_fault("ERROR: Cannot take the WAD's turn", in_folder(turn, turn.lock_name), errno);
        end_wad_turn(turn);
        return 0;
    }
    // Then the log's, in the folder the log landed in: builds of other WADs
    // may write it.
    turn.log_fd = open_lock_file(log.folder, LOG_LOCK);
    const int log_error = errno;
    const std::string log_lock = folder_of(log.path) == "." ? LOG_LOCK : folder_of(log.path) + "/" + LOG_LOCK;
    if (turn.log_fd < 0 || !hold_lock(turn.log_fd, std::string("Waiting for another build writing ") + LOG_NAME)) {
        show_fault("ERROR: Cannot take the turn of the build log", log_lock, turn.log_fd < 0 ? log_error : errno);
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
            refuse_turn(shown(s->target) + " is not in the folder of " + shown(in_folder(turn, turn.outputs[0])));
            return 0;
        }
        const std::string refusal = replace_refusal(turn, name);
        if (!refusal.empty()) {
            show_message(("ERROR: Cannot replace the WAD's files\n" + refusal).c_str());
            return 0;
        }
    }

    ByteWriter record;
    record.bytes(RECORD_TAG, 4);
    record.u32(RECORD_VERSION);
    record.u32(uint32(stages.size()));
    for (SAVE_STAGE* s : stages) {
        if (!name_stage(*s, PENDING_SUFFIX)) {
            show_fault("ERROR: Cannot replace the WAD's files", s->target, errno);
            return 0;
        }
        // The staged file must be the one in the turn's folder under that name.
        struct stat named, staged;
        const std::string pending = name_of(s->temporary);
        if (fstat(s->fd, &staged) != 0 ||
            fstatat(turn.folder, pending.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !same_file(named, staged)) {
            refuse_turn(shown(s->target) + " is not in the folder of " + shown(in_folder(turn, turn.outputs[0])));
            return 0;
        }
        put_text(record, pending);
        put_text(record, name_of(s->target));
        record.u32(uint32(staged.st_ino));
        record.u32(uint32(uint64_t(staged.st_ino) >> 32));
    }
    // Each old target keeps a second name until the new set is in place, so
    // a failure on the way puts the old set back. Where the folder refuses
    // the link (another user's file) that target can only go forward.
    COMMIT_STATE c;
    c.stages = stages;
    for (SAVE_STAGE* s : stages) {
        const std::string pending = name_of(s->temporary), target = name_of(s->target);
        std::string backup = backup_name_of(pending);
        struct stat st;
        const bool existed = fstatat(turn.folder, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (!existed && errno != ENOENT) {
            show_fault("ERROR: Cannot replace the WAD's files", s->target, errno);
            remove_backups(turn, c);
            return 0;
        }
        if (existed && linkat(turn.folder, target.c_str(), turn.folder, backup.c_str(), 0) != 0) {
            if (errno != EPERM && errno != EACCES) {
                show_fault("ERROR: Cannot replace the WAD's files", s->target, errno);
                remove_backups(turn, c);
                return 0;
            }
            backup.clear();
        }
        if (!existed) backup.clear();
        c.pending.push_back(pending);
        c.backups.push_back(backup);
        c.existed.push_back(existed);
    }
    // The record comes whole or not at all: written under a name of its own,
    // synced, then renamed into place.
    const std::string writing = turn.record_name + ".new";
    unlinkat(turn.folder, writing.c_str(), 0);
    const int fd = openat(turn.folder, writing.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    bool written = fd >= 0 && write(fd, record.data(), record.size()) == ssize_t(record.size()) && fsync(fd) == 0;
    int error = errno;
    if (fd >= 0) close(fd);
    if (written && !sync_turn_folder(turn)) written = false, error = errno;
    if (!written || renameat(turn.folder, writing.c_str(), turn.folder, turn.record_name.c_str()) != 0) {
        if (written) error = errno;
        unlinkat(turn.folder, writing.c_str(), 0);
        remove_backups(turn, c);
        show_fault("ERROR: Cannot write the commit record of the WAD", in_folder(turn, turn.record_name), error);
        return 0;  // the staged files go with their stages: the old files stay
    }
    // From here the new files replace the old ones: a failure puts the old
    // ones back, a kill leaves the rest to the next build's turn.
    if (!sync_turn_folder(turn))
        return commit_failed(turn, c, "ERROR: Cannot replace the WAD's files", in_folder(turn, turn.record_name), errno);
    for (size_t i = 0; i < stages.size(); i++) {
        SAVE_STAGE& s = *stages[i];
        if (renameat(turn.folder, c.pending[i].c_str(), turn.folder, name_of(s.target).c_str()) != 0)
            return commit_failed(turn, c, "ERROR: Cannot replace " + shown(s.target), s.target, errno);
        leave_staged(s);
        c.renamed = i + 1;
        if (i == 0 && wad_between_replacements) wad_between_replacements();
    }
    if (!sync_turn_folder(turn) || unlinkat(turn.folder, turn.record_name.c_str(), 0) != 0)
        return commit_failed(turn, c, "ERROR: Cannot remove the commit record of the WAD", in_folder(turn, turn.record_name),
                             errno);
    sync_turn_folder(turn);
    remove_backups(turn, c);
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
