#include "app/shell_fixture.h"

namespace {

enum : uint8 { SC_Q = 0x10, SC_DELETE = 0xD3, SC_HOME = 0xC7, SC_F1 = 0x3B, SC_SPACE = 0x39 };

TEST(KeyDispatch, QualifiersPickTheRowOfTheKeyTable) {
    // Rows counted from 0: Escape is row 3, Q row 4, Delete row 8, Home row 10.
    struct { int qualifiers; int scan; int row; } cases[] = {
        {0x00, SC_DELETE, 8},   // no qualifier
        {0x02, SC_DELETE, 8},   // left Shift
        {0x03, SC_DELETE, 8},   // right Shift (mirrored into left)
        {0x04, SC_DELETE, -1},  // Ctrl
        {0x08, SC_DELETE, -1},  // Alt
        {0x06, SC_DELETE, 8},   // Shift with Ctrl still shares a bit
        {0x80, SC_DELETE, 8},   // insert toggle on
        {0xF0, SC_DELETE, 8},   // every lock toggle on
        {0x84, SC_DELETE, -1},  // Ctrl with the insert toggle
        {0x00, SC_HOME, 10},
        {0x00, SC_Q, 4},        // mask 0: only without qualifiers
        {0x04, SC_Q, -1},       // Ctrl+Q runs nothing from the key table
        {0x02, SC_Q, -1},
        {0x40, SC_Q, 4},        // caps lock is no qualifier
        {0x00, SC_ESCAPE, 3},
        {0x00, 0x02, -1},       // 1: no row
        {0x00, 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(find_key_row(key_table, c.qualifiers, c.scan), c.row)
            << "qualifiers " << c.qualifiers << " scan " << c.scan;
}

int runs[3];
void row_a() { runs[0]++; }
void row_b() { runs[1]++; }
void row_c() { runs[2]++; }

TEST(KeyDispatch, FirstMatchingRowRunsOnceAndTheTableEndsAtANullHandler) {
    const KEY_BINDING table[] = {
        {4, 0x20, row_a},  // Ctrl+D
        {0, 0x20, row_b},  // D
        {0, 0x21, nullptr},
        {0, 0x21, row_c},  // after the end: never reached
    };
    struct { int qualifiers; int scan; int result; int a, b, c; } cases[] = {
        {0x00, 0x20, 1, 1, 0, 0},  // a masked row also runs with no qualifier
        {0x04, 0x20, 1, 1, 0, 0},
        {0x08, 0x20, 0, 0, 0, 0},
        {0x00, 0x21, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        runs[0] = runs[1] = runs[2] = 0;
        EXPECT_EQ(dispatch_key(table, c.qualifiers, c.scan), c.result);
        EXPECT_EQ(runs[0], c.a);
        EXPECT_EQ(runs[1], c.b);
        EXPECT_EQ(runs[2], c.c);
    }
    EXPECT_EQ(dispatch_key(nullptr, 0, 0x20), 0);
}

TEST(KeyDispatch, EveryRowOfTheKeyTableIsReachable) {
    int rows = 0;
    for (; key_table[rows].handler; rows++)
        EXPECT_EQ(find_key_row(key_table, 0, key_table[rows].scan), rows) << "row " << rows;
    EXPECT_EQ(rows, KEY_TABLE_ROWS);
}

TEST(StateTable, OnlyEnteredStatesHaveHandlersAndOthersAreRangeChecked) {
    const int entered[] = {0, 4, 6, 7, 9, 13, 17};
    for (int s = 0; s < STATE_TABLE_ROWS; s++) {
        const STATE_HANDLERS* row = state_row(s);
        ASSERT_NE(row, nullptr);
        bool is_entered = std::find(std::begin(entered), std::end(entered), s) != std::end(entered);
        EXPECT_EQ(row->left != nullptr, is_entered) << s;
        EXPECT_EQ(row->right != nullptr, is_entered) << s;
    }
    EXPECT_EQ(state_row(-1), nullptr);
    EXPECT_EQ(state_row(STATE_TABLE_ROWS), nullptr);
    EXPECT_EQ(state_row(1 << 30), nullptr);
}

int left_calls, right_calls;
void count_left() {
    left_calls++;
    if (left_calls == 3) editor_state = 0;  // the handler leaves its state
}
void count_right() { right_calls++; }

class HeldButtons : public StartedEditorTest {
protected:
    void SetUp() override {
        StartedEditorTest::SetUp();
        kept = state_table[13];
        kept0 = state_table[0];
        state_table[13] = {count_left, count_right};
        state_table[0] = {nullptr, nullptr};
        left_calls = right_calls = 0;
    }
    void TearDown() override {
        state_table[13] = kept;
        state_table[0] = kept0;
        StartedEditorTest::TearDown();
    }
    STATE_HANDLERS kept{}, kept0{};
};

TEST_F(HeldButtons, HeldLeftButtonCallsOncePerPassUntilTheStateChanges) {
    editor_state = 13;
    headless_script_pointer(200, 200);  // inside the 3D view
    headless_script_hold(1, 8);
    headless_script_idle(2);
    EXPECT_EQ(run_script(), -1);
    EXPECT_EQ(left_calls, 3);
    EXPECT_EQ(right_calls, 0);
    EXPECT_EQ(editor_state, 0);
}

TEST_F(HeldButtons, BothButtonsCallBothHandlersOfTheRowTakenBeforeTheCalls) {
    editor_state = 13;
    headless_script_pointer(200, 200);
    headless_script_hold(3, 5);
    headless_script_idle(2);
    run_script();
    // The third left call leaves state 13, but its pass still calls the
    // right handler of the row it started with; then both stop.
    EXPECT_EQ(left_calls, 3);
    EXPECT_EQ(right_calls, 3);
}

TEST_F(HeldButtons, StateOutsideTheTableCallsNothing) {
    for (sint32 state : {-1, 21, 1000}) {
        editor_state = state;
        headless_script_pointer(200, 200);
        headless_script_hold(3, 3);
        headless_script_idle(1);
        EXPECT_EQ(run_script(), -1);
    }
    EXPECT_EQ(left_calls + right_calls, 0);
}

using MainLoop = StartedEditorTest;

TEST_F(MainLoop, KeysRunTheirRows) {
    int before = view3d.redraws;
    headless_script_key(SC_SPACE);
    headless_script_idle(2);
    run_script();
    EXPECT_EQ(view3d.redraws, before + 1);

    // F1 redraws the help text over a cleared view.
    fill_rect(view_x, view_y, view_width, view_height, 7);
    headless_script_key(SC_F1);
    headless_script_idle(2);
    run_script();
    EXPECT_EQ(px(view_x + 5, view_y + 5), 3);
    EXPECT_EQ(view_colour, 3);
}

TEST_F(MainLoop, PassWithoutAnEventRestsAndReportsIt) {
    headless_script_idle(1);
    EXPECT_FALSE(main_loop_pass());
    headless_script_key(SC_F1);
    headless_script_idle(2);
    EXPECT_FALSE(main_loop_pass());  // the key is queued by this poll
    EXPECT_TRUE(main_loop_pass());   // and taken by the next
}

}  // namespace
