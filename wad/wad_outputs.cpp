// The WAD, the SWD and the preview of one build: builds of one WAD take
// turns, and the three files are replaced together, also across a kill.
#include "wad/wad_build.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
#include "files/section_paths.h"
#include "platform/byte_io.h"

namespace {
// Ends the lasting names staged outputs get before the commit record is
// written; no temporary's name ends so.
const char PENDING_SUFFIX[] = ".new";
enum { PENDING_RANDOM = 6 };

// The commit record: "WADC", a version, the number of files, then for each
// its staged name and its target, each a uint32 length and the bytes.
const uint8 RECORD_TAG[4] = {'W', 'A', 'D', 'C'};
enum { RECORD_VERSION = 1, RECORD_MOST_FILES = 4, RECORD_MOST_PATH = PATH_MAX };

// Tests set this to a file name to stop a build between the replacement of
// the WAD and the SWD's: the build makes the file there and waits while it
// stands, so a test can kill it at that moment or let it go on.
const char HOLD_VARIABLE[] = "KINETOR_HOLD_WAD_COMMIT";

// The path with its folder resolved (the file itself need not exist), so
// one file has one spelling whatever path named it.
std::string resolved_path(const std::string& path) {
    std::string folder = folder_of(path);
    char real[PATH_MAX];
    if (realpath(folder.c_str(), real)) folder = real;
    return folder == "/" ? "/" + name_of(path) : folder + "/" + name_of(path);
}

// Where a save of path lands: a symbolic link's target, as stage_save takes it.
std::string landing_path(const char* path) {
    std::string target = path;
    struct stat st;
    if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(path, nullptr)) {
            target = real;
            std::free(real);
        }
    }
    return resolved_path(target);
}

uint64_t path_hash(const std::string& text) {
    uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
}

std::string error_words(int error) {
    const char* text = file_error_text(error);
    return text ? text : std::strerror(error);
}

void show_fault(const std::string& what, const std::string& path, int error) {
    show_message((what + "\n" + path + ": " + error_words(error)).c_str());
}

// A staged output's lasting name for a target named name.
bool is_pending_name(const std::string& entry, const std::string& name) {
    const std::string stem = save_temporary_stem(name);
    const size_t suffix = sizeof PENDING_SUFFIX - 1;
    return entry.size() == stem.size() + PENDING_RANDOM + suffix && entry.compare(0, stem.size(), stem) == 0 &&
           entry.compare(entry.size() - suffix, suffix, PENDING_SUFFIX) == 0;
}

struct RECORD_FILE {
    std::string pending, target;
};

void put_text(ByteWriter& out, const std::string& text) {
    out.u32(uint32(text.size()));
    out.bytes(text.data(), text.size());
}

bool get_text(ByteReader& in, std::string& text) {
    const uint32 n = in.u32();
    if (!in.ok() || n == 0 || n > RECORD_MOST_PATH || n > in.remaining()) return false;
    text.resize(n);
    in.bytes(&text[0], n);
    return in.ok() && text.find('\0') == std::string::npos && text[0] == '/';
}

// The files of a record, each staged beside its target under a lasting name.
bool parse_record(const std::vector<uint8>& bytes, std::vector<RECORD_FILE>& files) {
    ByteReader in(bytes.data(), bytes.size());
    uint8 tag[4];
    in.bytes(tag, 4);
    const uint32 version = in.u32(), count = in.u32();
    if (!in.ok() || std::memcmp(tag, RECORD_TAG, 4) != 0 || version != RECORD_VERSION || count == 0 ||
        count > RECORD_MOST_FILES)
        return false;
    for (uint32 i = 0; i < count; i++) {
        RECORD_FILE f;
        if (!get_text(in, f.pending) || !get_text(in, f.target)) return false;
        if (folder_of(f.pending) != folder_of(f.target) || !is_pending_name(name_of(f.pending), name_of(f.target)))
            return false;
        files.push_back(f);
    }
    return in.remaining() == 0;
}

// A record left by a build killed while it put its files in place: the
// files it had not renamed yet are renamed now, then the record goes.
int finish_killed_commit(const WAD_TURN& turn) {
    std::vector<uint8> bytes;
    std::string problem;
    const int r = read_section_file(turn.record_path.c_str(), bytes, problem);
    if (r == SECTION_MISSING) return 1;
    if (r != SECTION_READ) {
        show_message(("ERROR: Cannot read the commit record of a killed build\n" + problem).c_str());
        return 0;
    }
    std::vector<RECORD_FILE> files;
    if (!parse_record(bytes, files)) {
        show_message(("ERROR: " + turn.record_path +
                      " is no commit record of a WAD build\nremove it to build this WAD again")
                         .c_str());
        return 0;
    }
    for (const RECORD_FILE& f : files) {
        struct stat st;
        if (lstat(f.pending.c_str(), &st) != 0) continue;  // renamed before the kill
        if (!S_ISREG(st.st_mode) || rename(f.pending.c_str(), f.target.c_str()) != 0) {
            show_fault("ERROR: Cannot finish the replacement a killed build began", f.target,
                       S_ISREG(st.st_mode) ? errno : FILE_NOT_REGULAR);
            return 0;
        }
    }
    for (const RECORD_FILE& f : files) sync_folder(folder_of(f.target));
    unlink(turn.record_path.c_str());
    show_status("Finished the replacement a killed build began");
    return 1;
}

// Staged outputs of target that killed builds left before their record was
// written: this user's regular files that no running build holds locked.
void remove_left_outputs(const std::string& target) {
    const std::string name = name_of(target);
    remove_unlocked_files(
        folder_of(target).c_str(),
        [](const char* entry, const void* context) {
            return is_pending_name(entry, *static_cast<const std::string*>(context));
        },
        &name);
}

void hold_between_replacements() {
    const char* hold = std::getenv(HOLD_VARIABLE);
    if (!hold || !*hold) return;
    const int fd = open(hold, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    close(fd);
    struct stat st;
    const struct timespec pause = {0, 10 * 1000 * 1000};
    while (stat(hold, &st) == 0) nanosleep(&pause, nullptr);
}

// Keeps a staged file where it is (its name stays for the next build's
// turn) and lets its descriptor go.
void leave_staged(SAVE_STAGE& stage) {
    stage.temporary.clear();
    discard_save(stage);
}
}  // namespace

WAD_TURN::~WAD_TURN() { end_wad_turn(*this); }

int take_wad_turn(const char* wad_path, WAD_TURN& turn) {
    end_wad_turn(turn);
    std::string folder, problem;
    if (!private_temp_folder(folder, problem, "temporary folder")) {
        show_message(("ERROR: No folder for the WAD parts\n" + problem).c_str());
        return 0;
    }
    const std::string wad = landing_path(wad_path);
    char key[32];
    std::snprintf(key, sizeof key, "wad-%016llx", static_cast<unsigned long long>(path_hash(wad)));
    turn.lock_path = folder + "/" + key + ".lock";
    turn.record_path = folder + "/" + key + ".commit";
    bool told = false;
    for (int attempt = 0; attempt < 64 && turn.fd < 0; attempt++) {
        const int fd = open(turn.lock_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd < 0) {
            show_fault("ERROR: Cannot take the WAD's turn", turn.lock_path, errno);
            return 0;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (!told) {
                const std::string line = "Waiting for another build of " + std::string(wad_path);
                show_status(line.c_str());
                if (batch_mode) std::fprintf(stderr, "%s\n", line.c_str());
                told = true;
            }
            int rc;
            while ((rc = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {}
            if (rc != 0) {
                const int error = errno;
                close(fd);
                show_fault("ERROR: Cannot take the WAD's turn", turn.lock_path, error);
                return 0;
            }
        }
        // The build before may have removed the file as it ended its turn:
        // then the turn is held on the file that now has the name.
        struct stat held, named;
        if (fstat(fd, &held) == 0 && stat(turn.lock_path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino)
            turn.fd = fd;
        else
            close(fd);
    }
    if (turn.fd < 0) {
        show_fault("ERROR: Cannot take the WAD's turn", turn.lock_path, EAGAIN);
        return 0;
    }
    if (!finish_killed_commit(turn)) {
        end_wad_turn(turn);
        return 0;
    }
    char other[WAD_PATH_CAPACITY];
    for (const char* ext : {"WAD", "SWD", "TGA"}) {
        std::snprintf(other, sizeof other, "%s", wad_path);
        if (change_ext(other, ext, sizeof other)) remove_left_outputs(landing_path(other));
    }
    return 1;
}

void end_wad_turn(WAD_TURN& turn) {
    if (turn.fd < 0) return;
    // The name goes while the lock is held: a build waiting on this file
    // finds it unnamed and takes the turn on the file that has the name.
    unlink(turn.lock_path.c_str());
    close(turn.fd);
    turn.fd = -1;
}

int commit_wad_outputs(WAD_TURN& turn, WAD_OUTPUTS& outputs) {
    SAVE_STAGE& preview = outputs.texture_preview.fd >= 0 ? outputs.texture_preview : outputs.sprite_preview;
    SAVE_STAGE* const all[] = {&outputs.wad, &outputs.swd, &preview};
    std::vector<SAVE_STAGE*> stages;
    for (SAVE_STAGE* s : all)
        if (s->fd >= 0) stages.push_back(s);
    if (stages.empty()) return 1;
    if (turn.fd < 0) {
        show_fault("ERROR: Cannot replace the WAD's files", stages[0]->target, ENOLCK);
        return 0;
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
        put_text(record, resolved_path(s->temporary));
        put_text(record, resolved_path(s->target));
    }
    for (SAVE_STAGE* s : stages) sync_folder(folder_of(s->target));
    {
        SAVE_STAGE written;
        if (!stage_save(turn.record_path.c_str(), record.data(), record.size(), written) || !commit_save(written)) {
            show_fault("ERROR: Cannot write the commit record of the WAD", turn.record_path, errno);
            return 0;  // the staged files go with their stages: the old files stay
        }
    }
    // From here the new files replace the old ones: a kill leaves the rest to
    // the next build's turn.
    for (size_t i = 0; i < stages.size(); i++) {
        SAVE_STAGE& s = *stages[i];
        if (rename(s.temporary.c_str(), s.target.c_str()) != 0) {
            const int error = errno;
            for (size_t k = i; k < stages.size(); k++) leave_staged(*stages[k]);
            show_fault("ERROR: Cannot replace " + s.target + "\nthe next build of this WAD finishes the replacement",
                       s.target, error);
            return 0;
        }
        leave_staged(s);
        if (i == 0) hold_between_replacements();
    }
    for (SAVE_STAGE* s : stages) sync_folder(folder_of(s->target));
    unlink(turn.record_path.c_str());
    return 1;
}

FILE* open_build_log(const char* mode) {
    const char* path = "stower.log";
    struct stat st;
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : FILE_NOT_REGULAR;
        return nullptr;
    }
    const bool truncate = mode[0] == 'w';
    const int fd = open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (truncate ? 0 : O_APPEND), 0666);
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
