/*
 * Tests the program's file helpers against a scratch folder: whole-file loads, saves that replace
 * a file through a temporary, saves fed in pieces, named save stages, case-insensitive path
 * lookup, error box texts, file name joining, zeroed allocation and the tagged spare block.
 * FileTest builds on ScreenFileTest, which supplies dir and path(), and records each error box in
 * box_log(). Most tests check the return value, last_io_size, the box text "  <error>\n<path>" and
 * what is left in the folder. SpareBlock resets the shared files_state before and after each test,
 * because the block is read from and written to that global state.
 */
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/winsys_support.h"

namespace {

// Every error box answered at once; its text is in box_log().
class FileTest : public ScreenFileTest {
protected:
    // Queues 64 answers of 1, so each error box a test raises is answered at once and the test
    // never waits for input.
    void SetUp() override {
        ScreenFileTest::SetUp();
        for (int i = 0; i < 64; i++) box_script_answer(1);
    }
    // Gives an empty string when no box was shown, so a comparison fails plainly instead of
    // calling back() on an empty log.
    std::string last_box() const { return box_log().empty() ? std::string() : box_log().back(); }
    // Lists the test folder without "." and ".."; a folder that cannot be opened gives an empty
    // list. Tests use it to show that no temporary file was left beside the target.
    std::vector<std::string> folder_names() const {
        std::vector<std::string> names;
        DIR* d = opendir(dir.c_str());
        while (dirent* e = d ? readdir(d) : nullptr)
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
        if (d) closedir(d);
        return names;
    }
};

std::vector<uint8> bytes_of(const std::string& s) { return std::vector<uint8>(s.begin(), s.end()); }

}  // namespace

TEST_F(FileTest, LoadReadsTheWholeFileAndSetsTheSize) {
    write_text(path("m.pdm"), "PDM Mesh File.\n");
    // Starts at -1 so the check below proves the load set the size to 15 and did not leave an old
    // value.
    last_io_size = -1;
    uint8* data = load_file(path("m.pdm").c_str());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::memcmp(data, "PDM Mesh File.\n", 15), 0);
    EXPECT_EQ(last_io_size, 15);
    std::free(data);
    EXPECT_TRUE(box_log().empty());
}

TEST_F(FileTest, LoadFailuresShowOneBoxAndKeepTheSize) {
    write_text(path("empty"), "");
    ::mkdir(path("folder").c_str(), 0700);
    // Covers a missing file, an empty file, a folder, and a file under a missing folder. Each one
    // must fail with exactly one box.
    struct Case { std::string file; const char* error; } cases[] = {
        {path("missing.pdm"), "No such file or directory"},
        {path("empty"), "File is empty"},
        {path("folder"), "Is a directory"},
        {path("missing/x.pdm"), "No such file or directory"},
    };
    for (const Case& c : cases) {
        clear_box_log();
        last_io_size = 77;
        // ENOSPC is set before each call, so a box showing it would reveal a leftover errno rather
        // than the real failure.
        errno = ENOSPC;  // a stale error must not leak into the box
        EXPECT_EQ(load_file(c.file.c_str()), nullptr);
        ASSERT_EQ(box_log().size(), 1u) << c.file;
        EXPECT_EQ(last_box(), std::string("  ") + c.error + "\n" + c.file);
        // A failed load must leave last_io_size as it was, 77 here.
        EXPECT_EQ(last_io_size, 77);
    }
}

TEST_F(FileTest, ReadOnlyFileLoads) {
    write_text(path("ro.txt"), "read me");
    ASSERT_EQ(::chmod(path("ro.txt").c_str(), 0444), 0);
    uint8* data = load_file(path("ro.txt").c_str());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(last_io_size, 7);
    std::free(data);
}

TEST_F(FileTest, CallersBufferIsUsedAndATooSmallOneIsRefused) {
    write_text(path("ten"), "0123456789");
    uint8 buffer[16];
    // 0xAA marks every byte, so any write on refusal, or past the data on success, shows up.
    std::memset(buffer, 0xAA, sizeof buffer);
    // Capacity 9 is one short of the 10-byte file, so the load is refused and the buffer must stay
    // untouched. Capacity 10 fits exactly, and buffer[10] staying 0xAA shows that no terminator is
    // added.
    EXPECT_EQ(load_file(path("ten").c_str(), buffer, 9), nullptr);
    EXPECT_EQ(last_box(), "  File too large\n" + path("ten"));
    for (uint8 b : buffer) EXPECT_EQ(b, 0xAA);
    EXPECT_EQ(load_file(path("ten").c_str(), buffer, 10), buffer);
    EXPECT_EQ(std::memcmp(buffer, "0123456789", 10), 0);
    EXPECT_EQ(buffer[10], 0xAA);
}

TEST_F(FileTest, EveryPathComponentFallsBackToACaseInsensitiveMatch) {
    write_text(path("Mesh.PDM"), "abc");
    ::mkdir(path("sub").c_str(), 0700);
    write_text(path("sub/Robot.PRK"), "x");
    ::mkdir(path("sub/Deep").c_str(), 0700);
    write_text(path("sub/Deep/inner.txt"), "x");
    // Two folders one name apart in case: the smallest name is taken.
    ::mkdir(path("Twin").c_str(), 0700);
    ::mkdir(path("twin").c_str(), 0700);
    write_text(path("Twin/a.txt"), "x");
    write_text(path("twin/b.txt"), "x");
    // Parts that match nothing keep the spelling asked for, while earlier parts are still
    // resolved, as in "SUB/none/inner.txt" giving "sub/none/inner.txt". For "TWIN", both Twin and
    // twin match; 'T' (0x54) sorts before 't' (0x74), so Twin wins, but an exact "twin" is kept as
    // given.
    struct { const char* what; std::string asked, found; } cases[] = {
        {"exact", path("Mesh.PDM"), path("Mesh.PDM")},
        {"file case differs", path("mesh.pdm"), path("Mesh.PDM")},
        {"folder case differs", path("SUB/Robot.PRK"), path("sub/Robot.PRK")},
        {"both differ", path("SUB/ROBOT.prk"), path("sub/Robot.PRK")},
        {"nested", path("Sub/deep/INNER.TXT"), path("sub/Deep/inner.txt")},
        {"relative", "SUB/robot.prk", "sub/Robot.PRK"},
        {"relative with a dot", "./SUB/DEEP/inner.txt", "./sub/Deep/inner.txt"},
        {"missing file", path("nothing.pdm"), path("nothing.pdm")},
        {"missing file in a folder of other case", path("SUB/none.prk"), path("sub/none.prk")},
        {"missing folder", path("nofolder/Robot.PRK"), path("nofolder/Robot.PRK")},
        {"missing middle folder", path("SUB/none/inner.txt"), path("sub/none/inner.txt")},
        {"a file taken as a folder", path("mesh.pdm/x"), path("Mesh.PDM/x")},
        {"ambiguous folder", path("TWIN/a.txt"), path("Twin/a.txt")},
        {"ambiguous folder, exact", path("twin/b.txt"), path("twin/b.txt")},
    };
    for (const auto& c : cases) EXPECT_EQ(resolve_path_case(c.asked.c_str()), c.found) << c.what;
    // load_file goes through the same fallback, so mixed-case paths still load the 1-byte and
    // 3-byte files.
    uint8* data = load_file(path("SUB/deep/Inner.TXT").c_str());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(last_io_size, 1);
    std::free(data);
    data = load_file(path("MESH.pdm").c_str());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(last_io_size, 3);
    std::free(data);
}

TEST_F(FileTest, SaveIntoAMissingFolderFailsThenAGoodSaveWorks) {
    std::string bad = path("nofolder/out.prk");
    // A failed save must leave last_io_size at 5; only the good save sets it, to 4.
    last_io_size = 5;
    EXPECT_EQ(save_file(bad.c_str(), "data", 4), 0);
    EXPECT_EQ(last_box(), "  No such file or directory\n" + bad);
    EXPECT_EQ(last_io_size, 5);
    EXPECT_EQ(save_file(path("out.prk").c_str(), "data", 4), 4);
    EXPECT_EQ(last_io_size, 4);
    EXPECT_EQ(read_bytes(path("out.prk")), bytes_of("data"));
    // Only out.prk remains, so the save's temporary was renamed or removed.
    EXPECT_EQ(folder_names(), std::vector<std::string>{"out.prk"});  // no temporary left
}

TEST_F(FileTest, SaveReplacesAnOldFileAndKeepsItsMode) {
    write_text(path("p.inf"), "old contents that are longer");
    ASSERT_EQ(::chmod(path("p.inf").c_str(), 0640), 0);
    EXPECT_EQ(save_file(path("p.inf").c_str(), "new", 3), 3);
    EXPECT_EQ(read_bytes(path("p.inf")), bytes_of("new"));
    struct stat st;
    ASSERT_EQ(::stat(path("p.inf").c_str(), &st), 0);
    // Replacing the file must keep the old permission bits, 0640, and not the defaults of a new
    // file.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(FileTest, FailedWriteLeavesTheOldFileWhole) {
    std::vector<uint8> old(100);
    // The uint8 cast wraps i*3 modulo 256; for example i=90 gives 270, stored as 14.
    for (size_t i = 0; i < old.size(); i++) old[i] = uint8(i * 3);
    write_bytes(path("keep.prk"), old);
    // A file size limit makes the write fail part way; the program's own
    // handling of SIGXFSZ keeps it running.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    // With a 1000-byte limit, the 5000-byte write fails part way; the old 100 bytes must survive
    // whole.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::vector<uint8> big(5000, 0x55);
    sint32 result = save_file(path("keep.prk").c_str(), big.data(), big.size());
    // The limit is restored right after the call, so the reads and checks that follow, and later
    // tests, run without it.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(last_box(), "  File too large\n" + path("keep.prk"));
    EXPECT_EQ(read_bytes(path("keep.prk")), old);
    EXPECT_EQ(folder_names(), std::vector<std::string>{"keep.prk"});
}

namespace {
// Pieces of a text, at most `each` bytes a piece; the piece numbered
// fail_at gives up instead.
struct TextPieces {
    // Text handed out in pieces.
    std::string text;
    // each is the largest piece; at is the offset of the first byte not yet handed out.
    size_t each, at = 0;
    // count numbers the calls from 0. fail_at -1 never matches, because count only takes values
    // from 0 up.
    int count = 0, fail_at = -1;
};

// Returns each piece's length, and 0 once at reaches the end. For 36 bytes in pieces of 7, the
// calls give 7, 7, 7, 7, 7, 1 and then 0.
sint64 next_text_piece(void* context, const uint8** piece) {
    TextPieces& t = *static_cast<TextPieces*>(context);
    // The post-increment compares the call's own number, so fail_at 3 makes the fourth call fail
    // after 21 bytes, reporting ENOMEM with a -1 return.
    if (t.count++ == t.fail_at) {
        errno = ENOMEM;
        return -1;
    }
    const size_t n = std::min(t.each, t.text.size() - t.at);
    *piece = reinterpret_cast<const uint8*>(t.text.data() + t.at);
    t.at += n;
    return sint64(n);
}
}  // namespace

TEST_F(FileTest, SavesInPiecesWriteTheBytesInOrderOrKeepTheOldFile) {
    const std::string text = "0123456789abcdefghijklmnopqrstuvwxyz";
    struct Case {
        size_t announced, each;
        int fail_at;
        bool written;
        const char* box;
    } cases[] = {
        {36, 36, -1, true, nullptr},  {36, 5, -1, true, nullptr},           {36, 1, -1, true, nullptr},
        {40, 7, -1, false, "  I/O error\n"},  // fewer bytes than announced
        {30, 7, -1, false, "  I/O error\n"},  // more
        {36, 7, 3, false, "  Not enough memory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.announced << " announced, pieces of " << c.each);
        write_text(path("p.prk"), "old");
        clear_box_log();
        // Aggregate initialisation sets text and each; at and count keep their defaults of 0.
        TextPieces pieces{text, c.each};
        pieces.fail_at = c.fail_at;
        const sint32 result = save_file_pieces(path("p.prk").c_str(), c.announced, next_text_piece, &pieces);
        if (c.written) {
            EXPECT_EQ(result, 36);
            EXPECT_EQ(read_bytes(path("p.prk")), bytes_of(text));
            EXPECT_TRUE(box_log().empty());
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(read_bytes(path("p.prk")), bytes_of("old"));
            // c.box is a C string, so adding path() yields a std::string for the comparison.
            EXPECT_EQ(last_box(), c.box + path("p.prk"));
        }
        // Whether the save succeeds or fails, only p.prk may remain.
        EXPECT_EQ(folder_names(), std::vector<std::string>{"p.prk"});
    }
}

static std::string read_text(const std::string& file) {
    const std::vector<uint8_t> b = read_bytes(file);
    return std::string(b.begin(), b.end());
}

// A staged file named to outlast the program: beside its target, not taken
// by the clean-up of stale temporaries, renamed by a commit, gone with a discard.
TEST_F(FileTest, ANamedStageLastsUntilItIsCommittedOrDiscarded) {
    write_text(path("t.WAD"), "old");
    for (bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "commit" : "discard");
        SAVE_STAGE stage;
        // stage_save writes "new" into a stage, and name_stage gives it the ".new" suffix. The
        // target must stay "old" until a commit.
        ASSERT_EQ(stage_save(path("t.WAD").c_str(), "new", 3, stage), 1);
        ASSERT_EQ(name_stage(stage, ".new"), 1);
        // A name in the stage's folder, the target's.
        const std::string name = stage.temporary;
        // The name has no '/', so it lies in the target's folder, dir.
        ASSERT_EQ(name.find('/'), std::string::npos);
        const std::string named = dir + "/" + name;
        EXPECT_EQ(name.substr(0, save_temporary_stem("t.WAD").size()), save_temporary_stem("t.WAD"));
        EXPECT_EQ(name.substr(name.size() - 4), ".new");
        // The name starts with the save-temporary stem yet is not a save temporary, so the
        // clean-up of stale temporaries must leave it in place.
        EXPECT_FALSE(is_save_temporary(name.c_str()));
        remove_stale_save_temporaries(dir.c_str());
        EXPECT_EQ(read_text(named), "new");
        EXPECT_EQ(read_text(path("t.WAD")), "old");
        if (commit) {
            ASSERT_EQ(commit_save(stage), 1);
            EXPECT_EQ(read_text(path("t.WAD")), "new");
            // "old" is written back so the discard pass starts from the same state.
            write_text(path("t.WAD"), "old");
        } else {
            discard_save(stage);
            EXPECT_EQ(read_text(path("t.WAD")), "old");
        }
        struct stat st;
        // lstat failing shows the named file is gone after either a commit or a discard.
        EXPECT_NE(lstat(named.c_str(), &st), 0) << name << " left";
    }
    EXPECT_EQ(folder_names().size(), 1u);
}

TEST_F(FileTest, FilesOver2GiBAreRefused) {
    // A sparse file: nothing is allocated or read.
    {
        FILE* f = std::fopen(path("huge").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // 3 << 30 is 3 GiB. ftruncate makes the file sparse, so the test needs little disk space.
        ASSERT_EQ(ftruncate(fileno(f), off_t(3) << 30), 0);
        std::fclose(f);
    }
    EXPECT_EQ(load_file(path("huge").c_str()), nullptr);
    EXPECT_EQ(last_box(), "  File too large\n" + path("huge"));
    uint8 one = 0;
    // The buffer holds a single byte, so the 3 GiB size must be refused before any byte past it is
    // read. access returning -1 shows that no file was created.
    EXPECT_EQ(save_file(path("out").c_str(), &one, size_t(3) << 30), 0);
    EXPECT_EQ(last_box(), "  File too large\n" + path("out"));
    EXPECT_EQ(access(path("out").c_str(), F_OK), -1);
}

TEST_F(FileTest, ErrorBoxTexts) {
    // Some codes have the program's own words, such as "interrupt" and "Not owner". The C
    // library's messages cover codes past that table, and FILE_EMPTY and an unknown number have
    // texts of their own.
    struct Case { int error; const char* box; } cases[] = {
        {0, "  Unknown error\nf.x"},
        {ENOENT, "  No such file or directory\nf.x"},
        {EACCES, "  Permission denied\nf.x"},
        {EINTR, "  interrupt\nf.x"},
        {ENAMETOOLONG, "  Name too long\nf.x"},
        {ENOTEMPTY, "  Directory not empty\nf.x"},
        {EPERM, "  Not owner\nf.x"},
        // Past the program's own table, the C library's words.
        {EDQUOT, "  Disk quota exceeded\nf.x"},
        {EOVERFLOW, "  Value too large for defined data type\nf.x"},
        {ESTALE, "  Stale file handle\nf.x"},
        {FILE_EMPTY, "  File is empty\nf.x"},
        {99999, " Unknown Error!! \nf.x"},
    };
    for (const Case& c : cases) {
        errno = c.error;
        show_file_error("f.x");
        EXPECT_EQ(last_box(), c.box);
    }
    // A path longer than any box still formats with a bound.
    std::string long_path(3000, 'p');
    errno = ENOENT;
    show_file_error(long_path.c_str());
    // The box length stays under PATH_CAPACITY + 64 however long the path. The 28 compared bytes
    // are two spaces, the 25-character message and the newline.
    EXPECT_LT(last_box().size(), size_t(PATH_CAPACITY + 64));
    EXPECT_EQ(last_box().compare(0, 28, "  No such file or directory\n"), 0);
}

TEST(FileNames, MakeFileNameJoinsAndRefusesTruncation) {
    char out[12];
    std::memset(out, '#', sizeof out);
    // out has 12 bytes. "1234567.PRK" is 11 characters plus the terminator, so it fits exactly,
    // while "12345678" needs 13 and is refused.
    EXPECT_EQ(make_file_name(out, "base", "PRK", sizeof out), 1);
    EXPECT_STREQ(out, "base.PRK");
    EXPECT_EQ(make_file_name(out, "1234567", "PRK", sizeof out), 1);  // exactly fits
    EXPECT_STREQ(out, "1234567.PRK");
    EXPECT_EQ(make_file_name(out, "12345678", "PRK", sizeof out), 0);
    // A refused join leaves the earlier contents untouched.
    EXPECT_STREQ(out, "1234567.PRK");  // unchanged
    char path[PATH_CAPACITY];
    EXPECT_EQ(make_file_name(path, "*", "PDM"), 1);
    EXPECT_STREQ(path, "*.PDM");
    // The same buffer serves as output and base, so the join must work in place.
    EXPECT_EQ(make_file_name(path, path, "BAK"), 1);  // in place
    EXPECT_STREQ(path, "*.PDM.BAK");
}

TEST(Alloc, ZeroFills) {
    // Sizes of 1 byte, 100 bytes and 1 MiB are each checked byte by byte for zero.
    for (size_t size : {size_t(1), size_t(100), size_t(1) << 20}) {
        uint8* p = static_cast<uint8*>(Alloc(size));
        ASSERT_NE(p, nullptr);
        for (size_t i = 0; i < size; i++) ASSERT_EQ(p[i], 0) << i;
        std::free(p);
    }
}

// --- Spare block -------------------------------------------------------------------

namespace {

class SpareBlock : public ::testing::Test {
protected:
    // files_state is shared global state, so resetting it on both sides keeps each test from
    // seeing another's values.
    void SetUp() override { reset_files_state(); }
    void TearDown() override { reset_files_state(); }
    void fill_fields() {
        // Each text byte is i + 1, so no byte is zero and a missed copy shows up. block[83] being
        // 80 puts the text at bytes 4 to 83.
        for (int i = 0; i < SPARE_TEXT_SIZE; i++) files_state.spare_text[i] = uint8(i + 1);
        // The table pattern wraps modulo 256. The last entry, 2879*7+3 = 20156, is stored as 188.
        for (int i = 0; i < SPARE_TABLE_SIZE; i++) files_state.spare_table[i] = uint8(i * 7 + 3);
        files_state.spare_value = -123456789;
    }
};

}  // namespace

TEST_F(SpareBlock, LayoutAndRoundTrip) {
    fill_fields();
    // Eight extra 0xEE bytes catch any write past the 2968-byte block: a 4-byte tag, 80 text
    // bytes, 2880 table bytes and a 4-byte value.
    std::vector<uint8> block(FDLG_SIZE + 8, 0xEE);
    EXPECT_EQ(store_spare_block(block.data()), 2968);
    EXPECT_EQ(std::memcmp(block.data(), "FDLG", 4), 0);
    EXPECT_EQ(block[4], 1);                       // spare_text at 4
    EXPECT_EQ(block[83], 80);
    EXPECT_EQ(block[84], 3);                      // spare_table at 84
    EXPECT_EQ(block[84 + 2879], uint8(2879 * 7 + 3));
    // Joins the bytes least significant first to check that the value is stored little-endian.
    uint32 v = uint32(block[2964]) | uint32(block[2965]) << 8 | uint32(block[2966]) << 16 | uint32(block[2967]) << 24;
    EXPECT_EQ(sint32(v), -123456789);             // spare_value at 2964, little-endian
    EXPECT_EQ(block[2968], 0xEE);                 // nothing past the block

    reset_files_state();
    // A good fetch returns the position just past the block; storing again must then reproduce the
    // same bytes.
    EXPECT_EQ(fetch_spare_block(block.data(), block.size()), block.data() + FDLG_SIZE);
    std::vector<uint8> again(FDLG_SIZE);
    store_spare_block(again.data());
    EXPECT_TRUE(std::equal(again.begin(), again.end(), block.begin()));

    ByteWriter w;
    // The ByteWriter form must produce exactly the bytes of the pointer form.
    store_spare_block(w);
    ASSERT_EQ(w.size(), size_t(FDLG_SIZE));
    EXPECT_TRUE(std::equal(w.buf.begin(), w.buf.end(), block.begin()));
}

TEST_F(SpareBlock, WrongTagOrShortSourceIsNoBlock) {
    fill_fields();
    std::vector<uint8> block(FDLG_SIZE);
    store_spare_block(block.data());
    reset_files_state();
    std::vector<uint8> wrong = block;
    // Changing the tag's last letter, or giving one byte too few, makes the fetch return the
    // source pointer unchanged, with files_state left at zero.
    wrong[3] = 'X';
    EXPECT_EQ(fetch_spare_block(wrong.data(), wrong.size()), wrong.data());
    EXPECT_EQ(fetch_spare_block(block.data(), FDLG_SIZE - 1), block.data());
    EXPECT_EQ(files_state.spare_value, 0);
    EXPECT_EQ(files_state.spare_text[0], 0);

    ByteReader r(block.data(), FDLG_SIZE - 1);
    // A reader one byte short also yields no block. Its position stays 0 and ok() stays true, so
    // it is not treated as a read error.
    EXPECT_FALSE(fetch_spare_block(r));
    EXPECT_EQ(r.pos, 0u);
    EXPECT_TRUE(r.ok());
    ByteReader whole(block.data(), block.size());
    EXPECT_TRUE(fetch_spare_block(whole));
    // A whole block advances the reader by exactly FDLG_SIZE and restores the value.
    EXPECT_EQ(whole.pos, size_t(FDLG_SIZE));
    EXPECT_EQ(files_state.spare_value, -123456789);
}
