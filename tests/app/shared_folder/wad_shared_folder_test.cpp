// Builds in a project folder a team shares: builds of one WAD take one turn
// whatever their user, TMPDIR or the path to the folder; a killed build's
// replacement is finished by whoever builds that WAD next; nothing another
// user placed (a private folder, a link, a record) is trusted; a script is
// never one of its own outputs; builds sharing stower.log take turns on it.
// The tests that need a second user run as root and act as user 65534 (and
// 65533) through fork and setresuid; elsewhere they skip.
#include "app/wad_script_build_fixture.h"
#include "app/shared_folder/other_users.h"

#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/byte_io.h"
#include "winsys/files.h"

namespace {

const uid_t OTHER = 65534, THIRD = 65533;

// The second user must reach the programs and the test folder too: a
// checkout or a TMPDIR below a folder closed to others (mktemp -d makes one)
// keeps it out.
#define NEEDS_A_SECOND_USER()                                                                                   \
    do {                                                                                                        \
        if (geteuid() != 0) GTEST_SKIP() << "acting as a second user needs root (fork and setresuid to 65534)"; \
        const std::string why_not = out_of_reach({OTHER}, dir);                                                 \
        if (!why_not.empty()) GTEST_SKIP() << why_not;                                                          \
    } while (0)

// Options that only set the user to run as.
RUN_OPTIONS user_program(uid_t user) {
    RUN_OPTIONS o;
    o.user = user;
    return o;
}
// Runs KINETOR_HELD_PROGRAM, which pairs with hold_at. The default user uid_t(-1) is the value the
// other tests leave when no second user is chosen.
RUN_OPTIONS held_program(uid_t user = uid_t(-1)) {
    RUN_OPTIONS o;
    o.program = KINETOR_HELD_PROGRAM;
    o.user = user;
    return o;
}
// The environment entry naming the hold file. Tests wait for that file to appear, and removing it
// lets the held build go on.
std::vector<std::string> hold_at(const std::string& hold) { return {"KINETOR_HOLD_WAD_COMMIT=" + hold}; }

std::string text_of(const std::string& file) {
    const std::vector<uint8> b = read_bytes(file);
    return std::string(b.begin(), b.end());
}

// Uses lstat, so a link counts as existing even when its target is missing.
bool exists(const std::string& file) {
    struct stat st;
    return lstat(file.c_str(), &st) == 0;
}

// Polls every 5 ms, up to ms/5 times (4000 tries for the default 20000 ms), then checks once more
// after the loop.
bool wait_for(const std::string& file, int ms = 20000) {
    for (int i = 0; i < ms / 5 && !exists(file); i++) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return exists(file);
}

// The process has a file whose path ends so open (a lock it waits on).
bool has_open(pid_t pid, const std::string& ending) {
    // Each entry under /proc/<pid>/fd is a link to the open file. "." and ".." fail readlink with
    // -1 and so never match.
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* d = opendir(fds.c_str());
    bool found = false;
    while (dirent* e = d ? readdir(d) : nullptr) {
        char target[PATH_MAX];
        const ssize_t n = readlink((fds + "/" + e->d_name).c_str(), target, sizeof target - 1);
        // readlink does not add a terminating NUL, so the string is built from n bytes. n must
        // exceed the ending's length, so a path equal to the ending alone does not count.
        found = found || (n > ssize_t(ending.size()) &&
                          std::string(target, size_t(n)).compare(size_t(n) - ending.size(), ending.size(), ending) == 0);
    }
    if (d) closedir(d);
    return found;
}

// Runs the build while a watch notes when it holds the lock file open, and
// waits until it does: then it stands at that turn.
struct AT_THE_TURN {
    // `reached` is set by the watch callback on the program's thread. `done` is set by the test's
    // thread once the run returns.
    std::atomic<bool> reached{false}, done{false};
    std::function<void(pid_t)> watch(const std::string& lock) {
        return [this, lock](pid_t pid) {
            if (!reached) reached = has_open(pid, lock);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
    }
    bool wait() {
        // Waits up to 12000 × 5 ms, that is 60 s. It stops early if the build finished without
        // ever opening the lock, which returns false.
        for (int i = 0; i < 12000 && !reached && !done; i++) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!reached) return false;
        // After the lock shows up as open, waits 300 ms more so the build is settled in waiting on
        // it.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return true;
    }
};

struct OUTPUTS {
    std::vector<uint8> wad, swd, tga;
    bool operator==(const OUTPUTS& o) const { return wad == o.wad && swd == o.swd && tga == o.tga; }
};

class SharedFolderTest : public ScriptBuildTest {
protected:
    // The scripts game.was and game.WAS differ only in case. Both build the same game.WAD, SWD and
    // TGA, which gives two builds of one WAD.
    void SetUp() override {
        ScriptBuildTest::SetUp();
        write_text(path("game.was"), script_a);
        write_text(path("game.WAS"), script_b);
    }
    void TearDown() override {
        // Detaches the bind mount before the base TearDown runs, so that step does not have to
        // work through a mounted folder.
        if (!mounted.empty()) umount2(mounted.c_str(), MNT_DETACH);
        ScriptBuildTest::TearDown();
    }
    OUTPUTS outputs(const std::string& folder = "") const {
        const std::string f = folder.empty() ? dir : folder;
        auto bytes = [](const std::string& file) {
            struct stat st;
            return stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? read_bytes(file) : std::vector<uint8>();
        };
        return {bytes(f + "/game.WAD"), bytes(f + "/game.SWD"), bytes(f + "/game.TGA")};
    }
    // The two scripts' files, each built alone.
    void build_both_alone() {
        PROGRAM_RUN r = program("game.WAS");
        ASSERT_EQ(r.status, 0) << r.output;
        b = outputs();
        r = program("game.was");
        ASSERT_EQ(r.status, 0) << r.output;
        a = outputs();
        ASSERT_FALSE(a.wad == b.wad);
        ASSERT_FALSE(a.swd == b.swd);
        ASSERT_FALSE(a.tga.empty());
    }
    // The folder as a team shares it: every user writes it and the files in it.
    void share_folder(mode_t mode = 0777) {
        ASSERT_EQ(chmod(dir.c_str(), mode), 0);
        // Creates any missing file empty so chmod 0666 has something to act on. Callers pass 01777
        // for a sticky folder.
        for (const char* f : {"game.WAD", "game.SWD", "game.TGA", "stower.log", "objects.txt", "kinetor.log"}) {
            if (!exists(path(f))) write_text(path(f), "");
            ASSERT_EQ(chmod(path(f).c_str(), 0666), 0) << f;
        }
    }
    // A TMPDIR of the user's own.
    std::string tmpdir_of(uid_t user, const std::string& name) {
        const std::string t = path(name);
        // The mkdir result is ignored, so an existing folder is reused. The chown must still
        // succeed.
        mkdir(t.c_str(), 0700);
        EXIT_ON_FAILURE(chown(t.c_str(), user, user) == 0);
        return t;
    }
    // Records a non-fatal failure with errno's text, and the test goes on.
    static void EXIT_ON_FAILURE(bool ok) { EXPECT_TRUE(ok) << std::strerror(errno); }
    std::vector<std::string> hidden_left(const std::string& prefix) const {
        std::vector<std::string> found;
        DIR* d = opendir(dir.c_str());
        while (dirent* e = d ? readdir(d) : nullptr)
            if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) found.push_back(e->d_name);
        if (d) closedir(d);
        return found;
    }
    // A build of the same WAD that fails once it has its turn.
    PROGRAM_RUN failing_build(const std::string& tmpdir) {
        // Names a missing project so the build fails after it has its turn. game.was is restored
        // to script_a afterwards, whatever the outcome.
        write_text(path("game.was"), "ROBOT:missing.prk\r\n");
        PROGRAM_RUN r = run_program({"game.was"}, dir, tmpdir);
        write_text(path("game.was"), script_a);
        return r;
    }

    const std::string script_a = "ROBOT:robot.prk\r\nFIRE:SPRITE0 TO SPRITE1   fire.tga\r\n";
    const std::string script_b = "GUARD:nullguard.prk\r\nROCK:rock.prk\r\nFIRE:SPRITE0   fire.tga\r\n";
    OUTPUTS a, b;
    std::string mounted;
};

// --- One turn per WAD ----------------------------------------------------------------

enum WAYS { TWO_TMPDIRS, TWO_USERS, TWO_PATHS };
struct TURN_CASE {
    const char* what;
    WAYS ways;
};
const TURN_CASE turn_cases[] = {
    {"two TMPDIR values", TWO_TMPDIRS},
    {"two users", TWO_USERS},
    {"two paths of one folder", TWO_PATHS},
};

class OneTurnTable : public SharedFolderTest, public ::testing::WithParamInterface<TURN_CASE> {
protected:
    // How the second build of each pair runs: its folder, TMPDIR and user.
    void set_up_ways() {
        const TURN_CASE& c = GetParam();
        // By default the second build uses the same folder and TMPDIR as the first. Each case
        // changes only the ways it names.
        second_folder = dir;
        second_tmpdir = dir;
        if (c.ways == TWO_TMPDIRS) {
            second_tmpdir = path("tmp2");
            ASSERT_EQ(mkdir(second_tmpdir.c_str(), 0700), 0);
        } else if (c.ways == TWO_USERS) {
            share_folder();
            second_user = OTHER;
            second_tmpdir = tmpdir_of(OTHER, "tmp-other");
        } else {
            // A bind mount where one can be made, else a link to the folder.
            second_folder = path("other-path");
            ASSERT_EQ(mkdir(second_folder.c_str(), 0700), 0);
            // A bind mount needs root. Without root, the second path is a symlink to the folder.
            // `mounted` tells TearDown what to detach.
            if (geteuid() == 0 && mount(dir.c_str(), second_folder.c_str(), nullptr, MS_BIND, nullptr) == 0) {
                mounted = second_folder;
            } else {
                rmdir(second_folder.c_str());
                ASSERT_EQ(symlink(dir.c_str(), second_folder.c_str()), 0);
            }
        }
    }
    PROGRAM_RUN second(const std::string& script, const std::function<void(pid_t)>& watch = {}, int limit = 60000) {
        return run_program({script}, second_folder, second_tmpdir, limit, 0, watch, {}, user_program(second_user));
    }
    std::string second_folder, second_tmpdir;
    uid_t second_user = uid_t(-1);
};

TEST_P(OneTurnTable, TwoScriptsBuiltIntoOneWadAtOnceLeaveOneScriptsFiles) {
    if (GetParam().ways == TWO_USERS) NEEDS_A_SECOND_USER();
    build_both_alone();
    set_up_ways();
    if (HasFatalFailure()) return;

    // One build held between its WAD and its SWD: the other must wait for it.
    const std::string hold = path("hold");
    PROGRAM_RUN held, waiting;
    // The held build of game.WAS places b's WAD and then stops at the hold file before its SWD.
    // The folder is left mixed: b's WAD beside a's SWD.
    std::thread first([&] { held = run_program({"game.WAS"}, dir, dir, 60000, 0, {}, hold_at(hold), held_program()); });
    ASSERT_TRUE(wait_for(hold)) << "the held build never came to its replacements";
    AT_THE_TURN turn;
    std::thread other([&] {
        // The watch looks for the WAD's lock file among the second build's open files, so the test
        // knows when it reached that turn.
        waiting = second("game.was", turn.watch("/.game.WAD.lock"));
        turn.done = true;
    });
    EXPECT_TRUE(turn.wait()) << "the second build never came to the WAD's turn";
    // `done` still being false at the turn means the second build was still running, waiting on
    // the held one.
    EXPECT_FALSE(turn.done) << "the second build did not wait: " << waiting.output;
    // While the first build is held, the folder must stay mixed. Any change would mean the second
    // build replaced files without waiting.
    EXPECT_TRUE(outputs().wad == b.wad && outputs().swd == a.swd) << "the second build replaced files meanwhile";
    std::remove(hold.c_str());
    first.join();
    other.join();
    EXPECT_EQ(held.status, 0) << held.output;
    EXPECT_EQ(waiting.status, 0) << waiting.output;
    EXPECT_EQ(waiting.output, "Waiting for another build of game.WAD\n");
    // The second build got its turn last, so a's whole set must be in place.
    EXPECT_TRUE(outputs() == a);

    int rounds_with_a = 0;
    // In each round both builds run at once. Whichever finishes last, the folder must hold one
    // script's whole set. rounds_with_a is only printed.
    for (int round = 0; round < 60; round++) {
        SCOPED_TRACE(round);
        PROGRAM_RUN one, two;
        std::thread t1([&] { one = program("game.was"); });
        std::thread t2([&] { two = second("game.WAS"); });
        t1.join();
        t2.join();
        ASSERT_EQ(one.status, 0) << one.output;
        ASSERT_EQ(two.status, 0) << two.output;
        const OUTPUTS now = outputs();
        ASSERT_TRUE(now == a || now == b) << "the WAD of one script, the SWD or preview of the other";
        rounds_with_a += now == a;
    }
    // gtest builds the streamed message only when the check fails, so [0] is read only when
    // something was left.
    EXPECT_TRUE(hidden_left(".kinetor-").empty()) << hidden_left(".kinetor-")[0];
    EXPECT_TRUE(hidden_left(".game.WAD.commit").empty());
    std::printf("%s: 60 rounds, %d ended with game.was's files\n", GetParam().what, rounds_with_a);
}

INSTANTIATE_TEST_SUITE_P(Table, OneTurnTable, ::testing::ValuesIn(turn_cases), NameFromWhat());

// --- A killed build's replacement ------------------------------------------------------

struct KILL_CASE {
    const char* what;
    bool empty_private_folder;  // else the next build has another TMPDIR
};
const KILL_CASE kill_cases[] = {{"the next build with another TMPDIR", false},
                                {"the next build after the private folder is emptied", true}};

class KilledBuildTable : public SharedFolderTest, public ::testing::WithParamInterface<KILL_CASE> {};

TEST_P(KilledBuildTable, TheNextBuildOfTheWadFinishesTheReplacement) {
    build_both_alone();
    const std::string hold = path("hold");
    bool killed = false;
    // Kills the held build of game.WAS once its hold file appears. This leaves b's WAD, a's SWD
    // and one suffixed commit record.
    run_program({"game.WAS"}, dir, dir, 60000, 0, [&](pid_t pid) {
        if (!killed && exists(hold)) {
            kill(pid, SIGKILL);
            killed = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }, hold_at(hold), held_program());
    ASSERT_TRUE(killed);
    std::remove(hold.c_str());
    ASSERT_TRUE(read_bytes(path("game.WAD")) == b.wad);
    ASSERT_TRUE(read_bytes(path("game.SWD")) == a.swd) << "the kill did not come between the two";
    ASSERT_EQ(hidden_left(".game.WAD.commit-").size(), 1u);

    std::string tmpdir = dir;
    if (GetParam().empty_private_folder) {
        // Removes TMPDIR's private folder for this user, named kinetor-<euid>. The next build then
        // has only the record beside the WAD to go on.
        ASSERT_EQ(std::system(("rm -rf '" + dir + "/kinetor-" + std::to_string(geteuid()) + "'").c_str()), 0);
    } else {
        tmpdir = path("tmp2");
        ASSERT_EQ(mkdir(tmpdir.c_str(), 0700), 0);
    }
    // A build that fails once it has the turn: the set is then the killed
    // build's whole set, not a WAD of one build beside the SWD of another.
    PROGRAM_RUN r = failing_build(tmpdir);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_TRUE(outputs() == b);
    EXPECT_TRUE(hidden_left(".game.WAD.commit").empty());
    EXPECT_TRUE(hidden_left(".kinetor-").empty()) << hidden_left(".kinetor-")[0];
    // And the next build of the first TMPDIR finds nothing left to do.
    r = program("game.was");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(outputs() == a);
}

INSTANTIATE_TEST_SUITE_P(Table, KilledBuildTable, ::testing::ValuesIn(kill_cases), NameFromWhat());

// --- Records a build does not honour ----------------------------------------------------

// A record as a build writes it: staged name, target name and inode of each file.
std::vector<uint8> record_bytes(const std::vector<std::pair<std::string, std::string>>& files,
                                const std::vector<uint64_t>& inodes) {
    // Layout: "WADC", a u32 2, the file count, then for each file the staged name and the target
    // name (each length-prefixed) and the inode as two u32s, low half then high half. `inodes`
    // needs as many entries as `files`.
    ByteWriter out;
    out.bytes("WADC", 4);
    out.u32(2);
    out.u32(uint32(files.size()));
    for (size_t i = 0; i < files.size(); i++) {
        out.u32(uint32(files[i].first.size()));
        out.bytes(files[i].first.data(), files[i].first.size());
        out.u32(uint32(files[i].second.size()));
        out.bytes(files[i].second.data(), files[i].second.size());
        out.u32(uint32(inodes[i]));
        out.u32(uint32(inodes[i] >> 32));
    }
    return out.buf;
}

uint64_t inode_of(const std::string& file) {
    struct stat st;
    // 0 when the file is missing. lstat gives a link's own inode.
    return lstat(file.c_str(), &st) == 0 ? uint64_t(st.st_ino) : 0;
}

struct RECORD_CASE {
    const char* what;
    const char* says;  // in the message
    bool kept;         // the record is left as it was
};
const RECORD_CASE record_cases[] = {
    {"a record naming a file that is none of the WAD's", "no commit record of a build of this WAD, owned by user ", true},
    {"a record naming a file in another folder", "no commit record of a build of this WAD, owned by user ", true},
    {"a record that is a link", "a link, owned by user ", true},
    {"a staged file that is not the one staged", "cannot be finished: the new files it staged for these are gone", false},
    {"bytes that are no record", "no commit record of a build of this WAD, owned by user ", true},
};

class RefusedRecordTable : public SharedFolderTest, public ::testing::WithParamInterface<RECORD_CASE> {};

TEST_P(RefusedRecordTable, IsNotHonouredAndDoesNotStopTheBuild) {
    const std::string what = GetParam().what;
    build_both_alone();
    // victim stands for a file outside the WAD's set. Every case checks at the end that it still
    // reads "keep me".
    write_text(path("victim"), "keep me");
    // save_temporary_stem("victim") gives a staged name for victim. The planted file under that
    // name is what a record points at.
    const std::string staged = save_temporary_stem("victim") + "AAAAAA.new";
    write_text(path(staged), "planted");
    const std::string record = path(".game.WAD.commit");
    if (what == "a record naming a file that is none of the WAD's") {
        write_bytes(record, record_bytes({{staged, "victim"}}, {inode_of(path(staged))}));
    } else if (what == "a record naming a file in another folder") {
        write_bytes(record, record_bytes({{"../" + staged, "../game.SWD"}}, {inode_of(path(staged))}));
    } else if (what == "a record that is a link") {
        write_bytes(path("elsewhere"), record_bytes({{staged, "victim"}}, {inode_of(path(staged))}));
        ASSERT_EQ(symlink(path("elsewhere").c_str(), record.c_str()), 0);
    } else if (what == "a staged file that is not the one staged") {
        const std::string swd_staged = save_temporary_stem("game.SWD") + "BBBBBB.new";
        write_text(path(swd_staged), "planted");
        // The recorded inode is one off from the staged file's, so the staged file is not the one
        // the record names. That case expects the record removed, not kept.
        write_bytes(record, record_bytes({{swd_staged, "game.SWD"}}, {inode_of(path(swd_staged)) + 1}));
    } else {
        write_text(record, "WADC and then nothing of the kind");
    }
    const std::vector<uint8> record_before = read_bytes(record);
    // The build writes its set anew, and says why it left the record.
    PROGRAM_RUN r = program("game.WAS");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find(GetParam().says), std::string::npos) << r.output;
    if (GetParam().kept) {
        EXPECT_NE(r.output.find("Left alone, as no commit record of this user's builds of game.WAD:\n.game.WAD.commit: "),
                  std::string::npos)
            << r.output;
        // A kept record must be byte for byte as planted.
        EXPECT_TRUE(read_bytes(record) == record_before) << "the record is the user's to look at";
    } else {
        EXPECT_FALSE(exists(record));
    }
    EXPECT_TRUE(outputs() == b);
    EXPECT_EQ(text_of(path("victim")), "keep me");
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedRecordTable, ::testing::ValuesIn(record_cases), NameFromWhat());

// --- Nothing another user placed ---------------------------------------------------------

struct PLANTED_CASE {
    const char* what;
};
const PLANTED_CASE planted_cases[] = {
    {"a record and a held lock in a private folder that was open to others"},
    {"a record another user put beside the WAD"},
    {"a link to a root-only file named stower.log"},
    {"a link to a root-only file named objects.txt"},
    {"a link to a root-only file named game.SWD"},
    {"a link to a root-only file named game.WAD"},
    {"a link to a root-only file named game.TGA"},
    {"a private folder swapped for a link during the build"},
};

class PlantedTable : public SharedFolderTest, public ::testing::WithParamInterface<PLANTED_CASE> {};

TEST_P(PlantedTable, ChangesNothingOutsideAndMakesNoBuildWait) {
    NEEDS_A_SECOND_USER();
    const std::string what = GetParam().what;
    build_both_alone();
    // 01777 makes the shared folder sticky and open to all. Root's secret folder (0700) and victim
    // (0600) sit beside it, for checking that no build touches them.
    share_folder(01777);
    // Root's own files, elsewhere: no build may touch them.
    const std::string secret = path("secret");
    ASSERT_EQ(mkdir(secret.c_str(), 0700), 0);
    const std::string victim = secret + "/victim";
    write_text(victim, "root only");
    ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
    std::string tmpdir = dir;
    int lock_holder = -1;
    int expect_status = 1;
    const char* expect_text = nullptr;
    std::string theirs;

    if (what == "a record and a held lock in a private folder that was open to others") {
        // Opened to everyone before the build: another user planted files in it.
        const std::string priv = dir + "/kinetor-0";
        ASSERT_TRUE(mkdir(priv.c_str(), 0700) == 0 || errno == EEXIST);
        ASSERT_EQ(chmod(priv.c_str(), 0777), 0);
        ASSERT_EQ(as_user(OTHER, [&] {
                      int fd = open((priv + "/wad-0123456789abcdef.commit").c_str(), O_WRONLY | O_CREAT, 0666);
                      return fd >= 0 && write(fd, "WADC", 4) == 4 ? 0 : 1;
                  }),
                  0);
        // The pipe holds the parent until the child, running as OTHER, has the flock. The child
        // then sleeps holding it until it is killed after the run.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        lock_holder = fork();
        if (lock_holder == 0) {
            if (setresgid(OTHER, OTHER, OTHER) || setresuid(OTHER, OTHER, OTHER)) _exit(1);
            int fd = open((priv + "/wad-0123456789abcdef.lock").c_str(), O_RDONLY | O_CREAT, 0666);
            if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
            if (write(ready[1], "x", 1) != 1) _exit(1);
            for (;;) pause();
        }
        char x;
        ASSERT_EQ(read(ready[0], &x, 1), 1);
        close(ready[0]);
        close(ready[1]);
        expect_text = "is open to other users";
    } else if (what == "a record another user put beside the WAD") {
        ASSERT_EQ(as_user(OTHER, [&] {
                      const std::string staged = save_temporary_stem("game.SWD") + "CCCCCC.new";
                      int fd = open(path(staged).c_str(), O_WRONLY | O_CREAT, 0666);
                      if (fd < 0 || write(fd, "theirs", 6) != 6) return 1;
                      close(fd);
                      const std::vector<uint8> rec = record_bytes({{staged, "game.SWD"}}, {inode_of(path(staged))});
                      fd = open(path(".game.WAD.commit").c_str(), O_WRONLY | O_CREAT, 0644);
                      return fd >= 0 && write(fd, rec.data(), rec.size()) == ssize_t(rec.size()) ? 0 : 1;
                  }),
                  0);
        expect_status = 0;
        expect_text = "Left alone, as no commit record of this user's builds of game.WAD:\n"
                      ".game.WAD.commit: a file of another user, owned by user 65534";
    } else if (what.compare(0, 10, "a link to ") == 0) {
        const std::string name = what.substr(what.rfind(' ') + 1);
        ASSERT_EQ(unlink(path(name).c_str()), 0);
        ASSERT_EQ(as_user(OTHER, [&] { return symlink(victim.c_str(), path(name).c_str()) == 0 ? 0 : 1; }), 0);
        if (name == "objects.txt") {
            // objects.txt is not one of the outputs a build stands or falls by.
            expect_status = 0;
            expect_text = "Permission denied\nobjects.txt";
        } else {
            expect_text = name == "stower.log" ? "stower.log is a link another user made (its owner: nobody)"
                                               : "is a link another user made";
        }
    } else {
        // TMPDIR in a folder of the other user's: they swap the private
        // folder for a link to a folder of theirs once the build has opened it.
        tmpdir = tmpdir_of(OTHER, "their-tmp");
        ASSERT_EQ(chmod(tmpdir.c_str(), 0755), 0);
        theirs = tmpdir_of(OTHER, "theirs");
        ASSERT_EQ(chmod(theirs.c_str(), 0777), 0);
        expect_status = 0;
    }

    const OUTPUTS before = outputs();
    const std::string priv = tmpdir + "/kinetor-0";
    bool swapped = false;
    const auto start = std::chrono::steady_clock::now();
    PROGRAM_RUN r = run_program({"game.was"}, dir, tmpdir, 30000, 0, [&](pid_t pid) {
        // Only in the swap case. Once the private folder exists and is among the build's open
        // files, OTHER renames it and puts a link to theirs under its name. `swapped` makes this
        // happen at most once.
        if (!theirs.empty() && !swapped && exists(priv)) {
            // Once the program holds the folder open.
            char target[PATH_MAX];
            const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
            DIR* d = opendir(fds.c_str());
            bool held = false;
            while (dirent* e = d ? readdir(d) : nullptr) {
                const ssize_t n = readlink((fds + "/" + e->d_name).c_str(), target, sizeof target - 1);
                held = held || (n > 0 && std::string(target, size_t(n)) == priv);
            }
            if (d) closedir(d);
            if (held) {
                swapped = as_user(OTHER, [&] {
                              return rename(priv.c_str(), (tmpdir + "/moved").c_str()) == 0 &&
                                             symlink(theirs.c_str(), priv.c_str()) == 0
                                         ? 0
                                         : 1;
                          }) == 0;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    const auto took = std::chrono::steady_clock::now() - start;
    if (lock_holder > 0) {
        kill(lock_holder, SIGKILL);
        waitpid(lock_holder, nullptr, 0);
    }
    // The run has a 30000 ms limit. The build must finish, take under 20 s, and never print
    // "Waiting", even with OTHER holding a lock.
    ASSERT_TRUE(r.finished) << "the build waited: " << r.output;
    EXPECT_LT(took, std::chrono::seconds(20));
    EXPECT_EQ(r.status, expect_status) << r.output;
    EXPECT_EQ(r.output.find("Waiting"), std::string::npos) << r.output;
    if (expect_text) {
        EXPECT_NE(r.output.find(expect_text), std::string::npos) << r.output;
    }
    EXPECT_EQ(text_of(victim), "root only");
    if (!theirs.empty()) {
        ASSERT_TRUE(swapped) << "the folder was never swapped";
        EXPECT_TRUE(outputs() == a) << "the build did not read its parts back whole";
        DIR* d = opendir(theirs.c_str());
        int entries = 0;
        while (dirent* e = d ? readdir(d) : nullptr) entries += e->d_name[0] != '.';
        if (d) closedir(d);
        EXPECT_EQ(entries, 0) << "something reached the other user's folder";
    } else if (expect_status == 0) {
        EXPECT_TRUE(outputs() == a);
    } else {
        // A refused build must leave all three outputs as they were before it.
        EXPECT_TRUE(outputs() == before);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PlantedTable, ::testing::ValuesIn(planted_cases), NameFromWhat());

// A link the building user made is still followed; the link stays.
TEST_F(SharedFolderTest, ALinkOfTheUsersOwnIsFollowed) {
    build_both_alone();
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    ASSERT_EQ(rename(path("game.SWD").c_str(), path("sprites.bin").c_str()), 0);
    // A relative link made by the building user, in a folder others can write. lstat shows the
    // link remains, and outputs() reads b's SWD through it, so the new SWD went into sprites.bin.
    ASSERT_EQ(symlink("sprites.bin", path("game.SWD").c_str()), 0);
    PROGRAM_RUN r = program("game.WAS");
    ASSERT_EQ(r.status, 0) << r.output;
    struct stat st;
    ASSERT_EQ(lstat(path("game.SWD").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_TRUE(outputs() == b);
}

// --- A target the user cannot replace ---------------------------------------------------

TEST_F(SharedFolderTest, AnSwdOfAnotherUserInAStickyFolderStopsTheBuildBeforeAnythingIsReplaced) {
    NEEDS_A_SECOND_USER();
    build_both_alone();
    // The builder and the SWD's owner are two ordinary users; root would
    // be let replace anything.
    share_folder(01777);
    // OTHER builds and owns every file except game.SWD, which belongs to THIRD. In the sticky
    // folder OTHER cannot replace game.SWD.
    for (const char* f : {"game.WAD", "game.TGA", "stower.log", "objects.txt", "kinetor.log"})
        ASSERT_EQ(chown(path(f).c_str(), OTHER, OTHER), 0);
    ASSERT_EQ(chown(path("game.SWD").c_str(), THIRD, THIRD), 0);
    const std::string tmpdir = tmpdir_of(OTHER, "tmp-other");
    const OUTPUTS before = outputs();
    // The second attempt shows the refusal left no record or other state that would make a later
    // build report a killed build.
    for (int attempt = 0; attempt < 2; attempt++) {
        SCOPED_TRACE(attempt);
        PROGRAM_RUN r = run_program({"game.WAS"}, dir, tmpdir, 60000, 0, {}, {}, user_program(OTHER));
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("game.SWD belongs to another user, and in this folder only a file's owner may "
                                "replace it:\nhave its owner (or the folder's) remove it, then build again"),
                  std::string::npos)
            << r.output;
        EXPECT_EQ(r.output.find("killed build"), std::string::npos) << "a later build is blocked: " << r.output;
        EXPECT_TRUE(outputs() == before) << "some of the files were replaced";
        EXPECT_TRUE(hidden_left(".game.WAD.commit").empty());
    }
    // Its owner clears it: the next build puts its whole set in place.
    ASSERT_EQ(as_user(THIRD, [&] { return unlink(path("game.SWD").c_str()) == 0 ? 0 : 1; }), 0);
    PROGRAM_RUN r = run_program({"game.WAS"}, dir, tmpdir, 60000, 0, {}, {}, user_program(OTHER));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(outputs() == b);
}

// --- A script is never one of its outputs -----------------------------------------------

struct SCRIPT_NAME_CASE {
    const char* what;
    const char* script;  // the name the build is given
    const char* link;    // made a hard link of game.was under this name, or null
};
const SCRIPT_NAME_CASE script_name_cases[] = {
    {"a script named game.WAD", "game.WAD", nullptr},
    {"a script named game.SWD", "game.SWD", nullptr},
    {"a script named game.TGA", "game.TGA", nullptr},
    {"a script whose other name is game.SWD", "game.was", "game.SWD"},
    {"a script whose other name is stower.log", "game.was", "stower.log"},
};

class ScriptNameTable : public SharedFolderTest, public ::testing::WithParamInterface<SCRIPT_NAME_CASE> {};

TEST_P(ScriptNameTable, IsRefusedWithEverythingKept) {
    const SCRIPT_NAME_CASE& c = GetParam();
    build_both_alone();
    if (c.link) {
        // The output is replaced by a hard link of game.was, so the script and that output are one
        // file under two names.
        ASSERT_EQ(unlink(path(c.link).c_str()), 0);
        ASSERT_EQ(link(path("game.was").c_str(), path(c.link).c_str()), 0);
    } else {
        write_text(path(c.script), script_a);
    }
    const OUTPUTS before = outputs();
    const std::vector<uint8> log = read_bytes(path("stower.log"));
    PROGRAM_RUN r = program(c.script);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("ERROR: Cannot build the WAD\nthe script " + std::string(c.script) + " is the build's"),
              std::string::npos)
        << r.output;
    EXPECT_TRUE(outputs() == before);
    // For a link case the script is read back through game.was, and it must still hold script_a.
    EXPECT_EQ(text_of(path(c.link ? "game.was" : c.script)), script_a);
    EXPECT_TRUE(read_bytes(path("stower.log")) == log);
}

INSTANTIATE_TEST_SUITE_P(Table, ScriptNameTable, ::testing::ValuesIn(script_name_cases), NameFromWhat());

// --- stower.log ------------------------------------------------------------------------

TEST_F(SharedFolderTest, FourBuildsOfDifferentWadsSharingTheLogLeaveOneBuildsWholeLog) {
    const char* const names[4] = {"a", "b", "c", "d"};
    const std::string scripts[4] = {script_a, script_b, "ROCK:rock.prk\r\n",
                                    "ROBOT:robot.prk\r\nGUARD:nullguard.prk\r\n"};
    std::string alone[4];
    for (int i = 0; i < 4; i++) {
        write_text(path(std::string(names[i]) + ".was"), scripts[i]);
        PROGRAM_RUN r = program(std::string(names[i]) + ".was");
        ASSERT_EQ(r.status, 0) << r.output;
        alone[i] = log_text();
    }
    // The later checks tell whose log is in place, which only works if each alone log differs from
    // a's.
    for (int i = 1; i < 4; i++) ASSERT_NE(alone[0], alone[i]);

    // One build held at its end: a build of another WAD waits for the log.
    const std::string hold = path("hold");
    PROGRAM_RUN held, waiting;
    std::thread first([&] { held = run_program({"a.was"}, dir, dir, 60000, 0, {}, hold_at(hold), held_program()); });
    ASSERT_TRUE(wait_for(hold));
    AT_THE_TURN turn;
    std::thread other([&] {
        // The watch looks for stower.log's lock. b.was builds a different WAD, so it can only be
        // waiting on the log.
        waiting = run_program({"b.was"}, dir, dir, 60000, 0, turn.watch("/.stower.log.lock"));
        turn.done = true;
    });
    EXPECT_TRUE(turn.wait()) << "the build of b.WAD never came to the log's turn";
    EXPECT_FALSE(turn.done) << "the build of b.WAD did not wait for the log";
    // While a's build is held, the log stays exactly as a's build alone left it.
    EXPECT_EQ(log_text(), alone[0]);
    std::remove(hold.c_str());
    first.join();
    other.join();
    EXPECT_EQ(held.status, 0) << held.output;
    EXPECT_EQ(waiting.status, 0) << waiting.output;
    EXPECT_EQ(waiting.output, "Waiting for another build writing stower.log\n");
    // b's build wrote the log last, so the log must be exactly b's.
    EXPECT_EQ(log_text(), alone[1]);

    for (int round = 0; round < 20; round++) {
        SCOPED_TRACE(round);
        PROGRAM_RUN runs[4];
        std::thread threads[4];
        // Four builds of different WADs run at once in each round. The log afterwards must equal
        // exactly one build's log from when it ran alone.
        for (int i = 0; i < 4; i++) threads[i] = std::thread([&, i] { runs[i] = program(std::string(names[i]) + ".was"); });
        for (std::thread& t : threads) t.join();
        for (const PROGRAM_RUN& r : runs) ASSERT_EQ(r.status, 0) << r.output;
        const std::string log = log_text();
        ASSERT_TRUE(log == alone[0] || log == alone[1] || log == alone[2] || log == alone[3]) << log;
    }
}

}  // namespace
