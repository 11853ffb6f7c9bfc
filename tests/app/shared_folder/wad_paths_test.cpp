// Where writes land: every part of a path is resolved, and a link another
// user made in a folder others can write is refused wherever it lies; the
// write then goes through the folder it landed in. A build whose written
// files are one file, or one of the files it reads, is refused before it
// writes anything.
#include "app/wad_script_build_fixture.h"
#include "app/shared_folder/other_users.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <functional>
#include <map>

#include "platform/byte_io.h"
#include "winsys/files.h"
#include "winsys/requesters.h"

namespace {

const uid_t BUILDER = 65534, PLANTER = 65533;

std::string owner_words(uid_t uid) {
    const struct passwd* pw = getpwuid(uid);
    return pw ? pw->pw_name : "uid " + std::to_string(unsigned(uid));
}

bool exists(const std::string& file) {
    struct stat st;
    return lstat(file.c_str(), &st) == 0;
}

// Every entry of a folder, with its bytes (a link: its text): what a test
// holds the folder to.
std::map<std::string, std::string> folder_contents(const std::string& folder, const std::string& skip = "") {
    std::map<std::string, std::string> found;
    DIR* d = opendir(folder.c_str());
    while (dirent* e = d ? readdir(d) : nullptr) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || name == skip || name.compare(0, 16, ".program-output-") == 0) continue;
        const std::string file = folder + "/" + name;
        struct stat st;
        if (lstat(file.c_str(), &st) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
            char target[PATH_MAX];
            const ssize_t n = readlink(file.c_str(), target, sizeof target);
            found[name] = "link to " + std::string(target, size_t(n > 0 ? n : 0));
        } else if (S_ISREG(st.st_mode)) {
            const std::vector<uint8> b = read_bytes(file);
            found[name] = std::string(b.begin(), b.end());
        } else {
            found[name] = "folder";
        }
    }
    if (d) closedir(d);
    return found;
}

// --- The resolution on its own ------------------------------------------------------

struct LANDING_CASE {
    const char* what;
    const char* path;
    int error;            // 0: lands
    const char* landed;   // the path as the user knows it
};
const LANDING_CASE landing_cases[] = {
    {"a plain path", "a/b/f.dat", 0, "a/b/f.dat"},
    {"the user's own folder link mid-path", "to-b/f.dat", 0, "a/b/f.dat"},
    {"a link to a link, the last one absolute", "to-abs/f.dat", 0, "@/a/b/f.dat"},
    {"a last link to a file", "a/last", 0, "a/b/f.dat"},
    {"a last link to nothing lands on the link", "a/dangling", 0, "a/dangling"},
    {"a link leading up and back", "a/b/up/b/f.dat", 0, "a/b/../b/f.dat"},
    {"links in a loop", "loop1/f.dat", ELOOP, nullptr},
    {"a file mid-path", "a/b/f.dat/g", ENOTDIR, nullptr},
    {"a missing folder mid-path", "a/none/f.dat", ENOENT, nullptr},
    {"a path ending in a slash", "a/b/", EISDIR, nullptr},
};

class LandingTable : public ScriptBuildTest, public ::testing::WithParamInterface<LANDING_CASE> {};

TEST_P(LandingTable, FollowsLinksByHandPartByPart) {
    const LANDING_CASE& c = GetParam();
    ASSERT_EQ(mkdir(path("a").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(path("a/b").c_str(), 0700), 0);
    write_text(path("a/b/f.dat"), "x");
    ASSERT_EQ(symlink("a/b", path("to-b").c_str()), 0);
    ASSERT_EQ(symlink((dir + "/a/b").c_str(), path("abs-b").c_str()), 0);
    ASSERT_EQ(symlink("abs-b", path("to-abs").c_str()), 0);
    ASSERT_EQ(symlink("b/f.dat", path("a/last").c_str()), 0);
    ASSERT_EQ(symlink("nowhere/f.dat", path("a/dangling").c_str()), 0);
    ASSERT_EQ(symlink("..", path("a/b/up").c_str()), 0);
    ASSERT_EQ(symlink("loop2", path("loop1").c_str()), 0);
    ASSERT_EQ(symlink("loop1", path("loop2").c_str()), 0);
    LANDING at;
    errno = 0;
    const int landed = resolve_landing(c.path, at);
    if (c.error) {
        EXPECT_EQ(landed, 0);
        EXPECT_EQ(errno, c.error) << std::strerror(errno);
        EXPECT_EQ(at.folder, -1);
        return;
    }
    ASSERT_EQ(landed, 1) << std::strerror(errno);
    std::string expect = c.landed;
    if (expect[0] == '@') expect = dir + expect.substr(1);
    EXPECT_EQ(at.path, expect);
    EXPECT_EQ(at.name, name_of(expect));
    // The descriptor is the folder the path names.
    struct stat named;
    ASSERT_EQ(stat(folder_of(path(c.landed[0] == '@' ? expect.substr(dir.size() + 1) : expect)).c_str(), &named), 0);
    EXPECT_EQ(at.folder_stat.st_ino, named.st_ino);
    EXPECT_TRUE(landing_refusal().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, LandingTable, ::testing::ValuesIn(landing_cases), NameFromWhat());

// A folder renamed and replaced between the resolution and the commit: the
// file still lands in the folder that was resolved, and nothing reaches the
// folder put in its place.
TEST_F(ScriptBuildTest, AFolderSwappedAfterTheResolutionRedirectsNothing) {
    ASSERT_EQ(mkdir(path("out").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(path("private").c_str(), 0700), 0);
    write_text(path("out/game.WAD"), "old");
    write_text(path("private/game.WAD"), "private");
    for (bool named : {false, true}) {
        SCOPED_TRACE(named ? "a named stage" : "an unnamed stage");
        SAVE_STAGE stage;
        ASSERT_EQ(stage_save(path("out/game.WAD").c_str(), "new", 3, stage), 1);
        if (named) {
            ASSERT_EQ(name_stage(stage, ".new"), 1);
        }
        ASSERT_EQ(rename(path("out").c_str(), path("moved").c_str()), 0);
        ASSERT_EQ(symlink("private", path("out").c_str()), 0);
        ASSERT_EQ(commit_save(stage), 1);
        EXPECT_EQ(folder_contents(path("private")), (std::map<std::string, std::string>{{"game.WAD", "private"}}));
        EXPECT_EQ(folder_contents(path("moved")), (std::map<std::string, std::string>{{"game.WAD", "new"}}));
        ASSERT_EQ(unlink(path("out").c_str()), 0);
        ASSERT_EQ(rename(path("moved").c_str(), path("out").c_str()), 0);
        write_text(path("out/game.WAD"), "old");
    }
}

// A folder named by its descriptor (/proc/self/fd/N, as the private folder
// is) stays that folder when its name is swapped for a link; messages show
// its own path.
TEST_F(ScriptBuildTest, AFolderNamedByItsDescriptorIsWrittenThroughIt) {
    ASSERT_EQ(mkdir(path("private").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(path("elsewhere").c_str(), 0700), 0);
    const int fd = open(path("private").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string via = "/proc/self/fd/" + std::to_string(fd) + "/f.dat";
    LANDING at;
    ASSERT_EQ(resolve_landing(via.c_str(), at), 1) << std::strerror(errno);
    EXPECT_EQ(at.path, path("private/f.dat"));
    ASSERT_EQ(rename(path("private").c_str(), path("moved").c_str()), 0);
    ASSERT_EQ(symlink("elsewhere", path("private").c_str()), 0);
    EXPECT_EQ(save_file(via.c_str(), "new", 3), 3);
    close(fd);
    EXPECT_EQ(folder_contents(path("moved")), (std::map<std::string, std::string>{{"f.dat", "new"}}));
    EXPECT_TRUE(folder_contents(path("elsewhere")).empty());
    if (geteuid() != 0 || !out_of_reach({BUILDER}, dir).empty()) return;
    // The folder's own path closed to its user: only its descriptor reaches it.
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    EXPECT_EQ(as_user(BUILDER, [&] {
                  const std::string own = path("own");
                  if (mkdir(own.c_str(), 0700) != 0 || mkdir((own + "/private").c_str(), 0700) != 0) return 1;
                  const int held = open((own + "/private").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                  if (held < 0 || chmod(own.c_str(), 0) != 0) return 2;
                  const std::string name = "/proc/self/fd/" + std::to_string(held) + "/f.dat";
                  if (save_file(name.c_str(), "new", 3) != 3) return 3;
                  return faccessat(held, "f.dat", F_OK, 0) == 0 ? 0 : 4;
              }),
              0);
}

// --- A folder link planted mid-path --------------------------------------------------

enum MAKER { MADE_BY_PLANTER, MADE_BY_BUILDER, MADE_BY_ROOT };
struct MID_PATH_CASE {
    const char* what;
    mode_t shared_mode;
    MAKER maker;
    bool build;  // a batch build, else an editor save (save_file)
};
const MID_PATH_CASE mid_path_cases[] = {
    {"another user's link in a 0777 folder, a build", 0777, MADE_BY_PLANTER, true},
    {"another user's link in a sticky 1777 folder, a build", 01777, MADE_BY_PLANTER, true},
    {"another user's link in a 0777 folder, a save", 0777, MADE_BY_PLANTER, false},
    {"another user's link in a sticky 1777 folder, a save", 01777, MADE_BY_PLANTER, false},
    {"the builder's own link, a build", 0777, MADE_BY_BUILDER, true},
    {"root's link, a build", 0777, MADE_BY_ROOT, true},
    {"the builder's own link, a save", 0777, MADE_BY_BUILDER, false},
    {"root's link, a save", 0777, MADE_BY_ROOT, false},
};

class MidPathTable : public ScriptBuildTest, public ::testing::WithParamInterface<MID_PATH_CASE> {};

TEST_P(MidPathTable, ALinkAnotherUserPlantedReachesNothing) {
    if (geteuid() != 0) GTEST_SKIP() << "acting as other users needs root (fork and setresuid to 65534 and 65533)";
    const MID_PATH_CASE& c = GetParam();
    const std::string why_not = out_of_reach({BUILDER, PLANTER}, dir);
    if (!why_not.empty()) GTEST_SKIP() << why_not;
    // The team's folder: the builder works in it, outputs go to shared/out
    // through the builder's own links; the builder's private folder beside it.
    write_text(path("game.was"), "ROBOT:robot.prk\r\nFIRE:SPRITE0 TO SPRITE1   fire.tga\r\n");
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    DIR* d = opendir(dir.c_str());
    while (dirent* e = d ? readdir(d) : nullptr)
        if (e->d_name[0] != '.') chmod(path(e->d_name).c_str(), 0666);
    if (d) closedir(d);
    const std::string shared = path("shared"), priv = path("private"), tmp = path("tmp");
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(chmod(shared.c_str(), c.shared_mode), 0);
    ASSERT_EQ(as_user(PLANTER, [&] {
                  return mkdir((shared + "/out").c_str(), 0777) == 0 && chmod((shared + "/out").c_str(), 0777) == 0 ? 0 : 1;
              }),
              0);
    ASSERT_EQ(as_user(BUILDER, [&] {
                  if (mkdir(priv.c_str(), 0700) != 0 || mkdir(tmp.c_str(), 0700) != 0) return 1;
                  for (const char* ext : {"WAD", "SWD", "TGA"}) {
                      const std::string name = std::string("game.") + ext;
                      const int fd = open((priv + "/" + name).c_str(), O_WRONLY | O_CREAT, 0600);
                      if (fd < 0 || write(fd, "private", 7) != 7) return 1;
                      close(fd);
                      if (symlink(("shared/out/" + name).c_str(), path(name).c_str()) != 0) return 1;
                  }
                  return 0;
              }),
              0);
    // shared/out replaced by a link to the private folder.
    const uid_t maker = c.maker == MADE_BY_PLANTER ? PLANTER : c.maker == MADE_BY_BUILDER ? BUILDER : 0;
    ASSERT_EQ(as_user(maker, [&] {
                  return rename((shared + "/out").c_str(), (shared + "/out.was").c_str()) == 0 &&
                                 symlink(priv.c_str(), (shared + "/out").c_str()) == 0
                             ? 0
                             : 1;
              }),
              0);
    const auto private_before = folder_contents(priv);
    const bool refused = c.maker == MADE_BY_PLANTER;
    const std::string link_text = "shared/out is a link another user made (its owner: " + owner_words(PLANTER) +
                                  ") in a folder others can write: it is not followed";
    if (c.build) {
        RUN_OPTIONS as_builder;
        as_builder.user = BUILDER;
        const PROGRAM_RUN r = run_program({"game.was"}, dir, tmp, 60000, 0, {}, {}, as_builder);
        ASSERT_TRUE(r.finished) << r.output;
        EXPECT_EQ(r.status, refused ? 1 : 0) << r.output;
        if (refused) {
            EXPECT_NE(r.output.find("ERROR: Cannot build the WAD\n" + link_text), std::string::npos) << r.output;
        }
    } else {
        // The save in a child as the builder; its box comes back through a pipe.
        int words[2];
        ASSERT_EQ(pipe(words), 0);
        const int saved = as_user(BUILDER, [&] {
            clear_box_log();
            const int ok = save_file(path("game.WAD").c_str(), "saved", 5) == 5;
            const std::string box = box_log().empty() ? "" : box_log().back();
            if (write(words[1], box.data(), box.size()) != ssize_t(box.size())) return 2;
            return ok ? 0 : 1;
        });
        close(words[1]);
        char text[4096];
        const ssize_t n = read(words[0], text, sizeof text);
        close(words[0]);
        const std::string box(text, size_t(n > 0 ? n : 0));
        EXPECT_EQ(saved, refused ? 1 : 0) << box;
        if (refused) {
            EXPECT_EQ(box, "  Permission denied\n" + path("game.WAD") + "\n" + dir + "/" + link_text);
        }
    }
    if (refused) {
        EXPECT_EQ(folder_contents(priv), private_before) << "the private folder was reached";
    } else {
        // The link is followed: the write lands in the folder it leads to.
        EXPECT_NE(folder_contents(priv).at("game.WAD"), "private");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MidPathTable, ::testing::ValuesIn(mid_path_cases), NameFromWhat());

// kinetor.log is written line by line through the same resolution: a link
// another user put in its place (in a sticky folder of theirs, where the
// builder can neither remove it nor is kept from following it) is never
// written through, and a lost log line does not stop the build.
TEST_F(ScriptBuildTest, AnotherUsersLinkNamedKinetorLogIsNeverWrittenThrough) {
    if (geteuid() != 0) GTEST_SKIP() << "acting as other users needs root (fork and setresuid to 65534 and 65533)";
    const std::string why_not = out_of_reach({BUILDER, PLANTER}, dir);
    if (!why_not.empty()) GTEST_SKIP() << why_not;
    write_text(path("game.was"), "ROBOT:robot.prk\r\n");
    unlink(path("kinetor.log").c_str());
    DIR* d = opendir(dir.c_str());
    while (dirent* e = d ? readdir(d) : nullptr)
        if (e->d_name[0] != '.') chmod(path(e->d_name).c_str(), 0666);
    if (d) closedir(d);
    ASSERT_EQ(chown(dir.c_str(), PLANTER, PLANTER), 0);
    ASSERT_EQ(chmod(dir.c_str(), 01777), 0);
    const std::string priv = path("private"), tmp = path("tmp");
    ASSERT_EQ(as_user(BUILDER, [&] {
                  if (mkdir(priv.c_str(), 0700) != 0 || mkdir(tmp.c_str(), 0700) != 0) return 1;
                  const int fd = open((priv + "/notes").c_str(), O_WRONLY | O_CREAT, 0600);
                  return fd >= 0 && write(fd, "mine", 4) == 4 && close(fd) == 0 ? 0 : 1;
              }),
              0);
    ASSERT_EQ(as_user(PLANTER, [&] { return symlink((priv + "/notes").c_str(), path("kinetor.log").c_str()) == 0 ? 0 : 1; }),
              0);
    RUN_OPTIONS as_builder;
    as_builder.user = BUILDER;
    const PROGRAM_RUN r = run_program({"game.was"}, dir, tmp, 60000, 0, {}, {}, as_builder);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(folder_contents(priv), (std::map<std::string, std::string>{{"notes", "mine"}}));
    struct stat st;
    ASSERT_EQ(lstat(path("kinetor.log").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link itself is kept";
    ASSERT_EQ(chown(dir.c_str(), 0, 0), 0);
}

// --- One set of files ---------------------------------------------------------------

struct OVERLAP_CASE {
    const char* what;
    const char* argument;  // what the build is given
    const char* script;    // the file saved with the script's lines, or null
    const char* from;      // a link of the user's own made under this name,
    const char* to;        // leading here (or null)
    const char* says;
};
const OVERLAP_CASE overlap_cases[] = {
    {"a script game.WAD built as game.wad", "game.wad", "game.WAD", nullptr, nullptr,
     "the script game.wad is the build's own game.WAD"},
    {"a script game.SWD built as game.swd", "game.swd", "game.SWD", nullptr, nullptr,
     "the script game.swd is the build's own game.SWD"},
    {"a script stower.log built as STOWER.LOG", "STOWER.LOG", "stower.log", nullptr, nullptr,
     "the script STOWER.LOG is the build's own stower.log"},
    {"a script objects.txt", "objects.txt", "objects.txt", nullptr, nullptr,
     "the script objects.txt is the build's own objects.txt"},
    {"a script objects.txt built as Objects.TXT", "Objects.TXT", "objects.txt", nullptr, nullptr,
     "the script Objects.TXT is the build's own objects.txt"},
    {"a script kinetor.log", "kinetor.log", "kinetor.log", nullptr, nullptr,
     "the script kinetor.log is the build's own kinetor.log"},
    {"a script reached through the user's link objects.txt", "game.was", nullptr, "objects.txt", "game.was",
     "the script game.was is the build's own objects.txt"},
    {"game.WAD a link to stower.log", "game.was", nullptr, "game.WAD", "stower.log",
     "game.WAD and stower.log are one file: the build would write both into it"},
    {"game.SWD a link to game.WAD", "game.was", nullptr, "game.SWD", "game.WAD",
     "game.WAD and game.SWD are one file"},
    {"game.WAD a link to kinetor.log", "game.was", nullptr, "game.WAD", "kinetor.log",
     "game.WAD and kinetor.log are one file"},
    {"game.WAD a link to objects.txt", "game.was", nullptr, "game.WAD", "objects.txt",
     "game.WAD and objects.txt are one file"},
    {"a project's section a link to stower.log", "game.was", nullptr, "robot.RNG", "stower.log",
     "stower.log is robot.RNG, which the build reads: it would write over it"},
    {"a sprite sheet a link to game.SWD", "game.was", nullptr, "fire.tga", "game.SWD",
     "game.SWD is fire.tga, which the build reads: it would write over it"},
};

class OverlapTable : public ScriptBuildTest, public ::testing::WithParamInterface<OVERLAP_CASE> {};

TEST_P(OverlapTable, IsRefusedBeforeAnythingIsWritten) {
    const OVERLAP_CASE& c = GetParam();
    const std::string lines = "ROBOT:robot.prk\r\nFIRE:SPRITE0 TO SPRITE1   fire.tga\r\n";
    write_text(path("game.was"), lines);
    const std::string tmp = path("tmp");
    ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
    // A whole build first, so every file the build writes is there.
    PROGRAM_RUN r = run_program({"game.was"}, dir, tmp);
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_TRUE(exists(path("kinetor.log")) && exists(path("objects.txt")) && exists(path("robot.RNG")));
    if (c.script) write_text(path(c.script), lines);
    if (c.from) {
        ASSERT_EQ(unlink(path(c.from).c_str()), 0);
        ASSERT_EQ(symlink(c.to, path(c.from).c_str()), 0);
    }
    const auto before = folder_contents(dir, "tmp");
    r = run_program({c.argument}, dir, tmp, 20000);
    ASSERT_TRUE(r.finished) << "the build did not end: " << r.output;
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(std::string("ERROR: Cannot build the WAD\n") + c.says), std::string::npos) << r.output;
    EXPECT_EQ(folder_contents(dir, "tmp"), before) << r.output;
}

INSTANTIATE_TEST_SUITE_P(Table, OverlapTable, ::testing::ValuesIn(overlap_cases), NameFromWhat());

// Make Wad in the editor refuses the same way, before objects.txt is written.
TEST_F(ScriptBuildTest, MakeWadRefusesAScriptThatIsItsOwnObjectsTxt) {
    write_text(path("objects.txt"), "ROBOT:robot.prk\r\n");
    const auto before = folder_contents(dir);
    batch_mode = 1;
    std::snprintf(path_buffer, PATH_CAPACITY, "objects.txt");
    clear_box_log();
    EXPECT_EQ(make_wad(), 0);
    ASSERT_FALSE(box_log().empty());
    EXPECT_NE(box_log().back().find("the script objects.txt is the build's own objects.txt"), std::string::npos)
        << box_log().back();
    EXPECT_EQ(folder_contents(dir), before);
}

}  // namespace
