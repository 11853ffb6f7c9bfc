// The information panel on the running animation editor screen: SET TYPE
// from the ANIM STUFF panel, a sound inserted from the box and a typed
// velocity with both buttons, all through the screen's own loop.
#include <cstring>

#include "app/shell_fixture.h"

namespace {

const uint8 K_F3 = 0x3D, K_F4 = 0x3E, K_BACKSPACE = 0x0E;
const int NRX = (1024 - 180) / 2, NRY = (768 - 60) / 2;   // number requester
const int TRX = (1024 - 180) / 2, TRY = (768 - 100) / 2;  // "Set Animation Type"

class AnimInfoScreen : public StartedEditorTest {
protected:
    void SetUp() override {
        StartedEditorTest::SetUp();
        for (int i = 0; i < 2; i++) {
            anim_table[i].used = 1;
            anim_table[i].frame_count = 6;
            std::snprintf(anim_table[i].name, sizeof anim_table[i].name, "A%d", i);
        }
        anim_count = 2;
        SOUND_NAMES.count = 2;
        std::snprintf(SOUND_NAMES.names[0], NAME_LIST_NAME_SIZE, "Step");
        std::snprintf(SOUND_NAMES.names[1], NAME_LIST_NAME_SIZE, "Splash");
    }
    void key(uint8 scan) {
        headless_script_key(scan);
        headless_script_idle(2);
    }
    void tap(int x, int y, int bits) {
        headless_script_tap(x, y, bits);
        headless_script_idle(2);
    }
};

TEST_F(AnimInfoScreen, SetTypeSoundAndTypedVelocityOnTheScreen) {
    key(K_F4);
    tap(980, 8 * 5 + 4, 1);  // ANIM STUFF entry 4: "SET TYPE"
    script_list_pick(4);
    headless_script_click(TRX + 110, TRY + 26);
    for (int i = 0; i < 5; i++) headless_script_key(K_BACKSPACE);
    script_text("crouch");
    headless_script_idle(2);
    headless_script_click(TRX + 23, TRY + 86);
    headless_script_idle(2);

    tap(820, 324, 1);  // "Sound FX"
    script_list_pick(1);
    headless_script_idle(2);

    headless_script_pointer(562 + 20, 536 + 35);  // forward start velocity
    headless_script_hold(3, 1);
    headless_script_click(NRX + 70, NRY + 26);
    script_text("30");
    headless_script_idle(2);
    headless_script_click(NRX + 23, NRY + 46);
    headless_script_idle(12);
    key(K_F3);
    EXPECT_EQ(run_script(), -1);

    EXPECT_STREQ(STATE_NAMES[4], "crouch");
    const ANIM_COMMANDS& r = anim_commands[0];
    ASSERT_EQ(r.command_count, 1);
    EXPECT_EQ(r.commands[0].opcode, ANIM_CMD_SFX);
    EXPECT_EQ(r.commands[0].b, 1);
    EXPECT_EQ(r.forward_start, 10.0);
    EXPECT_EQ(r.forward_end, 0.0);
    EXPECT_EQ(anim_editor_active, 0);
}

}  // namespace
