// The animation information panel and the ANIM COMMANDS box: the panel's
// texts, the command list edited through the box and the command rows, the
// velocity steppers and their keys, the end jump, SET TYPE, and the panel's
// picture.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "anim_editor/anim_panel_fixture.h"
#include "support/test_support.h"

namespace {

// The number requester is centred: 180 by 60.
const int NRX = (1024 - 180) / 2, NRY = (768 - 60) / 2;

// Typed into the number requester, then Okay (or Cancel); Return first when asked.
void script_number(const char* typed, bool okay = true, bool press_return = false) {
    // Clicks the requester's entry field and types. Then it clicks Okay at the left or Cancel at
    // the right of the bottom row; the idles let the requester take each input before the next.
    headless_script_click(NRX + 70, NRY + 26);
    script_text(typed);
    // A Return before Okay checks that Return alone neither ends the requester nor changes the
    // typed value.
    if (press_return) headless_script_key(SC_RETURN);
    headless_script_idle(2);
    headless_script_click(okay ? NRX + 23 : NRX + 157, NRY + 46);
    headless_script_idle(2);
}
// Whatever is typed is discarded: after Cancel, no value reaches the record.
void script_number_cancel() { script_number("5", false); }

// Panel row r at x offset dx.
int row_y(int r) { return INFO_PANEL_Y + 10 * r + 5; }
// Panel rows are 10 pixels apart. With the panel at (562, 536), row 0 is the title, 1 the type, 2
// the end jump, 3 forward, 4 lateral, and command i sits on row 5 + i.
int at_dx(int dx) { return INFO_PANEL_X + dx; }
// Row of the ANIM COMMANDS box.
enum BOX_ROW { MOVE_ORG, JMP_VEL, HANDS_FREE, DEACTIVATE, SFX, FX };
// The box rows start at y 280, and +4 lands inside a row: SFX, value 4, gives 280 + 40 + 4 = 324.
int box_y(BOX_ROW r) { return 280 + 10 * int(r) + 4; }

// Builds three animations with 10, 5 and 33 frames, three sound names Snd0 to Snd2 and two effect
// names Fx0 and Fx1. The panel shows animation 0.
class AnimInfo : public AnimPanelTest {
protected:
    void SetUp() override {
        AnimPanelTest::SetUp();
        make_named_anims({10, 5, 33});
        SOUND_NAMES.count = 3;
        for (int i = 0; i < 3; i++) std::snprintf(SOUND_NAMES.names[i], NAME_LIST_NAME_SIZE, "Snd%d", i);
        EFFECT_NAMES.count = 2;
        for (int i = 0; i < 2; i++) std::snprintf(EFFECT_NAMES.names[i], NAME_LIST_NAME_SIZE, "Fx%d", i);
    }
    // Gives a reference to the record itself, so cases write the fields the panel reads.
    ANIM_COMMANDS& rec(int anim = 0) { return anim_commands[anim]; }
    // The pointer and the buttons as a handler of the main loop sees them.
    static void at(int x, int y, int buttons) {
        // Sets the pointer and the held buttons directly, without a poll, as the handler will read
        // them.
        point(x, y);
        mouse_buttons = sint16(buttons);
    }
    // One call of the click routine with the buttons held (released from the
    // next poll on), the given answers scripted after the release, and room
    // for the closing wait. An unscripted box fails the test.
    void click(int x, int y, int buttons, const std::function<void()>& answers = {}) {
        at(x, y, buttons);
        headless_script_idle(2);
        if (answers) answers();
        headless_script_idle(12);
        // The handler runs after the script is queued, so the boxes it opens use the scripted
        // input in the order it was queued.
        anim_info_click();
        // Runs off any idles the handler left, so the next case starts with an empty script.
        drain();
    }
    static void drain() {
        // Running dry is expected while draining, so the empty-script failure is switched off here
        // and back on after.
        headless_script_throw_when_empty(false);
        while (headless_script_remaining() > 0) wait_frame();
        headless_script_throw_when_empty(true);
    }
    // Keeps only the texts of the lines anim_info_lines produces and drops their positions.
    std::vector<std::string> panel_texts() {
        INFO_LINE lines[INFO_MAX_LINES];
        std::vector<std::string> out;
        const int n = anim_info_lines(lines, INFO_MAX_LINES);
        for (int i = 0; i < n; i++) out.push_back(lines[i].text);
        return out;
    }
};

// Fields not set here stay zero because of the value-initialisation.
ANIM_COMMAND cmd(sint16 op, sint16 a = 0, sint16 b = 0, sint16 c = 0) {
    ANIM_COMMAND k{};
    k.opcode = op, k.a = a, k.b = b, k.c = c;
    return k;
}

// Compares the opcode and the three operands only, naming the case in each failure.
void expect_command(const ANIM_COMMAND& got, const ANIM_COMMAND& want, const char* what) {
    EXPECT_EQ(got.opcode, want.opcode) << what;
    EXPECT_EQ(got.a, want.a) << what;
    EXPECT_EQ(got.b, want.b) << what;
    EXPECT_EQ(got.c, want.c) << what;
}

// --- The panel's texts -----------------------------------------------------------

TEST_F(AnimInfo, PanelLinesAtTheirPlaces) {
    // State 9 gets a name, so the type line shows it.
    std::snprintf(STATE_NAMES[9], STATE_NAME_SIZE, "Walking");
    rec().state = 9;
    rec().end_anim = 2;
    rec().end_frame = 4;
    // The panel shows each velocity times the scale factor 3.0: 1.0 shows as 3.0, -2.5 as -7.5,
    // 0.1 as 0.3 and 10.0 as 30.0.
    rec().forward_start = 1.0, rec().forward_end = -2.5;
    rec().lateral_start = 0.1, rec().lateral_end = 10.0;
    // Index 5 is past the count of 3, yet its name is shown. Index 600 in a later command shows an
    // empty name.
    std::snprintf(SOUND_NAMES.names[5], NAME_LIST_NAME_SIZE, "Boom");
    std::snprintf(EFFECT_NAMES.names[1], NAME_LIST_NAME_SIZE, "Spark");
    // For SFX (5) and FX (6), b holds the list index in its low 14 bits and an environment in its
    // top two: 1 shows L, 2 W, 0 L&W and 3 nothing. For example, 5 | (1 << 14) is index 5 with
    // environment 1.
    const ANIM_COMMAND commands[] = {
        cmd(1, 10, -20, 30),
        cmd(2, 7, -8, 99),
        cmd(3, 1, 2, 3),
        cmd(4),
        cmd(5, 3, sint16(5 | (1 << 14))),
        cmd(6, -1, sint16(uint16(1 | (2 << 14)))),
        cmd(9, 1, 1, 1),
        cmd(5, 12, 600),                            // past the list: an empty name
        cmd(5, 0, sint16(uint16(0x3FFF | (3 << 14)))),  // environment 3 shows no text
    };
    rec().command_count = sint16(std::size(commands));
    std::copy(std::begin(commands), std::end(commands), rec().commands);

    struct Want {
        int x, y;
        const char* text;
    } want[] = {
        {564, 538, "    ANIM INFORMATION"},
        {564, 548, "Anim Type: Walking "},
        {564, 558, "EndJump:A2"},
        {662, 558, "at:4"},
        {564, 568, "Fwd"},
        {582, 568, "Velocity:3.0"},  // times the scale factor 3.0
        {658, 568, "to:-7.5"},
        {564, 578, "Lat"},
        {582, 578, "Velocity:0.3"},
        {658, 578, "to:30.0"},
        {564, 588, "1"},
        {572, 588, "Cmd: MOVE ORG X:10 Y:-20 Z:30"},
        {564, 598, "2"},
        {572, 598, "Cmd: JMP VEL Up Vel:7 For Vel:-8"},
        {564, 608, "3"},
        {572, 608, "Cmd: HANDS NOW FREE No Variables!"},
        {564, 618, "4"},
        {572, 618, "Cmd: DEACTIVATE     No Variables!"},
        {564, 628, "5"},
        {572, 628, "Cmd: SFX on FRM:3 Boom"},
        {770, 628, "L"},
        {564, 638, "6"},
        {572, 638, "Cmd: FX on FRM:-1 Spark"},
        {770, 638, "W"},
        {564, 648, "7"},
        {572, 648, "Unknown Command!!!"},
        {564, 658, "8"},
        {572, 658, "Cmd: SFX on FRM:12 "},
        {770, 658, "L&W"},
        {564, 668, "9"},
        {572, 668, "Cmd: SFX on FRM:0 "},
        {770, 668, ""},
    };
    // Each line carries its own position. Titles start at x 564, command numbers are at 564 with
    // their text at 572, and environments are at 770, on rows 10 apart from y 538.
    INFO_LINE lines[INFO_MAX_LINES];
    const int n = anim_info_lines(lines, INFO_MAX_LINES);
    ASSERT_EQ(n, int(std::size(want)));
    for (int i = 0; i < n; i++) {
        EXPECT_EQ(lines[i].x, want[i].x) << i;
        EXPECT_EQ(lines[i].y, want[i].y) << i;
        EXPECT_STREQ(lines[i].text, want[i].text) << i;
    }
    // Drawing changes nothing it shows: the unknown opcode stays.
    draw_anim_info_panel();
    // Opcode 9 is shown as unknown, but drawing neither removes nor rewrites it, and the count
    // stays 9.
    EXPECT_EQ(rec().commands[6].opcode, 9);
    EXPECT_EQ(rec().command_count, 9);
}

TEST_F(AnimInfo, NamesOutsideTheirTablesShowEmpty) {
    // States 200 and -1 lie outside the names table, and animations 9 and -1 outside the three
    // that exist; each shows an empty name. Entry 127 starts empty while 125 holds Undefined, and
    // the type text always ends in a space.
    const struct {
        sint16 state, end_anim;
        const char* type, *jump;
    } cases[] = {
        {200, 9, "Anim Type:  ", "EndJump:"},   // state 200, an animation past the count
        {-1, -1, "Anim Type:  ", "EndJump:"},
        {127, 0, "Anim Type:  ", "EndJump:A0"},  // entry 127 starts empty
        {125, 1, "Anim Type: Undefined ", "EndJump:A1"},
    };
    for (const auto& c : cases) {
        rec().state = c.state;
        rec().end_anim = c.end_anim;
        const std::vector<std::string> t = panel_texts();
        ASSERT_GE(t.size(), 3u);
        EXPECT_EQ(t[1], c.type) << c.state;
        EXPECT_EQ(t[2], c.jump) << c.end_anim;
    }
    // Without a current animation only the title.
    current_anim = 3;
    // With current_anim at 3 and only three animations, the panel lists its title alone.
    EXPECT_EQ(panel_texts(), std::vector<std::string>{"    ANIM INFORMATION"});
}

TEST_F(AnimInfo, CommandCountsFromFilesAreKeptInRange) {
    // Counts no editing makes: only entries 0 to 10 are ever read or written.
    for (sint16 count : {sint16(-1), sint16(12), sint16(300), sint16(-32768), sint16(32767)}) {
        SCOPED_TRACE(count);
        rec() = ANIM_COMMANDS{};
        clear_box_log();
        for (int i = 0; i < MAX_ANIM_COMMANDS; i++) rec().commands[i] = cmd(4, sint16(i));
        // The bytes after the command array get a marker, so any write past entry 10 would show up
        // at the end of the case.
        std::memset(rec().reserved_tail, 0x5A, sizeof rec().reserved_tail);
        rec().command_count = count;
        const size_t lines = panel_texts().size();
        // The panel has ten fixed lines plus a number and a text per command. A negative count
        // shows none, and any count of 12 or more is held to the 11 entries: 10 + 22 = 32 lines.
        EXPECT_EQ(lines, 10u + (count < 0 ? 0u : 2u * MAX_ANIM_COMMANDS));
        draw_anim_info_panel();

        // Insertion: full at 11 or more (nothing asked), at entry 0 below 0.
        box_script_answer(1);
        // Below 0 the insert goes to entry 0 and sets the count to 1. At 11 or more it is full and
        // asks nothing, so the scripted answer is left unused.
        insert_hands_free();
        if (count < 0) {
            EXPECT_EQ(rec().command_count, 1);
            EXPECT_EQ(rec().commands[0].opcode, 3);
        } else {
            EXPECT_EQ(rec().command_count, count);
            EXPECT_EQ(box_log().size(), 0u);
        }
        clear_box_log();
        requester_state.box_answers.clear();

        // Edit and delete reach entry 10 and no further.
        rec().command_count = count;
        rec().commands[10] = cmd(5, 1, 2);
        // Offset 220 is the environment column. Once the count is held to 11, entry 10 changes
        // from L&W to L, giving 2 | (1 << 14).
        edit_command(10, 220);
        // Index 11 is beyond the array and is ignored.
        edit_command(11, 220);
        EXPECT_EQ(rec().commands[10].b, count < 0 ? 2 : sint16(2 | (1 << 14)));
        box_script_answer(1);
        delete_command(11);
        EXPECT_TRUE(box_log().empty());
        delete_command(10);
        // A count of 11 or more is treated as 11, so deleting entry 10 leaves 10; a negative count
        // is left as it was.
        EXPECT_EQ(rec().command_count, count < 0 ? count : 10);
        requester_state.box_answers.clear();
        // The marker is intact, so no entry past 10 was written.
        for (uint8 byte : rec().reserved_tail) EXPECT_EQ(byte, 0x5A);
    }
}

// --- Inserting, editing, deleting ------------------------------------------------

struct InsertCase {
    const char* name;
    BOX_ROW row;
    // Runs after the click's release, feeding the requesters this insert opens.
    std::function<void()> answers;  // scripted input after the release
    int box_answer;                 // -1: no question box scripted
    sint16 want_count;              // from an empty list
    ANIM_COMMAND want;
    const char* status;             // the last prompt asked, or null
    const char* question;           // the box asked, or null
    const char* list_title;         // the list offered, or null
};

// Covers each of the six box rows, with Okay and Cancel. Numbers saturate to the int16 range
// (70000 becomes 32767, -70000 becomes -32768). SFX and FX take the current frame as a, and JMP
// VEL stores the jump velocity in a and the forward velocity in b.
TEST_F(AnimInfo, InsertingThroughTheBox) {
    // Frame 7 is what SFX and FX store as their frame, the a operand.
    current_frame = 7;
    const InsertCase cases[] = {
        {"MOVE ORG", MOVE_ORG, [] { script_number("12"); script_number("-3"); script_number("70000"); }, -1, 1,
         cmd(1, 12, -3, 32767), " Enter Z Value....", nullptr, nullptr},
        {"MOVE ORG saturates low", MOVE_ORG, [] { script_number("-70000"); script_number("0"); script_number("5"); },
         -1, 1, cmd(1, -32768, 0, 5), nullptr, nullptr, nullptr},
        {"MOVE ORG Cancel at Y", MOVE_ORG, [] { script_number("12"); script_number_cancel(); }, -1, 0, cmd(0),
         " Enter Y Value....", nullptr, nullptr},
        {"JMP VEL", JMP_VEL, [] { script_number("40"); script_number("-6"); }, -1, 1, cmd(2, 40, -6, 0x55),
         " Enter Forward Velocity...", nullptr, nullptr},
        {"JMP VEL Cancel", JMP_VEL, [] { script_number_cancel(); }, -1, 0, cmd(0), " Enter Jump Velocity...",
         nullptr, nullptr},
        {"HANDS NOW FREE", HANDS_FREE, nullptr, 1, 1, cmd(3, 0x11, 0x22, 0x55), nullptr,
         "Insert HANDS NOW FREE Command ? ", nullptr},
        {"HANDS NOW FREE Cancel", HANDS_FREE, nullptr, 0, 0, cmd(0), nullptr, "Insert HANDS NOW FREE Command ? ",
         nullptr},
        {"DEACTIVATE", DEACTIVATE, nullptr, 1, 1, cmd(4, 0x11, 0x22, 0x55), nullptr, "Insert DEACTIVATE Command ? ",
         nullptr},
        {"SFX", SFX, [] { script_list_pick(2); }, -1, 1, cmd(5, 7, 2, 0x55), nullptr, nullptr, "SELECT SOUND"},
        {"SFX Cancel", SFX, [] { script_list_cancel(); }, -1, 0, cmd(0), nullptr, nullptr, "SELECT SOUND"},
        {"FX", FX, [] { script_list_pick(1); }, -1, 1, cmd(6, 7, 1, 0x55), nullptr, nullptr, "SELECT EFFECT"},
    };
    for (const InsertCase& c : cases) {
        SCOPED_TRACE(c.name);
        rec() = ANIM_COMMANDS{};
        // What the entry held before: questions that ask nothing leave it.
        rec().commands[0] = cmd(0, 0x11, 0x22, 0x55);
        if (c.want.opcode == 0) rec().commands[0] = cmd(0);
        clear_box_log();
        reset_status_line();
        requester_state.title[0] = 0;
        // Only HANDS NOW FREE and DEACTIVATE ask a yes/no box; the answer scripted here is what it
        // consumes.
        if (c.box_answer >= 0) box_script_answer(c.box_answer);
        click(820, box_y(c.row), 1, c.answers);
        EXPECT_EQ(rec().command_count, c.want_count);
        expect_command(rec().commands[0], c.want, c.name);
        // A prompt goes from the status line once it is answered or cancelled.
        if (c.status) { EXPECT_STREQ(status_line.text, ""); }
        if (c.question) {
            ASSERT_EQ(box_log().size(), 1u);
            EXPECT_EQ(box_log()[0], c.question);
        } else {
            EXPECT_TRUE(box_log().empty());
        }
        if (c.list_title) { EXPECT_STREQ(requester_state.title, c.list_title); }
    }
}

TEST_F(AnimInfo, BoxRowsAndEdges) {
    // Only the six rows of the box insert; its title and the rest do nothing.
    const struct {
        int x, y;
        bool inserts;
    } cases[] = {{801, 310, true}, {899, 319, true}, {800, 310, false}, {900, 310, false},
                 {850, 279, false}, {850, 340, false}, {850, 300, true}, {850, 439, false}};
    // The box covers x 801 to 899 and y 280 to 339. The right button inserts too, and the rows hit
    // here ask only the scripted yes box.
    for (const auto& c : cases) {
        rec() = ANIM_COMMANDS{};
        box_script_answer(1);
        click(c.x, c.y, 2);
        // Drops an answer a missed click left unused, so it cannot reach the next case.
        requester_state.box_answers.clear();
        EXPECT_EQ(rec().command_count, c.inserts ? 1 : 0) << c.x << "," << c.y;
    }
}

TEST_F(AnimInfo, TheTwelfthInsertionAsksNothing) {
    for (int i = 0; i < MAX_ANIM_COMMANDS; i++)
        click(820, box_y(MOVE_ORG), 1, [i] {
            script_number(std::to_string(i).c_str());
            script_number("1");
            script_number("2");
        });
    ASSERT_EQ(rec().command_count, 11);
    EXPECT_EQ(rec().commands[10].a, 10);
    const ANIM_COMMANDS before = rec();
    reset_status_line();
    // No number requester may open: the click has only its waits scripted.
    for (BOX_ROW r : {MOVE_ORG, JMP_VEL, HANDS_FREE, DEACTIVATE, SFX, FX}) click(820, box_y(r), 1);
    // The whole record is compared byte for byte, so no field changed.
    EXPECT_EQ(std::memcmp(&rec(), &before, sizeof before), 0);
    // A full list does not even put a prompt on the status line.
    EXPECT_EQ(status_line.shown, 0);
    EXPECT_TRUE(box_log().empty());
}

TEST_F(AnimInfo, EmptyListsInsertNothing) {
    SOUND_NAMES.count = 0;
    EFFECT_NAMES.count = 0;
    // An empty list cannot be picked from: Okay leaves it open until Cancel.
    click(820, box_y(SFX), 1, [] {
        // Clicks inside the empty list, then Okay at its bottom row; neither closes it, so the
        // Cancel that follows ends it.
        headless_script_click((1024 - 500) / 2 + 100, (768 - 196) / 2 + 14);
        headless_script_click((1024 - 500) / 2 + 50, (768 - 196) / 2 + 185);
        script_list_cancel();
    });
    click(820, box_y(FX), 1, [] { script_list_cancel(); });
    EXPECT_EQ(rec().command_count, 0);
    // A name as long as a list holds is cut to what a list row holds.
    SOUND_NAMES.count = 1;
    // The name has as many characters as a list entry can hold with its terminator.
    std::memset(SOUND_NAMES.names[0], 'n', NAME_LIST_NAME_SIZE - 1);
    click(820, box_y(SFX), 1, [] { script_list_pick(0); });
    EXPECT_EQ(rec().command_count, 1);
    // The list row copies at most LIST_NAME_SIZE - 1 characters of the name.
    EXPECT_EQ(std::strlen(requester_state.insertion[0].name), size_t(LIST_NAME_SIZE - 1));
}

TEST_F(AnimInfo, EditingCommands) {
    // Frame 6 is what a re-picked SFX or FX takes as its frame.
    current_frame = 6;
    struct EditCase {
        const char* name;
        ANIM_COMMAND before;
        int dx;
        std::function<void()> answers;
        ANIM_COMMAND after;
    } cases[] = {
        {"MOVE ORG asked again", cmd(1, 1, 2, 3), 50, [] { script_number("4"); script_number("5"); script_number("6"); },
         cmd(1, 4, 5, 6)},
        {"MOVE ORG Cancel at Z", cmd(1, 1, 2, 3), 50, [] { script_number("4"); script_number("5"); script_number_cancel(); },
         cmd(1, 1, 2, 3)},
        {"JMP VEL asked again", cmd(2, 1, 2, 3), 50, [] { script_number("-9"); script_number("99999"); },
         cmd(2, -9, 32767, 3)},
        {"SFX re-pick: frame and environment reset", cmd(5, 2, sint16(1 | (2 << 14))), 208,
         [] { script_list_pick(0); }, cmd(5, 6, 0)},
        {"SFX re-pick cancelled", cmd(5, 2, sint16(1 | (2 << 14))), 100, [] { script_list_cancel(); },
         cmd(5, 2, sint16(1 | (2 << 14)))},
        {"FX re-pick", cmd(6, 2, 0), 10, [] { script_list_pick(1); }, cmd(6, 6, 1)},
        {"SFX environment L&W to L", cmd(5, 2, 1), 209, nullptr, cmd(5, 2, sint16(1 | (1 << 14)))},
        {"FX environment L to W", cmd(6, 2, sint16(1 | (1 << 14))), 227, nullptr, cmd(6, 2, sint16(1 | (2 << 14)))},
        {"SFX environment W to L&W", cmd(5, 2, sint16(uint16(0x3FFF | (2 << 14)))), 220, nullptr, cmd(5, 2, 0x3FFF)},
        {"environment 3 goes to L&W", cmd(5, 2, sint16(uint16(7 | (3 << 14)))), 220, nullptr, cmd(5, 2, 7)},
        {"HANDS NOW FREE not editable", cmd(3, 1, 2, 3), 50, nullptr, cmd(3, 1, 2, 3)},
        {"DEACTIVATE not editable", cmd(4), 220, nullptr, cmd(4)},
        {"unknown opcode left", cmd(9, 1, 2, 3), 220, nullptr, cmd(9, 1, 2, 3)},
    };
    // Each case edits the second command on row 6 and checks that the first command and the count
    // are untouched. Offsets up to 208 re-pick or re-ask, and from 209 a click moves the
    // environment on: L&W, L, W, back to L&W, with 3 going to L&W.
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        rec().command_count = 2;
        rec().commands[0] = cmd(4);
        rec().commands[1] = c.before;
        // Row 6 is command 1, since commands start on row 5.
        click(at_dx(c.dx), row_y(6), 1, c.answers);
        expect_command(rec().commands[1], c.after, c.name);
        EXPECT_EQ(rec().command_count, 2);
        EXPECT_EQ(rec().commands[0].opcode, 4);
    }
}

TEST_F(AnimInfo, ThreeEnvironmentClicksReturnToLandAndWater) {
    // Environment 0 plus index 2: three clicks on the column should return to the same b.
    rec().command_count = 1;
    rec().commands[0] = cmd(5, 3, 2);
    std::vector<std::string> texts;
    for (int i = 0; i < 3; i++) {
        click(at_dx(215), row_y(5), 1);
        texts.push_back(panel_texts().back());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"L", "W", "L&W"}));
    // After L, W and L&W the command is back to its starting value.
    expect_command(rec().commands[0], cmd(5, 3, 2), "back as it was");
}

TEST_F(AnimInfo, DeletingCommands) {
    // The right button on command rows 5 to 7 deletes after a yes box, and later commands move up.
    // A No keeps all three, and row 8, past the count of 3, asks nothing.
    const struct {
        int row;        // panel row clicked
        int answer;     // to "Delete This Command ?"
        std::vector<sint16> left;  // the a operands that remain
    } cases[] = {
        {5, 1, {20, 30}},
        {6, 1, {10, 30}},
        {7, 1, {10, 20}},
        {6, 0, {10, 20, 30}},
        {8, 1, {10, 20, 30}},  // past the count: nothing asked
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        rec().command_count = 3;
        // The a operands 10, 20 and 30 show which entries remain and in what order.
        for (int i = 0; i < 3; i++) rec().commands[i] = cmd(sint16(1 + i), sint16(10 * (i + 1)));
        clear_box_log();
        box_script_answer(c.answer);
        click(at_dx(50), row_y(c.row), 2);
        requester_state.box_answers.clear();
        ASSERT_EQ(rec().command_count, sint16(c.left.size()));
        for (size_t i = 0; i < c.left.size(); i++) EXPECT_EQ(rec().commands[i].a, c.left[i]) << i;
        EXPECT_EQ(box_log().size(), c.row == 8 ? 0u : 1u);
        if (!box_log().empty()) { EXPECT_EQ(box_log()[0], "Delete This Command ?"); }
    }
}

// --- Velocities --------------------------------------------------------------------

struct StepperCase {
    // Pairs each stepper with the field it should change and the sign of its step.
    const char* name;
    void (*stepper)();
    double ANIM_COMMANDS::*field;
    int direction;
};

const StepperCase steppers[] = {
    {"forward_start_up", forward_start_up, &ANIM_COMMANDS::forward_start, +1},
    {"forward_start_down", forward_start_down, &ANIM_COMMANDS::forward_start, -1},
    {"forward_end_up", forward_end_up, &ANIM_COMMANDS::forward_end, +1},
    {"forward_end_down", forward_end_down, &ANIM_COMMANDS::forward_end, -1},
    {"lateral_start_up", lateral_start_up, &ANIM_COMMANDS::lateral_start, +1},
    {"lateral_start_down", lateral_start_down, &ANIM_COMMANDS::lateral_start, -1},
    {"lateral_end_up", lateral_end_up, &ANIM_COMMANDS::lateral_end, +1},
    {"lateral_end_down", lateral_end_down, &ANIM_COMMANDS::lateral_end, -1},
};

double ANIM_COMMANDS::*const velocity_fields[] = {&ANIM_COMMANDS::forward_start, &ANIM_COMMANDS::forward_end,
                                                  &ANIM_COMMANDS::lateral_start, &ANIM_COMMANDS::lateral_end};

// Each stepper changes its field by 1 / scale, so the shown value moves by exactly one. At scale
// 3, 1.0 becomes 1.333, shown as 4.0; at scale 0.5, 1.0 becomes 3.0, shown as 1.5.
TEST_F(AnimInfo, EachStepperMovesItsVelocityByOneShownUnit) {
    for (double scale : {3.0, 0.5}) {
        for (const StepperCase& c : steppers) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(scale));
            scale_factor = scale;
            for (auto f : velocity_fields) rec().*f = 1.0;
            mouse_buttons = 0;
            c.stepper();
            // The other three velocities must stay at 1.0.
            for (auto f : velocity_fields) EXPECT_EQ(rec().*f, f == c.field ? 1.0 + c.direction / scale : 1.0);
            // Shown times the scale factor: one unit from what it showed.
            const std::vector<std::string> t = panel_texts();
            char want[32];
            // The stored 1.0 showed as the scale itself, so one step shows scale + direction.
            std::snprintf(want, sizeof want, "%.1f", scale + c.direction);
            // Picks the panel line of the stepped field: 5 and 6 are forward start and end, 8 and
            // 9 lateral start and end.
            const int index = c.field == &ANIM_COMMANDS::forward_start ? 5
                              : c.field == &ANIM_COMMANDS::forward_end ? 6
                              : c.field == &ANIM_COMMANDS::lateral_start ? 8 : 9;
            EXPECT_NE(t[size_t(index)].find(want), std::string::npos) << t[size_t(index)];
        }
    }
    // Closed screen: nothing.
    anim_editor_active = 0;
    // With the editor closed, the stepper leaves the field alone.
    rec().forward_start = 1.0;
    forward_start_up();
    EXPECT_EQ(rec().forward_start, 1.0);
}

TEST_F(AnimInfo, PanelRowsReachTheirSteppers) {
    // On rows 3 and 4 the left button steps down and the right button up. On row 3, offset 79 is
    // still the start velocity and 80 the end.
    const struct {
        int row, dx, buttons;
        double ANIM_COMMANDS::*field;
        double want;
    } cases[] = {
        {3, 10, 1, &ANIM_COMMANDS::forward_start, 1.0 - 1 / 3.0},
        {3, 79, 2, &ANIM_COMMANDS::forward_start, 1.0 + 1 / 3.0},
        {3, 80, 1, &ANIM_COMMANDS::forward_end, 1.0 - 1 / 3.0},
        {3, 227, 2, &ANIM_COMMANDS::forward_end, 1.0 + 1 / 3.0},
        {4, 1, 2, &ANIM_COMMANDS::lateral_start, 1.0 + 1 / 3.0},
        {4, 150, 1, &ANIM_COMMANDS::lateral_end, 1.0 - 1 / 3.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.dx));
        for (auto f : velocity_fields) rec().*f = 1.0;
        click(at_dx(c.dx), row_y(c.row), c.buttons);
        for (auto f : velocity_fields) EXPECT_EQ(rec().*f, f == c.field ? c.want : 1.0);
    }
}

TEST_F(AnimInfo, BothButtonsAskForAValueInShownUnits) {
    // Both buttons open a number requester for the field. The typed value is in shown units and is
    // divided by the scale factor: 30 becomes 10.0, -6 becomes -2.0. Offset 120 on row 4 is the
    // end velocity, and the prompt stays on the status line.
    const struct {
        const char* name;
        int dx, row;
        std::function<void()> answers;
        double ANIM_COMMANDS::*field;
        double want;
        const char* status;
    } cases[] = {
        {"Okay", 20, 3, [] { script_number("30"); }, &ANIM_COMMANDS::forward_start, 10.0, " Enter Start Velocity..."},
        {"Return then Okay", 20, 3, [] { script_number("30", true, true); }, &ANIM_COMMANDS::forward_start, 10.0,
         " Enter Start Velocity..."},
        {"end velocity", 120, 4, [] { script_number("-6"); }, &ANIM_COMMANDS::lateral_end, -2.0,
         " Enter End Velocity..."},
        {"Cancel", 20, 4, [] { script_number_cancel(); }, &ANIM_COMMANDS::lateral_start, 1.0,
         " Enter Start Velocity..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto f : velocity_fields) rec().*f = 1.0;
        click(at_dx(c.dx), row_y(c.row), 3, c.answers);
        for (auto f : velocity_fields) EXPECT_EQ(rec().*f, f == c.field ? c.want : 1.0);
        EXPECT_STREQ(status_line.text, c.status);
    }
}

// Both buttons held: the main loop runs the left and then the right handler in
// one pass. The typed value is what stays.
TEST_F(AnimInfo, BothButtonsThroughOnePassOfTheLoopStoreTheTypedValue) {
    // Puts the loop in the mode where the panel handlers run.
    display_mode = DISPLAY_HIRES;
    editor_state = 0;
    headless_pointer(at_dx(20), row_y(3));
    // Holds both buttons for one scripted step, so the left handler opens the requester.
    headless_script_hold(3, 1);
    script_number("30");
    // Back over the panel with the buttons up before the right handler runs.
    headless_script_pointer(at_dx(20), row_y(3));
    headless_script_idle(12);
    main_loop_pass();
    drain();
    // The right handler in the same pass does not step the typed value, and forward_end is not
    // touched.
    EXPECT_EQ(rec().forward_start, 10.0);
    EXPECT_EQ(rec().forward_end, 0.0);
}

TEST_F(AnimInfo, RaiseAndLowerMoveOnlyTheForwardPair) {
    // Raise and lower step the forward start and end by 1 / 3.0 at the fixture's scale and leave
    // both lateral velocities.
    for (auto f : velocity_fields) rec().*f = 2.0;
    raise_velocities();
    EXPECT_EQ(rec().forward_start, 2.0 + 1 / 3.0);
    EXPECT_EQ(rec().forward_end, 2.0 + 1 / 3.0);
    EXPECT_EQ(rec().lateral_start, 2.0);
    EXPECT_EQ(rec().lateral_end, 2.0);
    lower_velocities();
    lower_velocities();
    // After one raise and two lowers, rounding can leave the last bit off, so DOUBLE_EQ is used.
    EXPECT_DOUBLE_EQ(rec().forward_start, 2.0 - 1 / 3.0);
    EXPECT_DOUBLE_EQ(rec().forward_end, 2.0 - 1 / 3.0);
    EXPECT_EQ(rec().lateral_start, 2.0);
    EXPECT_EQ(rec(1).forward_start, 0.0);  // only the current animation

    // The keys: the table's rows, and the players' poll while a key is held.
    for (auto f : velocity_fields) rec().*f = 0.0;
    // Finds the rows for scan codes 0x4E and 0x0C in the key table and checks they call raise and
    // lower.
    const int plus = find_key_row(key_table, 0, 0x4E), minus = find_key_row(key_table, 0, 0x0C);
    ASSERT_GE(plus, 0);
    ASSERT_GE(minus, 0);
    EXPECT_EQ(key_table[plus].handler, KEY_HANDLER(raise_velocities));
    EXPECT_EQ(key_table[minus].handler, KEY_HANDLER(lower_velocities));
    dispatch_key(key_table, 0, 0x4E);
    EXPECT_DOUBLE_EQ(rec().forward_end, 1 / 3.0);
    dispatch_key(key_table, 0, 0x0C);
    EXPECT_DOUBLE_EQ(rec().forward_end, 0.0);
    headless_key_down(0x4E);
    // Each poll while 0x4E is held raises once: two polls give 2/3.
    poll_velocity_keys();
    poll_velocity_keys();
    EXPECT_DOUBLE_EQ(rec().forward_start, 2 / 3.0);
    headless_key_up(0x4E);
    headless_key_down(0x0C);
    poll_velocity_keys();
    headless_key_up(0x0C);
    poll_velocity_keys();  // released: nothing
    // One poll with 0x0C held lowered once, and the poll after release did nothing: 2/3 - 1/3.
    EXPECT_DOUBLE_EQ(rec().forward_start, 1 / 3.0);
    EXPECT_DOUBLE_EQ(rec().forward_end, 1 / 3.0);
    EXPECT_EQ(rec().lateral_start, 0.0);
    EXPECT_EQ(rec().lateral_end, 0.0);
    // With the editor closed, neither the poll nor the key table changes the velocity.
    anim_editor_active = 0;
    headless_key_down(0x4E);
    poll_velocity_keys();
    dispatch_key(key_table, 0, 0x4E);
    headless_key_up(0x4E);
    EXPECT_DOUBLE_EQ(rec().forward_start, 1 / 3.0);
}

// --- State and end jump --------------------------------------------------------------

TEST_F(AnimInfo, EndJumpStepsAndIsNormalised) {
    // Any panel click first brings end_frame into the target's frames (animation 1 has 5, so 7
    // becomes 0). On row 2 the left button steps down and the right button up, wrapping from below
    // 0 to frame 4 and from past 4 to 0. A target outside the animations still steps (7 to 8) but
    // is not wrapped, and a negative target leaves the frame as it is.
    const struct {
        const char* name;
        sint16 end_anim, frame;
        int row, dx, buttons;
        sint16 want;
    } cases[] = {
        {"frame 7 of a 5-frame target, any click", 1, 7, 0, 50, 1, 0},
        {"any click: a command row", 1, 7, 12, 50, 2, 0},
        {"below 0 gives the last frame", 1, 0, 2, 100, 1, 4},
        {"past the last gives 0", 1, 4, 2, 150, 2, 0},
        {"a step up", 1, 2, 2, 227, 2, 3},
        {"a target past the count is left", 9, 7, 2, 150, 2, 8},
        {"a negative target is left", -3, -5, 0, 10, 1, -5},
        {"no frames", 0, -1, 0, 10, 1, 0},
        {"int16 end", 2, 32767, 2, 150, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only for this case animation 0 has no frames; -1 then becomes 0. The fixture's 10 is
        // restored after each case.
        if (std::strcmp(c.name, "no frames") == 0) anim_table[0].frame_count = 0;
        rec().end_anim = c.end_anim;
        rec().end_frame = c.frame;
        click(at_dx(c.dx), row_y(c.row), c.buttons);
        EXPECT_EQ(rec().end_frame, c.want);
        EXPECT_EQ(rec().end_anim, c.end_anim);
        anim_table[0].frame_count = 10;
    }
    // Just outside the panel nothing happens.
    rec().end_anim = 1;
    rec().end_frame = 7;
    // Points just outside the panel's left, right, top and bottom edges; none of them changes the
    // frame.
    for (auto p : {std::pair<int, int>{562, 560}, {790, 560}, {600, 536}, {600, 736}}) {
        at(p.first, p.second, 1);
        anim_info_click();
    }
    EXPECT_EQ(rec().end_frame, 7);
}

// On row 1 either button opens SET ANIM TYPE with all 128 states. On row 2, offsets 10 and 99 open
// SET JUMP TO ANIM with the three animations, while 100 and beyond step the frame.
TEST_F(AnimInfo, StateAndEndJumpByList) {
    std::snprintf(STATE_NAMES[3], STATE_NAME_SIZE, "Jump");
    click(at_dx(40), row_y(1), 1, [] { script_list_pick(3); });
    EXPECT_EQ(rec().state, 3);
    EXPECT_STREQ(requester_state.title, "SET ANIM TYPE");
    EXPECT_EQ(requester_state.shown_count, 128);
    click(at_dx(40), row_y(1), 2, [] { script_list_cancel(); });
    EXPECT_EQ(rec().state, 3);

    rec().end_frame = 30;
    // end_frame is 30 before the pick, so the normalising after it shows.
    click(at_dx(99), row_y(2), 1, [] { script_list_pick(1); });
    EXPECT_EQ(rec().end_anim, 1);
    EXPECT_STREQ(requester_state.title, "SET JUMP TO ANIM");
    EXPECT_EQ(requester_state.shown_count, 3);
    // Frame 30 is brought into animation 1's five frames and becomes 0.
    EXPECT_EQ(rec().end_frame, 0);  // normalised against the new target
    click(at_dx(10), row_y(2), 1, [] { script_list_close(); });
    EXPECT_EQ(rec().end_anim, 1);
    EXPECT_EQ(rec(1).end_anim, 1);  // the other records are their own
}

// Held released before the call: the handler acts on nothing.
TEST_F(AnimInfo, ReleasedButtonsDoNothing) {
    // With buttons at 0 the handler finds nothing held and leaves the velocity.
    rec().forward_start = 1.0;
    at(at_dx(20), row_y(3), 0);
    anim_info_click();
    EXPECT_EQ(rec().forward_start, 1.0);
}

// --- SET TYPE --------------------------------------------------------------------------

// "Set Animation Type": 180 by 100, centred.
const int TRX = (1024 - 180) / 2, TRY = (768 - 100) / 2;

TEST_F(AnimInfo, SetTypeRenamesByTyping) {
    // Each case picks a state, clicks the field, erases with backspaces and types, then ends the
    // box. Okay, Cancel, the close box and Escape all keep the edited text, since the name is
    // edited in place. A state name holds at most 15 characters.
    const struct {
        const char* name;
        int state_row;
        int backspaces;
        const char* typed;
        std::function<void()> ending;
        const char* want;
    } cases[] = {
        {"Okay", 4, 5, "run", [] { headless_script_click(TRX + 23, TRY + 86); }, "run"},
        {"Cancel keeps the typing", 4, 0, "x", [] { headless_script_click(TRX + 157, TRY + 86); }, "runx"},
        {"close box keeps it", 5, 2, "-1", [] { headless_script_click(TRX + 5, TRY + 5); }, "Emp-1"},
        {"Escape keeps it", 6, 0, "", [] {
             headless_script_key(SC_RETURN);
             headless_script_idle(2);
             headless_script_key(SC_ESCAPE);
         }, "Empty"},
        {"15 characters fit, the 16th not", 7, 5, "abcdefghijklmnopq",
         [] { headless_script_click(TRX + 23, TRY + 86); }, "abcdefghijklmno"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows 4 to 7 start as Empty; five backspaces clear it, two leave Emp.
        script_list_pick(c.state_row);
        headless_script_click(TRX + 110, TRY + 26);  // the field
        for (int i = 0; i < c.backspaces; i++) headless_script_key(0x0E);
        script_text(c.typed);
        headless_script_idle(2);
        c.ending();
        headless_script_idle(2);
        rename_anim_type();
        drain();
        EXPECT_STREQ(STATE_NAMES[c.state_row], c.want);
        EXPECT_STREQ(requester_state.title, "SET NEW ANIM TYPE");
        // Every ending closes the requester.
        EXPECT_EQ(current_screen->requesters, nullptr);
    }
    EXPECT_STREQ(STATE_NAMES[3], "Empty");
    // Cancel in the list opens nothing.
    script_list_cancel();
    // Cancel in the list returns without opening the rename box; drain would fail on an unused
    // input if the box opened.
    rename_anim_type();
    drain();
}

TEST_F(AnimInfo, SetTypeTerminatesANameWithoutItsZero) {
    // A name from a file may fill all 16 bytes.
    std::memset(STATE_NAMES[2], 'q', STATE_NAME_SIZE);
    // The name has no terminator. After Okay, byte 15 becomes 0 and 15 characters remain, while
    // the next row is not overwritten.
    script_list_pick(2);
    headless_script_click(TRX + 23, TRY + 86);
    headless_script_idle(2);
    rename_anim_type();
    drain();
    EXPECT_EQ(STATE_NAMES[2][15], 0);
    EXPECT_EQ(std::string(STATE_NAMES[2]), std::string(15, 'q'));
    EXPECT_STREQ(STATE_NAMES[3], "Empty");
}

TEST_F(AnimInfo, SetTypeRequesterLooksAsLaidOut) {
    script_list_pick(1);
    headless_script_idle(3);
    // Looked at from inside: the box is open while the script runs dry.
    headless_script_throw_when_empty(true);
    // Running dry throws out of rename_anim_type while its box is still drawn, so the pixels are
    // taken there.
    std::vector<uint8> box;
    try {
        rename_anim_type();
    } catch (const ScriptExhausted&) {
        // Captures the requester's 180 by 100 area.
        box = screen_pixels(TRX, TRY, 180, 100);
    }
    ASSERT_EQ(box.size(), size_t(180 * 100));
    EXPECT_TRUE(matches_golden("anim_editor_set_type", box.data(), 180, 100, 180));
    // The throw left the requester open, so it is closed here.
    if (current_screen->requesters) close_requester(current_screen->requesters);
}

// --- The picture -----------------------------------------------------------------------

TEST_F(AnimInfo, PanelAndBoxGolden) {
    // Fills every element the panel and the box show, so the golden images cover all of them.
    std::snprintf(anim_table[0].name, sizeof anim_table[0].name, "Walk");
    std::snprintf(anim_table[1].name, sizeof anim_table[1].name, "Run");
    std::snprintf(STATE_NAMES[2], STATE_NAME_SIZE, "Moving");
    std::snprintf(SOUND_NAMES.names[1], NAME_LIST_NAME_SIZE, "Footstep");
    std::snprintf(EFFECT_NAMES.names[0], NAME_LIST_NAME_SIZE, "Dust");
    rec().state = 2;
    rec().end_anim = 1;
    rec().end_frame = 3;
    rec().forward_start = 2.0, rec().forward_end = 4.5;
    rec().lateral_start = -1.0, rec().lateral_end = 0.0;
    const ANIM_COMMAND commands[] = {cmd(1, 0, 25, -4), cmd(2, 60, 12), cmd(3), cmd(4),
                                     cmd(5, 4, sint16(1 | (1 << 14))), cmd(6, 8, 0), cmd(7)};
    rec().command_count = sint16(std::size(commands));
    std::copy(std::begin(commands), std::end(commands), rec().commands);
    anim_screen.ruler_slider.total = 30;
    draw_anim_editor_panels();
    // The panel is 228 by 180 at (562, 536) within a 1024-wide screen.
    EXPECT_TRUE(matches_golden("anim_editor_info_panel", current_screen->pixels + 536 * 1024 + 562, 228, 180, 1024));
    // The ANIM COMMANDS box is 100 by 180 at (800, 260).
    EXPECT_TRUE(matches_golden("anim_editor_commands_box", current_screen->pixels + 260 * 1024 + 800, 100, 180, 1024));
    // Closed: neither draws.
    anim_editor_active = 0;
    // With the editor closed, the panel area is cleared and both draw calls are made; every pixel
    // must still be 0.
    fill_rect(562, 536, 228, 180, 0);
    draw_anim_info_panel();
    draw_anim_commands_palette();
    for (uint8 p : screen_pixels(562, 536, 228, 180)) ASSERT_EQ(p, 0);
}

}  // namespace
