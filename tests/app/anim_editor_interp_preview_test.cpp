// The key-frame rule, the blend, and the preview in the 3D view: key frames
// drawn as the tree walk draws them, rebuilt frames blended from the very
// matrices the tree walk builds at their keys, and the toggle on both screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "screen/screen_layout.h"
#include "app/view_fixture.h"

namespace {

// --- The rule, the search and the blend ----------------------------------------------

TEST(KeyFrames, WhichFramesAreKeys) {
    struct Case {
        sint16 step;
        sint32 frames;
        std::vector<sint32> keys;
    };
    const Case cases[] = {
        {0, 5, {0, 1, 2, 3, 4}},
        {2, 8, {0, 3, 6, 7}},
        {1, 6, {0, 2, 4, 5}},
        {4, 12, {0, 5, 10, 11}},
        {-1, 6, {0, 1, 2, 3, 4, 5}},  // a step below 0 counts as 0
        {-7, 3, {0, 1, 2}},
        {3, 1, {0}},
        {3, 2, {0, 1}},
    };
    reset_object_model();
    anim_count = 1;
    current_anim = 0;
    for (const Case& c : cases) {
        anim_table[0].frame_count = c.frames;
        anim_table[0].interp_step = c.step;
        std::vector<sint32> keys;
        for (current_frame = 0; current_frame < c.frames; current_frame++)
            if (is_key_frame()) keys.push_back(current_frame);
        EXPECT_EQ(keys, c.keys) << "step " << c.step << ", " << c.frames << " frames";
    }
    // No frames at all, and no animation: nothing to rebuild.
    anim_table[0].frame_count = 0;
    current_frame = 0;
    EXPECT_EQ(is_key_frame(), 1);
    anim_count = 0;
    anim_table[0].frame_count = 8, anim_table[0].interp_step = 2, current_frame = 4;
    EXPECT_EQ(is_key_frame(), 1);
    reset_object_model();
}

TEST(KeyFrames, KeySearch) {
    struct Case {
        sint32 step, frames, frame;
        int rebuilt;
        KEY_SPAN span;
    };
    const Case cases[] = {
        {2, 8, 4, 1, {3, 6, 1, 3}},
        {2, 8, 5, 1, {3, 6, 2, 3}},
        {2, 8, 1, 1, {0, 3, 1, 3}},
        {3, 7, 5, 1, {4, 6, 1, 2}},   // the later key clamped to the last frame
        {4, 7, 6, 0, {}},             // the last frame
        {2, 8, 3, 0, {}},
        {2, 8, 0, 0, {}},
        {2, 8, 7, 0, {}},
        {2, 8, 8, 0, {}},             // outside the animation
        {2, 8, -2, 0, {}},
        {0, 8, 4, 0, {}},
        {-1, 8, 4, 0, {}},            // a step below 0 counts as 0
        {-32768, 8, 5, 0, {}},
        {32767, 40000, 39998, 1, {32768, 39999, 7230, 7231}},
    };
    for (const Case& c : cases) {
        KEY_SPAN span{-9, -9, -9, -9};
        const int rebuilt = find_key_span(c.frame, c.frames, c.step, span);
        EXPECT_EQ(rebuilt, c.rebuilt) << "step " << c.step << ", " << c.frames << " frames, frame " << c.frame;
        if (!rebuilt || !c.rebuilt) continue;
        EXPECT_EQ(span.k1, c.span.k1) << c.frame;
        EXPECT_EQ(span.k2, c.span.k2) << c.frame;
        EXPECT_EQ(span.o, c.span.o) << c.frame;
        EXPECT_EQ(span.d, c.span.d) << c.frame;
    }
}

// Over many steps and lengths: the key test is the plain rule, the search
// brackets every rebuilt frame between keys, and the rebuilt count of the
// statistics is the number of frames the rule leaves out.
TEST(KeyFrames, RuleSearchAndCountAgree) {
    reset_object_model();
    anim_count = 1;
    current_anim = 0;
    for (sint16 step = -2; step <= 6; step++) {
        for (sint32 n = 0; n <= 24; n++) {
            SCOPED_TRACE(testing::Message() << "step " << step << ", " << n << " frames");
            anim_table[0].interp_step = step;
            anim_table[0].frame_count = n;
            const sint32 p = (step < 0 ? 0 : step) + 1;
            sint32 left_out = 0;
            for (current_frame = 0; current_frame < n; current_frame++) {
                const sint32 f = current_frame;
                const bool key = f % p == 0 || f == n - 1;
                EXPECT_EQ(is_key_frame(), key ? 1 : 0) << f;
                KEY_SPAN span{};
                ASSERT_EQ(find_key_span(f, n, step, span), key ? 0 : 1) << f;
                if (key) continue;
                left_out++;
                EXPECT_EQ(span.k1 % p, 0) << f;
                EXPECT_EQ(span.k2, std::min(span.k1 + p, n - 1)) << f;
                EXPECT_LT(span.k1, f);
                EXPECT_GT(span.k2, f);
                EXPECT_EQ(span.o, f - span.k1);
                EXPECT_EQ(span.d, span.k2 - span.k1);
            }
            EXPECT_EQ(interpolated_frame_count(0), left_out);
        }
    }
    reset_object_model();
}

TEST(KeyFrames, BlendTruncatesTowardZeroInSixtyFourBits) {
    struct Case {
        sint32 m1, m2, o, d, blended;
    };
    const Case cases[] = {
        {0, 300, 1, 3, 100},
        {0, 100, 2, 3, 66},
        {0, -100, 2, 3, -66},            // toward zero, not toward minus infinity
        {0, -5, 1, 3, -1},
        {16384, -16384, 2, 3, -5461},
        {7, 7, 1, 2, 7},
        // (m2 - m1) x o is past int32 here; the blend itself is not.
        {-2000000000, 2000000000, 1, 3, -666666667},
        {2147483647, -2147483647 - 1, 2, 3, -715827883},
        {1500000000, 1600000000, 2, 3, 1566666666},
    };
    for (const Case& c : cases)
        EXPECT_EQ(blend_element(c.m1, c.m2, c.o, c.d), c.blended) << c.m1 << " " << c.m2 << " " << c.o << "/" << c.d;
}

// --- The preview in the view ------------------------------------------------------------

// One print_mesh call as the preview or the tree walk made it.
struct MESH_CALL {
    int slot;
    MATRIX_3X4 drawn;   // the matrix the mesh is projected through
    MATRIX_3X4 under;   // the slot below it on the renderer's stack
    MATRIX_3X4 second;  // the top of the preview's second stack
};
std::vector<MESH_CALL> mesh_calls;

void record_mesh(const sint16* mesh) {
    MESH_CALL c{-1, current_matrix(), {}, top_matrix(interp_preview_state.second_stack)};
    for (int s = 0; s < object_count; s++)
        if (object_table[s].mesh.data() == mesh) c.slot = s;
    if (render_context.matrix_depth > 0) c.under = render_context.matrix_stack[render_context.matrix_depth - 1];
    mesh_calls.push_back(c);
}

bool same(const MATRIX_3X4& a, const MATRIX_3X4& b) {
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++)
            if (a.m[r][c] != b.m[r][c]) return false;
    return true;
}

class Preview : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        mesh_calls.clear();
        render_context.print_mesh_hook = record_mesh;
    }
    void TearDown() override {
        render_context.print_mesh_hook = nullptr;
        ViewTest::TearDown();
    }
    // A checkered body quad and a striped arm quad under it, double sided
    // so every pose shows.
    void make_figure(bool faces = true) {
        lend_checker_texture();
        auto quad = [faces](int slot, double h, sint16 map) {
            std::vector<EDIT_FACE> f;
            if (faces) f.push_back(make_face(4, FT_DS_TMAP4, map, 0, 1, 2, 3));
            return &make_object(slot, KIND_LIGHT_SOURCED, {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}}, f);
        };
        quad(0, 40, 1);
        EDIT_OBJECT* arm = quad(1, 20, 2);
        link_child(0, 1);
        arm->offset = EDIT_VECTOR{30, 10, 0};
        compile_all();
    }
    // Animation 0: frames whose root travels along x and whose nodes turn
    // a little further each frame.
    EDIT_ANIM& make_walk(sint32 frames, sint16 step) {
        EDIT_ANIM& a = anim_table[0];
        a.used = 1;
        a.interp_step = step;
        a.frame_count = frames;
        a.frames.assign(size_t(frames) * size_t(anim_frame_triples(object_count)), EDIT_VECTOR{0, 0, 0});
        for (sint32 f = 0; f < frames; f++) {
            ANIM_FRAME fr = anim_frame(a, f, object_count);
            fr.root() = EDIT_VECTOR{-20.0 + 6 * f, 3.0 * f, 0};
            fr.rotation(0) = EDIT_VECTOR{0.05 * f, 0.2 * f, 0};
            if (object_count > 1) fr.rotation(1) = EDIT_VECTOR{0, 0, 0.3 * f};
        }
        anim_count = 1;
        current_anim = 0;
        return a;
    }
    // Poses frame f and draws it once more with the record cleared.
    void show_frame(sint32 f) {
        current_frame = f;
        apply_anim_frame();
        mesh_calls.clear();
        print_objects();
    }
    std::vector<uint8> view_pixels() { return screen_pixels(0, 10, 472, 496); }
    // The tree walk's own picture and matrices of frame f, preview off.
    std::vector<uint8> plain_frame(sint32 f, std::vector<MESH_CALL>* calls = nullptr) {
        const uint8 saved = interp_preview;
        interp_preview = 0;
        show_frame(f);
        if (calls) *calls = mesh_calls;
        interp_preview = saved;
        return view_pixels();
    }
};

TEST_F(Preview, KeyFrameDrawsTheTreeWalksPixels) {
    make_figure();
    make_walk(8, 2);
    for (sint32 f : {0, 3, 6, 7}) {
        SCOPED_TRACE(f);
        const std::vector<uint8> plain = plain_frame(f);
        show_frame(f);
        EXPECT_STREQ(status_line.text, "Key Frame");
        EXPECT_EQ(view_pixels(), plain);
        EXPECT_EQ(mesh_calls.size(), 2u);
    }
}

// Every rebuilt frame: the matrices under each blend are the ones the tree
// walk builds at the two keys, and the blend is the 64-bit formula.
TEST_F(Preview, RebuiltFrameBlendsTheTreeWalksKeyMatrices) {
    make_figure();
    make_walk(8, 2);
    struct Case {
        sint32 frame, k1, k2, o, d;
    };
    for (const Case& c : {Case{1, 0, 3, 1, 3}, Case{2, 0, 3, 2, 3}, Case{4, 3, 6, 1, 3}, Case{5, 3, 6, 2, 3}}) {
        SCOPED_TRACE(c.frame);
        std::vector<MESH_CALL> at_k1, at_k2;
        plain_frame(c.k1, &at_k1);
        plain_frame(c.k2, &at_k2);
        ASSERT_EQ(at_k1.size(), 2u);
        ASSERT_EQ(at_k2.size(), 2u);
        const std::vector<uint8> plain = plain_frame(c.frame);
        show_frame(c.frame);
        EXPECT_STREQ(status_line.text, "Interpolated Frame");
        EXPECT_NE(view_pixels(), plain);  // not the frame's own pose
        ASSERT_EQ(mesh_calls.size(), 2u);
        for (size_t i = 0; i < 2; i++) {
            const MESH_CALL& m = mesh_calls[i];
            EXPECT_EQ(m.slot, at_k1[i].slot);
            EXPECT_TRUE(same(m.under, at_k1[i].drawn)) << "pose 1 of slot " << m.slot;
            EXPECT_TRUE(same(m.second, at_k2[i].drawn)) << "pose 2 of slot " << m.slot;
            for (int r = 0; r < 3; r++)
                for (int k = 0; k < 4; k++) {
                    const sint64 m1 = at_k1[i].drawn.m[r][k], m2 = at_k2[i].drawn.m[r][k];
                    EXPECT_EQ(sint64(m.drawn.m[r][k]), m1 + (m2 - m1) * c.o / c.d) << r << "," << k;
                }
        }
        // The objects keep the frame's own pose.
        const ANIM_FRAME own = anim_frame(anim_table[0], c.frame, object_count);
        EXPECT_EQ(object_table[0].offset.x, own.root().x);
        EXPECT_EQ(object_table[1].rotation.z, own.rotation(1).z);
        EXPECT_EQ(object_table[1].offset.x, 30);
    }
    EXPECT_EQ(render_context.matrix_depth, 0);
}

TEST_F(Preview, EqualKeyFramesGiveTheKeyFramesPixels) {
    make_figure();
    EDIT_ANIM& a = make_walk(8, 2);
    const sint64 triples = anim_frame_triples(object_count);
    for (sint32 f = 1; f < 8; f++)
        for (sint64 t = 0; t < triples; t++) a.frames[size_t(f * triples + t)] = a.frames[size_t(t)];
    const std::vector<uint8> key = plain_frame(0);
    show_frame(4);
    EXPECT_STREQ(status_line.text, "Interpolated Frame");
    EXPECT_EQ(view_pixels(), key);
}

// Translations of about 1.5e9 either way: (m2 - m1) x o is past int32.
TEST_F(Preview, BlendPastInt32StaysBetweenTheKeys) {
    make_figure();
    EDIT_ANIM& a = make_walk(8, 2);
    for (sint32 f = 0; f < 8; f++) {
        ANIM_FRAME fr = anim_frame(a, f, object_count);
        fr.root() = EDIT_VECTOR{f < 5 ? -30000.0 : 30000.0, 0, 0};
        fr.rotation(0) = fr.rotation(1) = EDIT_VECTOR{0, 0, 0};
    }
    std::vector<MESH_CALL> at_k1, at_k2;
    plain_frame(3, &at_k1);
    plain_frame(6, &at_k2);
    show_frame(5);
    ASSERT_EQ(mesh_calls.size(), 2u);
    const sint64 m1 = at_k1[0].drawn.m[0][3], m2 = at_k2[0].drawn.m[0][3];
    ASSERT_GT((m2 - m1) * 2, sint64(2147483647));
    const sint64 drawn = mesh_calls[0].drawn.m[0][3];
    EXPECT_EQ(drawn, m1 + (m2 - m1) * 2 / 3);
    EXPECT_GT(drawn, m1);
    EXPECT_LT(drawn, m2);
}

TEST_F(Preview, NoPivotMarkersNoPickingNumberNoPoseChange) {
    make_figure();
    make_walk(8, 2);
    view3d.pivot_points_on = 1;
    std::vector<MESH_CALL> plain;
    plain_frame(4, &plain);
    EXPECT_EQ(plain.size(), 4u);  // two markers and two meshes
    show_frame(3);
    EXPECT_EQ(mesh_calls.size(), 4u);  // a key frame draws as the tree walk does
    EXPECT_EQ(tag_object, 1);

    current_frame = 4;
    apply_anim_frame();
    const EDIT_OBJECT before = object_table[1];
    tag_object = -7;
    mesh_calls.clear();
    print_objects();
    ASSERT_EQ(mesh_calls.size(), 2u);
    EXPECT_EQ(mesh_calls[0].slot, 0);
    EXPECT_EQ(mesh_calls[1].slot, 1);
    EXPECT_EQ(tag_object, -7);
    EXPECT_EQ(object_table[1].rotation.z, before.rotation.z);
    EXPECT_EQ(object_table[0].offset.x, anim_frame(anim_table[0], 4, object_count).root().x);
}

// The node circles follow pose 1, drawn after the blended mesh is popped.
TEST_F(Preview, SphereModeCirclesFollowTheEarlierKey) {
    make_figure(false);  // no faces: only the circles reach the screen
    ASSERT_GT(object_table[0].mesh.size(), size_t(MESH_HEADER_WORDS));
    ASSERT_GT(object_table[0].mesh[3], 0);
    make_walk(8, 2);
    bounds_display_mode = BOUNDS_SPHERES;
    auto circles = [this] {
        std::vector<uint8> p = view_pixels();
        for (uint8& v : p) v = v == 1;
        return p;
    };
    plain_frame(3);
    const std::vector<uint8> at_k1 = circles();
    plain_frame(6);
    const std::vector<uint8> at_k2 = circles();
    ASSERT_NE(at_k1, at_k2);
    show_frame(4);
    EXPECT_STREQ(status_line.text, "Interpolated Frame");
    EXPECT_EQ(circles(), at_k1);
}

TEST_F(Preview, MissingFramesOrAFrameOutsideTakeTheKeyPath) {
    make_figure();
    EDIT_ANIM& a = make_walk(8, 2);
    const std::vector<uint8> plain = plain_frame(4);
    const EDIT_VECTOR root0 = object_table[0].offset;
    struct Case {
        const char* what;
        void (*spoil)(EDIT_ANIM&);
    };
    const Case cases[] = {
        {"no frame data", [](EDIT_ANIM& x) { x.frames.clear(); }},
        {"frames for another object count", [](EDIT_ANIM& x) { x.frames.resize(x.frames.size() - 1); }},
        {"frame past the end", [](EDIT_ANIM&) { current_frame = 8; }},
        {"frame below 0", [](EDIT_ANIM&) { current_frame = -3; }},
        {"current animation outside", [](EDIT_ANIM&) { current_anim = 1; }},
        {"step below 0", [](EDIT_ANIM& x) { x.interp_step = -1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make_walk(8, 2);
        current_frame = 4;
        apply_anim_frame();
        c.spoil(a);
        object_table[0].offset = root0;
        show_status("");
        mesh_calls.clear();
        print_objects();
        EXPECT_STREQ(status_line.text, "Key Frame");
        EXPECT_EQ(view_pixels(), plain);
        EXPECT_EQ(mesh_calls.size(), 2u);
    }
}

TEST_F(Preview, SkippedWithVertexNumbersOrNoAnimationsOrOff) {
    make_figure();
    make_walk(8, 2);
    show_frame(4);
    ASSERT_STREQ(status_line.text, "Interpolated Frame");
    const std::vector<uint8> plain = plain_frame(4);
    struct Case {
        const char* what;
        void (*set)();
    };
    const Case cases[] = {
        {"vertex numbers on", [] { vertex_numbers = 1; }},
        {"no animations", [] { anim_count = 0; }},
        {"preview off", [] { interp_preview = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vertex_numbers = 0, anim_count = 1, interp_preview = 1;
        c.set();
        show_status("untouched");
        mesh_calls.clear();
        print_objects();
        EXPECT_STREQ(status_line.text, "untouched");
        EXPECT_EQ(mesh_calls.size(), 2u);
        if (vertex_numbers == 0) {
            EXPECT_EQ(view_pixels(), plain);
        }
    }
    vertex_numbers = 0;
}

TEST_F(Preview, GoldenOfARebuiltFrame) {
    make_figure();
    make_walk(8, 2);
    show_frame(5);
    ASSERT_STREQ(status_line.text, "Interpolated Frame");
    EXPECT_TRUE(matches_golden("interp_rebuilt_frame", current_screen->pixels + 10 * current_screen->width, 472,
                               496, current_screen->width));
}

// --- The toggle ---------------------------------------------------------------

TEST_F(Preview, ToggleTurnsOffAndOnAgain) {
    EXPECT_EQ(interp_preview, 1);
    const sint32 redraws = view3d.redraws;
    toggle_interp_preview(nullptr);
    EXPECT_EQ(interp_preview, 0);
    toggle_interp_preview(nullptr);
    EXPECT_EQ(interp_preview, 1);
    EXPECT_EQ(view3d.redraws, redraws + 2);
}

// A click on the toggle of each screen, off then on: the flag, the picture
// on the screen, and the view redrawn with or without the preview.
TEST_F(Preview, ToggleClickedOnBothScreens) {
    make_figure();
    make_walk(8, 2);
    current_frame = 4;
    apply_anim_frame();
    struct Screen {
        const char* name;
        GADGET* gadget;
        void (*setup)(SCREEN*);
    };
    const Screen screens[] = {{"main", &main_layout().gadgets[G_INTERP], setup_hiresstuff},
                              {"animation editor", &anim_layout().gadgets[AG_INTERP], setup_anim_editor_screen}};
    const GADGET_IMAGES& im = gadget_images();
    for (const Screen& s : screens) {
        SCOPED_TRACE(s.name);
        s.setup(current_screen);
        const GADGET& g = *s.gadget;
        EXPECT_EQ(g.handler, HANDLER(toggle_interp_preview));
        for (uint8 want : {0, 1}) {
            show_status("");
            const sint32 redraws = view3d.redraws;
            headless_script_click(g.left + 5, g.top + 5, 1);
            headless_script_idle(4);
            ASSERT_EQ(run_script(), -1);
            EXPECT_EQ(interp_preview, want);
            EXPECT_GT(view3d.redraws, redraws);
            EXPECT_STREQ(status_line.text, want ? "Interpolated Frame" : "");
            const IMAGE* shown = want ? &im.interp_on : &im.interp_off;
            EXPECT_EQ(g.image, shown);
            EXPECT_EQ(screen_pixels(g.left, g.top, 10, 10),
                      std::vector<uint8>(shown->pixels, shown->pixels + 100));
        }
    }
    // Both screens start from the flag: off on one shows off on the other.
    toggle_interp_preview(nullptr);
    setup_anim_editor_screen(current_screen);
    EXPECT_EQ(anim_layout().gadgets[AG_INTERP].image, &im.interp_off);
    setup_hiresstuff(current_screen);
    EXPECT_EQ(main_layout().gadgets[G_INTERP].image, &im.interp_off);
}

// The preview says which kind of frame is shown only when that changes, so a
// redraw leaves a command's own message on show; turned off, its text goes.
TEST_F(Preview, StatusTextOnlyWhenTheFrameOrThePreviewChanges) {
    make_figure();
    make_walk(8, 2);
    struct Step {
        const char* shown_before;  // a command's message, or null
        sint32 frame;
        const char* want;
    };
    const Step steps[] = {
        {nullptr, 0, "Key Frame"},
        {"Texture Rotated", 0, "Texture Rotated"},      // same frame: the message stays
        {"Texture Rotated", 1, "Interpolated Frame"},   // a new frame says so
        {"Ready...", 1, "Ready..."},
        {"Ready...", 3, "Key Frame"},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.frame);
        if (st.shown_before) show_status(st.shown_before);
        show_frame(st.frame);
        EXPECT_STREQ(status_line.text, st.want);
    }
    toggle_interp_preview(nullptr);
    EXPECT_EQ(interp_preview, 0);
    EXPECT_STREQ(status_line.text, "");
    show_status("Texture Rotated");
    toggle_interp_preview(nullptr);  // on again: the text of the frame comes back
    EXPECT_STREQ(status_line.text, "Key Frame");
    // Turning it off leaves a command's message alone.
    show_status("Texture Rotated");
    toggle_interp_preview(nullptr);
    EXPECT_STREQ(status_line.text, "Texture Rotated");
}

TEST_F(Preview, LoopPlayerKeepsItsStopRequestOnShow) {
    make_figure();
    make_walk(8, 2);
    // Two laps of the loop, then the right button over the 3D view.
    headless_script_pointer(200, 200);
    headless_script_idle(2 * 8 * PLAYER_TICKS);
    headless_script_hold(2, 3);
    static std::vector<std::string> seen;
    seen.clear();
    anim_playback.frame_shown = [] { seen.push_back(status_line.text); };
    play_anim_loop();
    anim_playback.frame_shown = nullptr;
    ASSERT_GE(seen.size(), 8u);
    for (const std::string& text : seen) EXPECT_EQ(text, "Click Right Mouse To STOP");
    EXPECT_STREQ(status_line.text, "Ready...");
    EXPECT_EQ(anim_playback.player_asks_stop, 0);
}

}  // namespace
