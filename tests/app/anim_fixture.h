// Animations installed in memory over a few line objects, on a started
// editor, and a recorder of the frames the players show.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "anim_editor/anim_editor.h"
#include "app/view_fixture.h"

// Frames that the players and steps showed, with the virtual clock at each.
struct SHOWN_FRAMES {
    std::vector<sint32> frames;
    std::vector<uint64_t> at_ms;
    std::vector<bool> jiggled;  // the random generator moved since the frame before
    uint32 last_seed = 0;
    int right_after = -1;       // the right button goes down after this many frames
};
extern SHOWN_FRAMES shown_frames;

class AnimTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        shown_frames = SHOWN_FRAMES{};
        anim_playback.frame_shown = record_frame;
        headless_pointer(200, 200);  // over the view: held buttons open nothing
    }
    void TearDown() override {
        anim_playback.frame_shown = nullptr;
        headless_buttons(0);
        ViewTest::TearDown();
    }
    static void record_frame() {
        SHOWN_FRAMES& s = shown_frames;
        s.frames.push_back(current_frame);
        s.at_ms.push_back(elapsed_ms());
        s.jiggled.push_back(random_state.seed != s.last_seed);
        s.last_seed = random_state.seed;
        if (s.right_after >= 0 && int(s.frames.size()) >= s.right_after) headless_buttons(2);
    }
    // Object slots 0..objects-1 (line objects, the others children of 0),
    // compiled.
    void make_objects(int objects) {
        for (int i = 0; i < objects; i++) {
            make_line_object(i, 10 + 5 * i);
            if (i > 0) link_child(0, i);
        }
        compile_all();
    }
    // Animation slot with frames whose root x is the frame number, named
    // "A<slot>"; raises the count to cover it.
    EDIT_ANIM& make_anim(int slot, sint32 frames, sint16 step = 0) {
        EDIT_ANIM& a = anim_table[slot];
        a.used = 1;
        a.interp_step = step;
        a.frame_count = frames;
        std::snprintf(a.name, sizeof a.name, "A%d", slot);
        a.frames.assign(size_t(frames) * size_t(anim_frame_triples(object_count)), EDIT_VECTOR{0, 0, 0});
        for (sint32 f = 0; f < frames; f++) anim_frame(a, f, object_count).root().x = f;
        if (anim_count < slot + 1) anim_count = slot + 1;
        return a;
    }
    // The list's pointer place for slot row `row`, column offset dx.
    static void point_at_row(int row, int dx) {
        mouse_x = sint16(504 + dx);
        mouse_y = sint16(30 + 20 + 9 * row);
    }
};
