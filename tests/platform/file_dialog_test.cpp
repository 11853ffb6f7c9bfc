/*
 * Checks open_file_dialog through test_provider, a recording provider installed with
 * set_file_dialog_provider, and through scripted headless answers. The provider records what it is
 * handed and, as provider_log says, answers, scribbles then cancels, overruns the buffer or
 * changes directory. The tests check that the caller's path buffer changes only on a valid choice
 * and that the working directory comes back. They also check that the next dialog opens in the
 * last choice's folder and that scripted answers are used before the provider. file_dialog_filter
 * is tested apart, on title and pattern pairs.
 */
#include "platform/platform.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string cwd_now() {
    char buf[PATH_CAPACITY];
    // getcwd returns null when the directory does not fit the buffer; the empty string then makes
    // any comparison with dir fail.
    return getcwd(buf, sizeof buf) ? buf : "";
}

// Inputs are recorded at each call, and the other fields choose how the next call behaves; SetUp
// resets it to these defaults.
struct ProviderLog {
    int calls = 0;
    std::string title, path_in, folder;
    std::string answer;   // copied into the path when result is 1
    int result = 1;
    bool scribble = false; // writes into the buffer, then cancels
    bool unterminated = false;
    std::string chdir_to;
};
// test_provider takes no context argument, so its settings live in this global.
ProviderLog provider_log;

int test_provider(const char* title, char* path) {
    ProviderLog& p = provider_log;
    p.calls++;
    p.title = title;
    p.path_in = path;
    p.folder = shell.remembered_folder;
    // A provider that moves the process's working directory, as a real dialog may; the tests
    // expect open_file_dialog to leave it where it was.
    if (!p.chdir_to.empty() && chdir(p.chdir_to.c_str()) != 0) return 0;
    if (p.unterminated) {
        // All PATH_CAPACITY bytes filled with no terminator while claiming success, so the choice
        // must be refused.
        std::memset(path, 'x', PATH_CAPACITY);
        return 1;
    }
    if (p.scribble) {
        // The cancel test expects the caller's bytes intact despite this write.
        std::memset(path, 'y', 100);
        return 0;
    }
    if (p.result == 1) std::strcpy(path, p.answer.c_str());
    return p.result;
}

class FileDialog : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        headless_start();
        provider_log = ProviderLog();
        set_file_dialog_provider(test_provider);
        std::memset(path, 0x5A, sizeof path);  // bytes past the terminator must survive too
        std::strcpy(path, "*.PDM");
        // The snapshot path_unchanged compares all PATH_CAPACITY bytes against, the 0x5A tail
        // included.
        std::memcpy(before, path, sizeof path);
    }
    void TearDown() override {
        set_file_dialog_provider(nullptr);
        TempDirTest::TearDown();
    }
    bool path_unchanged() const { return std::memcmp(path, before, sizeof path) == 0; }
    char path[PATH_CAPACITY];
    char before[PATH_CAPACITY];
};

TEST_F(FileDialog, ProviderGetsTitleAndPathAndTheChoiceComesBack) {
    ASSERT_EQ(mkdir("models", 0700), 0);
    provider_log.answer = dir + "/models/robot.pdm";
    provider_log.chdir_to = dir + "/models";  // a provider that wanders off
    EXPECT_EQ(open_file_dialog("LOAD 3DS *.PDM FILE", path), 1);
    EXPECT_EQ(provider_log.calls, 1);
    EXPECT_EQ(provider_log.title, "LOAD 3DS *.PDM FILE");
    EXPECT_EQ(provider_log.path_in, "*.PDM");
    EXPECT_EQ(provider_log.folder, dir);  // the first dialog opens in the current directory
    EXPECT_STREQ(path, (dir + "/models/robot.pdm").c_str());
    EXPECT_EQ(cwd_now(), dir);

    // The next one opens where the last file was chosen; relative choices are
    // taken from the current directory.
    provider_log.chdir_to.clear();
    // A relative answer is taken from the current directory dir, so the remembered folder becomes
    // dir/models.
    provider_log.answer = "models/other.pdm";
    EXPECT_EQ(open_file_dialog("SAVE PDM", path), 1);
    EXPECT_EQ(provider_log.folder, dir + "/models");
    EXPECT_STREQ(shell.remembered_folder, (dir + "/models").c_str());
    // A choice with no directory part leaves the remembered folder as it was.
    provider_log.answer = "bare.pdm";
    EXPECT_EQ(open_file_dialog("SAVE PDM", path), 1);
    EXPECT_STREQ(shell.remembered_folder, (dir + "/models").c_str());
}

TEST_F(FileDialog, CancelLeavesThePathByteForByte) {
    provider_log.scribble = true;
    provider_log.chdir_to = "/";
    EXPECT_EQ(open_file_dialog("LOAD PDM", path), 0);
    EXPECT_TRUE(path_unchanged());
    EXPECT_EQ(cwd_now(), dir);
}

TEST_F(FileDialog, UnterminatedOrEmptyChoiceIsRefused) {
    provider_log.unterminated = true;
    EXPECT_EQ(open_file_dialog("LOAD PDM", path), 0);
    EXPECT_TRUE(path_unchanged());
    provider_log = ProviderLog();
    // An empty answer counts as a cancel: 0 comes back and path keeps its snapshot.
    provider_log.answer = "";
    EXPECT_EQ(open_file_dialog("LOAD PDM", path), 0);
    EXPECT_TRUE(path_unchanged());
}

TEST_F(FileDialog, ScriptedAnswersComeInOrderBeforeTheProvider) {
    headless_dialog_answer("first.pdm");
    headless_dialog_cancel();
    headless_dialog_answer("third.pdm");
    EXPECT_EQ(open_file_dialog("LOAD PDM", path), 1);
    EXPECT_STREQ(path, "first.pdm");
    // Snapshot again so the cancel is checked against first.pdm, not the SetUp contents.
    std::memcpy(before, path, sizeof path);
    EXPECT_EQ(open_file_dialog("LOAD PDM", path), 0);
    EXPECT_TRUE(path_unchanged());
    EXPECT_EQ(open_file_dialog("LOAD PDM", path), 1);
    EXPECT_STREQ(path, "third.pdm");
    EXPECT_EQ(provider_log.calls, 0);
    provider_log.answer = "from-provider.pdm";
    EXPECT_EQ(open_file_dialog("LOAD PDM", path), 1);  // answers used up: the provider again
    EXPECT_EQ(provider_log.calls, 1);
    set_file_dialog_provider(nullptr);
    EXPECT_EQ(open_file_dialog("LOAD PDM", path), 0);  // nobody to ask: cancelled
}

TEST_F(FileDialog, LongestPathIsTakenLongerIsRefused) {
    // PATH_CAPACITY - 1 characters plus the terminator fill the buffer exactly; PATH_CAPACITY
    // characters leave no room for it.
    std::string longest(PATH_CAPACITY - 1, 'a');
    std::string too_long(PATH_CAPACITY, 'b');
    headless_dialog_answer(too_long.c_str());
    headless_dialog_answer(longest.c_str());
    EXPECT_EQ(open_file_dialog("LOAD PDM", path), 0);
    EXPECT_TRUE(path_unchanged());
    EXPECT_EQ(open_file_dialog("LOAD PDM", path), 1);
    EXPECT_EQ(std::string(path), longest);
}

// The description is the title after its first word, so "LOAD " leaves nothing, while a title with
// no space, such as "AB" or "SAVE", stays whole. The extension follows the last dot of the path's
// final component, where either slash separates, and it is empty when that is a wildcard, missing,
// or at the end of the name.
TEST(FileDialogFilter, DescriptionAndExtensionFromTitleAndPath) {
    const struct { const char* title; const char* path; const char* description; const char* extension; } cases[] = {
        {"LOAD 3DS *.PDM FILE", "*.PDM", "3DS *.PDM FILE", "PDM"},
        {"SAVE", "*.PRK", "SAVE", "PRK"},
        {"AB", "x", "AB", ""},
        {"", "", "", ""},
        {"LOAD ", "*", "", ""},
        {"LOAD TGA", "*.*", "TGA", ""},
        {"LOAD TGA", "sheet", "TGA", ""},
        {"LOAD TGA", "art.v2/sheet", "TGA", ""},
        {"LOAD TGA", "art.v2/*.tga", "TGA", "tga"},
        {"LOAD TGA", "art\\*.TGA", "TGA", "TGA"},
        {"LOAD WAD SCRIPT", "/home/a/b.c.TXT", "WAD SCRIPT", "TXT"},
        {"LOAD TGA", "name.", "TGA", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << '"' << c.title << "\" \"" << c.path << '"');
        std::string description, extension;
        file_dialog_filter(c.title, c.path, description, extension);
        EXPECT_EQ(description, c.description);
        EXPECT_EQ(extension, c.extension);
    }
}

}  // namespace
