// The PDA loader on hand-made figures: what an animation slot becomes,
// matching blocks to objects by name, the limits, the files it must refuse
// without a change, and the overlay onto a chosen slot.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/pda_fixture.h"
#include "support/winsys_support.h"

namespace {

// Compares the three components each within 1e-9, close enough for values built from M_PI; the
// trace label says which of several vectors in one test failed.
void expect_vec(const EDIT_VECTOR& v, double x, double y, double z, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(v.x, x, 1e-9);
    EXPECT_NEAR(v.y, y, 1e-9);
    EXPECT_NEAR(v.z, z, 1e-9);
}

// Replaces only the first match. A missing pattern is a non-fatal failure and the text comes back
// unchanged, so a case whose edit did not apply shows up instead of quietly loading the good file.
std::string replace_once(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Each test starts from a loaded figure so that an animation's blocks have objects to match by
// name; the box log is cleared afterwards so only the animation's own messages are counted.
class PdaLoad : public PdmTest {
protected:
    void SetUp() override {
        PdmTest::SetUp();
        ASSERT_EQ(load_pdm_file(fixture_path("pda_figure.pdm").c_str()), 1);
        clear_box_log();
    }
    // The raw fixture, read in binary so its CR LF line ends stay; tests edit copies of it.
    std::string walk = fixture_text("pda_walk.pda");
};

// The fixture worked out by hand. Body's pivot is file (0, 0, 10), editor
// (0, -10, 0); the root is Body's pivot less the origin. Frame 0 lists HEAD
// before body; frame 1 moves the origin 5 along a (editor -5 on x) and turns
// Head the other way about the editor's y.
TEST_F(PdaLoad, TheFixtureBecomesTheNextSlot) {
    // Set in slot 0 before the load, so the test can show the loader fills frames and name but
    // keeps the slot's step and its commands.
    anim_table[0].interp_step = 3;
    anim_commands[0].state = 17;
    ASSERT_EQ(load_pda_file(fixture_path("pda_walk.pda").c_str()), 1) << last_box();
    EXPECT_TRUE(box_log().empty()) << last_box();
    ASSERT_EQ(anim_count, 1);
    EDIT_ANIM& a = anim_table[0];
    EXPECT_STREQ(a.name, "Walk_Cycle");
    EXPECT_EQ(a.used, 1);
    EXPECT_EQ(a.frame_count, 2);
    // Two frames of three vectors each, a root and one rotation per node: 6 vectors, at 24 bytes
    // each 144 bytes.
    EXPECT_EQ(a.frames.size() * 24, 144u);
    EXPECT_EQ(a.interp_step, 3);            // the slot's step stays
    EXPECT_EQ(anim_commands[0].state, 17);  // and so do its commands
    ANIM_FRAME f0 = anim_frame(a, 0, 2), f1 = anim_frame(a, 1, 2);
    expect_vec(f0.root(), 0, -10, 0, "frame 0 root");
    expect_vec(f1.root(), 5, -10, 0, "frame 1 root");
    expect_vec(f0.rotation(0), 0, 0, 0, "frame 0 body");
    expect_vec(f0.rotation(1), 0, M_PI / 2, 0, "frame 0 head");
    expect_vec(f1.rotation(0), 0, 0, 0, "frame 1 body");
    expect_vec(f1.rotation(1), 0, -M_PI / 2, 0, "frame 1 head");
    // The file has an origin, so the flag is 1 and no notice box shows; name matching must be off
    // again once the load ends.
    EXPECT_EQ(origin_flag, 1);
    EXPECT_EQ(text_scanner.name_matching, 0);
    EXPECT_STREQ(status_line.text, "Ready..............");
}

TEST_F(PdaLoad, LineFeedsAloneReadAsCarriageReturnLineFeeds) {
    // The first load fills slot 0 from the CR LF text, the second fills slot 1 from the same text
    // with every CR removed; their frames are then compared byte for byte.
    ASSERT_EQ(load_pda_string(walk), 1);
    ASSERT_EQ(load_pda_string(without_cr(walk)), 1) << last_box();
    EXPECT_STREQ(anim_table[1].name, anim_table[0].name);
    EXPECT_EQ(anim_table[1].frame_count, anim_table[0].frame_count);
    ASSERT_EQ(anim_table[1].frames.size(), anim_table[0].frames.size());
    EXPECT_EQ(0, std::memcmp(anim_table[1].frames.data(), anim_table[0].frames.data(),
                             anim_table[0].frames.size() * sizeof(EDIT_VECTOR)));
}

TEST_F(PdaLoad, BlocksMatchNamesInAnyCaseAndOrder) {
    // Frame 1 with its blocks swapped and cased otherwise lands the same.
    std::string swapped = walk;
    // In frame 1, Head's block runs up to Body's block and Body's block runs to the end of the
    // file, so the two pieces cut below cover all of frame 1's blocks.
    size_t frame1 = swapped.find("PDA.FRAME 1");
    size_t head = swapped.find("*Head", frame1), body = swapped.find("*Body", frame1);
    ASSERT_LT(head, body);
    std::string head_block = swapped.substr(head, body - head), body_block = swapped.substr(body);
    // Body now comes first, in capitals, and Head second in mixed case; matching must ignore both
    // order and case for slot 1 to equal slot 0.
    swapped = swapped.substr(0, head) + replace_once(body_block, "*Body", "*BODY") +
              replace_once(head_block, "*Head", "*hEAd");
    ASSERT_EQ(load_pda_string(walk), 1);
    ASSERT_EQ(load_pda_string(swapped), 1) << last_box();
    EXPECT_EQ(0, std::memcmp(anim_table[1].frames.data(), anim_table[0].frames.data(),
                             anim_table[0].frames.size() * sizeof(EDIT_VECTOR)));
}

// Each tab or space becomes one underscore, so two spaces give two; an empty name stays empty; a
// 36-character name keeps its first 31.
TEST_F(PdaLoad, NamesGetUnderscoresAndAreCutTo31) {
    struct Case {
        const char* line;
        const char* name;
    } cases[] = {
        {"PDA-NAME Walk\tCycle", "Walk_Cycle"},
        {"PDA-NAME two words  here", "two_words__here"},
        {"PDA-NAME ", ""},
        {"PDA-NAME abcdefghijklmnopqrstuvwxyz0123456789", "abcdefghijklmnopqrstuvwxyz01234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_EQ(load_pda_string(replace_once(walk, "PDA-NAME Walk\tCycle", c.line)), 1) << last_box();
        // Each case loads into the next free slot, so the newest one sits at anim_count - 1.
        const EDIT_ANIM& a = anim_table[anim_count - 1];
        EXPECT_STREQ(a.name, c.name);
        // Every byte past the name up to the field's end must be zero, so nothing of a longer
        // earlier name can show through.
        for (size_t i = std::strlen(c.name); i < sizeof a.name; i++) EXPECT_EQ(a.name[i], 0) << i;
    }
}

TEST_F(PdaLoad, ThreeFramesForFourNodesAre360Bytes) {
    // With four nodes each frame holds a root and four rotations: 3 frames of 5 vectors are 15,
    // and at 24 bytes each that is 360.
    set_figure({"a", "b", "c", "d"}, 1, true);
    ASSERT_EQ(load_pda_string(pda_text({"a", "b", "c", "d"}, 3, 1)), 1) << last_box();
    EXPECT_EQ(anim_table[0].frames.size() * sizeof(EDIT_VECTOR), 360u);
    EXPECT_EQ(anim_table[0].frame_count, 3);
}

TEST_F(PdaLoad, NoOriginReadsNoOriginBlocksAndSaysSo) {
    ASSERT_EQ(origin_flag, 1);
    // Queues the answer for the "No Origin" notice box that this load raises.
    box_script_answer(1);
    ASSERT_EQ(load_pda_string(pda_text({"Body", "Head"}, 3, 0)), 1) << last_box();
    ASSERT_EQ(box_log().size(), 1u);
    EXPECT_EQ(box_log()[0], "Anim has No Origin!");
    EXPECT_EQ(origin_flag, 0);
    // Read as origin blocks, Body's translation would be lost: the root of
    // frame f is file (f, 0, 0) plus Body's pivot.
    ANIM_FRAME f2 = anim_frame(anim_table[0], 2, 2);
    // Frame 2's block gives file (2, 0, 0), which is editor (-2, 0, 0); adding Body's pivot (0,
    // -10, 0) gives (-2, -10, 0).
    expect_vec(f2.root(), -2, -10, 0, "frame 2 root");
}

TEST_F(PdaLoad, The500thLoadsThe501stIsRefused) {
    // The table is filled to one short of 500, so this load takes slot 499, the last one.
    anim_count = 499;
    ASSERT_EQ(load_pda_string(walk), 1) << last_box();
    EXPECT_EQ(anim_count, 500);
    EXPECT_STREQ(anim_table[499].name, "Walk_Cycle");
    // Snapshot after the 500th load; the refused 501st must leave it byte for byte, and the answer
    // queued next closes its box.
    const std::vector<uint8> before = animation_state();
    box_script_answer(1);
    EXPECT_EQ(load_pda_string(walk), 0);
    EXPECT_EQ(animation_state(), before);
    // The message names walk.pda, the file name used when none is passed.
    EXPECT_EQ(last_box(), "Cant Load Any More Anims !!\nwalk.pda");
}

// Files that must leave every slot, count, the origin flag and the commands
// as they were, with a message naming the file and the line.
TEST_F(PdaLoad, MalformedFilesChangeNothing) {
    // Slot 0 is loaded and these values are then set in both slots and in two commands, so any
    // refusal that writes to them shows.
    ASSERT_EQ(load_pda_string(walk), 1);
    anim_table[0].interp_step = 2;
    anim_commands[0].state = 9;
    anim_commands[1].end_frame = 4;
    anim_table[1].interp_step = 1;
    clear_box_log();
    // Frame 0's text, from its header up to frame 1's header.
    const std::string frame0 = walk.substr(walk.find("PDA.FRAME 0"), walk.find("PDA.FRAME 1") - walk.find("PDA.FRAME 0"));
    // Frame 0's HEAD block, up to its body block; deleting it leaves frame 0 one block short.
    const std::string head0 = frame0.substr(frame0.find("*HEAD"), frame0.find("*body") - frame0.find("*HEAD"));
    struct Case {
        const char* what;
        std::string text;
        const char* title;
        int line;  // 0: no line named
    } cases[] = {
        {"frames above the blocks", replace_once(walk, "PDA-Frames 2", "PDA-Frames 3"), "Bad PDA Animation File", 3},
        {"zero frames", replace_once(walk, "PDA-Frames 2", "PDA-Frames 0"), "Bad PDA Animation File", 3},
        {"minus one frame", replace_once(walk, "PDA-Frames 2", "PDA-Frames -1"), "Bad PDA Animation File", 3},
        {"2^31-1 frames", replace_once(walk, "PDA-Frames 2", "PDA-Frames 2147483647"), "Bad PDA Animation File", 3},
        {"frames beyond int32", replace_once(walk, "PDA-Frames 2", "PDA-Frames 99999999999"), "Bad PDA Animation File", 3},
        {"no origin and too few blocks", replace_once(replace_once(walk, "PDA-Origin 1", "PDA-Origin 0"),
                                                      "PDA-Frames 2", "PDA-Frames 5"), "Bad PDA Animation File", 3},
        {"one node less", replace_once(walk, "PDA-Nodes 2", "PDA-Nodes 1"), " Anim Not Compatible With Mesh ", 2},
        {"one node more", replace_once(walk, "PDA-Nodes 2", "PDA-Nodes 3"), " Anim Not Compatible With Mesh ", 2},
        {"a block twice", replace_once(walk, "*Head", "*Body"), "Bad PDA Animation File", 33},
        {"an unknown name on a taken entry", replace_once(walk, "*body", "*Hat"), "Bad PDA Animation File", 17},
        {"a block missing", replace_once(walk, head0, ""), "Bad PDA Animation File", 17},
        {"a number missing", replace_once(walk, "5 0 0", "5 0"), "Bad PDA Animation File", 27},
        {"no PDA-Nodes", replace_once(walk, "PDA-Nodes ", "PDA-Nodez "), "Bad PDA Animation File", 0},
        {"no PDA-Frames", replace_once(walk, "PDA-Frames ", "PDA-Framez "), "Bad PDA Animation File", 0},
        {"no PDA-Origin", replace_once(walk, "PDA-Origin ", "PDA-Origim "), "Bad PDA Animation File", 0},
        {"no PDA-NAME", replace_once(walk, "PDA-NAME ", "PDA-NAMES"), "Bad PDA Animation File", 0},
        {"no PDA.FRAME", replace_once(replace_once(walk, "PDA.FRAME 0", "PDA.FRAMES"), "PDA.FRAME 1", "PDA.FRAMES"),
         "Bad PDA Animation File", 3},
        {"a count with no digits", replace_once(walk, "PDA-Nodes 2", "PDA-Nodes x"), "Bad PDA Animation File", 2},
        {"a huge matrix", replace_once(walk, "*body\r\n16384 0 0", "*body\r\n1" + std::string(308, '0') + " 1" +
                                                                         std::string(308, '0') + " 0"),
         "Bad PDA Animation File", 0},
        {"bad magic", replace_once(walk, "File.", "File,"), "Not a PDA Animation File", 0},
        {"a mesh file", fixture_text("pda_figure.pdm"), "Not a PDA Animation File", 0},
    };
    // Taken after the edits above, so every case must also keep those edited values.
    const std::vector<uint8> before = animation_state();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_box_log();
        EXPECT_EQ(load_pda_string(c.text, "bad.pda"), 0);
        EXPECT_EQ(animation_state(), before);
        EXPECT_EQ(anim_table[0].interp_step, 2);
        EXPECT_EQ(anim_table[1].interp_step, 1);
        EXPECT_EQ(text_scanner.name_matching, 0);
        ASSERT_EQ(box_log().size(), 1u);  // no "Anim has No Origin!" for a refused file
        const std::string box = box_log()[0];
        // rfind at position 0 checks that the box starts with the title, a newline and the file
        // name.
        EXPECT_EQ(box.rfind(std::string(c.title) + "\nbad.pda", 0), 0u) << box;
        // A case with a line number must name that exact line; a "Bad" case without one must still
        // name some line; "Not a PDA" cases are not checked for a line.
        if (c.line) {
            EXPECT_NE(box.find("\nline " + std::to_string(c.line) + ": "), std::string::npos) << box;
        } else if (std::string(c.title) == "Bad PDA Animation File") {
            EXPECT_NE(box.find("\nline "), std::string::npos) << box;
        }
        // The status line reports the failure with the file's name, the same for every case.
        EXPECT_STREQ(status_line.text, "Load Failed: bad.pda");
    }
}

// A file of bare frame headers is refused before the frames' memory is
// taken. KINETOR_PDA_HEADER_MB sets its size (2 MB): peak memory of a 50 MB
// one is measured with /usr/bin/time -v, and KINETOR_PDA_HEADER_FRAMES gives
// the count the check lets through (the frames are then taken, and the
// load refused at the first frame).
TEST_F(PdaLoad, BareFrameHeadersAreRefusedBeforeTheFramesAreAllocated) {
    const char* mb = std::getenv("KINETOR_PDA_HEADER_MB");
    const char* frames = std::getenv("KINETOR_PDA_HEADER_FRAMES");
    // The size in bytes: the megabyte count from the environment, 2 by default, shifted left by 20
    // bits.
    const size_t size = size_t(mb ? std::atoi(mb) : 2) << 20;
    // Each "PDA.FRAME \n" is 11 bytes, so 2 MB gives 2097152 / 11 = 190650 headers.
    const size_t headers = size / 11;
    // By default the declared frame count equals the headers written, so only the check against
    // the frame text can refuse it.
    const size_t count = frames ? size_t(std::atol(frames)) : headers;
    {
        std::string text = "PDA Animation File.\nPDA-Nodes 2\nPDA-Frames " + std::to_string(count) +
                           "\nPDA-Origin 1\nPDA-NAME Walk\n";
        // One reserve up front keeps the appends in the loop from copying the growing string again
        // and again.
        text.reserve(text.size() + size);
        for (size_t i = 0; i < headers; i++) text += "PDA.FRAME \n";
        write_text(path("headers.pda"), text);
    }
    const std::vector<uint8> before = animation_state();
    clear_box_log();
    EXPECT_EQ(load_pda_file(path("headers.pda").c_str()), 0);
    EXPECT_EQ(animation_state(), before);
    ASSERT_EQ(box_log().size(), 1u);
    // The message is checked only with the default count; an overridden count may pass the check
    // and be refused at a frame instead.
    if (!frames) {
        EXPECT_NE(box_log()[0].find("line 3: " + std::to_string(headers) + " frames, the file's frame text holds at most"),
                  std::string::npos)
            << box_log()[0];
    }
}

TEST_F(PdaLoad, EveryCutShortFileIsRefused) {
    const std::vector<uint8> before = animation_state();
    // Only the last line end may go: a last line without one is read.
    for (size_t n = 0; n + 2 < walk.size(); n++) {
        clear_box_log();
        ASSERT_EQ(load_pda_string(walk.substr(0, n)), 0) << n;
        ASSERT_EQ(animation_state(), before) << n;
        ASSERT_EQ(box_log().size(), 1u) << n;
    }
    // Dropping the final CR LF still loads.
    EXPECT_EQ(load_pda_string(walk.substr(0, walk.size() - 2)), 1);
}

TEST_F(PdaLoad, TheParseAloneLeavesTheSceneAlone) {
    const std::vector<uint8> before = animation_state();
    std::vector<uint8> bytes(walk.begin(), walk.end());
    // The stage receives the parsed animation; nothing goes into the scene's slots.
    PDA_ANIM stage;
    // On failure the scanner's fault text is printed with the assertion.
    ASSERT_EQ(parse_pda(bytes.data(), bytes.size(), stage), 1) << text_scanner.fault;
    EXPECT_EQ(animation_state(), before);
    // Two frames of a root and two rotations each.
    EXPECT_EQ(stage.anim.frames.size(), 6u);
    EXPECT_STREQ(stage.anim.name, "Walk_Cycle");
}

// --- The overlay onto a chosen slot -----------------------------------------------

class PdaOverlay : public PdaLoad {
protected:
    void SetUp() override {
        PdaLoad::SetUp();
        // A test screen is opened for the slot requester the overlay shows.
        ASSERT_NE(winsys_open_test_screen(), nullptr);
        // Two slots of another shape: 3 frames each, named apart.
        ASSERT_EQ(load_pda_string(pda_text({"Body", "Head"}, 3, 1, "First")), 1);
        ASSERT_EQ(load_pda_string(pda_text({"Body", "Head"}, 3, 1, "Second")), 1);
        // Slot 1's step and commands get values the overlay must keep.
        anim_table[1].interp_step = 4;
        anim_commands[1].end_anim = 0;
        anim_commands[1].state = 5;
        clear_box_log();
    }
};

TEST_F(PdaOverlay, ThePickedSlotTakesFramesAndNameOnly) {
    const EDIT_ANIM first = anim_table[0];
    // Queues the pick of list entry 1, the slot named "Second".
    script_list_pick(1);
    ASSERT_EQ(overlay_pda_string(walk), 1) << last_box();
    EXPECT_TRUE(box_log().empty()) << last_box();
    EXPECT_EQ(anim_count, 2);
    EDIT_ANIM& a = anim_table[1];
    EXPECT_STREQ(a.name, "Walk_Cycle");
    EXPECT_EQ(a.frame_count, 2);
    EXPECT_EQ(a.frames.size(), 6u);
    // The same root as frame 1 of a full load, (5, -10, 0).
    expect_vec(anim_frame(a, 1, 2).root(), 5, -10, 0, "frame 1 root");
    EXPECT_EQ(a.interp_step, 4);
    EXPECT_EQ(anim_commands[1].end_anim, 0);
    EXPECT_EQ(anim_commands[1].state, 5);
    // Slot 0 must keep its name and its frame count.
    EXPECT_STREQ(anim_table[0].name, first.name);
    EXPECT_EQ(anim_table[0].frames.size(), first.frames.size());
    // The requester lists the slots by name, with each slot's index as its value.
    EXPECT_STREQ(requester_state.title, "SELECT ANIM TO OVERLAY");
    EXPECT_STREQ(requester_state.insertion[1].name, "Second");
    EXPECT_EQ(requester_state.insertion[1].value, 1);
}

TEST_F(PdaOverlay, CancelAndCloseChangeNothing) {
    const std::vector<uint8> before = animation_state();
    // A cancel answers the first overlay's request and a close the second; each must return 0.
    script_list_cancel();
    EXPECT_EQ(overlay_pda_string(pda_text({"Body", "Head"}, 2, 0)), 0);
    script_list_close();
    EXPECT_EQ(overlay_pda_string(walk), 0);
    EXPECT_EQ(animation_state(), before);
    // The first text has no origin, yet the flag stays 1 when no slot is picked.
    EXPECT_EQ(origin_flag, 1);
    EXPECT_TRUE(box_log().empty()) << last_box();  // no origin notice before a pick
}

TEST_F(PdaOverlay, ARefusedFileAsksForNoSlot) {
    const std::vector<uint8> before = animation_state();
    // This answer is for the error box the refused file raises.
    box_script_answer(1);
    EXPECT_EQ(overlay_pda_string(replace_once(walk, "PDA-Frames 2", "PDA-Frames 4")), 0);
    EXPECT_EQ(animation_state(), before);
    ASSERT_EQ(box_log().size(), 1u);
    EXPECT_EQ(box_log()[0].rfind("Bad PDA Animation File\nwalk.pda\nline 3: ", 0), 0u) << box_log()[0];
    // The one queued answer went to the error box and no list pick was needed, so no slot was
    // asked for.
    EXPECT_EQ(headless_script_remaining(), 0);
}

}  // namespace

namespace {

// Inputs the fuzzer once broke the reader with: each is refused with a
// fault that says where, or accepted sound, and the scene stays.
TEST_F(PdaLoad, KeptCrashersAreRefusedOrSound) {
    const std::vector<uint8> before = animation_state();
    // Each kept input is parsed into a local stage, never into the scene.
    replay_crashers("files", "pda", [&](const std::vector<uint8>& bytes) {
        PDA_ANIM stage;
        if (parse_pda(bytes.data(), bytes.size(), stage)) {
            std::string problem;
            // An accepted input must pass check_animations against the current object count;
            // problem holds the reason when it does not.
            EXPECT_TRUE(check_animations(&stage.anim, 1, object_count, problem)) << problem;
        } else {
            // A refused input must leave a non-empty fault message.
            EXPECT_NE(text_scanner.fault[0], 0);
        }
        EXPECT_EQ(text_scanner.name_matching, 0);
        EXPECT_EQ(animation_state(), before);
    });
}

}  // namespace
