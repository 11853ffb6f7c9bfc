// The commit record of a WAD build across kills, failures and other users:
// a kill at any call of a commit, or of the rollback after a failed rename,
// leaves one build's whole set once the next build has settled the record;
// a record a later build overtook never turns its set back; records, names
// and locks that another user planted never stop a build; a WAD name of 255
// bytes builds. strace stops the real program at each call (a SIGKILL on
// entry, before the call is made). The tests that need other users run as
// root and act as 65534 and 65533 through fork and setresuid; elsewhere
// they skip.
#include "app/wad_script_build_fixture.h"
#include "app/shared_folder/other_users.h"

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "platform/byte_io.h"
#include "winsys/files.h"

namespace {

const uid_t OTHER = 65534, THIRD = 65533;
const char STRACE[] = "/usr/bin/strace";

#define NEEDS_OTHER_USERS()                                                                                  \
    do {                                                                                                     \
        if (geteuid() != 0) GTEST_SKIP() << "acting as other users needs root (fork and setresuid to 65534)"; \
        const std::string why_not = out_of_reach({OTHER, THIRD}, dir);                                       \
        if (!why_not.empty()) GTEST_SKIP() << why_not;                                                       \
    } while (0)

#define NEEDS_STRACE() \
    if (access(STRACE, X_OK) != 0) GTEST_SKIP() << STRACE << " is missing (Debian package strace)"

bool exists(const std::string& file) {
    struct stat st;
    return lstat(file.c_str(), &st) == 0;
}

bool has_text(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) n++;
    return n;
}

struct OUTPUTS {
    std::vector<uint8> wad, swd, tga;
    bool operator==(const OUTPUTS& o) const { return wad == o.wad && swd == o.swd && tga == o.tga; }
};

// One call of the traced main process: its name and its number among the
// calls of that name, as strace counts them for an injection.
struct CALL {
    std::string name;
    int when = 0;
    std::string line;
};

// The main process's calls in a trace of "strace -f -o".
std::vector<CALL> main_calls(const std::string& trace) {
    std::ifstream in(trace);
    std::string line, main_pid;
    std::map<std::string, int> counts;
    std::vector<CALL> calls;
    std::string pid, name;
    while (std::getline(in, line)) {
        if (!strace_call_line(line, pid, name)) continue;
        if (main_pid.empty()) main_pid = pid;
        if (pid != main_pid) continue;
        calls.push_back({name, ++counts[name], line});
    }
    return calls;
}

class JournalTest : public ScriptBuildTest {
protected:
    void SetUp() override {
        ScriptBuildTest::SetUp();
        // a's robot is textured from another sheet: another texture page.
        const TEXTURE_INFO map16 = {0, 16 * 256 - 1, 16 * 256 - 1};
        NodeShape textured;
        textured.word = 1;
        make_project({textured, {}}, {map16}, "fire.tga");
        save_project("firebot");
        write_text(path("game.was"), script_a);
        write_text(path("game.WAS"), script_b);
    }
    OUTPUTS outputs() const {
        auto bytes = [&](const char* name) {
            struct stat st;
            return stat(path(name).c_str(), &st) == 0 && S_ISREG(st.st_mode) ? read_bytes(path(name)) : std::vector<uint8>();
        };
        return {bytes("game.WAD"), bytes("game.SWD"), bytes("game.TGA")};
    }
    std::string which(const OUTPUTS& now) const {
        auto one = [&](const std::vector<uint8>& got, const std::vector<uint8>& of_a, const std::vector<uint8>& of_b) {
            return got == of_a ? "a" : got == of_b ? "b" : got.empty() ? "none" : "other";
        };
        return std::string("WAD ") + one(now.wad, a.wad, b.wad) + ", SWD " + one(now.swd, a.swd, b.swd) + ", TGA " +
               one(now.tga, a.tga, b.tga);
    }
    // The two scripts' sets, each built alone; the folder then holds a's.
    void build_both_alone() {
        PROGRAM_RUN r = program("game.WAS");
        ASSERT_EQ(r.status, 0) << r.output;
        b = outputs();
        r = program("game.was");
        ASSERT_EQ(r.status, 0) << r.output;
        a = outputs();
        ASSERT_FALSE(a.wad == b.wad);
        ASSERT_FALSE(a.swd == b.swd);
        const std::vector<uint8> log = read_bytes(path("stower.log"));
        ASSERT_FALSE(a.tga == b.tga) << std::string(log.begin(), log.end()) << r.output;
        ASSERT_FALSE(a.tga.empty());
    }
    // Entries of the folder whose names start so.
    std::vector<std::string> entries(const std::string& prefix) const {
        std::vector<std::string> found;
        DIR* d = opendir(dir.c_str());
        while (dirent* e = d ? readdir(d) : nullptr)
            if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) found.push_back(e->d_name);
        if (d) closedir(d);
        return found;
    }
    // Nothing of a commit is left: no record, staged file or second name.
    void expect_nothing_left() {
        EXPECT_TRUE(entries(".game.WAD.commit").empty()) << entries(".game.WAD.commit")[0];
        EXPECT_TRUE(entries(".kinetor-").empty()) << entries(".kinetor-")[0];
    }
    // A build of the WAD that fails once it has its turn (and so has settled
    // any record first).
    PROGRAM_RUN failing_build(const std::string& tmpdir, const RUN_OPTIONS& options = RUN_OPTIONS()) {
        // Builds into game.WAD too: the script's name with the extension WAD.
        write_text(path("game.wAs"), "ROBOT:missing.prk\r\n");
        chmod(path("game.wAs").c_str(), 0644);
        PROGRAM_RUN r = run_program({"game.wAs"}, dir, tmpdir, 60000, 0, {}, {}, options);
        std::remove(path("game.wAs").c_str());
        return r;
    }
    PROGRAM_RUN traced(const std::string& script, const std::vector<std::string>& strace_options) {
        RUN_OPTIONS o;
        o.program = STRACE;
        std::vector<std::string> args = {"-f", "-qq"};
        args.insert(args.end(), strace_options.begin(), strace_options.end());
        args.push_back(KINETOR_PROGRAM);
        args.push_back(script);
        return run_program(args, dir, dir, 60000, 0, {}, {}, o);
    }
    // The calls of a build of game.WAS from a's set, under more options.
    std::vector<CALL> calls_of_b(const std::vector<std::string>& more = {}) {
        const std::string trace = path("b.trace");
        std::vector<std::string> options = {"-o", trace, "-e", "trace=%file,%desc"};
        options.insert(options.end(), more.begin(), more.end());
        traced("game.WAS", options);
        std::vector<CALL> calls = main_calls(trace);
        std::remove(trace.c_str());
        return calls;
    }
    // Killed at the call (with the other injections), then a build that
    // fails and one of a's that succeeds: one build's whole set each time.
    void kill_then_settle(const CALL& at, const std::vector<std::string>& more) {
        SCOPED_TRACE("killed at " + at.name + " call " + std::to_string(at.when) + ": " + at.line);
        std::vector<std::string> options = {"-o", "/dev/null", "-e", "trace=%file,%desc"};
        options.insert(options.end(), more.begin(), more.end());
        options.push_back("-e");
        options.push_back("inject=" + at.name + ":signal=KILL:when=" + std::to_string(at.when));
        PROGRAM_RUN r = traced("game.WAS", options);
        ASSERT_NE(r.status, 0) << "the build was not stopped: " << r.output;
        r = failing_build(dir);
        EXPECT_EQ(r.status, 1) << r.output;
        const OUTPUTS now = outputs();
        EXPECT_TRUE(now == a || now == b) << which(now) << "\n" << r.output;
        kills++;
        kills_ending_new += now == b;
        r = program("game.was");
        ASSERT_EQ(r.status, 0) << r.output;
        ASSERT_TRUE(outputs() == a) << which(outputs()) << "\n" << r.output;
        expect_nothing_left();
    }
    std::string tmpdir_of(uid_t user, const std::string& name) {
        const std::string t = path(name);
        mkdir(t.c_str(), 0700);
        EXPECT_EQ(chown(t.c_str(), user, user), 0);
        return t;
    }
    // The folder shared the way mode says, the build's files user's own.
    void share_folder(mode_t mode, uid_t user) {
        ASSERT_EQ(chmod(dir.c_str(), mode), 0);
        for (const char* f : {"game.WAD", "game.SWD", "game.TGA", "stower.log", "objects.txt", "kinetor.log"}) {
            if (!exists(path(f))) write_text(path(f), "");
            ASSERT_EQ(chown(path(f).c_str(), user, user), 0) << f;
            ASSERT_EQ(chmod(path(f).c_str(), 0644), 0) << f;
        }
    }
    static RUN_OPTIONS as(uid_t user, const char* program = KINETOR_PROGRAM) {
        RUN_OPTIONS o;
        o.user = user;
        o.program = program;
        return o;
    }
    // A build of script held between its WAD's and its SWD's replacement and
    // killed there: its record stays, WAD new, SWD and preview old.
    void kill_between(const std::string& script, const std::string& tmpdir, uid_t user = uid_t(-1)) {
        const std::string hold = path("hold");
        bool killed = false;
        run_program({script}, dir, tmpdir, 60000, 0,
                    [&](pid_t pid) {
                        if (!killed && exists(hold)) {
                            kill(pid, SIGKILL);
                            killed = true;
                        }
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    },
                    {"KINETOR_HOLD_WAD_COMMIT=" + hold}, as(user, KINETOR_HELD_PROGRAM));
        ASSERT_TRUE(killed) << "the build never came between its replacements";
        std::remove(hold.c_str());
    }

    const std::string script_a = "ROBOT:firebot.prk\r\nFIRE:SPRITE0 TO SPRITE1   fire.tga\r\n";
    const std::string script_b = "GUARD:nullguard.prk\r\nROCK:rock.prk\r\nFIRE:SPRITE1   fire.tga\r\n";
    OUTPUTS a, b;
    int kills = 0, kills_ending_new = 0;
};

// --- Kills during a commit and during its rollback ----------------------------------------

TEST_F(JournalTest, AKillAtAnyCallOfTheCommitLeavesOneBuildsWholeSet) {
    NEEDS_STRACE();
    build_both_alone();
    if (HasFatalFailure()) return;
    const std::vector<CALL> calls = calls_of_b();
    ASSERT_TRUE(outputs() == b) << "the traced build did not build";
    ASSERT_EQ(program("game.was").status, 0);
    // From the first staged name to the last second name's removal.
    size_t first = calls.size(), last = 0;
    for (size_t i = 0; i < calls.size(); i++) {
        const bool staged = has_text(calls[i].line, ".new\"") && has_text(calls[i].line, "\".kinetor-");
        if (staged && first == calls.size()) first = i;
        if (has_text(calls[i].line, ".old\"")) last = i;
    }
    ASSERT_LT(first, last) << "no commit in the trace";
    for (size_t i = first; i <= last + 1 && i < calls.size(); i++) {
        kill_then_settle(calls[i], {});
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(kills_ending_new, 0) << "no kill left a record to finish";
    EXPECT_LT(kills_ending_new, kills) << "no kill came before the record";
    std::printf("%d kill points: %d ended with the killed build's set\n", kills, kills_ending_new);
}

TEST_F(JournalTest, AKillAtAnyCallOfTheRollbackAfterAFailedRenameLeavesOneBuildsWholeSet) {
    NEEDS_STRACE();
    build_both_alone();
    if (HasFatalFailure()) return;
    // The renames that put the staged files in place.
    std::vector<int> renames;
    for (const CALL& c : calls_of_b())
        if (c.name == "renameat" && has_text(c.line, ".new\", ") && has_text(c.line, "\"game."))
            renames.push_back(c.when);
    ASSERT_EQ(program("game.was").status, 0);
    ASSERT_EQ(renames.size(), 3u);
    for (size_t k = 0; k < renames.size(); k++) {
        const std::string eio = "inject=renameat:error=EIO:when=" + std::to_string(renames[k]);
        const std::vector<CALL> calls = calls_of_b({"-e", eio});
        ASSERT_TRUE(outputs() == a) << "rename " << k << " failed, but the old set is not back: " << which(outputs());
        size_t failed = calls.size(), last = 0;
        for (size_t i = 0; i < calls.size(); i++) {
            if (has_text(calls[i].line, "(INJECTED)") && failed == calls.size()) failed = i;
            if (has_text(calls[i].line, ".commit") || has_text(calls[i].line, ".old\"")) last = i;
        }
        ASSERT_LT(failed, last) << "no rollback after rename " << k;
        // strace keeps one injection per call: the later renames are reached
        // by a kill at the next call after them.
        for (size_t i = failed + 1; i <= last + 1 && i < calls.size(); i++) {
            if (calls[i].name == "renameat") continue;
            kill_then_settle(calls[i], {"-e", eio});
            if (HasFatalFailure()) return;
        }
    }
    std::printf("%d kill points during rollbacks: %d ended with the killed build's set\n", kills, kills_ending_new);
}

TEST_F(JournalTest, AKillDuringTheRollbackIsFinishedBackward) {
    // The SWD's rename fails, and the build dies while it goes back, with
    // the new WAD still in place: the record must then say "back", or the
    // next build would finish the new set with the SWD's staged file gone.
    NEEDS_STRACE();
    build_both_alone();
    if (HasFatalFailure()) return;
    int swd_rename = 0;
    for (const CALL& c : calls_of_b())
        if (c.name == "renameat" && has_text(c.line, ".new\", ") && has_text(c.line, "\"game.SWD\"")) swd_rename = c.when;
    ASSERT_EQ(program("game.was").status, 0);
    ASSERT_GT(swd_rename, 0);
    const std::string eio = "inject=renameat:error=EIO:when=" + std::to_string(swd_rename);
    // Killed as it takes away the preview's staged file, before the WAD's
    // old file is renamed back.
    const std::vector<CALL> calls = calls_of_b({"-e", eio});
    ASSERT_TRUE(outputs() == a);
    size_t injected = calls.size();
    const CALL* at = nullptr;
    for (size_t i = 0; i < calls.size(); i++) {
        if (has_text(calls[i].line, "(INJECTED)")) injected = i;
        if (i > injected && calls[i].name == "unlinkat" && has_text(calls[i].line, "\".kinetor-") &&
            has_text(calls[i].line, ".new\"") && !at)
            at = &calls[i + 1];  // the SWD's goes first, then the preview's
    }
    ASSERT_TRUE(at && at->name == "unlinkat") << (at ? at->line : "no staged file taken away");
    PROGRAM_RUN r = traced("game.WAS", {"-o", "/dev/null", "-e", "trace=%file,%desc", "-e", eio, "-e",
                                        "inject=unlinkat:signal=KILL:when=" + std::to_string(at->when)});
    ASSERT_NE(r.status, 0);
    ASSERT_TRUE(outputs().wad == b.wad && outputs().tga == a.tga) << which(outputs());
    const std::vector<std::string> records = entries(".game.WAD.commit-");
    ASSERT_EQ(records.size(), 1u);
    const std::vector<uint8> record = read_bytes(path(records[0]));
    ASSERT_GE(record.size(), 12u);
    EXPECT_EQ(record[8], 1) << "the record does not say it goes back";
    r = failing_build(dir);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_TRUE(outputs() == a) << which(outputs());
    expect_nothing_left();
}

// --- Records a later build overtook ---------------------------------------------------------

struct OVERTAKEN_CASE {
    const char* what;
    bool killed_by_root;  // else by user 65534, and root builds next
};
const OVERTAKEN_CASE overtaken_cases[] = {
    {"root killed, then another user builds", true},
    {"another user killed, then root builds", false},
};

class OvertakenRecordTable : public JournalTest, public ::testing::WithParamInterface<OVERTAKEN_CASE> {};

TEST_P(OvertakenRecordTable, TheLaterWholeSetIsKept) {
    NEEDS_OTHER_USERS();
    build_both_alone();
    if (HasFatalFailure()) return;
    const bool by_root = GetParam().killed_by_root;
    const uid_t killer = by_root ? uid_t(-1) : OTHER, next = by_root ? OTHER : uid_t(-1);
    share_folder(0777, by_root ? 0 : OTHER);
    for (const char* f : {"game.WAD", "game.SWD", "game.TGA", "stower.log", "objects.txt", "kinetor.log"})
        ASSERT_EQ(chmod(path(f).c_str(), 0666), 0);
    const std::string killer_tmp = by_root ? dir : tmpdir_of(OTHER, "tmp-other");
    const std::string next_tmp = by_root ? tmpdir_of(OTHER, "tmp-other") : dir;
    kill_between("game.WAS", killer_tmp, killer);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(outputs().wad == b.wad && outputs().swd == a.swd) << which(outputs());
    ASSERT_EQ(entries(".game.WAD.commit-").size(), 1u);

    // The record is not the next builder's: left alone, and said so once.
    PROGRAM_RUN r = run_program({"game.was"}, dir, next_tmp, 60000, 0, {}, {}, as(next));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(count_of(r.output, "Left alone, as no commit record of this user's builds of game.WAD:"), 1u) << r.output;
    EXPECT_TRUE(has_text(r.output, by_root ? "owned by user 0" : "user 65534")) << r.output;
    EXPECT_TRUE(outputs() == a) << which(outputs());

    // The killer's next build fails: its record must not turn a's set back.
    RUN_OPTIONS killer_options = as(killer);
    r = failing_build(killer_tmp, killer_options);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_TRUE(outputs() == a) << which(outputs());
    EXPECT_TRUE(entries(".game.WAD.commit").empty()) << entries(".game.WAD.commit")[0];
    // And one that succeeds writes its own set.
    r = run_program({"game.WAS"}, dir, killer_tmp, 60000, 0, {}, {}, killer_options);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(outputs() == b) << which(outputs());
}

INSTANTIATE_TEST_SUITE_P(Table, OvertakenRecordTable, ::testing::ValuesIn(overtaken_cases), NameFromWhat());

TEST_F(JournalTest, ARecordOfTheEarlierVersionIsFinishedForward) {
    // As the earlier version left it: killed with the WAD in place, the SWD
    // and the preview staged, a record of version 2 under the fixed name.
    build_both_alone();
    if (HasFatalFailure()) return;
    write_bytes(path("game.WAD"), b.wad);
    const std::string swd = save_temporary_stem("game.SWD") + "AAAAAA.new";
    const std::string tga = save_temporary_stem("game.TGA") + "BBBBBB.new";
    write_bytes(path(swd), b.swd);
    write_bytes(path(tga), b.tga);
    ByteWriter out;
    out.bytes("WADC", 4);
    out.u32(2);
    out.u32(2);
    for (const std::string& staged : {swd, tga}) {
        const std::string target = staged == swd ? "game.SWD" : "game.TGA";
        struct stat st;
        ASSERT_EQ(stat(path(staged).c_str(), &st), 0);
        out.u32(uint32(staged.size()));
        out.bytes(staged.data(), staged.size());
        out.u32(uint32(target.size()));
        out.bytes(target.data(), target.size());
        out.u64(uint64_t(st.st_ino));
    }
    write_bytes(path(".game.WAD.commit"), out.buf);
    PROGRAM_RUN r = failing_build(dir);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_TRUE(outputs() == b) << which(outputs());
    expect_nothing_left();
}

// --- Records, names and locks another user planted ------------------------------------------

enum PLANTED_KIND { PLANT_RECORD, PLANT_LINK, PLANT_FIFO, PLANT_FOLDER };
struct PLANTED_CASE {
    const char* what;
    const char* name;
    PLANTED_KIND kind;
    bool is_record;  // said to be left alone
};
const PLANTED_CASE planted_cases[] = {
    {"a record at the fixed name", ".game.WAD.commit", PLANT_RECORD, true},
    {"a link at the fixed name", ".game.WAD.commit", PLANT_LINK, true},
    {"a FIFO at the fixed name", ".game.WAD.commit", PLANT_FIFO, true},
    {"a folder at the fixed name", ".game.WAD.commit", PLANT_FOLDER, true},
    {"a record at a name of the new form", ".game.WAD.commit-AAAAAA", PLANT_RECORD, true},
    {"a FIFO at a name of the new form", ".game.WAD.commit-BBBBBB", PLANT_FIFO, true},
    {"a file at the old temporary name", ".game.WAD.commit.new", PLANT_RECORD, false},
    {"a folder at the old temporary name", ".game.WAD.commit.new", PLANT_FOLDER, false},
    {"a FIFO at the old temporary name", ".game.WAD.commit.new", PLANT_FIFO, false},
    {"a link at a temporary name of the new form", ".game.WAD.commit-CCCCCC.new", PLANT_LINK, false},
};

class PlantedRecordTable : public JournalTest, public ::testing::WithParamInterface<PLANTED_CASE> {};

TEST_P(PlantedRecordTable, TheOwnersBuildWritesTheNewSet) {
    NEEDS_OTHER_USERS();
    const PLANTED_CASE& c = GetParam();
    build_both_alone();
    if (HasFatalFailure()) return;
    // The team folder is sticky: the owner of the WAD (65534) cannot remove
    // what 65533 planted.
    share_folder(01777, OTHER);
    const std::string planted = path(c.name);
    ASSERT_EQ(as_user(THIRD,
                      [&] {
                          if (c.kind == PLANT_LINK) return symlink(path("game.was").c_str(), planted.c_str()) == 0 ? 0 : 1;
                          if (c.kind == PLANT_FIFO) return mkfifo(planted.c_str(), 0666) == 0 ? 0 : 1;
                          if (c.kind == PLANT_FOLDER) return mkdir(planted.c_str(), 0777) == 0 ? 0 : 1;
                          // A record as a build writes one, naming a staged SWD of theirs.
                          const std::string staged = save_temporary_stem("game.SWD") + "CCCCCC.new";
                          int fd = open(path(staged).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
                          if (fd < 0 || write(fd, "theirs", 6) != 6) return 1;
                          struct stat st;
                          fstat(fd, &st);
                          close(fd);
                          ByteWriter out;
                          out.bytes("WADC", 4);
                          out.u32(2);
                          out.u32(1);
                          out.u32(uint32(staged.size()));
                          out.bytes(staged.data(), staged.size());
                          out.u32(8);
                          out.bytes("game.SWD", 8);
                          out.u64(uint64_t(st.st_ino));
                          fd = open(planted.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                          return fd >= 0 && write(fd, out.buf.data(), out.buf.size()) == ssize_t(out.buf.size()) ? 0 : 1;
                      }),
              0);
    struct stat before;
    ASSERT_EQ(lstat(planted.c_str(), &before), 0);
    const std::string tmp = tmpdir_of(OTHER, "tmp-owner");
    PROGRAM_RUN r = run_program({"game.WAS"}, dir, tmp, 30000, 0, {}, {}, as(OTHER));
    ASSERT_TRUE(r.finished) << "the build hung: " << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(outputs() == b) << which(outputs());
    EXPECT_EQ(count_of(r.output, "Left alone"), c.is_record ? 1u : 0u) << r.output;
    if (c.is_record) {
        EXPECT_TRUE(has_text(r.output, c.name)) << r.output;
        EXPECT_TRUE(has_text(r.output, "user 65533")) << r.output;
    }
    EXPECT_FALSE(has_text(r.output, "File exists")) << r.output;
    struct stat after;
    ASSERT_EQ(lstat(planted.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the planted file was replaced";
    // And a second build says it again and builds again.
    r = run_program({"game.was"}, dir, tmp, 30000, 0, {}, {}, as(OTHER));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(outputs() == a) << which(outputs());
}

INSTANTIATE_TEST_SUITE_P(Table, PlantedRecordTable, ::testing::ValuesIn(planted_cases), NameFromWhat());

enum LOCK_KIND { LOCK_MADE_UNDER_UMASK_077, LOCK_CLOSED, LOCK_LINK, LOCK_FIFO };
struct LOCK_CASE {
    const char* what;
    LOCK_KIND kind;
    int status;
    const char* says;  // besides the owner, for a refusal
};
const LOCK_CASE lock_cases[] = {
    {"a lock a team member made under umask 077", LOCK_MADE_UNDER_UMASK_077, 0, nullptr},
    {"a lock closed to others", LOCK_CLOSED, 1, "have them run chmod 0666 on it (or remove it)"},
    {"a lock link another user planted", LOCK_LINK, 1, "is a link another user planted, no lock file"},
    {"a FIFO at the lock's name", LOCK_FIFO, 1, "is a FIFO, no lock file"},
};

class LockTable : public JournalTest, public ::testing::WithParamInterface<LOCK_CASE> {};

TEST_P(LockTable, AnotherUsersLockOpensOrIsNamedWithItsOwner) {
    NEEDS_OTHER_USERS();
    const LOCK_CASE& c = GetParam();
    // A fresh team folder: no lock yet.
    const std::string team = path("team");
    ASSERT_EQ(mkdir(team.c_str(), 01777), 0);
    ASSERT_EQ(chmod(team.c_str(), 01777), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(std::system(("find '" + dir + "' -maxdepth 1 -type f -exec cp {} '" + team + "/' \\; && chmod a+r '" + team +
                           "'/*").c_str()),
              0);
    const std::string lock = team + "/.game.WAD.lock";
    const std::string third_tmp = tmpdir_of(THIRD, "tmp-third"), other_tmp = tmpdir_of(OTHER, "tmp-other");
    if (c.kind == LOCK_MADE_UNDER_UMASK_077) {
        const mode_t old = umask(077);
        PROGRAM_RUN r = run_program({"game.was"}, team, third_tmp, 60000, 0, {}, {}, as(THIRD));
        umask(old);
        ASSERT_EQ(r.status, 0) << r.output;
        for (const std::string& made : {lock, team + "/.stower.log.lock"}) {
            struct stat st;
            ASSERT_EQ(stat(made.c_str(), &st), 0) << made;
            EXPECT_EQ(st.st_mode & 0777, 0666u) << made;
            EXPECT_EQ(st.st_uid, THIRD) << made;
        }
        // The team member's outputs, made open to the team, for the next build.
        for (const char* f : {"game.WAD", "game.SWD", "game.TGA", "stower.log", "objects.txt", "kinetor.log"})
            as_user(THIRD, [&] { return chmod((team + "/" + f).c_str(), 0666); });
        // In a sticky folder another user replaces none of these: a folder open without the sticky bit.
        ASSERT_EQ(chmod(team.c_str(), 0777), 0);
    } else {
        ASSERT_EQ(as_user(THIRD,
                          [&] {
                              if (c.kind == LOCK_LINK) return symlink("/etc/shadow", lock.c_str()) == 0 ? 0 : 1;
                              if (c.kind == LOCK_FIFO) return mkfifo(lock.c_str(), 0666) == 0 ? 0 : 1;
                              umask(077);
                              const int fd = open(lock.c_str(), O_RDONLY | O_CREAT | O_EXCL, 0600);
                              return fd >= 0 ? 0 : 1;
                          }),
                  0);
    }
    const auto start = std::chrono::steady_clock::now();
    PROGRAM_RUN r = run_program({"game.was"}, team, other_tmp, 30000, 0, {}, {}, as(OTHER));
    ASSERT_TRUE(r.finished) << "the build hung: " << r.output;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_FALSE(has_text(r.output, "Waiting")) << r.output;
    EXPECT_FALSE(has_text(r.output, "Too many levels of symbolic links")) << r.output;
    if (c.says) {
        EXPECT_TRUE(has_text(r.output, "ERROR: Cannot take the WAD's turn\n.game.WAD.lock")) << r.output;
        EXPECT_TRUE(has_text(r.output, c.says)) << r.output;
        EXPECT_TRUE(has_text(r.output, "user 65533")) << r.output;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LockTable, ::testing::ValuesIn(lock_cases), NameFromWhat());

// --- Errors that are no one's doing ----------------------------------------------------------

TEST_F(JournalTest, AnErrorOnTheLockTryIsThatErrorAndNoWait) {
    NEEDS_STRACE();
    build_both_alone();
    if (HasFatalFailure()) return;
    // The non-blocking tries on the WAD's lock and the log's.
    int wad_try = 0, log_try = 0;
    std::string wad_fd, log_fd;
    for (const CALL& c : calls_of_b()) {
        const size_t result = c.line.rfind("= ");
        if (c.name == "openat" && has_text(c.line, "\".game.WAD.lock\"")) wad_fd = c.line.substr(result + 2);
        if (c.name == "openat" && has_text(c.line, "\".stower.log.lock\"")) log_fd = c.line.substr(result + 2);
        if (c.name == "flock" && !wad_fd.empty() && !wad_try && has_text(c.line, "flock(" + wad_fd + ", LOCK_EX|LOCK_NB)"))
            wad_try = c.when;
        if (c.name == "flock" && !log_fd.empty() && !log_try && has_text(c.line, "flock(" + log_fd + ", LOCK_EX|LOCK_NB)"))
            log_try = c.when;
    }
    ASSERT_EQ(program("game.was").status, 0);
    ASSERT_TRUE(wad_try && log_try) << wad_fd << " " << log_fd;
    for (int when : {wad_try, log_try}) {
        SCOPED_TRACE(when);
        PROGRAM_RUN r = traced("game.WAS", {"-o", "/dev/null", "-e", "trace=%file,%desc", "-e",
                                            "inject=flock:error=EIO:when=" + std::to_string(when)});
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_FALSE(has_text(r.output, "Waiting")) << r.output;
        EXPECT_TRUE(has_text(r.output, when == wad_try ? "ERROR: Cannot take the WAD's turn\n.game.WAD.lock: I/O error"
                                                       : "ERROR: Cannot take the turn of the build log\n.stower.log.lock: "
                                                         "I/O error"))
            << r.output;
        EXPECT_TRUE(outputs() == a);
    }
}

TEST_F(JournalTest, AnErrorOnAStatInTheCommitIsNamed) {
    NEEDS_STRACE();
    build_both_alone();
    if (HasFatalFailure()) return;
    // Every stat of a staged name or a target from the first staged name on.
    std::vector<CALL> stats;
    bool in_commit = false;
    for (const CALL& c : calls_of_b()) {
        in_commit = in_commit || (has_text(c.line, ".new\"") && has_text(c.line, "\".kinetor-"));
        if (has_text(c.line, ".commit-")) break;  // the record: from here a failure rolls back
        if (in_commit && c.name == "newfstatat" && has_text(c.line, "AT_SYMLINK_NOFOLLOW")) stats.push_back(c);
    }
    ASSERT_EQ(program("game.was").status, 0);
    ASSERT_GE(stats.size(), 3u);
    for (const CALL& c : stats) {
        SCOPED_TRACE(c.line);
        PROGRAM_RUN r = traced("game.WAS", {"-o", "/dev/null", "-e", "trace=%file,%desc", "-e",
                                            "inject=newfstatat:error=EIO:when=" + std::to_string(c.when)});
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_TRUE(has_text(r.output, ": I/O error")) << r.output;
        EXPECT_FALSE(has_text(r.output, "is not in the folder of")) << r.output;
        EXPECT_TRUE(outputs() == a) << which(outputs());
    }
}

// --- Long names -------------------------------------------------------------------------------

TEST(WadLockName, FitsEveryWadNameAndKeepsTodaysFormWhereItFits) {
    EXPECT_EQ(wad_lock_name("game.WAD"), ".game.WAD.lock");
    const std::string fits(249, 'w'), longer(250, 'w'), longest(255, 'w'), other(254, 'v');
    EXPECT_EQ(wad_lock_name(fits), "." + fits + ".lock");
    EXPECT_LE(wad_lock_name(longer).size(), size_t(NAME_MAX));
    EXPECT_EQ(wad_lock_name(longer).size(), wad_lock_name(longest).size());
    EXPECT_NE(wad_lock_name(longest), wad_lock_name(other + "x"));
    EXPECT_NE(wad_lock_name(longest), wad_lock_name(longer));
}

TEST_F(JournalTest, AWadNameOf255BytesBuildsAndResumesAfterAKill) {
    // The longest script name whose WAD name fits: 251 bytes and ".WAS".
    const std::string stem(251, 'g');
    write_text(path(stem + ".was"), script_a);
    write_text(path(stem + ".WAS"), script_b);
    auto set_of = [&] {
        return OUTPUTS{exists(path(stem + ".WAD")) ? read_bytes(path(stem + ".WAD")) : std::vector<uint8>(),
                       exists(path(stem + ".SWD")) ? read_bytes(path(stem + ".SWD")) : std::vector<uint8>(),
                       exists(path(stem + ".TGA")) ? read_bytes(path(stem + ".TGA")) : std::vector<uint8>()};
    };
    PROGRAM_RUN r = program(stem + ".WAS");
    ASSERT_EQ(r.status, 0) << r.output;
    const OUTPUTS long_b = set_of();
    ASSERT_FALSE(long_b.wad.empty() || long_b.swd.empty() || long_b.tga.empty());
    r = program(stem + ".was");
    ASSERT_EQ(r.status, 0) << r.output;
    const OUTPUTS long_a = set_of();
    ASSERT_FALSE(long_a.wad == long_b.wad);
    EXPECT_EQ(entries(".kinetor-wad-").size(), 1u) << "the lock's short name";

    kill_between(stem + ".WAS", dir);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(set_of().wad == long_b.wad && set_of().swd == long_a.swd);
    ASSERT_EQ(entries(".kinetor-wad-").size(), 2u) << "the lock and the record";
    // A build of that WAD that fails: the killed build's set, finished.
    write_text(path(stem + ".wAs"), "ROBOT:missing.prk\r\n");
    r = program(stem + ".wAs");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_TRUE(set_of() == long_b);
    EXPECT_EQ(entries(".kinetor-wad-").size(), 1u) << "the record is still there";
    EXPECT_TRUE(entries(".kinetor-").size() == 1u);
}

}  // namespace
