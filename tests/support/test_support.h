// Shared test support: temporary working directories and golden images.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Set in a build under AddressSanitizer, where some tests do less.
#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ASAN 1
#endif
#endif

// A fresh working directory per test; the old one is restored afterwards.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string dir;      // absolute path of the temporary directory
    std::string old_dir;
    std::string path(const std::string& name) const { return dir + "/" + name; }
};

// Removes path and everything below it, also below folders made read-only.
void remove_tree(const std::string& path);

// The folder of files made by other programs (testdata/ of the shared
// folder beside the project), with sub appended. When it is not there the
// calling test is skipped with the reason on its output, unless
// KINETOR_REQUIRE_SHARED_DATA=1, which makes that a failure.
#define SHARED_TEST_DATA(var, sub)                                                        \
    std::string var;                                                                      \
    do {                                                                                  \
        std::string why_missing_;                                                         \
        if (!shared_test_data(sub, var, why_missing_)) {                                  \
            if (shared_test_data_required()) FAIL() << why_missing_;                      \
            GTEST_SKIP() << why_missing_ << " (set KINETOR_REQUIRE_SHARED_DATA=1 to fail)"; \
        }                                                                                 \
    } while (0)
bool shared_test_data(const std::string& sub, std::string& path, std::string& why_missing);
bool shared_test_data_required();

// Whole-file helpers for tests.
std::vector<uint8_t> read_bytes(const std::string& path);
void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);
void write_text(const std::string& path, const std::string& text);

// Lines of a text file without their line ends.
std::vector<std::string> file_lines(const std::string& path);

// While alive, writes past `bytes` fail (EFBIG): the files module ignores
// SIGXFSZ for every program that saves.
class FileSizeLimit {
public:
    explicit FileSizeLimit(uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok() const { return ok_; }

private:
    uint64_t saved_cur_ = 0, saved_max_ = 0;
    bool ok_ = false;
};

// Runs an independent reference check: /usr/bin/python3 <script> <input>,
// its output kept in <output>. Success when it exits 0 printing "OK".
::testing::AssertionResult reference_check(const std::string& script, const std::string& input,
                                           const std::string& output);

// Compares an 8-bit image with tests/golden/<name>.pgm (binary PGM).
// UPDATE_GOLDENS=1 rewrites the golden file instead.
::testing::AssertionResult matches_golden(const std::string& name, const uint8_t* pixels,
                                          int width, int height, int stride);

// Puts at path something a reader must refuse without waiting on it:
// "fifo" (no writer), "device" (a link to /dev/zero), "folder" or
// "link loop" (path and path + ".b" pointing at each other).
void make_unreadable_file(const std::string& path, const std::string& kind);
// Removes what make_unreadable_file put at path.
void remove_unreadable_file(const std::string& path);

// Kept crashers of one reader: the files <root>/<library>/crashers/<reader>-*
// in name order (root defaults to the tests folder).
struct CrasherFile {
    std::string name;
    std::vector<uint8_t> bytes;
};
std::vector<CrasherFile> crasher_files(const std::string& library, const std::string& reader,
                                       const std::string& root = KINETOR_TESTS_DIR);
// Passes every kept crasher of the reader to fn, each under a trace naming
// the file; a reader with none fails, so a misnamed folder is noticed.
void replay_crashers(const std::string& library, const std::string& reader,
                     const std::function<void(const std::vector<uint8_t>& bytes)>& fn);
