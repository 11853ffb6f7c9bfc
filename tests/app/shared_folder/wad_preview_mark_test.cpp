// The preview knows itself: its mark carries a checksum of its own pixels,
// so a build replaces its own earlier preview whatever lies beside it (the
// WAD removed, a killed build's mixed set), and keeps one whose pixels
// changed or that carries no mark.
#include "app/wad_script_build_fixture.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// The three outputs of one build, each held as raw bytes and empty when that file is absent, so
// whole sets from different builds compare with ==.
struct SET {
    std::vector<uint8> wad, swd, tga;
};

// Returns an empty vector unless the path is a regular file. A removed WAD or SWD therefore reads
// as empty instead of failing the read. stat follows links, so a link to a regular file counts as
// present.
std::vector<uint8> bytes_if_there(const std::string& file) {
    struct stat st;
    return stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? read_bytes(file) : std::vector<uint8>();
}

// The preview with the mark of earlier versions in place of its ID.
std::vector<uint8> with_old_mark(const std::vector<uint8>& tga) {
    // Starts from the pixels with no mark, then inserts the old mark right after the 18-byte TGA
    // header, where the image ID field begins. Byte 0 is the header's ID-length field, so it is
    // set to the mark's size, and readers skip exactly those bytes to reach the pixels.
    std::vector<uint8> old = unmarked(tga);
    old.insert(old.begin() + 18, PREVIEW_MARK, PREVIEW_MARK + PREVIEW_MARK_SIZE);
    old[0] = PREVIEW_MARK_SIZE;
    return old;
}

// One row of the table. The test picks its branch by comparing `what` with exact strings, so a
// renamed case must be renamed in both places. `note` is null for every replaced case.
struct MARK_CASE {
    const char* what;
    bool replaced;     // the next build writes its own preview
    const char* note;  // the log's reason when it does not
};

// The last row has no branch string of its own and is handled by the final else. Every row with
// `replaced` false expects its note in the log as one whole line.
const MARK_CASE mark_cases[] = {
    {"the WAD removed", true, nullptr},
    {"the WAD and the SWD removed", true, nullptr},
    {"a killed build's set, its record removed", true, nullptr},
    {"the preview edited in an image editor", false,
     "that preview was edited: its pixels differ from the checksum in its mark"},
    {"the last pixel byte changed", false, "that preview was edited: its pixels differ from the checksum in its mark"},
    {"the checksum in the mark changed", false,
     "that preview was edited: its pixels differ from the checksum in its mark"},
    {"the same pixels without a mark", false, "that file is no preview of a build"},
    {"the mark of earlier versions, its WAD beside it", true, nullptr},
    {"the mark of earlier versions, the WAD removed", false,
     "that preview was edited: it does not show the pages of the WAD or the SWD beside it"},
};

class PreviewMarkTest : public ScriptBuildTest, public ::testing::WithParamInterface<MARK_CASE> {
protected:
    // Saves a project named "wide" whose map differs from robot's. script_b loads wide.prk, so a
    // build of script_b and a build of script_a give previews that differ.
    void SetUp() override {
        ScriptBuildTest::SetUp();
        // A project whose map differs from robot's: the two scripts' previews differ.
        NodeShape textured;
        textured.word = 1;
        make_project({textured}, {{0, 32 * 256 - 1, 32 * 256 - 1}});
        save_project("wide");
    }
    // Reads all three files afresh on each call, so a call made after an edit or a kill sees the
    // folder as it is then.
    SET set() const {
        return {bytes_if_there(path("game.WAD")), bytes_if_there(path("game.SWD")), bytes_if_there(path("game.TGA"))};
    }
    // Every build goes through the same script name, game.was, so both scripts write the one
    // game.WAD, game.SWD and game.TGA set. A nonzero exit fails the test and prints the program's
    // output.
    void build(const std::string& script) {
        write_text(path("game.was"), script);
        const PROGRAM_RUN r = program("game.was");
        ASSERT_EQ(r.status, 0) << r.output;
    }
    // A build of script_b stopped by a kill once its WAD is in place and
    // before its SWD is; then the record it left is removed, as its message advises.
    void killed_build_then_record_removed() {
        write_text(path("game.was"), script_b);
        const std::string hold = path("hold");
        bool killed = false;
        RUN_OPTIONS held;
        held.program = KINETOR_HELD_PROGRAM;
        // The callback runs repeatedly with the child's pid while the held program runs. On the
        // first pass where the hold file exists, it sends SIGKILL once, so the build dies at that
        // point.
        run_program({"game.was"}, dir, dir, 60000, 0, [&](pid_t pid) {
            struct stat st;
            if (!killed && stat(hold.c_str(), &st) == 0) {
                kill(pid, SIGKILL);
                killed = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }, {"KINETOR_HOLD_WAD_COMMIT=" + hold}, held);
        ASSERT_TRUE(killed);
        // The hold file is not an output. Removing it keeps later checks of the folder and later
        // held builds from seeing it.
        std::remove(hold.c_str());
        // The WAD must already be b's while the SWD is still a's. Only then did the kill fall
        // between the two replacements.
        ASSERT_TRUE(set().wad == b.wad);
        ASSERT_TRUE(set().swd == a.swd) << "the kill did not come between the two";
        // Counts only removals that succeed. The 16-byte prefix is the length of
        // ".game.WAD.commit", so the plain record and any suffixed record both match.
        int removed = 0;
        DIR* d = opendir(dir.c_str());
        while (dirent* e = d ? readdir(d) : nullptr)
            if (std::strncmp(e->d_name, ".game.WAD.commit", 16) == 0)
                removed += std::remove(path(e->d_name).c_str()) == 0;
        if (d) closedir(d);
        ASSERT_GT(removed, 0) << "no commit record beside the WAD";
    }

    const std::string script_a = "ROBOT:robot.prk\r\nFIRE:SPRITE0 TO SPRITE1   fire.tga\r\n";
    const std::string script_b = "GUARD:wide.prk\r\nROCK:rock.prk\r\nFIRE:SPRITE0   fire.tga\r\n";
    SET a, b;
};

TEST_P(PreviewMarkTest, OnlyTheBuildsOwnUntouchedPreviewIsReplaced) {
    const MARK_CASE& c = GetParam();
    const std::string what = c.what;
    // Builds b first and then a. The folder holds a's set, and b's set is known, so it is clear
    // what the later build of script_b would write.
    build(script_b);
    b = set();
    build(script_a);
    a = set();
    // If the two previews were equal, a replaced preview could not be told from a kept one.
    ASSERT_FALSE(a.tga == b.tga);
    // The preview is laid out as the 18-byte header, then the ID of PREVIEW_ID_SIZE bytes, then
    // exactly one page of pixels. The byte offsets used below rely on this layout.
    ASSERT_EQ(a.tga.size(), size_t(18 + PREVIEW_ID_SIZE + PAGE_BYTES));

    if (what == "the WAD removed") {
        ASSERT_EQ(std::remove(path("game.WAD").c_str()), 0);
    } else if (what == "the WAD and the SWD removed") {
        ASSERT_EQ(std::remove(path("game.WAD").c_str()), 0);
        ASSERT_EQ(std::remove(path("game.SWD").c_str()), 0);
    } else if (what == "a killed build's set, its record removed") {
        killed_build_then_record_removed();
        // An ASSERT inside the helper only returns from the helper, so the test checks for a fatal
        // failure and stops here.
        if (HasFatalFailure()) return;
    } else if (what == "the preview edited in an image editor") {
        // An image editor keeps the ID of the image it edits.
        ASSERT_EQ(std::system(("cd '" + dir + "' && /usr/bin/convert game.TGA -fill red -draw 'rectangle 0,0 50,50' "
                               "-alpha off game.TGA").c_str()), 0);
        const std::vector<uint8> edited = set().tga;
        ASSERT_FALSE(edited == a.tga);
        ASSERT_GE(edited.size(), size_t(18 + PREVIEW_ID_SIZE));
        ASSERT_TRUE(std::equal(edited.begin() + 18, edited.begin() + 18 + PREVIEW_ID_SIZE, a.tga.begin() + 18))
            << "the editor dropped the ID";
    } else if (what == "the last pixel byte changed") {
        std::vector<uint8> tga = a.tga;
        // By the size check above, the last byte is a pixel byte. Flipping its lowest bit changes
        // the pixels by one bit.
        tga.back() ^= 1;
        write_bytes(path("game.TGA"), tga);
    } else if (what == "the checksum in the mark changed") {
        std::vector<uint8> tga = a.tga;
        // The ID's last byte is a checksum digit. Swapping '0' and '1' changes it in every case,
        // with the pixels left as they were.
        char& digit = reinterpret_cast<char&>(tga[18 + PREVIEW_ID_SIZE - 1]);
        digit = digit == '0' ? '1' : '0';
        write_bytes(path("game.TGA"), tga);
    } else if (what == "the same pixels without a mark") {
        write_bytes(path("game.TGA"), unmarked(a.tga));
    } else if (what == "the mark of earlier versions, its WAD beside it") {
        write_bytes(path("game.TGA"), with_old_mark(a.tga));
    } else {
        write_bytes(path("game.TGA"), with_old_mark(a.tga));
        ASSERT_EQ(std::remove(path("game.WAD").c_str()), 0);
    }
    // Taken after the edit, so a kept preview is compared with the edited file rather than with
    // a's.
    const std::vector<uint8> before = set().tga;

    // In every case the WAD and SWD must become b's. Only the preview's fate depends on the case.
    build(script_b);
    const SET now = set();
    EXPECT_TRUE(now.wad == b.wad);
    EXPECT_TRUE(now.swd == b.swd);
    const std::string log = log_text();
    if (c.replaced) {
        EXPECT_TRUE(now.tga == b.tga) << "the old preview was kept";
        EXPECT_EQ(log.find("Preview game.TGA not written"), std::string::npos) << log;
    } else {
        EXPECT_TRUE(now.tga == before) << "the preview was replaced";
        // The note must appear as a whole log line, trailing newline included, so a longer reason
        // with the same start does not pass.
        const std::string line = std::string("Preview game.TGA not written: ") + c.note + "\n";
        EXPECT_NE(log.find(line), std::string::npos) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PreviewMarkTest, ::testing::ValuesIn(mark_cases), NameFromWhat());

}  // namespace
