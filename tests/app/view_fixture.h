// Shared set-up for the 3D view, info panel and object list tests: a started
// editor, small models built in memory and compiled, and text read-back.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "model/model_fixture.h"
#include "app/shell_fixture.h"
#include "mesh_tools/mesh_tools.h"
#include "support/screen/demo_model.h"

// A square of side 2h around the origin in the x-y plane with one line face
// along its bottom edge: one LINE record when compiled.
inline EDIT_OBJECT& make_line_object(int slot, double h = 20) {
    return make_object(slot, KIND_LIGHT_SOURCED, {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}},
                       {make_face(2, FT_LINE, 1, 0, 1)});
}

// Adds child to parent's child list and sets its parent field.
inline void link_child(int parent, int child) {
    EDIT_OBJECT& p = object_table[parent];
    p.children[p.child_count++] = child;
    object_table[child].parent = parent;
}

class ViewTest : public StartedEditorTest {
protected:
    void SetUp() override {
        StartedEditorTest::SetUp();
        colour_counter.store(200);
    }
    void TearDown() override {
        set_texture_view(TEXTURE_VIEW{});
        StartedEditorTest::TearDown();
    }
    // Compiles every used slot below the object count.
    void compile_all() {
        for (int s = 0; s < object_count; s++)
            if (object_table[s].used) build_object(s, nullptr);
    }
    // Draw-list entries of one redraw.
    sint32 entries_of_redraw() {
        print_objects();
        return draw_state.entry_count;
    }
    // True when the screen shows exactly what printing text at (x, y) in pen 1
    // over the background gives, across width pixels.
    bool shows_text(int x, int y, const char* text, int width, uint8 background = 3) {
        std::vector<uint8> drawn = screen_pixels(x, y, width, 8);
        fill_rect(x, y, width, 8, background);
        text_pen = 1;
        print_fmt(x, y, "%s", text);
        std::vector<uint8> expected = screen_pixels(x, y, width, 8);
        for (int r = 0; r < 8; r++)
            for (int c = 0; c < width; c++) current_screen->pixels[(y + r) * current_screen->width + x + c] =
                                                drawn[size_t(r * width + c)];
        return drawn == expected;
    }
    // An info panel line at its y offset.
    bool panel_shows(int y_offset, const char* text) {
        return shows_text(info_panel.x + 2, info_panel.y + y_offset, text, info_panel.width - 4);
    }
    // A 256 x 256 texture page of a fixed pattern, the map between the two
    // corners selected, lent to the renderer.
    void lend_pattern_page(TEXTURE_CORNER left, TEXTURE_CORNER right) {
        texture_page.width = 256;
        texture_page.height = 256;
        texture_page.texels.assign(size_t(256 * 256 + TEXTURE_PAGE_TAIL), 0);
        for (size_t i = 0; i < size_t(256 * 256); i++) texture_page.texels[i] = uint8(i * 7 % 250 + 3);
        rgb_mirror.width = 256, rgb_mirror.height = 256;
        rgb_mirror.rgb.assign(size_t(256 * 256 * 3), 9);
        left_corner = left;
        right_corner = right;
        lend_texture_page();
    }
    int count_pixels(int x, int y, int w, int h, uint8 colour) {
        int n = 0;
        for (uint8 p : screen_pixels(x, y, w, h)) n += p == colour;
        return n;
    }
};

class ClickTest : public ViewTest {
protected:
    // One scripted click through the main loop (the state 0 handlers).
    void click(int x, int y, int buttons = 1) {
        headless_script_click(x, y, buttons);
        headless_script_idle(10);  // the panel waits 6 frames after a step
        ASSERT_EQ(run_script(), -1);
    }
    // The row of a slot in the object list (slider at 0).
    int row_y(int slot) const { return 30 + 20 + 9 * slot + 4; }
};
