// Faults found by trying the shared-folder rules as a hostile user would:
// each test holds one of them fixed.
#include "app/wad_script_build_fixture.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "winsys/files.h"

namespace {

const uid_t BUILDER = 65534, PLANTER = 65533;

void become(uid_t user) {
    if (setgroups(0, nullptr) != 0 || setresgid(user, user, user) != 0 || setresuid(user, user, user) != 0) _exit(99);
}

int as_user(uid_t user, const std::function<int()>& f) {
    const pid_t pid = fork();
    if (pid == 0) {
        become(user);
        _exit(f());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// In a folder others can write (no sticky bit), another user may swap his
// link with the builder's own at any moment (an atomic exchange of the two
// names): the link whose owner was checked must be the link that is read,
// so no resolution ever lands where the other user's link leads.
TEST_F(ScriptBuildTest, ALinkSwappedWhileItIsCheckedIsNeverFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "acting as other users needs root (fork and setresuid to 65534 and 65533)";
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    const std::string shared = path("shared"), good = path("a-longer-folder-name"), priv = path("private");
    ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
    ASSERT_EQ(mkdir(good.c_str(), 0777), 0);
    ASSERT_EQ(chmod(good.c_str(), 0777), 0);
    ASSERT_EQ(as_user(BUILDER,
                      [&] {
                          return mkdir(priv.c_str(), 0700) == 0 && symlink(good.c_str(), (shared + "/out").c_str()) == 0
                                     ? 0
                                     : 1;
                      }),
              0);
    ASSERT_EQ(as_user(PLANTER, [&] { return symlink(priv.c_str(), (shared + "/evil").c_str()) == 0 ? 0 : 1; }), 0);
    struct stat private_folder;
    ASSERT_EQ(stat(priv.c_str(), &private_folder), 0);

    const pid_t swapper = fork();
    if (swapper == 0) {
        become(PLANTER);
        const std::string out = shared + "/out", evil = shared + "/evil";
        for (;;) renameat2(AT_FDCWD, out.c_str(), AT_FDCWD, evil.c_str(), RENAME_EXCHANGE);
    }
    ASSERT_GT(swapper, 0);
    // 0: never reached the private folder, 1: reached it, 2: never resolved
    // through the builder's own link (the swap gave it no chance).
    const int result = as_user(BUILDER, [&] {
        const std::string through = shared + "/out/f.dat";
        int landed = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < end) {
            LANDING at;
            if (!resolve_landing(through.c_str(), at)) continue;
            if (at.folder_stat.st_ino == private_folder.st_ino && at.folder_stat.st_dev == private_folder.st_dev) return 1;
            landed++;
        }
        return landed > 0 ? 0 : 2;
    });
    kill(swapper, SIGKILL);
    waitpid(swapper, nullptr, 0);
    EXPECT_EQ(result, 0) << (result == 1 ? "a resolution followed the other user's link into the private folder"
                                         : "no resolution went through the builder's own link");
}

const char STRACE[] = "/usr/bin/strace";

// The example built in folder by the real program under strace with args;
// its output, and status, come back.
int build_example_under_strace(const std::string& folder, const std::string& tmp, const std::string& args,
                               std::string& output) {
    const std::string command = "cd '" + folder + "' && TMPDIR='" + tmp + "' " + STRACE + " -f -qq " + args + " " +
                                KINETOR_PROGRAM + " game.was > build.out 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(folder + "/build.out");
    std::stringstream text;
    text << in.rdbuf();
    output = text.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void copy_example(const std::string& to) {
    ASSERT_EQ(mkdir(to.c_str(), 0700), 0);
    for (const char* name : {"game.was", "objects.h", "sounds.txt", "effects.txt", "sparks.tga", "walker.INF",
                             "walker.PAM", "walker.PRK", "walker.RNG", "walker.SPC", "walker.TGA"}) {
        std::ifstream in(std::string(KINETOR_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
        std::ofstream out(to + "/" + name, std::ios::binary);
        out << in.rdbuf();
        ASSERT_TRUE(out.good()) << name;
    }
}

// A part of the WAD that cannot be read back while the WAD is written: the
// message names that part and its error, not the WAD, whose folder may be
// on another disk altogether.
TEST_F(ScriptBuildTest, APartThatCannotBeReadBackIsNamedNotTheWad) {
    if (access(STRACE, X_OK) != 0) GTEST_SKIP() << STRACE << " is missing (Debian package strace)";
    const std::string tmp = path("tmp"), clean = path("clean"), faulty = path("faulty");
    ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
    copy_example(clean);
    copy_example(faulty);
    // Which read of the build's own process is the first of the texels part
    // once it is opened the last time: the WAD is written from it then.
    std::string output;
    ASSERT_EQ(build_example_under_strace(clean, tmp, "-o '" + clean + "/trace' -e trace=openat,read", output), 0) << output;
    std::ifstream trace(clean + "/trace");
    std::string line, pid, part_fd;
    int reads = 0, at = 0;
    bool opened = false;
    std::string own, name;
    while (std::getline(trace, line)) {
        // strace pads short process numbers: the call is read by its form.
        if (!strace_call_line(line, own, name)) continue;
        if (pid.empty()) pid = own;
        if (own != pid) continue;
        const std::string arguments = line.substr(line.find('(') + 1);
        if (name == "read") {
            reads++;
            if (opened && arguments.compare(0, part_fd.size() + 1, part_fd + ",") == 0) at = reads, opened = false;
        } else if (arguments.find("/stower.tru\"") != std::string::npos && arguments.find(") = ") != std::string::npos) {
            part_fd = arguments.substr(arguments.rfind(") = ") + 4);
            opened = true;
        }
    }
    ASSERT_GT(at, 0) << "no read of the texels part in the trace";
    const int status = build_example_under_strace(
        faulty, tmp, "-o /dev/null -e inject=read:error=EIO:when=" + std::to_string(at), output);
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find("ERROR: Cannot create wad file!\n"), std::string::npos) << output;
    EXPECT_NE(output.find("/stower.tru: I/O error"), std::string::npos) << output;
    EXPECT_EQ(output.find("game.WAD: I/O error"), std::string::npos) << output;
    EXPECT_EQ(output.find("/proc/self/fd"), std::string::npos) << output;
}

}  // namespace
