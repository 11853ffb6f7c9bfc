// An I/O error at each file call of one build of the example (a WAD, a
// sprite WAD and the preview), and a full quota or disk at each call that
// can meet one, injected by strace into the real program: a build that
// exits 0 wrote exactly a clean build's three files, one that exits 1 said
// why (a full quota or disk in the C library's words) and left the old
// three as they were.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "support/test_support.h"
#include "wad/program_run.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

const char STRACE[] = "/usr/bin/strace";

// The cases are dealt out to this many tests, each running a few builds at
// once. A build under the sanitizers takes twice as long again: there every
// other call is tried (the optimised run tries them all).
#ifdef UNDER_ASAN
enum { EVERY = 2 };
#else
enum { EVERY = 1 };
#endif
enum { SHARDS = 12, AT_ONCE = 2, RUN_LIMIT_MS = 60000 };

const char* const example_inputs[] = {"game.was", "objects.h", "sounds.txt", "effects.txt", "sparks.tga",
                                      "walker.INF", "walker.PAM", "walker.PRK", "walker.RNG", "walker.SPC",
                                      "walker.TGA"};
const char* const output_names[] = {"game.WAD", "game.SWD", "game.TGA"};

struct OUTPUTS {
    std::vector<uint8_t> file[3];
    bool operator==(const OUTPUTS& o) const {
        return file[0] == o.file[0] && file[1] == o.file[1] && file[2] == o.file[2];
    }
    bool operator!=(const OUTPUTS& o) const { return !(*this == o); }
};

OUTPUTS outputs_in(const std::string& folder) {
    OUTPUTS o;
    for (int i = 0; i < 3; i++) {
        struct stat st;
        const std::string p = folder + "/" + output_names[i];
        if (stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) o.file[i] = read_bytes(p);
    }
    return o;
}

// Which of the three files are those of want.
std::string same_as(const OUTPUTS& got, const OUTPUTS& want) {
    std::string text;
    for (int i = 0; i < 3; i++)
        text += std::string(output_names[i]) + (got.file[i] == want.file[i] ? " same, " : " differs, ");
    return text;
}

// One build of game.was in folder, TMPDIR its own, without a display; under
// strace when a call is named. The environment is made before the spawn.
struct BUILD_RUN {
    pid_t pid = -1;
    std::string folder, output;
    std::chrono::steady_clock::time_point start;
};

bool start_build(BUILD_RUN& run, const std::string& folder, const std::vector<std::string>& wrapper) {
    run.folder = folder;
    run.output = folder + ".out";
    const std::string tmp = folder + ".tmp";
    if (mkdir(tmp.c_str(), 0700) != 0 && errno != EEXIST) return false;
    std::vector<std::string> env;
    for (char** e = environ; *e; e++) {
        const std::string v = *e;
        if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0 || v.rfind("SDL_VIDEODRIVER=", 0) == 0 ||
            v.rfind("XDG_RUNTIME_DIR=", 0) == 0 || v.rfind("TMPDIR=", 0) == 0)
            continue;
        env.push_back(v);
    }
    env.push_back("TMPDIR=" + tmp);
    std::vector<std::string> args = wrapper;
    args.push_back(KINETOR_PROGRAM);
    args.push_back("game.was");
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, run.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    const int rc = posix_spawn(&run.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    run.start = std::chrono::steady_clock::now();
    return rc == 0;
}

// The exit status, -1 for a build that did not exit by itself in time.
int wait_build(BUILD_RUN& run) {
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(run.pid, &status, WNOHANG);
        if (done == run.pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (std::chrono::steady_clock::now() - run.start > std::chrono::milliseconds(RUN_LIMIT_MS)) {
            kill(-run.pid, SIGKILL);
            kill(run.pid, SIGKILL);
            waitpid(run.pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::string text_of(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One fault: the when-th call of this name by each process of the build.
// quota: the call can meet a full disk or quota (it writes to a file or
// makes a name in a folder), so EDQUOT and ENOSPC are tried on it too.
struct FAULT {
    std::string call;
    int when;
    bool quota;
};

// The error numbers tried: EIO at every call, the disk's at those that can meet it.
struct FAULT_ERROR {
    const char* name;
    const char* words;  // what an exit 1 must say, null for any message
    bool quota_only;
};
const FAULT_ERROR fault_errors[] = {
    {"EIO", nullptr, false},
    {"EDQUOT", "Disk quota exceeded", true},
    {"ENOSPC", "No space left on device", true},
};

// Calls that can meet a full disk or quota whatever their descriptor, and
// those that can only on a descriptor open for writing to a file.
bool makes_a_name(const std::string& call) {
    for (const char* c : {"mkdir", "mkdirat", "link", "linkat", "rename", "renameat", "renameat2", "symlink", "symlinkat",
                          "creat", "mknodat"})
        if (call == c) return true;
    return false;
}
bool writes_through_fd(const std::string& call) {
    for (const char* c : {"write", "pwrite64", "writev", "pwritev", "pwritev2", "fsync", "fdatasync", "ftruncate",
                          "fallocate", "close", "sync_file_range"})
        if (call == c) return true;
    return false;
}
bool opens_to_write(const std::string& line) {
    for (const char* flag : {"O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC", "O_TMPFILE"})
        if (line.find(flag) != std::string::npos) return true;
    return false;
}
// The call's first argument as a descriptor, -1 when it is none.
int first_fd(const std::string& line, size_t open) {
    const char* p = line.c_str() + open + 1;
    char* end = nullptr;
    const long fd = std::strtol(p, &end, 10);
    return end != p && (*end == ',' || *end == ')') ? int(fd) : -1;
}
// The call's result as a number, -1 for an error or none.
int result_of(const std::string& line) {
    const size_t eq = line.rfind(") = ");
    if (eq == std::string::npos) return -1;
    return std::atoi(line.c_str() + eq + 4);
}

class IoFaultSweep : public TempDirTest, public ::testing::WithParamInterface<std::tuple<int, int>> {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        if (access(STRACE, X_OK) != 0) GTEST_SKIP() << STRACE << " is missing (Debian package strace)";
        // The builds' folders on a memory file system where there is one:
        // the syncs of a few hundred builds then cost nothing.
        std::string base = dir;
        struct stat st;
        if (stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && access("/dev/shm", W_OK) == 0) base = "/dev/shm";
        std::string templ = base + "/kinetor-sweep-XXXXXX";
        ASSERT_NE(mkdtemp(&templ[0]), nullptr);
        work = templ;
        src = work + "/src";
        ASSERT_TRUE(fs::create_directory(src));
        for (const char* name : example_inputs)
            fs::copy_file(std::string(KINETOR_SOURCE_DIR) + "/examples/" + name, src + "/" + name);
    }
    void TearDown() override {
        if (!work.empty()) {
            std::error_code ignored;
            fs::remove_all(work, ignored);
        }
        TempDirTest::TearDown();
    }
    // A fresh copy of the inputs and the old files.
    std::string fresh(const std::string& name) {
        const std::string folder = work + "/" + name;
        fs::copy(src, folder, fs::copy_options::recursive);
        return folder;
    }
    void forget(const std::string& folder) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        fs::remove_all(folder + ".tmp", ignored);
        fs::remove(folder + ".out", ignored);
        fs::remove(folder + ".strace", ignored);
    }
    int build(const std::string& folder, const std::vector<std::string>& wrapper = {}) {
        BUILD_RUN run;
        if (!start_build(run, folder, wrapper)) return -2;
        return wait_build(run);
    }
    std::string work, src;
};

// The old files: another sheet's worth of sprites and other texels.
void make_old_inputs(const std::string& folder) {
    std::vector<uint8_t> tga = read_bytes(folder + "/walker.TGA");
    for (size_t i = 2000; i < tga.size(); i += 5) tga[i] ^= 0x55;
    write_bytes(folder + "/walker.TGA", tga);
    std::string script = text_of(folder + "/game.was");
    script.replace(script.find("SPRITE5"), 7, "SPRITE3");
    write_text(folder + "/game.was", script);
}

// The calls of a traced build after its start: per name, the numbers of the
// calls the main process makes from the reading of objects.h on, and those
// its helpers make (strace counts each process's calls apart).
std::vector<FAULT> calls_of_build(const std::string& trace) {
    std::ifstream in(trace);
    std::string line, main_pid;
    std::map<std::string, int> before, total;
    std::map<std::string, std::map<std::string, int>> helpers;
    // Per process: its descriptors open for writing to a file, and the
    // numbers of its calls of each name that can meet a full disk.
    std::map<std::string, std::map<int, bool>> writing;
    std::map<std::string, std::map<std::string, std::map<int, bool>>> quota;
    bool started = false;
    std::string pid, name;
    while (std::getline(in, line)) {
        if (!strace_call_line(line, pid, name)) continue;
        const size_t open = line.find('(');
        if (main_pid.empty()) main_pid = pid;
        // Memory maps and the program's own start are no file calls of the build.
        if (name == "mmap" || name == "execve") continue;
        std::map<int, bool>& fds = writing[pid];
        const int fd = first_fd(line, open), result = result_of(line);
        bool can_fill = makes_a_name(name);
        if (name == "openat" || name == "open") {
            can_fill = opens_to_write(line);
            if (result >= 0) fds[result] = can_fill;
        } else if (name == "dup" || name == "dup2" || name == "dup3" ||
                   (name == "fcntl" && line.find("F_DUPFD") != std::string::npos)) {
            if (result >= 0 && fd >= 0) fds[result] = fds[fd];
        } else if (writes_through_fd(name)) {
            can_fill = fd >= 0 && fds[fd];
            if (name == "close") fds.erase(fd);
        }
        const int number = (pid == main_pid ? total[name] : helpers[pid][name]) + 1;
        if (can_fill) quota[pid][name][number] = true;
        if (pid != main_pid) {
            helpers[pid][name]++;
            continue;
        }
        if (!started && line.find("\"objects.h\"") != std::string::npos) {
            started = true;
            before = total;
        }
        total[name]++;
    }
    std::vector<FAULT> faults;
    for (const auto& [name, n] : total)
        for (int k = before[name] + 1; k <= n; k++) faults.push_back({name, k, quota[main_pid][name][k]});
    std::map<std::string, int> helper_most;
    std::map<std::string, std::map<int, bool>> helper_quota;
    for (const auto& [pid, calls] : helpers)
        for (const auto& [name, n] : calls) {
            helper_most[name] = std::max(helper_most[name], n);
            for (int k = 1; k <= n; k++) helper_quota[name][k] = helper_quota[name][k] || quota[pid][name][k];
        }
    for (const auto& [name, n] : helper_most)
        for (int k = 1; k <= n; k++)
            if (k <= before[name]) faults.push_back({name, k, helper_quota[name][k]});  // not already a call of the main process's build
    return faults;
}

TEST_P(IoFaultSweep, EveryExitZeroWroteTheCleanFilesEveryExitOneKeptTheOld) {
    const int shard = std::get<0>(GetParam());
    const FAULT_ERROR& error = fault_errors[std::get<1>(GetParam())];
    // The old files, then the clean build's, traced.
    const std::string old_folder = fresh("old");
    make_old_inputs(old_folder);
    ASSERT_EQ(build(old_folder), 0) << text_of(old_folder + ".out");
    const OUTPUTS old = outputs_in(old_folder);
    for (int i = 0; i < 3; i++) fs::copy_file(old_folder + "/" + output_names[i], src + "/" + output_names[i]);
    forget(old_folder);

    const std::string clean_folder = fresh("clean");
    const std::string trace = work + "/clean.trace";
    ASSERT_EQ(build(clean_folder, {STRACE, "-f", "-qq", "-o", trace, "-e", "trace=%file,%desc"}), 0)
        << text_of(clean_folder + ".out");
    const OUTPUTS clean = outputs_in(clean_folder);
    for (int i = 0; i < 3; i++) ASSERT_FALSE(clean.file[i] == old.file[i]) << output_names[i] << " is the same in both";
    ASSERT_FALSE(clean.file[2].empty());
    forget(clean_folder);
    const std::vector<FAULT> all = calls_of_build(trace);
    ASSERT_GT(all.size(), 200u) << "the trace holds too few calls of the build";

    std::vector<FAULT> tried;
    for (const FAULT& f : all)
        if (f.quota || !error.quota_only) tried.push_back(f);
    std::vector<FAULT> mine;
    for (size_t i = size_t(shard) * EVERY; i < tried.size(); i += SHARDS * EVERY) mine.push_back(tried[i]);
    int exit_zero = 0, exit_one = 0;
    std::vector<std::pair<BUILD_RUN, FAULT>> running;
    size_t next = 0;
    auto check = [&](BUILD_RUN& run, const FAULT& f) {
        const int status = wait_build(run);
        const std::string what = f.call + " call " + std::to_string(f.when);
        const std::string said = text_of(run.output);
        const OUTPUTS now = outputs_in(run.folder);
        if (status == 0) {
            exit_zero++;
            EXPECT_TRUE(now == clean) << what << " failed, exit 0: " << same_as(now, clean) << "\n" << said;
        } else if (status == 1) {
            exit_one++;
            EXPECT_FALSE(said.empty()) << what << ": exit 1 without a word";
            EXPECT_TRUE(now == old) << what << " failed, exit 1: " << same_as(now, old) << "\n" << said;
            if (error.words) {
                EXPECT_NE(said.find(error.words), std::string::npos) << what << ": exit 1\n" << said;
            }
        } else {
            ADD_FAILURE() << what << ": the build ended with " << status << " (killed, crashed or hung)\n" << said;
        }
        // Every message in the system's words, naming files by the paths the user knows.
        for (const char* wrong : {"Unknown error", "Unknown Error", "/proc/self/fd"})
            EXPECT_EQ(said.find(wrong), std::string::npos) << what << ": exit " << status << "\n" << said;
        forget(run.folder);
    };
    while (next < mine.size() || !running.empty()) {
        while (next < mine.size() && running.size() < AT_ONCE) {
            const FAULT& f = mine[next];
            const std::string folder = fresh(f.call + "-" + std::to_string(f.when));
            BUILD_RUN run;
            const std::string inject = "inject=" + f.call + ":error=" + error.name + ":when=" + std::to_string(f.when);
            // Only traced calls are counted and injected into.
            ASSERT_TRUE(start_build(run, folder,
                                    {STRACE, "-f", "-qq", "-o", folder + ".strace", "-e", "trace=" + f.call, "-e", inject}));
            running.push_back({run, f});
            next++;
        }
        check(running.front().first, running.front().second);
        running.erase(running.begin());
    }
    std::printf("%zu faults (%s): %d builds exited 0, %d exited 1\n", mine.size(), error.name, exit_zero, exit_one);
}

INSTANTIATE_TEST_SUITE_P(Shards, IoFaultSweep,
                         ::testing::Combine(::testing::Range(0, int(SHARDS)),
                                            ::testing::Range(0, int(sizeof fault_errors / sizeof fault_errors[0]))),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                             return std::string(fault_errors[std::get<1>(info.param)].name) + "_" +
                                    std::to_string(std::get<0>(info.param));
                         });

}  // namespace
