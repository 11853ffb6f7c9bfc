// MISC "MOVE ORG X/Y/Z": a typed amount added to the root of every frame of
// every animation, nothing else moved, the current frame posed again.
#include <cstring>

#include "app/anim_fixture.h"
#include "screen/screen_layout.h"

namespace {

const int NRX = (1024 - 180) / 2, NRY = (768 - 60) / 2;

void script_number(const char* typed, bool okay = true) {
    headless_script_click(NRX + 70, NRY + 26);
    script_text(typed);
    headless_script_idle(2);
    headless_script_click(okay ? NRX + 23 : NRX + 157, NRY + 46);
    headless_script_idle(2);
}

// The MISC entry of that name on the main screen's panel.
HANDLER misc_entry(const char* text) {
    for (const PANEL_ENTRY& e : main_layout().misc)
        if (e.text && std::strcmp(e.text, text) == 0) return e.handler;
    return nullptr;
}

class AnimOffsets : public AnimTest {
protected:
    // Each triple of each frame a distinct value.
    void fill(EDIT_ANIM& a, double base) {
        for (size_t i = 0; i < a.frames.size(); i++) a.frames[i] = EDIT_VECTOR{base + i, base - 2.0 * i, base + 0.5 * i};
    }
};

TEST_F(AnimOffsets, EachAxisMovesEveryRootAndNothingElse) {
    const struct {
        const char* entry;
        const char* typed;
        double EDIT_VECTOR::*axis;
        double by;
    } cases[] = {
        {"MOVE ORG X", "25", &EDIT_VECTOR::x, 25.0},
        {"MOVE ORG Y", "-7", &EDIT_VECTOR::y, -7.0},
        {"MOVE ORG Z", "3000000000", &EDIT_VECTOR::z, 2147483647.0},  // the number saturates
        {"MOVE ORG X", nullptr, &EDIT_VECTOR::x, 0.0},                 // Cancel
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        for (int s = 0; s < MAX_ANIMS; s++) free_anim_frames(anim_table[s]);
        object_count = 0;
        make_objects(3);
        fill(make_anim(0, 4), 1.0);
        fill(make_anim(1, 2), 100.0);
        EDIT_ANIM& odd = make_anim(2, 3);
        odd.frames.resize(5);  // laid out for other objects: left alone
        fill(odd, 50.0);
        const ANIM_FRAMES a0 = anim_table[0].frames, a1 = anim_table[1].frames, a2 = odd.frames;
        current_anim = 1;
        current_frame = 1;
        object_table[0].offset = EDIT_VECTOR{-1, -1, -1};
        if (c.typed)
            script_number(c.typed);
        else
            script_number("9", false);
        HANDLER h = misc_entry(c.entry);
        ASSERT_NE(h, nullptr);
        h(nullptr);
        const ANIM_FRAMES* before[2] = {&a0, &a1};
        for (int a = 0; a < 2; a++) {
            EDIT_ANIM& anim = anim_table[a];
            for (sint32 f = 0; f < anim.frame_count; f++) {
                for (int t = 0; t < 4; t++) {
                    const size_t i = size_t(f) * 4 + t;
                    EDIT_VECTOR want = (*before[a])[i];
                    if (t == 0) want.*c.axis += c.by;
                    EXPECT_EQ(anim.frames[i].x, want.x) << a << " " << f << " " << t;
                    EXPECT_EQ(anim.frames[i].y, want.y) << a << " " << f << " " << t;
                    EXPECT_EQ(anim.frames[i].z, want.z) << a << " " << f << " " << t;
                }
            }
        }
        for (size_t i = 0; i < a2.size(); i++) EXPECT_EQ(odd.frames[i].x, a2[i].x) << i;
        // Posed again from the current frame, unless nothing was asked.
        const EDIT_VECTOR root = anim_frame(anim_table[1], 1, object_count).root();
        if (c.typed) {
            EXPECT_EQ(object_table[0].offset.x, root.x);
            EXPECT_EQ(object_table[0].offset.z, root.z);
        } else {
            EXPECT_EQ(object_table[0].offset.x, -1.0);
        }
    }
}

}  // namespace
