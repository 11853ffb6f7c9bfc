// Saves and loads under real faults, each met in a child process: limits,
// rights, a full file system, long names, kills, and files that would block.
#include <grp.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string>
#include <thread>

#include "support/child_process.h"
#include "support/winsys_support.h"

namespace {

const uid_t NOBODY = 65534;

// Bytes that differ from version to version almost everywhere, so a mix of
// two versions or a cut shows.
std::vector<uint8> content(size_t size, uint32 version) {
    std::vector<uint8> out(size);
    // The version is scrambled into the starting state, so two versions of one size begin from
    // different states and differ almost byte for byte. Unsigned arithmetic wraps modulo 2^32, so
    // the overflow is defined.
    uint32 x = version * 2654435761u + 1;
    for (size_t i = 0; i < size; i++) {
        // Each byte is the top eight bits of one linear congruential step. The low bits of such a
        // step repeat over short periods, so the top bits are the ones kept.
        x = x * 1664525u + 1013904223u;
        out[i] = uint8(x >> 24);
    }
    return out;
}

// The order is whatever readdir gives, so callers that compare whole lists sort them first. When
// opendir fails, d is null, the loop never runs and the empty list reads as an empty folder.
std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    DIR* d = opendir(folder.c_str());
    while (dirent* e = d ? readdir(d) : nullptr)
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
    if (d) closedir(d);
    return names;
}

std::string joined(const std::vector<std::string>& list) {
    std::string out;
    // A space goes only between names, so one name comes back bare and an empty list gives "",
    // which the tests take to mean nothing else lies in the folder.
    for (const std::string& s : list) out += (out.empty() ? "" : " ") + s;
    return out;
}

// "old", "new" or what else the file holds.
std::string outcome(const std::string& file, const std::vector<uint8>& old_bytes, const std::vector<uint8>& new_bytes) {
    struct stat st;
    // An absent file is told apart from an empty one before anything is read.
    if (stat(file.c_str(), &st) != 0) return "missing";
    std::vector<uint8> now = read_bytes(file);
    if (now == old_bytes) return "old";
    if (now == new_bytes) return "new";
    // Cut or mixed content is reported with its length, so a failed expectation shows how far a
    // write got.
    return "other (" + std::to_string(now.size()) + " bytes)";
}

// Every box answered at once, in the parent and so in its children.
class FileFaults : public ScreenFileTest {
protected:
    void SetUp() override {
        ScreenFileTest::SetUp();
        // Sixty-four answers of 1 are queued, so any box raised during a test returns at once
        // instead of waiting.
        for (int i = 0; i < 64; i++) box_script_answer(1);
    }
};

// Drops to uid/gid 65534 when running as root, leaving the folder's owner
// and the way down to it fit for that user. Empty on success, else why not.
std::string become_unprivileged(const std::string& top, const std::string& folder, const std::string& file) {
    // Without root there is nothing to drop, and the case runs as the caller.
    if (geteuid() != 0) return "";
    // With mode 0711 on the top folder, uid 65534 can pass through to the case folder without
    // listing it. The case folder becomes that user's, so a later chmod by that user succeeds and
    // only its mode bits decide access.
    if (chmod(top.c_str(), 0711) != 0 || chown(folder.c_str(), NOBODY, NOBODY) != 0) return "cannot hand the folder over";
    if (access(file.c_str(), F_OK) == 0 && chown(file.c_str(), NOBODY, NOBODY) != 0) return "cannot hand the file over";
    // Supplementary groups and the gid must go while still root; after setuid the process could no
    // longer change them.
    if (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0)
        return std::string("cannot drop privileges: ") + std::strerror(errno);
    // This is checked after the drop. If a folder higher up shuts out other users, the case is
    // skipped rather than failed.
    if (access(folder.c_str(), W_OK | X_OK) != 0) return "the test folder is out of reach of uid 65534";
    return "";
}

// A 64 KiB file system of its own over the folder, seen by this process
// only, so nothing is left mounted whatever happens to it.
std::string mount_small_file_system(const std::string& folder) {
    // Runs in the forked child, so the tmpfs lives and dies with that child's mount namespace.
    if (unshare(CLONE_NEWNS) != 0) return std::string("no mount namespace: ") + std::strerror(errno);
    // Every mount is made private first, so the tmpfs mounted next does not propagate back into
    // the parent's namespace.
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("cannot make mounts private: ") + std::strerror(errno);
    // The full-file-system case writes a 16 KiB old file here and then saves 256 KiB, which cannot
    // fit in 64 KiB.
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0)
        return std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    return "";
}

// AS_IS runs as the test runs, UNPRIVILEGED drops to 65534 when root, and ROOT_ONLY skips unless
// root.
enum Rights { AS_IS, UNPRIVILEGED, ROOT_ONLY };
enum Fault { NO_FAULT, SIZE_LIMIT, READ_ONLY_FOLDER, READ_ONLY_FILE, FULL_FILE_SYSTEM };

struct SaveFault {
    const char* what;
    Fault fault;
    Rights rights;
    size_t name_length;  // 0: "scene.prk"
    size_t old_size, new_size;
    // True expects save_file to return new_size, no box and the new content. False expects 0,
    // exactly one box and the old content intact.
    bool saves;
    const char* error;   // the box's text when it fails
};

}  // namespace

TEST_F(FileFaults, SavesUnderRealFaultsKeepTheOldOrWriteTheNew) {
    // Root saves the 0444 file because root passes permission checks. The 255-byte name still
    // saves because the temporary's name has a fixed length of 24 characters, which the stem test
    // below checks.
    const SaveFault faults[] = {
        {"file-size limit below the new size", SIZE_LIMIT, AS_IS, 0, 1000, 64 << 10, false, "File too large"},
        {"read-only folder", READ_ONLY_FOLDER, UNPRIVILEGED, 0, 1000, 2000, false, "Permission denied"},
        {"write-protected (0444) file", READ_ONLY_FILE, UNPRIVILEGED, 0, 1000, 2000, false, "Permission denied"},
        {"write-protected (0444) file saved by root", READ_ONLY_FILE, ROOT_ONLY, 0, 1000, 2000, true, nullptr},
        {"full file system", FULL_FILE_SYSTEM, AS_IS, 0, 16 << 10, 256 << 10, false, "No space left on device"},
        {"name of 255 bytes", NO_FAULT, AS_IS, 255, 1000, 3000, true, nullptr},
    };
    int n = 0;
    for (const SaveFault& c : faults) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, so one case's mode, mount or leftovers cannot reach the
        // next.
        std::string folder = path("case" + std::to_string(n++));
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        std::string target = folder + "/" + (c.name_length ? std::string(c.name_length, 'n') : "scene.prk");
        std::vector<uint8> old_bytes = content(c.old_size, 1), new_bytes = content(c.new_size, 2);
        // For the full file system the old file is written inside the child after mounting;
        // written here, it would be hidden under the mount.
        if (c.fault != FULL_FILE_SYSTEM) write_bytes(target, old_bytes);

        // The lambda runs in a child process, so rlimits, dropped privileges and mounts never
        // reach the parent or later cases. Its first field, "skip" or "ran", tells the parent how
        // to read the rest.
        CHILD_RUN run = run_in_child([&](std::vector<std::string>& out) {
            std::string skip;
            if (c.rights == ROOT_ONLY && geteuid() != 0) skip = "needs root";
            if (skip.empty() && c.fault == FULL_FILE_SYSTEM) {
                skip = mount_small_file_system(folder);
                if (skip.empty()) write_bytes(target, old_bytes);
            }
            // Privileges are dropped after the mount, which needs root, and after the old file is
            // placed.
            if (skip.empty() && c.rights == UNPRIVILEGED) skip = become_unprivileged(dir, folder, target);
            if (!skip.empty()) { out = {"skip", skip}; return; }
            // The limit is set only now, so placing the 1000-byte old file is unaffected. 4096
            // bytes is below the 64 KiB new content.
            if (c.fault == SIZE_LIMIT) {
                rlimit limit = {4096, 4096};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            // These chmods run as the new owner 65534, so they succeed and the save's denial comes
            // from the mode bits alone.
            if (c.fault == READ_ONLY_FOLDER) chmod(folder.c_str(), 0555);
            if (c.fault == READ_ONLY_FILE) chmod(target.c_str(), 0444);
            // The log is cleared, so only boxes raised by the save are counted.
            clear_box_log();
            sint32 result = save_file(target.c_str(), new_bytes.data(), new_bytes.size());
            // st is zeroed first, so a missing target reports mode 0 rather than stale bytes.
            struct stat st = {};
            stat(target.c_str(), &st);
            std::vector<std::string> others;
            for (const std::string& name : names_in(folder))
                if (folder + "/" + name != target) others.push_back(name);
            // The fields are: marker, return value, box count, last box text, outcome, leftover
            // names, and permission bits in decimal. For example, 0444 is printed as "292".
            out = {"ran", std::to_string(result), std::to_string(box_log().size()),
                   box_log().empty() ? "" : box_log().back(), outcome(target, old_bytes, new_bytes),
                   joined(others), std::to_string(st.st_mode & 0777)};
        }, 10000);

        ASSERT_TRUE(run.finished);
        ASSERT_GE(run.fields.size(), 2u);
        // A skipped case is reported with its reason and the loop moves to the next case.
        if (run.fields[0] == "skip") {
            std::printf("[  SKIPPED ] %s: %s\n", c.what, run.fields[1].c_str());
            continue;
        }
        ASSERT_EQ(run.fields.size(), 7u);
        EXPECT_EQ(run.fields[1], std::to_string(c.saves ? c.new_size : 0));
        EXPECT_EQ(run.fields[2], c.saves ? "0" : "1");
        // A box reads two spaces, the system message, a newline and the path, for example "  File
        // too large\n" followed by the case folder and "/scene.prk".
        EXPECT_EQ(run.fields[3], c.saves ? "" : "  " + std::string(c.error) + "\n" + target);
        EXPECT_EQ(run.fields[4], c.saves ? "new" : "old");
        EXPECT_EQ(run.fields[5], "") << "left beside the target";
        // Whether it is refused or written by root, the file must still carry mode 0444
        // afterwards.
        if (c.fault == READ_ONLY_FILE) {
            EXPECT_EQ(run.fields[6], std::to_string(0444)) << "mode";
        }
    }
}

// Kills at random moments of a loop of saves: after each (and after the
// helper a killed commit leaves finishing its renames) the target holds one
// whole version and nothing lies beside it. KINETOR_KILL_LOOP=full runs the
// long form (5 MiB, 200 kills; scripts/kill_loop.sh) and prints its figures.
TEST_F(FileFaults, KilledSavesLeaveAWholeFileAndNothingBeside) {
    const char* form = std::getenv("KINETOR_KILL_LOOP");
    bool full = form && std::strcmp(form, "full") == 0;
    // The short form saves 64 KiB, kills 8 times and waits at most 12 ms; the full form saves 5
    // MiB, kills 200 times and waits at most 200 ms.
    const size_t size = full ? size_t(5) << 20 : size_t(64) << 10;
    const int kills = full ? 200 : 8;
    const int longest_ms = full ? 200 : 12;
    const std::vector<uint8> versions[2] = {content(size, 10), content(size, 11)};
    std::string target = path("loop.prk");
    // The parent saves first, so a whole version exists before any kill.
    ASSERT_EQ(save_file(target.c_str(), versions[0].data(), size), sint32(size));

    // The seed comes from the clock and is shown through SCOPED_TRACE, so a failing run can be
    // repeated with a fixed seed.
    unsigned seed = unsigned(std::chrono::steady_clock::now().time_since_epoch().count());
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    int cut_short = 0, inside = 0, most_left = 0, saves_done = 0;
    // Counts every name other than the target and flags any name that does not match a save's
    // temporary.
    auto temporaries = [&] {
        int count = 0;
        for (const std::string& name : names_in(dir)) {
            if (name == "loop.prk") continue;
            EXPECT_TRUE(is_save_temporary(name.c_str())) << name;
            count++;
        }
        return count;
    };
    adopt_orphans(true);
    for (int round = 0; round < kills; round++) {
        int ready[2];
        // The child writes "r" once when it starts, "b" before each save and "s" after each. After
        // the kill, the parent reads these bytes to learn where the kill fell.
        ASSERT_EQ(pipe(ready), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(ready[0]);
            // The random delay is measured from this byte, not from fork, so the kill lands while
            // the child is already saving.
            if (write(ready[1], "r", 1) != 1) _exit(1);
            // v alternates 1, 0, 1 and so on, so each save replaces every byte of the one before.
            for (int v = 1;; v ^= 1) {
                if (write(ready[1], "b", 1) != 1) _exit(1);
                // A failed save ends with exit code 2 instead of a signal, which the parent
                // reports as the child failing.
                if (save_file(target.c_str(), versions[v].data(), size) != sint32(size)) _exit(2);
                if (write(ready[1], "s", 1) != 1) _exit(1);
            }
        }
        // With its write end closed, the parent's reads end at end-of-file once the child is gone
        // instead of blocking.
        close(ready[1]);
        char c;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        // The delay is uniform over 0 to longest_ms*1000 microseconds; in the short form that is
        // up to 12 000 µs.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % (unsigned(longest_ms) * 1000)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        // The target is read only after every helper ends, so no rename can change it during the
        // checks.
        ASSERT_TRUE(wait_for_every_child(5000)) << "round " << round << ": a save's helper did not end";
        // If the last byte is 'b', the kill fell inside a save; if it is 's' or 'r', it fell
        // between saves.
        char last = 'r';
        while (read(ready[0], &c, 1) == 1) {
            saves_done += c == 's';
            last = c;
        }
        inside += last == 'b';
        close(ready[0]);
        // Any end other than this SIGKILL means the saving child stopped by itself.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the saving child failed";
        std::vector<uint8> now = read_bytes(target);
        // The target must equal one version exactly; the size in the message shows a cut.
        ASSERT_TRUE(now == versions[0] || now == versions[1]) << "round " << round << ": " << now.size() << " bytes";
        int left = temporaries();
        EXPECT_EQ(left, 0) << "round " << round;
        cut_short += left > 0;
        most_left = std::max(most_left, left);
        // Leftovers are cleared, so one round's temporary is not counted again in the next;
        // cut_short has already recorded it.
        remove_stale_save_temporaries(dir.c_str());
    }
    adopt_orphans(false);
    // At least one kill must land inside a save; otherwise the loop only ever killed idle moments.
    EXPECT_GT(inside, 0) << "no kill landed inside a save";
    // A final save must still work and leave the target alone in the folder.
    EXPECT_EQ(save_file(target.c_str(), versions[1].data(), size), sint32(size));
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"loop.prk"});
    EXPECT_EQ(read_bytes(target), versions[1]);
    if (full)
        std::printf("kill loop: %d kills of %zu-byte saves, %d saves completed, %d kills inside a save, "
                    "%d left a temporary (at most %d) once the killed save ended\n",
                    kills, size, saves_done, inside, cut_short, most_left);
}

// A commit of three stages whose second target became a folder after it was
// staged: the first is in place (new), the second refused with nothing left
// under a temporary name, the third still staged; and a target that does
// not exist yet takes its name directly.
TEST_F(FileFaults, ACommitThatFailsMidwayKeepsTheOrderAndLeavesNoName) {
    write_text(path("a.prk"), "old a");
    write_text(path("b.prk"), "old b");
    SAVE_STAGE stages[3];
    // Each stage_save returns 1 and holds an open descriptor until commit.
    ASSERT_EQ(stage_save(path("a.prk").c_str(), "new a", 5, stages[0]), 1);
    ASSERT_EQ(stage_save(path("b.prk").c_str(), "new b", 5, stages[1]), 1);
    ASSERT_EQ(stage_save(path("c.prk").c_str(), "new c", 5, stages[2]), 1);
    // b.prk becomes a folder after staging, so committing the second stage fails with EISDIR.
    ASSERT_EQ(unlink(path("b.prk").c_str()), 0);
    ASSERT_EQ(mkdir(path("b.prk").c_str(), 0700), 0);
    int failed = -1;
    errno = 0;
    // The commit reports 0 and gives the index of the failed stage through failed.
    EXPECT_EQ(commit_saves(stages, 3, &failed), 0);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(read_bytes(path("a.prk")), std::vector<uint8>({'n', 'e', 'w', ' ', 'a'}));
    // The stages that were committed and refused have closed descriptors; only the third stays
    // open for a later commit.
    EXPECT_LT(stages[0].fd, 0);
    EXPECT_LT(stages[1].fd, 0);
    EXPECT_GE(stages[2].fd, 0) << "the stage after the failure is kept";
    auto sorted_names = [&] {
        std::vector<std::string> names = names_in(dir);
        std::sort(names.begin(), names.end());
        return names;
    };
    // The names are sorted because readdir order is unspecified. Only a.prk and the b.prk folder
    // are there: no temporary is left, and c.prk is not yet written.
    EXPECT_EQ(sorted_names(), (std::vector<std::string>{"a.prk", "b.prk"}));
    // Committed on its own, the third needs no temporary name.
    EXPECT_EQ(commit_saves(stages + 2, 1, &failed), 1);
    EXPECT_EQ(read_bytes(path("c.prk")), std::vector<uint8>({'n', 'e', 'w', ' ', 'c'}));
    EXPECT_EQ(sorted_names(), (std::vector<std::string>{"a.prk", "b.prk", "c.prk"}));
}

TEST_F(FileFaults, LeftoverClearingTakesOnlyDeadTemporariesOfThisUser) {
    const std::string stem = save_temporary_stem("scene.prk");
    // The stem plus six random characters makes 24 characters, the length of the sample name.
    ASSERT_EQ(stem.size() + 6, std::strlen(".kinetor-00000000-AAAAAA"));
    // The stem depends on the target name.
    ASSERT_NE(stem, save_temporary_stem("other.prk"));
    write_text(path("scene.prk"), "old");
    const std::string dead = stem + "Ab12Cd";
    const std::string locked = stem + "Lk34Ef";
    const std::string foreign = stem + "Fo56Gh";
    struct Case { std::string name; bool removed; } cases[] = {
        {dead, true},
        {stem + "Xy78Zw", true},
        {locked, false},                                       // a save still running
        {save_temporary_stem("other.prk") + "Ab12Cd", true},   // another target's, as dead
        {stem + "Ab12C", false},                               // not the pattern
        {stem + "Ab12Cde", false},
        {"scene.prk.Ab12Cd", false},
        {".kinetor-scene.prk", false},
    };
    for (const Case& c : cases) write_text(path(c.name), "left");
    // A flock held on a temporary marks a save still running, so the clearing must leave that file
    // in place.
    int lock_fd = open(path(locked).c_str(), O_RDONLY);
    ASSERT_EQ(flock(lock_fd, LOCK_EX), 0);
    // A link wearing a temporary's name points at precious, so removing it through the link would
    // destroy real data.
    ASSERT_EQ(symlink(path("precious").c_str(), path(stem + "Ln90Ij").c_str()), 0);
    write_text(path("precious"), "keep");
    ASSERT_EQ(mkdir(path(stem + "Dr12Kl").c_str(), 0700), 0);
    // Only root can give a file to another user, so the foreign case runs only as root.
    bool root = geteuid() == 0;
    if (root) {
        write_text(path(foreign), "theirs");
        ASSERT_EQ(chown(path(foreign).c_str(), NOBODY, NOBODY), 0);
    }

    // Saving scene.prk is what triggers the clearing checked below.
    ASSERT_EQ(save_file(path("scene.prk").c_str(), "new", 3), 3);
    for (const Case& c : cases)
        EXPECT_EQ(access(path(c.name).c_str(), F_OK) != 0, c.removed) << c.name;
    EXPECT_EQ(read_bytes(path("precious")), std::vector<uint8>({'k', 'e', 'e', 'p'}));
    struct stat st;
    EXPECT_EQ(lstat(path(stem + "Ln90Ij").c_str(), &st), 0) << "a link is not a temporary";
    EXPECT_EQ(stat(path(stem + "Dr12Kl").c_str(), &st), 0) << "a folder is not a temporary";
    if (root) {
        EXPECT_EQ(access(path(foreign).c_str(), F_OK), 0) << "another user's file";
    }
    close(lock_fd);
}

TEST(SaveTemporaryNames, PatternIsRecognisedExactly) {
    // The stem is built for a 255-byte name, yet the pattern tested is the same fixed-length one.
    const std::string stem = save_temporary_stem(std::string(255, 'n'));
    struct Case { std::string name; bool temporary; } cases[] = {
        {stem + "aZ09xY", true},
        {stem + "aZ09x", false},
        {stem + "aZ09x.", false},
        {".kinetor-0000000g-aZ09xY", false},
        {".kinetor-0000000A-aZ09xY", false},
        {".kinetor-00000000_aZ09xY", false},
        {"kinetor-00000000-aZ09xY", false},
        {"scene.prk", false},
    };
    // Checked against these cases, the eight characters after ".kinetor-" must be lower-case hex
    // ("g" and "A" fail), the separator must be "-", and the name must begin with a dot.
    for (const Case& c : cases) EXPECT_EQ(is_save_temporary(c.name.c_str()), c.temporary) << c.name;
}

// --- Loads that never wait -------------------------------------------------------------

TEST_F(FileFaults, LoadsOfFilesThatAreNotRegularFailAtOnceWithABox) {
    make_unreadable_file(path("pipe.pdm"), "fifo");
    make_unreadable_file(path("zero.pdm"), "device");
    make_unreadable_file(path("folder.pdm"), "folder");
    make_unreadable_file(path("loop.pdm"), "link loop");
    write_text(path("good.pdm"), "good");
    struct Case { std::string file; const char* error; } cases[] = {
        {path("pipe.pdm"), "Not a regular file"},
        {"/dev/zero", "Not a regular file"},
        {path("zero.pdm"), "Not a regular file"},
        {path("folder.pdm"), "Is a directory"},
        {path("loop.pdm"), "Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        // Each load runs in a child with a time limit, so a load that blocks ends as unfinished
        // instead of hanging the run.
        CHILD_RUN run = run_in_child([&](std::vector<std::string>& out) {
            clear_box_log();
            uint8* data = load_file(c.file.c_str());
            out = {data ? "loaded" : "refused", std::to_string(box_log().size()),
                   box_log().empty() ? "" : box_log().back()};
            // and the program goes on working
            uint8* good = load_file(path("good.pdm").c_str());
            // 4 is the length of "good", so the later load is checked for its full size.
            out.push_back(good && last_io_size == 4 ? "good loads" : "good fails");
        }, 1000);
        ASSERT_TRUE(run.finished) << c.file << " kept load_file waiting";
        ASSERT_EQ(run.fields.size(), 4u);
        EXPECT_EQ(run.fields[0], "refused") << c.file;
        EXPECT_EQ(run.fields[1], "1") << c.file;
        EXPECT_EQ(run.fields[2], "  " + std::string(c.error) + "\n" + c.file);
        EXPECT_EQ(run.fields[3], "good loads") << c.file;
    }
}

TEST_F(FileFaults, OpenRegularFileGivesTheSizeAndRefusesTheRest) {
    write_text(path("Ten.Txt"), "0123456789");
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    sint64 size = -1;
    // The name differs from Ten.Txt only in letter case, and the open still finds it and reports
    // its 10 bytes.
    int fd = open_regular_file(path("ten.txt").c_str(), &size);  // the name's case found
    ASSERT_GE(fd, 0);
    EXPECT_EQ(size, 10);
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "readers get an ordinary descriptor";
    close(fd);
    // A pipe and a device give FILE_NOT_REGULAR, a folder gives EISDIR and a missing name gives
    // ENOENT, each through errno.
    struct Case { std::string file; int error; } cases[] = {
        {path("pipe"), FILE_NOT_REGULAR}, {"/dev/null", FILE_NOT_REGULAR},
        {dir, EISDIR}, {path("none"), ENOENT},
    };
    for (const Case& c : cases) {
        errno = 0;
        EXPECT_EQ(open_regular_file(c.file.c_str()), -1) << c.file;
        EXPECT_EQ(errno, c.error) << c.file;
    }
}

TEST_F(FileFaults, SaveOverAFifoOrDeviceIsRefusedAndLeavesItInPlace) {
    ASSERT_EQ(mkfifo(path("pipe.prk").c_str(), 0600), 0);
    std::vector<std::string> nodes = {"pipe.prk"};
    // A device node of the test's own, so a fault here cannot touch /dev.
    if (geteuid() == 0) {
        ASSERT_EQ(mknod(path("null.prk").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
        nodes.push_back("null.prk");
    }
    for (const std::string& node : nodes) {
        // The save returns 0 with one box, and the node stays as it was; it is not replaced by a
        // regular file.
        EXPECT_EQ(save_file(path(node).c_str(), "x", 1), 0);
        EXPECT_EQ(box_log().back(), "  Not a regular file\n" + path(node));
        struct stat st;
        ASSERT_EQ(lstat(path(node).c_str(), &st), 0);
        EXPECT_FALSE(S_ISREG(st.st_mode)) << node << " replaced";
    }
    // The folder holds exactly the nodes, so no temporary was left behind.
    EXPECT_EQ(names_in(dir).size(), nodes.size()) << "a temporary left";
}

namespace {
// Where others can write the folder, a save never goes through a link that
// this user does not own; elsewhere, and through the user's own, it does.
struct LINK_CASE {
    const char* what;
    mode_t folder_mode;  // of the folder holding the link the save is given
    bool others_link;    // that link belongs to uid 65534
    bool chained;        // it leads on through a link of 65534's in a shared folder
    // True when the save writes through to the victim.
    bool followed;
};
// In these cases, sticky folders refuse another user's link just as folders open to all do, while
// a folder only this user writes lets it be followed.
const LINK_CASE link_cases[] = {
    {"another user's link in a folder open to all", 0777, true, false, false},
    {"another user's link in a sticky folder", 01777, true, false, false},
    {"another user's link in a folder only this user writes", 0755, true, false, true},
    {"this user's link in a folder open to all", 0777, false, false, true},
    {"this user's link leading on through another user's", 0755, false, true, false},
};

TEST_F(FileFaults, SavesNeverGoThroughALinkAnotherUserCouldHavePlanted) {
    // Handing a link to uid 65534 needs lchown as root.
    if (geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
    for (const LINK_CASE& c : link_cases) {
        SCOPED_TRACE(c.what);
        // Each case rebuilds the same folders and removes them at its end.
        const std::string shared = path("shared"), secret = path("secret");
        ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
        // mkdir's mode is masked by the umask, so chmod sets 0777 or 01777 exactly.
        ASSERT_EQ(chmod(shared.c_str(), c.folder_mode), 0);
        ASSERT_EQ(mkdir(secret.c_str(), 0700), 0);
        const std::string victim = secret + "/victim", link = shared + "/out.dat";
        write_bytes(victim, content(100, 1));
        if (c.chained) {
            const std::string open_folder = path("open");
            ASSERT_EQ(mkdir(open_folder.c_str(), 0777), 0);
            ASSERT_EQ(chmod(open_folder.c_str(), 0777), 0);
            ASSERT_EQ(symlink(victim.c_str(), (open_folder + "/hop").c_str()), 0);
            // lchown changes the link itself, not the victim it points at.
            ASSERT_EQ(lchown((open_folder + "/hop").c_str(), NOBODY, NOBODY), 0);
            ASSERT_EQ(symlink((open_folder + "/hop").c_str(), link.c_str()), 0);
        } else {
            ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
        }
        if (c.others_link) {
            ASSERT_EQ(lchown(link.c_str(), NOBODY, NOBODY), 0);
        }
        clear_box_log();
        const std::vector<uint8> fresh = content(100, 2);
        const sint32 saved = save_file(link.c_str(), fresh.data(), fresh.size());
        EXPECT_EQ(outcome(victim, content(100, 1), fresh), c.followed ? "new" : "old");
        EXPECT_EQ(saved, c.followed ? 100 : 0);
        if (!c.followed) {
            const std::vector<std::string>& shown = box_log();
            // The box names the link that was refused and its owner.
            const std::string refused = c.chained ? path("open") + "/hop" : link;
            EXPECT_TRUE(!shown.empty() && shown.back() == "  Permission denied\n" + link + "\n" + refused +
                                              " is a link another user made (its owner: nobody) in a folder "
                                              "others can write: it is not followed")
                << (shown.empty() ? "" : shown.back());
        }
        struct stat st;
        ASSERT_EQ(lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link itself is kept";
        EXPECT_EQ(joined(names_in(shared)), "out.dat") << "nothing left beside it";
        // Everything is removed so the next case can reuse the same names.
        ASSERT_EQ(std::system(("rm -rf '" + shared + "' '" + secret + "' '" + path("open") + "'").c_str()), 0);
    }
}
}  // namespace
