/*
 * Shared helpers for the tests. TempDirTest gives each test its own working folder under TMPDIR,
 * and remove_tree clears that folder afterwards even when a test left it read-only. Whole-file
 * reads and writes, golden PGM comparison, and the Python reference check all work on files on
 * disk. Kept crasher inputs are found by a name prefix and replayed in name order. FileSizeLimit
 * lowers RLIMIT_FSIZE while it lives and restores the saved limit in its destructor.
 */
#include "support/test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

void TempDirTest::SetUp() {
    char cwd[4096];
    // If getcwd fails, "." is kept in old_dir.
    old_dir = getcwd(cwd, sizeof cwd) ? cwd : ".";
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/kinetor-test-XXXXXX";
    // mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable, NUL-terminated copy.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back(0);
    // An ASSERT here stops the test when the folder cannot be made or entered.
    ASSERT_NE(mkdtemp(buf.data()), nullptr);
    dir = buf.data();
    ASSERT_EQ(chdir(dir.c_str()), 0);
}

void TempDirTest::TearDown() {
    // The test leaves the folder before removing it. The chdir result is consumed by the empty
    // body.
    if (!old_dir.empty() && chdir(old_dir.c_str()) != 0) {}
    if (!dir.empty()) remove_tree(dir);
}

void remove_tree(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Folders a test made read-only are opened again first: without root a
    // 0555 folder keeps what is in it.
    if (fs::is_directory(fs::symlink_status(path, ec))) {
        // owner_all is added to the top folder and to every subfolder reached, so that remove_all
        // can unlink their contents. Symlinked folders are skipped, so nothing outside the tree is
        // changed. Errors land in ec and are never thrown.
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        for (fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec))
            if (it->is_directory(ec) && !it->is_symlink(ec))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path, ec);
}

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    // The extra parentheses stop the line parsing as a function declaration. A missing file yields
    // an empty vector.
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void write_text(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

void make_unreadable_file(const std::string& path, const std::string& kind) {
    // If the path has no '/', npos + 1 wraps to 0 and base is the whole path.
    std::string base = path.substr(path.find_last_of('/') + 1);
    // The link loop uses bare names as targets, so path and path + ".b" resolve to each other
    // within one folder. An unknown kind is false and fails the EXPECT.
    bool made = kind == "fifo"        ? mkfifo(path.c_str(), 0600) == 0
                : kind == "device"    ? symlink("/dev/zero", path.c_str()) == 0
                : kind == "folder"    ? mkdir(path.c_str(), 0700) == 0
                : kind == "link loop" ? symlink((base + ".b").c_str(), path.c_str()) == 0 &&
                                            symlink(base.c_str(), (path + ".b").c_str()) == 0
                                      : false;
    EXPECT_TRUE(made) << kind << " at " << path;
}

void remove_unreadable_file(const std::string& path) {
    // unlink removes a fifo or a link, and rmdir is tried for a folder. The second unlink removes
    // the loop's partner and simply fails when there is none.
    if (unlink(path.c_str()) != 0) rmdir(path.c_str());
    unlink((path + ".b").c_str());
}

::testing::AssertionResult matches_golden(const std::string& name, const uint8_t* pixels,
                                          int width, int height, int stride) {
    std::string file = std::string(KINETOR_GOLDEN_DIR) + "/" + name + ".pgm";
    std::vector<uint8_t> img;
    img.reserve(size_t(width) * height);
    // Each row starts at y*stride, and only width bytes are copied, so any padding is dropped.
    for (int y = 0; y < height; y++) img.insert(img.end(), pixels + size_t(y) * stride, pixels + size_t(y) * stride + width);
    const char* upd = std::getenv("UPDATE_GOLDENS");
    if (upd && std::string(upd) == "1") {
        std::ofstream f(file, std::ios::binary);
        f << "P5\n" << width << " " << height << "\n255\n";
        f.write(reinterpret_cast<const char*>(img.data()), std::streamsize(img.size()));
        return ::testing::AssertionSuccess() << "golden rewritten";
    }
    std::ifstream f(file, std::ios::binary);
    if (!f) return ::testing::AssertionFailure() << "no golden " << file << " (run with UPDATE_GOLDENS=1)";
    std::string magic; int w = 0, h = 0, maxv = 0;
    f >> magic >> w >> h >> maxv;
    // Skips the single whitespace byte between maxval and the pixel data.
    f.get();
    if (magic != "P5" || w != width || h != height || maxv != 255)
        return ::testing::AssertionFailure() << "golden " << file << " has another size";
    std::vector<uint8_t> want(size_t(w) * h);
    f.read(reinterpret_cast<char*>(want.data()), std::streamsize(want.size()));
    for (size_t i = 0; i < want.size(); i++)
        if (want[i] != img[i])
            return ::testing::AssertionFailure() << "golden " << name << " differs first at x=" << i % w
                                                 << " y=" << i / w << ": want " << int(want[i]) << " got " << int(img[i]);
    return ::testing::AssertionSuccess();
}

std::vector<std::string> file_lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream f(path, std::ios::binary);
    std::string line;
    while (std::getline(f, line)) lines.push_back(line);
    return lines;
}

FileSizeLimit::FileSizeLimit(uint64_t bytes) {
    struct rlimit saved;
    // If getrlimit fails, ok_ stays false and the destructor restores nothing.
    if (getrlimit(RLIMIT_FSIZE, &saved) != 0) return;
    saved_cur_ = saved.rlim_cur;
    saved_max_ = saved.rlim_max;
    struct rlimit small = saved;
    // Only the soft limit is lowered. The hard limit is kept, so the destructor can raise the soft
    // limit back.
    small.rlim_cur = rlim_t(bytes);
    ok_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
}

FileSizeLimit::~FileSizeLimit() {
    struct rlimit saved;
    saved.rlim_cur = rlim_t(saved_cur_);
    saved.rlim_max = rlim_t(saved_max_);
    if (ok_) setrlimit(RLIMIT_FSIZE, &saved);
}

std::vector<CrasherFile> crasher_files(const std::string& library, const std::string& reader,
                                       const std::string& root) {
    std::vector<CrasherFile> found;
    std::error_code ec;
    std::filesystem::directory_iterator it(root + "/" + library + "/crashers", ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // An entry is kept only if it is a regular file whose name starts with reader followed by
        // "-". A missing folder sets ec, and the loop yields nothing.
        if (!it->is_regular_file() || name.compare(0, reader.size() + 1, reader + "-") != 0) continue;
        found.push_back({name, read_bytes(it->path().string())});
    }
    // Entries are sorted because the directory iteration order is unspecified.
    std::sort(found.begin(), found.end(), [](const CrasherFile& a, const CrasherFile& b) { return a.name < b.name; });
    return found;
}

void replay_crashers(const std::string& library, const std::string& reader,
                     const std::function<void(const std::vector<uint8_t>& bytes)>& fn) {
    std::vector<CrasherFile> files = crasher_files(library, reader);
    // An ASSERT here ends the test before fn runs even once.
    ASSERT_FALSE(files.empty()) << "no crashers named " << reader << "-* in tests/" << library << "/crashers";
    for (const CrasherFile& f : files) {
        SCOPED_TRACE(f.name);
        fn(f.bytes);
    }
}

::testing::AssertionResult reference_check(const std::string& script, const std::string& input,
                                           const std::string& output) {
    // The command runs through the shell, with stdout and stderr both sent to output. Success
    // needs exit status 0 and the text to be exactly "OK\n".
    std::string command = "/usr/bin/python3 " + script + " " + input + " > " + output + " 2>&1";
    int status = std::system(command.c_str());
    std::vector<uint8_t> out = read_bytes(output);
    std::string text(out.begin(), out.end());
    if (status == 0 && text == "OK\n") return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "reference check: " << text;
}

bool shared_test_data(const std::string& sub, std::string& path, std::string& why_missing) {
    // An empty sub names the shared folder itself.
    path = std::string(KINETOR_SHARED_DATA_DIR) + (sub.empty() ? "" : "/" + sub);
    struct stat st;
    // A plain file at the path counts as missing. Only a directory passes.
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    why_missing = "shared test data not found at " + path;
    return false;
}

bool shared_test_data_required() {
    const char* v = std::getenv("KINETOR_REQUIRE_SHARED_DATA");
    // Only the exact value "1" counts. Any other value, or none, means not required.
    return v && std::string(v) == "1";
}
