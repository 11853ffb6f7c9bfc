// Link ranges and animation records on disk: layout, round trip, the old
// record layout, corrections of bad records, cut and oversized files, and
// stages that leave the live tables alone until they are committed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "screen/screen.h"
#include "files/files.h"
#include "support/fresh_files.h"
#include "support/test_support.h"
#include "winsys/winsys.h"

namespace {

// Checks the RNG link-range and SPC animation-record files by writing them, reading them back and
// comparing every byte of the live tables. tables_snapshot turns both tables into their disk
// forms, so a test can show that a load changed exactly what it should. build_fixture fills three
// animations with distinct values, spc_bytes runs records through the real writer, and old_record
// builds the tagless 216-byte layout by hand. Each test points path_buffer at a file in its own
// temporary directory, and the save and load commands use that path. Parsing fills an RNG_STAGE or
// SPC_STAGE, and only the commit functions copy into the live tables and post notices to the box
// log.
void put_s16(std::vector<uint8>& b, size_t at, sint16 v) {
    b[at] = uint8(uint16(v));
    b[at + 1] = uint8(uint16(v) >> 8);
}
// Reads the little-endian word at at, the inverse of put_s16; the value narrows through uint16, so
// a pair such as 0xFF, 0xFF comes out as -1.
sint16 get_s16(const std::vector<uint8>& b, size_t at) { return sint16(uint16(b[at] | b[at + 1] << 8)); }

// Every byte of both live tables, as their disk forms have them.
std::vector<uint8> tables_snapshot() {
    // The layout is MAX_ANIMS blocks of 500 bytes, then the 4-byte tag, then MAX_ANIMS records of
    // 232 bytes, so block n starts at n * 500 and record n at MAX_ANIMS * 500 + 4 + n * 232, the
    // offsets the round-trip test clears.
    ByteWriter w;
    for (const ANIM_RANGES& block : anim_ranges) write_anim_ranges(w, block);
    ByteWriter spc;
    // Every slot is written, not only anim_count of them, so leftovers in slots past the
    // animations show up in comparisons.
    write_spc_info(spc, MAX_ANIMS);
    w.bytes(spc.data(), spc.size());
    return w.buf;
}

// Three animations of 5, 8 and 1 frames, each record and block full of its
// own values.
void build_fixture() {
    anim_count = 3;
    const sint32 frames[3] = {5, 8, 1};
    for (int a = 0; a < 3; a++) {
        anim_table[a].used = 1;
        anim_table[a].frame_count = frames[a];
        ANIM_COMMANDS& r = anim_commands[a];
        // End jumps form the cycle 0 to 1, 1 to 2, 2 to 0, and animation 0 ends on frame 7, the
        // last of animation 1's 8 frames, so no value here needs correcting on load.
        r.end_anim = sint16((a + 1) % 3);
        r.end_frame = sint16(a == 0 ? 7 : 0);
        r.state = sint16(10 + a);
        r.forward_start = 1.5 + a;
        r.forward_end = -2.25 - a;
        r.lateral_start = 0.125 * (a + 1);
        r.lateral_end = -0.5 * (a + 1);
        // Counts of 2, 3 and 4, yet every command slot is filled below, so a round trip also
        // carries the slots past the count.
        r.command_count = sint16(2 + a);
        for (int c = 0; c < MAX_ANIM_COMMANDS; c++) {
            // Opcodes cycle through 1 to 6; for animation 0, command 1 gets opcode 2, a 1, b -1
            // and c 4, the second group the decoder test expects.
            r.commands[c].opcode = sint16(1 + (c + a) % 6);
            r.commands[c].a = sint16(100 * a + c);
            r.commands[c].b = sint16(-c);
            r.commands[c].c = sint16(c * 3 + 1);
            for (int u = 0; u < 8; u++) r.commands[c].unused[u] = uint8(a * 16 + c + u);
        }
        // The 14 tail bytes sit at offset 218 of each record, where the layout test reads 0xA0.
        for (int t = 0; t < 14; t++) r.reserved_tail[t] = uint8(0xA0 + t);
        for (int row = 0; row < ANIM_RANGE_ROWS; row++) {
            ANIM_RANGE& g = anim_ranges[a].rows[row];
            set_range_target(g, (row + a) % 3);
            g.start = sint16(row % 5);
            g.end = sint16(row % 5 + 1);
            g.target_frame = sint16(row % 7);
            // Odd rows carry RANGE_LOCK on top of their row number.
            g.state = uint16(row | (row % 2 ? RANGE_LOCK : 0));
        }
    }
}

// An SPC file of these records, through the writer.
std::vector<uint8> spc_bytes(const std::vector<ANIM_COMMANDS>& records) {
    // write_spc_info reads only the live table, so the records are copied over its first slots,
    // written, and the saved slots put back; the result starts with the 4-byte tag.
    std::vector<ANIM_COMMANDS> keep(anim_commands, anim_commands + records.size());
    std::copy(records.begin(), records.end(), anim_commands);
    ByteWriter w;
    write_spc_info(w, sint32(records.size()));
    std::copy(keep.begin(), keep.end(), anim_commands);
    return w.buf;
}

// A zeroed record whose end jump names index: the state a slot past the file is reset to, and a
// marker showing which record a stage held last.
ANIM_COMMANDS start_of(sint32 index) {
    ANIM_COMMANDS r{};
    r.end_anim = sint16(index);
    return r;
}

// One old-layout record (216 bytes) with the given end jump and count.
std::vector<uint8> old_record(sint16 end_anim, sint16 end_frame, sint16 count) {
    // The same fields as the current record without the two lateral doubles: 26 header bytes, 16
    // bytes per command and 14 tail bytes, so 216 bytes means 11 command slots.
    ByteWriter w;
    // The end jump sits at offset 2 in both layouts.
    w.s16(0);
    w.s16(end_anim);
    w.s16(end_frame);
    w.s16(4);      // state
    w.f64(3.5);    // forward start
    w.f64(-1.25);  // forward end
    w.s16(count);
    for (int c = 0; c < MAX_ANIM_COMMANDS; c++) {
        w.s16(sint16(5));
        w.s16(sint16(c));
        w.s16(sint16(c + 20));
        w.s16(sint16(-c));
        // Each command is four words followed by 8 unused bytes.
        w.zeros(8);
    }
    for (int t = 0; t < 14; t++) w.u8(uint8(0x40 + t));
    return w.buf;
}

class RngSpcTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        files_fresh_state();
        // Tests that touch the RNG file point path_buffer at robot.RNG themselves.
        set_path("robot.SPC");
    }
    void TearDown() override {
        files_fresh_state();
        TempDirTest::TearDown();
    }
    void set_path(const std::string& name) {
        std::snprintf(path_buffer, sizeof path_buffer, "%s", path(name).c_str());
    }
    // The fixture's file at the path buffer, and the tables reset.
    std::vector<uint8> saved(int (*save)()) {
        // The fixture stays in the live tables after the save, so a test can change a field and
        // see the load restore it.
        build_fixture();
        EXPECT_EQ(save(), 1);
        return read_bytes(path_buffer);
    }
    // Gives an empty string when nothing was posted, so a comparison fails with a readable
    // message.
    std::string last_box() const { return box_log().empty() ? "" : box_log().back(); }
};

TEST_F(RngSpcTest, SpcHasTheTagAnd232ByteRecordsAtTheirOffsets) {
    std::vector<uint8> b = saved(save_spc_info);
    // Only anim_count records are written: 4 + 3 * 232 = 700 bytes.
    ASSERT_EQ(b.size(), 4u + 3 * 232);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "V001");
    const size_t r1 = 4 + 232;  // record of animation 1
    EXPECT_EQ(get_s16(b, r1 + 2), 2);     // end-jump animation
    EXPECT_EQ(get_s16(b, r1 + 6), 11);    // state
    double lateral_end;
    // Copied raw from offset 32; animation 1's lateral end is -0.5 * 2 = -1.0.
    std::memcpy(&lateral_end, &b[r1 + 32], 8);
    EXPECT_EQ(lateral_end, -1.0);
    EXPECT_EQ(get_s16(b, r1 + 40), 3);    // command count
    // Commands start at 42 and take 16 bytes each, with a after the opcode, so command 1's a sits
    // at 60 and holds 100 * 1 + 1.
    EXPECT_EQ(get_s16(b, r1 + 42 + 16 + 2), 101);  // command 1, field a
    EXPECT_EQ(b[r1 + 218], 0xA0);
}

TEST_F(RngSpcTest, BothSectionsComeBackExactlyAndLaterSlotsStartOver) {
    build_fixture();
    // A previous project's leftovers in slots the new set does not hold.
    anim_commands[7].state = 99;
    anim_commands[7].end_anim = 2;
    set_range_target(anim_ranges[7].rows[3], 1);
    const std::vector<uint8> before = tables_snapshot();
    set_path("robot.RNG");
    ASSERT_EQ(save_rng_info(), 1);
    // The RNG file holds one 500-byte block per animation and no tag.
    EXPECT_EQ(read_bytes(path("robot.RNG")).size(), 3u * 500);
    set_path("robot.SPC");
    ASSERT_EQ(save_spc_info(), 1);

    for (int a = 0; a < 3; a++) {
        // Clearing the loaded slots shows the values come back from the files.
        anim_commands[a] = ANIM_COMMANDS{};
        anim_ranges[a] = ANIM_RANGES{};
    }
    set_path("robot.RNG");
    ASSERT_EQ(load_rng_info(), 1);
    set_path("robot.SPC");
    ASSERT_EQ(load_spc_info(), 1);
    EXPECT_TRUE(box_log().empty());

    std::vector<uint8> after = tables_snapshot();
    std::vector<uint8> want = before;
    // Slot 7 is past the file: its block cleared, its record as at start.
    const size_t block7 = 7 * 500, record7 = MAX_ANIMS * 500 + 4 + 7 * 232;
    // Record 7's start state is all zeros except the end jump word at offset 2, which names the
    // slot itself, 7.
    std::fill(want.begin() + block7, want.begin() + block7 + 500, 0);
    std::fill(want.begin() + record7, want.begin() + record7 + 232, 0);
    put_s16(want, record7 + 2, 7);
    EXPECT_EQ(after, want);
}

TEST_F(RngSpcTest, OldRecordsGetZeroLateralVelocitiesAndKeepTheirCommands) {
    build_fixture();
    std::vector<uint8> file;
    for (int a = 0; a < 3; a++) {
        // End jumps 2, 1 and 0 with counts 0, 11 and 2, so the middle record carries a full
        // command table.
        std::vector<uint8> r = old_record(sint16(2 - a), 0, sint16(a == 1 ? 11 : a));
        file.insert(file.end(), r.begin(), r.end());
    }
    file.resize(file.size() + 100, 0x77);  // part of a fourth record: ignored
    write_bytes(path_buffer, file);
    // The old layout has no field for this value; the load must set it to 0 rather than keep 9.0.
    anim_commands[1].lateral_start = 9.0;
    ASSERT_EQ(load_spc_info(), 1);
    EXPECT_TRUE(box_log().empty());
    const ANIM_COMMANDS& r = anim_commands[1];
    EXPECT_EQ(r.end_anim, 1);
    EXPECT_EQ(r.state, 4);
    EXPECT_EQ(r.forward_start, 3.5);
    EXPECT_EQ(r.forward_end, -1.25);
    EXPECT_EQ(r.lateral_start, 0.0);
    EXPECT_EQ(r.lateral_end, 0.0);
    EXPECT_EQ(r.command_count, 11);
    for (int c = 0; c < MAX_ANIM_COMMANDS; c++) {
        EXPECT_EQ(r.commands[c].opcode, 5);
        EXPECT_EQ(r.commands[c].a, c);
        EXPECT_EQ(r.commands[c].b, c + 20);
        EXPECT_EQ(r.commands[c].c, -c);
    }
    EXPECT_EQ(r.reserved_tail[13], 0x40 + 13);
    // Record 2 jumps to animation 0, which exists, while slot 3, past the file, starts over at its
    // own index.
    EXPECT_EQ(anim_commands[2].end_anim, 0);
    EXPECT_EQ(anim_commands[3].end_anim, 3);
}

TEST_F(RngSpcTest, CommandCountsOutsideTheTableBecomeZeroOrRefuseTheFile) {
    // KEPT loads the count as is, REMOVED sets it to 0 with one notice, and REFUSED fails the load
    // with one box and leaves the tables unchanged; with 11 command slots, 12 is the first count
    // that overruns.
    enum { KEPT, REMOVED, REFUSED };
    struct CASE { const char* what; bool old_layout; sint16 count; int result; };
    const CASE cases[] = {
        {"12 commands", false, 12, REMOVED},
        {"11 commands", false, 11, KEPT},
        {"12 in an old record, which would run past it", true, 12, REMOVED},
        {"0 commands", true, 0, KEPT},
        {"a count of -1", false, -1, REFUSED},
        {"the lowest count", false, -32768, REFUSED},
        {"-1 in an old record", true, -1, REFUSED},
    };
    for (const CASE& c : cases) {
        build_fixture();
        std::vector<uint8> file;
        // Only record 2 carries the count under test; the others get 1 in the old layout or the
        // fixture's own counts.
        if (c.old_layout) {
            for (int a = 0; a < 3; a++) {
                std::vector<uint8> r = old_record(0, 0, a == 2 ? c.count : 1);
                file.insert(file.end(), r.begin(), r.end());
            }
        } else {
            anim_commands[2].command_count = c.count;
            ByteWriter w;
            write_spc_info(w, 3);
            file = w.buf;
        }
        write_bytes(path_buffer, file);
        // Restores animation 2's count, changed above only to build the file, so before matches
        // the fixture.
        build_fixture();
        const std::vector<uint8> before = tables_snapshot();
        clear_box_log();
        ASSERT_EQ(load_spc_info(), c.result == REFUSED ? 0 : 1) << c.what;
        ASSERT_EQ(box_log().size(), c.result == KEPT ? 0u : 1u) << c.what;
        if (c.result == REFUSED) {
            const std::string fault = path("robot.SPC") + ": animation 2 has a command count of " + std::to_string(c.count);
            EXPECT_EQ(last_box(), fault) << c.what;
            EXPECT_EQ(tables_snapshot(), before) << c.what;
            // A project load stops at it the same way.
            std::unique_ptr<SPC_STAGE> stage = std::make_unique<SPC_STAGE>();
            std::string problem;
            // The stage reader touches no live table; on refusal it reports the same text and
            // holds no record.
            EXPECT_EQ(read_spc_file(path_buffer, anim_table, 3, *stage, problem, true), 0) << c.what;
            EXPECT_EQ(problem, fault) << c.what;
            EXPECT_EQ(stage->held, 0) << c.what;
            continue;
        }
        EXPECT_EQ(anim_commands[2].command_count, c.result == REMOVED ? 0 : c.count) << c.what;
        // Animation 1 keeps its own count, so a refused or trimmed count affects only record 2.
        EXPECT_EQ(anim_commands[1].command_count, c.old_layout ? 1 : 3) << c.what;
        if (c.result == REMOVED) {
            EXPECT_EQ(last_box(), std::to_string(c.count) + " commands removed on " + path("robot.SPC")) << c.what;
        }
    }
}

TEST_F(RngSpcTest, EndJumpsAreMadeSafeAgainstTheStagedAnimations) {
    // Staged animations unlike the live ones; the record under test is the
    // last of seven, so its own index is 6.
    EDIT_ANIM staged[7];
    // Animation 3 has no frames and 4 to 6 have two each.
    const sint32 frames[7] = {5, 8, 1, 0, 2, 2, 2};
    for (int a = 0; a < 7; a++) staged[a].frame_count = frames[a];
    // The cases show the rules: -1 and -3 become the target's last frame, a frame equal to the
    // count becomes 0, a target of one or no frames gives frame 0, and a target outside 0 to 6
    // becomes the record's own index, 6, with frame 0.
    struct CASE { sint16 end_anim, end_frame, want_anim, want_frame; };
    const CASE cases[] = {
        {1, -1, 1, 7},   // -1 is the target's last frame
        {1, 8, 1, 0},    // the frame count itself wraps to 0
        {1, 7, 1, 7},
        {0, 5, 0, 0},
        {0, -3, 0, 4},
        {2, -1, 2, 0},   // a single frame
        {3, 5, 3, 0},    // no frames at all
        {7, 1, 6, 0},    // past the staged animations: own index, frame 0
        {-2, 1, 6, 0},
        {499, 1, 6, 0},
    };
    // The live tables, which parse_spc_info must leave unchanged.
    build_fixture();
    const std::vector<uint8> live = tables_snapshot();
    std::unique_ptr<SPC_STAGE> stage = std::make_unique<SPC_STAGE>();
    for (const CASE& c : cases) {
        // Records 0 to 5 stay zero, a valid jump to animation 0 frame 0, so only record 6 gets
        // corrected.
        std::vector<ANIM_COMMANDS> records(7);
        records[6].end_anim = c.end_anim;
        records[6].end_frame = c.end_frame;
        const std::vector<uint8> file = spc_bytes(records);
        parse_spc_info(file.data(), file.size(), "x.SPC", staged, 7, *stage);
        ASSERT_EQ(stage->held, 7) << c.end_anim << "," << c.end_frame;
        EXPECT_EQ(stage->records[6].end_anim, c.want_anim) << c.end_anim << "," << c.end_frame;
        EXPECT_EQ(stage->records[6].end_frame, c.want_frame) << c.end_anim << "," << c.end_frame;
        // A corrected end jump posts no notice.
        EXPECT_TRUE(stage->notices.empty());
    }
    // Parsing touched nothing live.
    EXPECT_EQ(tables_snapshot(), live);
}

TEST_F(RngSpcTest, OtherVersionsAreNotReadAndStartTheRecordsOver) {
    build_fixture();
    // The fixture's three records written under V001, then the fourth byte changed to '2'.
    std::vector<uint8> file = spc_bytes(std::vector<ANIM_COMMANDS>(anim_commands, anim_commands + 3));
    file[3] = '2';  // "V002"
    write_bytes(path_buffer, file);
    std::unique_ptr<SPC_STAGE> stage = std::make_unique<SPC_STAGE>();
    parse_spc_info(file.data(), file.size(), path_buffer, anim_table, anim_count, *stage);
    // An unknown version is recorded but no record is held; the command load still succeeds
    // without a box, and every record starts over.
    EXPECT_EQ(stage->version, 2);
    EXPECT_EQ(stage->held, 0);
    ASSERT_EQ(load_spc_info(), 1);
    EXPECT_TRUE(box_log().empty());
    for (int a = 0; a < 3; a++) {
        EXPECT_EQ(anim_commands[a].end_anim, a);
        EXPECT_EQ(anim_commands[a].state, 0);
        EXPECT_EQ(anim_commands[a].command_count, 0);
    }
}

TEST_F(RngSpcTest, CutAndOversizedFilesHoldWholeRecordsOfTheStagedAnimationsOnly) {
    // held is the whole records or blocks in the file, capped at the staged animation count: 2
    // blocks plus 499 bytes hold 2, and 9 blocks with 3 animations hold 3.
    struct CASE { const char* what; bool spc; size_t records; size_t extra; sint32 anims; sint32 held; };
    const CASE cases[] = {
        {"RNG cut inside block 3", false, 2, 499, 3, 2},
        {"RNG of 3 blocks", false, 3, 0, 3, 3},
        {"RNG with blocks past the animations", false, 9, 0, 3, 3},
        {"RNG of 600 blocks", false, 600, 0, MAX_ANIMS, MAX_ANIMS},
        {"SPC cut inside record 3", true, 2, 231, 3, 2},
        {"SPC tag only", true, 0, 0, 3, 0},
        {"SPC of 600 records", true, 600, 0, MAX_ANIMS, MAX_ANIMS},
    };
    std::unique_ptr<RNG_STAGE> rng = std::make_unique<RNG_STAGE>();
    std::unique_ptr<SPC_STAGE> spc = std::make_unique<SPC_STAGE>();
    // Every staged animation has 3 frames, so the zero end frames of the records need no
    // correction.
    EDIT_ANIM* anims = new EDIT_ANIM[MAX_ANIMS];
    for (int a = 0; a < MAX_ANIMS; a++) anims[a].frame_count = 3;
    for (const CASE& c : cases) {
        std::vector<uint8> file;
        if (c.spc) {
            file = {'V', '0', '0', '1'};
            for (size_t i = 0; i < c.records; i++) {
                // One record through the writer with its tag dropped, so all records follow a
                // single V001; each names its own slot, which the last held record is checked
                // against.
                std::vector<uint8> r = spc_bytes({start_of(sint32(i % MAX_ANIMS))});
                file.insert(file.end(), r.begin() + 4, r.end());
            }
        } else {
            file.assign(c.records * 500, 0);
            // The word at offset 2 of block i, row 0's start, is i + 1, so the last held block
            // shows which block it was.
            for (size_t i = 0; i < c.records; i++) put_s16(file, i * 500 + 2, sint16(i + 1));
        }
        file.resize(file.size() + c.extra, 0x11);
        const std::string name = std::string("big.") + (c.spc ? "SPC" : "RNG");
        write_bytes(path(name), file);
        std::string problem;
        if (c.spc) {
            ASSERT_EQ(read_spc_file(path(name).c_str(), anims, c.anims, *spc, problem), 1) << c.what;
            EXPECT_EQ(spc->held, c.held) << c.what;
            EXPECT_EQ(spc->version, 1) << c.what;
            if (c.held) { EXPECT_EQ(spc->records[c.held - 1].end_anim, c.held - 1) << c.what; }
        } else {
            ASSERT_EQ(read_rng_file(path(name).c_str(), c.anims, *rng, problem), 1) << c.what;
            EXPECT_EQ(rng->held, c.held) << c.what;
            if (c.held) { EXPECT_EQ(rng->blocks[c.held - 1].rows[0].start, c.held) << c.what; }
        }
    }
    delete[] anims;
}

TEST_F(RngSpcTest, MissingOrEmptySectionsLeaveNoLinksOrCommandsOfTheLastProject) {
    for (bool empty : {false, true}) {
        build_fixture();
        // On the first pass neither file exists and on the second both are empty; both must load,
        // post nothing and leave slots 0 to 2 reset.
        if (empty) {
            write_bytes(path("robot.RNG"), {});
            write_bytes(path("robot.SPC"), {});
        }
        set_path("robot.RNG");
        ASSERT_EQ(load_rng_info(), 1) << empty;
        set_path("robot.SPC");
        ASSERT_EQ(load_spc_info(), 1) << empty;
        EXPECT_TRUE(box_log().empty());
        for (int a = 0; a < 3; a++) {
            EXPECT_TRUE(range_empty(anim_ranges[a].rows[0])) << empty;
            EXPECT_EQ(anim_commands[a].end_anim, a) << empty;
            EXPECT_EQ(anim_commands[a].command_count, 0) << empty;
        }
    }
}

TEST_F(RngSpcTest, AnUnreadableSectionFailsNamingItAndChangesNothing) {
    build_fixture();
    const std::vector<uint8> before = tables_snapshot();
    for (const char* kind : {"folder", "fifo", "device", "link loop"}) {
        for (const char* name : {"robot.RNG", "robot.SPC"}) {
            make_unreadable_file(path(name), kind);
            set_path(name);
            clear_box_log();
            // name[6] is the extension's first letter, R for robot.RNG.
            const bool rng = name[6] == 'R';
            EXPECT_EQ(rng ? load_rng_info() : load_spc_info(), 0) << kind << " " << name;
            // The box must name the file that failed.
            EXPECT_NE(last_box().find(path(name)), std::string::npos) << last_box();
            EXPECT_EQ(tables_snapshot(), before) << kind << " " << name;
            remove_unreadable_file(path(name));
        }
    }
    make_unreadable_file(path("robot.RNG"), "folder");
    std::string problem;
    std::unique_ptr<RNG_STAGE> stage = std::make_unique<RNG_STAGE>();
    EXPECT_EQ(read_rng_file(path("robot.RNG").c_str(), 3, *stage, problem), 0);
    // The problem text is the path, a colon and the system's error text.
    EXPECT_EQ(problem, path("robot.RNG") + ": Is a directory");
    remove_unreadable_file(path("robot.RNG"));
}

TEST_F(RngSpcTest, AReadOnlySectionLoadsAndStaysAsItWas) {
    std::vector<uint8> file = saved(save_spc_info);
    anim_commands[1].state = 0;
    // Read-only after the save; the unchanged time stamp and bytes show the load only reads the
    // file.
    ASSERT_EQ(chmod(path_buffer, 0444), 0);
    struct stat st0;
    ASSERT_EQ(stat(path_buffer, &st0), 0);
    ASSERT_EQ(load_spc_info(), 1);
    // 11 is animation 1's state from the fixture, back from the file.
    EXPECT_EQ(anim_commands[1].state, 11);
    struct stat st1;
    ASSERT_EQ(stat(path_buffer, &st1), 0);
    EXPECT_EQ(st1.st_mtim.tv_nsec, st0.st_mtim.tv_nsec);
    EXPECT_EQ(st1.st_mtim.tv_sec, st0.st_mtim.tv_sec);
    EXPECT_EQ(read_bytes(path_buffer), file);
}

TEST_F(RngSpcTest, StagesTouchNothingUntilCommitted) {
    build_fixture();
    std::vector<ANIM_COMMANDS> bad(3);
    // A count of 40, an end jump past the three animations, a frame of -9 and a state of 900.
    bad[0].command_count = 40;
    bad[1].end_anim = 300;
    bad[2].end_anim = 2;
    bad[2].end_frame = -9;
    bad[2].state = 900;
    const std::vector<uint8> file = spc_bytes(bad);
    // Every byte of the three blocks is 0x5C, so every row field reads 0x5C5C.
    const std::vector<uint8> ranges(3 * 500, 0x5C);
    const std::vector<uint8> before = tables_snapshot();
    std::unique_ptr<SPC_STAGE> spc = std::make_unique<SPC_STAGE>();
    std::unique_ptr<RNG_STAGE> rng = std::make_unique<RNG_STAGE>();
    parse_spc_info(file.data(), file.size(), "robot.SPC", anim_table, 3, *spc);
    parse_rng_info(ranges.data(), ranges.size(), 3, *rng);
    EXPECT_EQ(tables_snapshot(), before);
    EXPECT_TRUE(box_log().empty());
    // Only the count removal posts a notice, and it waits in the stage until commit; the end jump
    // and state corrections are silent.
    ASSERT_EQ(spc->notices.size(), 1u);
    EXPECT_EQ(spc->notices[0], "40 commands removed on robot.SPC");

    commit_spc_stage(*spc);
    commit_rng_stage(*rng);
    // Commit posts the held notice to the box log.
    EXPECT_EQ(box_log().size(), 1u);
    EXPECT_EQ(anim_commands[0].command_count, 0);
    // 300 is past the three animations, so the end jump falls back to the record's own index.
    EXPECT_EQ(anim_commands[1].end_anim, 1);
    EXPECT_EQ(anim_commands[2].end_frame, 0);  // 1 frame: its last is 0
    EXPECT_EQ(anim_commands[2].state, 0);
    EXPECT_EQ(anim_ranges[2].rows[49].state, 0x5C5C);
    EXPECT_TRUE(range_empty(anim_ranges[3].rows[0]));
}

TEST_F(RngSpcTest, AWindowsNamedSectionIsFoundInAnyCase) {
    std::vector<uint8> file = saved(save_spc_info);
    // path_buffer still says robot.SPC, so the load must find the file with its name and extension
    // in another case.
    ASSERT_EQ(rename(path("robot.SPC").c_str(), path("ROBOT.spc").c_str()), 0);
    reset_anim_commands();
    ASSERT_EQ(load_spc_info(), 1);
    EXPECT_EQ(anim_commands[2].forward_start, 3.5);
}

// The independent decoder's lines for a section file.
std::vector<std::string> decoded(const std::string& file, const std::string& output) {
    // Runs the decoder with python3, sending its output and errors to output; a non-zero exit
    // fails the check, and the output file's lines are returned.
    const std::string command = "/usr/bin/python3 " + std::string(KINETOR_SOURCE_DIR) +
                                "/scripts/decode_project.py " + file + " > " + output + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return file_lines(output);
}

TEST_F(RngSpcTest, AnIndependentDecoderReadsTheWrittenRecords) {
    build_fixture();
    // A zero count makes the decoder print no command groups for record 1, while records 0 and 2
    // print exactly their first 2 and 4 commands.
    anim_commands[1].command_count = 0;
    ASSERT_EQ(save_spc_info(), 1);
    const std::vector<std::string> lines = decoded(path("robot.SPC"), path("spc.txt"));
    const std::vector<std::string> want = {
        "version 1",
        "records 3",
        "record 0 end 1 7 state 10 forward 1.5 -2.25 lateral 0.125 -0.5 commands 2 1,0,0,1 2,1,-1,4",
        "record 1 end 2 0 state 11 forward 2.5 -3.25 lateral 0.25 -1.0 commands 0",
        "record 2 end 0 0 state 12 forward 3.5 -4.25 lateral 0.375 -1.5 commands 4 3,200,0,1 4,201,-1,4 "
        "5,202,-2,7 6,203,-3,10",
    };
    EXPECT_EQ(lines, want);

    // The old layout as the decoder sees it, against what the reader made of it.
    std::vector<uint8> old = old_record(0, 0, 2);
    write_bytes(path("old.SPC"), old);
    EXPECT_EQ(decoded(path("old.SPC"), path("old.txt")),
              (std::vector<std::string>{"version 0", "records 1",
                                        "record 0 end 0 0 state 4 forward 3.5 -1.25 lateral 0.0 0.0 commands 2 "
                                        "5,0,20,0 5,1,21,-1"}));
}

TEST_F(RngSpcTest, TheDecoderFindsEveryPrkFieldAtItsOffset) {
    // A settings file laid out by hand, each field carrying its own value.
    std::vector<uint8> b(5234, 0);
    ByteWriter w;
    // The header fills bytes 0 to 73: the tag, three 32-bit values, three groups of three 32-bit
    // and three 16-bit values at 18 bytes each, and HOLB at 70.
    w.bytes("V001", 4);
    w.s32(64);
    w.s32(32);
    w.s32(7);
    for (int p = 0; p < 3; p++) {
        w.s32(100 * p + 1), w.s32(-2), w.s32(3);
        w.s16(sint16(10 + p)), w.s16(-20), w.s16(30);
    }
    w.bytes("HOLB", 4);
    std::copy(w.buf.begin(), w.buf.end(), b.begin());
    std::memcpy(&b[74 + 16 * 5], "Walk", 4);
    std::memcpy(&b[2122], "FDLG", 4);
    b[5090 - 4] = 9;  // spare value, the block's last field
    std::memcpy(&b[5090], "HOLB", 4);
    // The tail starts after the HOLB at 5090: options, marker, a zero word and six doubles, 60
    // bytes, then zeros up to LITE at 5226.
    ByteWriter tail;
    tail.s32(0xB);  // carried option 1, subdivide, carried option 2
    tail.s32(12345678);
    tail.s32(0);
    for (double d : {-1.5, 1.5, -2.0, 2.0, 0.25, 8.0}) tail.f64(d);
    std::copy(tail.buf.begin(), tail.buf.end(), b.begin() + 5094);
    std::memcpy(&b[5226], "LITE", 4);
    // Little-endian words 0x4000 and 0xFFFF, which the decoder prints as 16384 and -1.
    b[5230] = 0x00, b[5231] = 0x40, b[5232] = 0xFF, b[5233] = 0xFF;
    write_bytes(path("robot.PRK"), b);
    const std::vector<std::string> lines = decoded(path("robot.PRK"), path("prk.txt"));
    // 7 header lines, 128 state lines and 10 more.
    ASSERT_EQ(lines.size(), 145u);
    EXPECT_EQ(lines[0], "tag V001");
    EXPECT_EQ(lines[1], "tile 64 32");
    EXPECT_EQ(lines[2], "shade 7");
    EXPECT_EQ(lines[5], "fit_centre 201 -2 3 12 -20 30");
    EXPECT_EQ(lines[6], "tag HOLB");
    EXPECT_EQ(lines[7 + 5], "state 5 Walk");
    EXPECT_EQ(lines[135], "spare_tag FDLG");
    EXPECT_EQ(lines[136], "spare_value 9");
    EXPECT_EQ(lines[137], "tag HOLB");
    // 0xB has bits 0, 1 and 3 set; the decoder reports those three options on and
    // static_collision_off off.
    EXPECT_EQ(lines[138], "options carried1 1 subdivide 1 static_collision_off 0 carried2 1 other 0");
    EXPECT_EQ(lines[139], "marker 12345678");
    EXPECT_EQ(lines[141], "collision_box -1.5 1.5 -2.0 2.0 0.25 8.0");
    EXPECT_EQ(lines[142], "zero_run zero");
    EXPECT_EQ(lines[143], "tag LITE");
    EXPECT_EQ(lines.back(), "light 16384 -1");
}

}  // namespace
