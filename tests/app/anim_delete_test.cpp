// Deleting animations with the repair of end jumps and link rows, and UNUSED?.
#include "app/anim_fixture.h"

namespace {

class AnimDelete : public AnimTest {
protected:
    // Six animations A0..A5; every end jump at its own animation.
    void SetUp() override {
        AnimTest::SetUp();
        make_objects(1);
        for (int i = 0; i < 6; i++) make_anim(i, 3 + i);
        clear_box_log();
    }
    static ANIM_RANGE& row(int anim, int r) { return anim_ranges[anim].rows[r]; }
    static void link(int anim, int r, sint32 target) {
        row(anim, r) = ANIM_RANGE{0, 1, 2, 1, 7};
        set_range_target(row(anim, r), target);
    }
    static std::vector<std::string> boxes() { return box_log(); }
};

TEST_F(AnimDelete, DeletingThreeMovesTheLaterOnesDownAndEmptiesTheLastSlot) {
    anim_commands[0].end_anim = 4;
    anim_commands[1].end_anim = 5;
    anim_commands[2].end_anim = 1;
    anim_commands[4].forward_start = 4.5;  // travels with its record
    link(0, 0, 4);
    link(1, 7, 5);
    link(2, 0, 1);
    link(4, 3, 0);
    current_anim = 3;
    current_frame = 2;
    box_script_answer(1);  // "Delete Current Animation ?"
    delete_anim(nullptr);
    EXPECT_EQ(boxes(), (std::vector<std::string>{"Delete Current Animation ?"}));  // self jump: no message
    EXPECT_EQ(anim_count, 5);
    EXPECT_EQ(current_anim, 0);
    EXPECT_EQ(current_frame, 0);
    // References past 3 are lowered, the others kept.
    EXPECT_EQ(anim_commands[0].end_anim, 3);
    EXPECT_EQ(anim_commands[1].end_anim, 4);
    EXPECT_EQ(anim_commands[2].end_anim, 1);
    EXPECT_EQ(range_target(row(0, 0)), 3);
    EXPECT_EQ(range_target(row(1, 7)), 4);
    EXPECT_EQ(range_target(row(2, 0)), 1);
    // Records, blocks and slots of 4 and 5 moved to 3 and 4.
    EXPECT_EQ(anim_commands[3].end_anim, 3);
    EXPECT_EQ(anim_commands[3].forward_start, 4.5);
    EXPECT_EQ(anim_commands[4].end_anim, 4);
    EXPECT_EQ(range_target(row(3, 3)), 0);
    EXPECT_EQ(row(3, 3).state, 7);
    EXPECT_STREQ(anim_table[3].name, "A4");
    EXPECT_EQ(anim_table[3].frame_count, 7);
    EXPECT_EQ(anim_table[3].frames.size(), size_t(7 * 2));
    EXPECT_STREQ(anim_table[4].name, "A5");
    // The vacated slot 5: record and block zero, no frames, name and step kept.
    const ANIM_COMMANDS zero{};
    EXPECT_EQ(std::memcmp(&anim_commands[5], &zero, sizeof zero), 0);
    for (const ANIM_RANGE& r : anim_ranges[5].rows) EXPECT_TRUE(range_empty(r));
    EXPECT_EQ(anim_table[5].used, 0);
    EXPECT_EQ(anim_table[5].frame_count, 0);
    EXPECT_TRUE(anim_table[5].frames.empty());
    EXPECT_STREQ(anim_table[5].name, "A5");
    EXPECT_EQ(list_mode, LIST_ANIMATIONS);
}

TEST_F(AnimDelete, ReferencesAreReportedTwiceAndRepaired) {
    anim_commands[1].end_anim = 3;
    anim_commands[1].end_frame = 2;
    anim_commands[1].state = 9;
    anim_commands[1].command_count = 2;
    link(3, 5, 3);  // its own row aims at itself
    link(0, 9, 3);
    current_anim = 3;
    for (int i = 0; i < 8; i++) box_script_answer(1);
    delete_anim();
    // In animation order, each one's end jump before its rows.
    const std::vector<std::string> report = {"Range on A0 Jumps here", "A1 Jumps here", "Range on A3 Jumps here"};
    std::vector<std::string> expected = {"Delete Current Animation ?"};
    expected.insert(expected.end(), report.begin(), report.end());
    expected.push_back("Continue Delete?");
    expected.insert(expected.end(), report.begin(), report.end());
    EXPECT_EQ(boxes(), expected);
    EXPECT_EQ(anim_count, 5);
    // The jumper's whole record is cleared: end jump to animation 0 frame 0.
    const ANIM_COMMANDS zero{};
    EXPECT_EQ(std::memcmp(&anim_commands[1], &zero, sizeof zero), 0);
    EXPECT_TRUE(range_empty(row(0, 9)));
}

TEST_F(AnimDelete, CancelChangesNothing) {
    anim_commands[1].end_anim = 3;
    current_anim = 3;
    box_script_answer(1);  // delete?
    box_script_answer(1);  // "A1 Jumps here"
    box_script_answer(0);  // "Continue Delete?"
    delete_anim();
    EXPECT_EQ(boxes().back(), "Continue Delete?");
    EXPECT_EQ(anim_count, 6);
    EXPECT_EQ(anim_commands[1].end_anim, 3);
    EXPECT_EQ(current_anim, 3);

    box_script_answer(0);  // the first question
    delete_anim();
    EXPECT_EQ(anim_count, 6);
}

// Empty rows are all zero, the same field as "animation 0 + 1 - 1": they
// name nothing.
TEST_F(AnimDelete, DeletingZeroLeavesEmptyRowsAlone) {
    link(2, 4, 1);
    current_anim = 0;
    box_script_answer(1);
    delete_anim();
    EXPECT_EQ(boxes(), (std::vector<std::string>{"Delete Current Animation ?"}));
    EXPECT_EQ(anim_count, 5);
    EXPECT_EQ(range_target(row(1, 4)), 0);  // A2's row moved to 1, aimed at A1 now at 0
    for (int a = 0; a < 5; a++)
        for (int r = 0; r < ANIM_RANGE_ROWS; r++)
            if (!(a == 1 && r == 4)) {
                EXPECT_TRUE(range_empty(row(a, r))) << a << " " << r;
            }
}

TEST_F(AnimDelete, NothingToDelete) {
    for (sint32 bad : {600, -1}) {
        current_anim = bad;
        delete_anim();
        EXPECT_STREQ(status_line.text, "No Animations To Delete");
    }
    EXPECT_EQ(anim_count, 6);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(AnimDelete, DeleteAllShowsTheReferencesButNeverAsks) {
    anim_commands[2].end_anim = 0;
    link(4, 0, 1);
    current_anim = 3;
    for (int i = 0; i < 4; i++) box_script_answer(1);
    delete_all_anims(nullptr);
    // A2's cleared record jumps to animation 0, which is the next one deleted.
    EXPECT_EQ(boxes(), (std::vector<std::string>{"Delete ALL Animations ?", "A2 Jumps here", "A2 Jumps here",
                                                  "Range on A4 Jumps here"}));
    EXPECT_EQ(anim_count, 0);
    EXPECT_EQ(current_anim, 0);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(anim_table[i].used, 0);
        EXPECT_TRUE(anim_table[i].frames.empty());
    }
}

TEST_F(AnimDelete, BadReferencesFromAFileAreLeftAlone) {
    anim_commands[0].end_anim = 900;
    anim_commands[1].end_anim = -3;
    anim_ranges[2].rows[0] = ANIM_RANGE{-5, 0, 0, 0, 0};
    anim_ranges[2].rows[1] = ANIM_RANGE{40, 0, 0, 0, 0};
    current_anim = 4;
    box_script_answer(1);
    delete_anim();
    EXPECT_EQ(anim_count, 5);
    EXPECT_EQ(anim_commands[0].end_anim, 899);  // past the deleted one: lowered like any other
    EXPECT_EQ(anim_commands[1].end_anim, -3);
    EXPECT_EQ(row(2, 1).target, 39);
}

TEST_F(AnimDelete, UnusedFindsTheNextAnimationNobodyNames) {
    anim_commands[0].end_anim = 1;
    link(3, 0, 2);
    link(4, 0, 4);  // a row of its own does not count
    current_anim = 0;
    current_frame = 2;
    find_unused_anim(nullptr);
    EXPECT_EQ(current_anim, 3);
    EXPECT_EQ(current_frame, 2);
    find_unused_anim(nullptr);
    EXPECT_EQ(current_anim, 4);
    find_unused_anim(nullptr);
    EXPECT_EQ(current_anim, 5);
    find_unused_anim(nullptr);  // the last: nothing changes
    EXPECT_EQ(current_anim, 5);
    current_anim = 600;
    find_unused_anim(nullptr);
    EXPECT_EQ(current_anim, 600);
}

}  // namespace
