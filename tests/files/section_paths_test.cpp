// Section paths: extensions and base names with either separator, a set
// made on Windows found in any letter case, whole-section reads, the fixed
// Windows folders and the private autosave folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <cstring>
#include <string>
#include <vector>

#include "files/files.h"
#include "winsys/files.h"
#include "support/fresh_files.h"
#include "support/test_support.h"

namespace {

// Each case runs through change_ext and keep_base_name, and the cases mix '/' and '\\'. Only a dot
// after the last separator of either kind starts an extension, so "dir.v1/robot" gains ".PRK".
// Only the last dot counts, so "a/b.c\\name.tar.gz" becomes "name.tar.PRK" with base "name.tar".
TEST(SectionPaths, ExtensionsAndBaseNamesTakeEitherSeparator) {
    struct CASE { const char* path; const char* with_prk; const char* base; };
    const CASE cases[] = {
        {"dir.v1/robot", "dir.v1/robot.PRK", "robot"},
        {"robot.", "robot.PRK", "robot"},
        {"graphics\\robot.prk", "graphics\\robot.PRK", "robot"},
        {"z:\\vornk\\graphics\\*.prk", "z:\\vornk\\graphics\\*.PRK", "*"},
        {"a/b.c\\name.tar.gz", "a/b.c\\name.tar.PRK", "name.tar"},
        {"/abs/path/robot.INF", "/abs/path/robot.PRK", "robot"},
    };
    for (const CASE& c : cases) {
        // change_ext edits the path in place, so each case first copies its text into a writable
        // buffer.
        char path[PATH_CAPACITY];
        std::snprintf(path, sizeof path, "%s", c.path);
        ASSERT_EQ(change_ext(path, "PRK"), 1) << c.path;
        EXPECT_STREQ(path, c.with_prk) << c.path;
        // The base starts as "old", so a call that wrote nothing would show. Every case here
        // expects 1 and a new name.
        char base[BASE_NAME_CHARS + 1] = "old";
        ASSERT_EQ(keep_base_name(c.path, base, sizeof base), 1) << c.path;
        EXPECT_STREQ(base, c.base) << c.path;
    }
}

// A base name that is too long is cut to fit the buffer, and the test expects its first 19
// letters. A path whose base is empty (trailing separator, only an extension, or empty text)
// returns 0 and leaves the buffer as it was.
TEST(SectionPaths, ANameLongerThanTheBaseNameIsCutAndAnEmptyOneKeepsTheOld) {
    char base[BASE_NAME_CHARS + 1] = "old";
    ASSERT_EQ(keep_base_name("x/abcdefghijklmnopqrstuvwxyz.prk", base, sizeof base), 1);
    EXPECT_STREQ(base, "abcdefghijklmnopqrs");
    for (const char* empty : {"dir/", ".prk", "graphics\\.PRK", ""}) {
        // Reset before each empty case so that a write by an earlier case cannot hide one here.
        std::strcpy(base, "old");
        EXPECT_EQ(keep_base_name(empty, base, sizeof base), 0) << empty;
        EXPECT_STREQ(base, "old") << empty;
    }
}

// Fixed "z:\\vornk\\" paths, in any letter case, lose that prefix and any "graphics\\" or
// "graphics\\wads\\" folder after it, so "Z:\\VORNK\\GRAPHICS\\WADS\\level1.wad" becomes
// "level1.wad". A relative path only has its '\\' turned to '/'. Any other drive is refused, even
// one with no separator after it.
TEST(SectionPaths, FixedWindowsFoldersMapHere) {
    // A null want marks a path that must return 0, leave out untouched and name the path in
    // problem.
    struct CASE { const char* path; const char* want; };  // null: refused
    const CASE cases[] = {
        {"z:\\vornk\\graphics\\*.prk", "*.prk"},
        {"Z:\\VORNK\\GRAPHICS\\WADS\\level1.wad", "level1.wad"},
        {"z:\\vornk\\sounds.txt", "sounds.txt"},
        {"graphics\\robot.prk", "graphics/robot.prk"},
        {"robot.prk", "robot.prk"},
        {"c:\\art\\robot.pdm", nullptr},
        {"d:robot.prk", nullptr},
    };
    for (const CASE& c : cases) {
        // out starts as "unchanged" so that a refused path can be seen to leave it alone.
        char out[PATH_CAPACITY] = "unchanged";
        std::string problem;
        EXPECT_EQ(map_fixed_path(c.path, out, sizeof out, problem), c.want ? 1 : 0) << c.path;
        EXPECT_STREQ(out, c.want ? c.want : "unchanged") << c.path;
        // problem must be empty exactly when the mapping succeeds, and filled on every refusal.
        EXPECT_EQ(problem.empty(), c.want != nullptr) << c.path;
        if (!c.want) { EXPECT_NE(problem.find(c.path), std::string::npos) << problem; }
    }
    // Once mapped, "robot.prk" needs 10 bytes with its terminator, and only 8 are given. The call
    // must fail with "Name too long" rather than cut the name.
    char tiny[8];
    std::string problem;
    EXPECT_EQ(map_fixed_path("z:\\vornk\\graphics\\robot.prk", tiny, sizeof tiny, problem), 0);
    EXPECT_NE(problem.find("Name too long"), std::string::npos);
}

// TMPDIR is pointed at this test's own folder after the winsys state is reset. private_dir is
// where the private folder is expected: "kinetor-" followed by the effective user id.
class SectionFilesTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        winsys_fresh_state();
        const char* tmp = std::getenv("TMPDIR");
        // old_tmpdir alone cannot tell unset from set-to-empty, so had_tmpdir keeps that
        // difference for TearDown.
        old_tmpdir = tmp ? tmp : "";
        had_tmpdir = tmp != nullptr;
        setenv("TMPDIR", dir.c_str(), 1);
        private_dir = dir + "/kinetor-" + std::to_string(geteuid());
    }
    void TearDown() override {
        // Puts TMPDIR back as it was, or removes it if it was unset, so that later tests see the
        // outside value.
        if (had_tmpdir) setenv("TMPDIR", old_tmpdir.c_str(), 1);
        else unsetenv("TMPDIR");
        TempDirTest::TearDown();
    }
    std::string old_tmpdir, private_dir;
    bool had_tmpdir = false;
};

// Six files named in mixed case, as made on Windows, are each reached by changing the extension of
// one lower-case "robot.prk" path. find_section_file must return the name as it is on disk, and
// both size and read must see all 8 bytes.
TEST_F(SectionFilesTest, AWindowsMadeSetIsFoundAsRobotPrkAndReadAsBinary) {
    const char* names[] = {"ROBOT.INF", "robot.tga", "Robot.Pam", "ROBOT.PRK", "robot.rng", "ROBOT.SPC"};
    const char* extensions[] = {"INF", "TGA", "PAM", "PRK", "RNG", "SPC"};
    for (int i = 0; i < 6; i++) {
        // Line ends and the DOS end-of-file byte must come through untouched.
        write_bytes(path(names[i]), {uint8('0' + i), 0x0D, 0x0A, 0x1A, 0x0A, 0x0D, 0x00, 0x1A});
    }
    char section[PATH_CAPACITY];
    // A single section path is reused, since each change_ext swaps only the extension and every
    // file shares the base "robot".
    std::snprintf(section, sizeof section, "%s", path("robot.prk").c_str());
    for (int i = 0; i < 6; i++) {
        ASSERT_EQ(change_ext(section, extensions[i]), 1);
        EXPECT_EQ(find_section_file(section), path(names[i])) << extensions[i];
        EXPECT_EQ(get_file_size(section), 8) << extensions[i];
        std::vector<uint8> bytes;
        std::string problem;
        ASSERT_EQ(read_section_file(section, bytes, problem), SECTION_READ) << problem;
        EXPECT_EQ(bytes, (std::vector<uint8>{uint8('0' + i), 0x0D, 0x0A, 0x1A, 0x0A, 0x0D, 0x00, 0x1A}));
    }
    // A '\' in the path is a separator here too.
    ASSERT_EQ(mkdir(path("graphics").c_str(), 0700), 0);
    write_bytes(path("graphics/ROBOT.PRK"), {1, 2, 3});
    // The path mixes '/' with '\\' and uses lower case, while the file on disk is
    // "graphics/ROBOT.PRK". A size of 3 shows that both the separator and the case were resolved.
    EXPECT_EQ(get_file_size((dir + "/graphics\\robot.prk").c_str()), 3);
    // Folders are found whatever their case too.
    ASSERT_EQ(mkdir(path("graphics/sub").c_str(), 0700), 0);
    write_bytes(path("graphics/sub/robot.prk"), {1, 2, 3, 4});
    // Every folder level, not only the file name, is matched whatever its case, and the result is
    // the name as stored on disk.
    EXPECT_EQ(find_section_file((dir + "/GRAPHICS\\SUB\\ROBOT.PRK").c_str()), path("graphics/sub/robot.prk"));
    EXPECT_EQ(get_file_size((dir + "/Graphics\\SUB\\ROBOT.PRK").c_str()), 4);
}

// Missing, empty, over-limit and unreadable files each give their own result. A missing file gives
// SECTION_MISSING with bytes cleared. The empty and over-limit files give SECTION_READ with the
// full size reported, and an unreadable one gives SECTION_FAILED with "path: reason".
TEST_F(SectionFilesTest, ReadsTellMissingFromUnreadableAndCutAtTheLimit) {
    // bytes and size start with junk (one element and -5), so the test shows that each call clears
    // or sets them.
    std::vector<uint8> bytes{9};
    std::string problem;
    sint64 size = -5;
    // size_t(-1) as the limit means no cut, and passing &size asks for the file's whole size.
    EXPECT_EQ(read_section_file(path("none.RNG").c_str(), bytes, problem, size_t(-1), &size), SECTION_MISSING);
    EXPECT_TRUE(bytes.empty());
    // get_file_size gives -1 for a file that is not there.
    EXPECT_EQ(get_file_size(path("none.RNG").c_str()), -1);

    write_bytes(path("empty.RNG"), {});
    EXPECT_EQ(read_section_file(path("empty.RNG").c_str(), bytes, problem, size_t(-1), &size), SECTION_READ);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(size, 0);

    write_bytes(path("big.RNG"), std::vector<uint8>(1000, 7));
    // A limit of 600 cuts the read to 600 bytes while size still reports 1000, so a caller can
    // tell that the read was cut.
    EXPECT_EQ(read_section_file(path("big.RNG").c_str(), bytes, problem, 600, &size), SECTION_READ);
    EXPECT_EQ(bytes.size(), 600u);
    EXPECT_EQ(size, 1000);

    struct CASE { const char* kind; const char* fault; };
    // Each kind is made under the same name and removed before the next, so one case never sees
    // another's leftover.
    const CASE cases[] = {{"folder", "Is a directory"}, {"fifo", "Not a regular file"},
                          {"device", "Not a regular file"}, {"link loop", "Too many levels of symbolic links"}};
    for (const CASE& c : cases) {
        make_unreadable_file(path("odd.SPC"), c.kind);
        problem.clear();
        EXPECT_EQ(read_section_file(path("odd.SPC").c_str(), bytes, problem), SECTION_FAILED) << c.kind;
        // The problem text is the path, then ": ", then the reason, with nothing else added.
        EXPECT_EQ(problem, path("odd.SPC") + ": " + c.fault) << c.kind;
        EXPECT_EQ(get_file_size(path("odd.SPC").c_str()), -1) << c.kind;
        remove_unreadable_file(path("odd.SPC"));
    }
}

// Two paths name the same folder when both stat and share device and inode numbers. Because stat
// follows links, a link counts as its target, and a missing path gives false.
bool same_folder(const std::string& x, const std::string& y) {
    struct stat a, b;
    return stat(x.c_str(), &a) == 0 && stat(y.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The folder is made under TMPDIR as a real directory, which lstat confirms, with mode 0700.
// autosave_path and the mapped "C:\\TEMP\\" path both land in it, and the mapped name keeps its
// extension as given.
TEST_F(SectionFilesTest, ThePrivateFolderIsMadeForThisUserOnly) {
    std::string folder, problem;
    ASSERT_EQ(private_temp_folder(folder, problem), 1) << problem;
    EXPECT_TRUE(same_folder(folder, private_dir)) << folder;
    struct stat st;
    ASSERT_EQ(lstat(private_dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Only the permission bits are compared, so the file type bits do not matter.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    char autosave[PATH_CAPACITY];
    ASSERT_EQ(autosave_path(autosave, sizeof autosave, problem), 1);
    EXPECT_EQ(name_of(autosave), "autosave.qvx");
    EXPECT_TRUE(same_folder(folder_of(autosave), private_dir));
    char mapped[PATH_CAPACITY];
    ASSERT_EQ(map_fixed_path("C:\\TEMP\\autosave.INF", mapped, sizeof mapped, problem), 1);
    EXPECT_EQ(name_of(mapped), "autosave.INF");
    EXPECT_TRUE(same_folder(folder_of(mapped), private_dir));
}

// Once opened, the folder is used through its descriptor: a rename of it,
// and a link put in its place, redirect nothing.
TEST_F(SectionFilesTest, ThePrivateFolderSwappedForALinkRedirectsNothing) {
    std::string folder, problem;
    ASSERT_EQ(private_temp_folder(folder, problem), 1) << problem;
    ASSERT_EQ(mkdir(path("theirs").c_str(), 0777), 0);
    ASSERT_EQ(rename(private_dir.c_str(), path("moved").c_str()), 0);
    // From here private_dir names a link to "theirs", while the real folder lives on as "moved".
    ASSERT_EQ(symlink(path("theirs").c_str(), private_dir.c_str()), 0);
    std::string again;
    ASSERT_EQ(private_temp_folder(again, problem), 1) << problem;
    ASSERT_EQ(save_file((again + "/note.txt").c_str(), "x", 1), 1);
    // The note written through the second path is in the renamed folder, so the path returned
    // still reaches the folder first opened.
    EXPECT_TRUE(std::ifstream(path("moved/note.txt")).good());
    EXPECT_FALSE(std::ifstream(path("theirs/note.txt")).good());
}

// Each planted case must make both private_temp_folder and autosave_path return 0 and leave their
// outputs as "unchanged". The problem must name the folder and then the fault.
TEST_F(SectionFilesTest, APlantedPrivateFolderIsRefused) {
    struct CASE { const char* what; const char* fault; };
    const CASE cases[] = {{"link", "is a symbolic link"}, {"file", "is not a folder"},
                          {"other user", "belongs to another user"},
                          {"open to others", "is open to other users: move it away and a new one is made"},
                          {"opened up while in use", "is open to other users: move it away and a new one is made"}};
    for (const CASE& c : cases) {
        const std::string what = c.what;
        std::string folder = "unchanged", problem;
        if (what == "link") {
            ASSERT_EQ(mkdir(path("elsewhere").c_str(), 0700), 0);
            ASSERT_EQ(symlink(path("elsewhere").c_str(), private_dir.c_str()), 0);
        } else if (what == "file") {
            write_bytes(private_dir, {1});
        } else if (what == "other user") {
            // Only a privileged run can give a folder to someone else.
            if (geteuid() != 0) continue;
            ASSERT_EQ(mkdir(private_dir.c_str(), 0700), 0);
            ASSERT_EQ(chown(private_dir.c_str(), 12345, 12345), 0);
        } else if (what == "open to others") {
            ASSERT_EQ(mkdir(private_dir.c_str(), 0700), 0);
            ASSERT_EQ(chmod(private_dir.c_str(), 0777), 0);
        } else {
            // This case first lets a good folder be made and then opens it to others with 0755, so
            // the later call must check again and not rely on the earlier success.
            ASSERT_EQ(private_temp_folder(folder, problem), 1) << problem;
            // Reset so that the failing call below can be seen not to write.
            folder = "unchanged";
            ASSERT_EQ(chmod(private_dir.c_str(), 0755), 0);
        }
        EXPECT_EQ(private_temp_folder(folder, problem), 0) << c.what;
        EXPECT_EQ(folder, "unchanged") << c.what;
        EXPECT_EQ(problem, "The autosave folder " + private_dir + " " + c.fault) << c.what;
        char autosave[PATH_CAPACITY] = "unchanged";
        EXPECT_EQ(autosave_path(autosave, sizeof autosave, problem), 0) << c.what;
        EXPECT_STREQ(autosave, "unchanged");
        struct stat st;
        // Picks out both "open to others" and "opened up while in use" by their first four
        // letters.
        if (what.compare(0, 4, "open") == 0) {
            // Never chmod-ed and then trusted.
            ASSERT_EQ(lstat(private_dir.c_str(), &st), 0);
            EXPECT_NE(st.st_mode & 077, 0u) << c.what;
        }
        // unlink removes a link or a file. If it fails, the entry is a folder and rmdir removes
        // it. "elsewhere" exists only in the link case, and otherwise rmdir just fails.
        if (unlink(private_dir.c_str()) != 0) rmdir(private_dir.c_str());
        rmdir(path("elsewhere").c_str());
    }
}

}  // namespace
