// The bound and collision boxes drawn in the view follow the figure: after
// every command that changes the figure, its scale or the box, the view
// shows the boxes a fresh switch of the display to them draws.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "app/view_fixture.h"
#include "files/mesh_import.h"
#include "files/pdm_loader.h"
#include "files/project_set.h"
#include "support/winsys_support.h"

namespace {

const std::string EXAMPLES = std::string(KINETOR_SOURCE_DIR) + "/examples";

// A box 40 by 60 by 100 off the origin, so its extents differ from the
// figure it replaces on every axis.
const char* const BOX_OBJ =
    "v -10 5 20\nv 30 5 20\nv 30 65 20\nv -10 65 20\n"
    "v -10 5 120\nv 30 5 120\nv 30 65 120\nv -10 65 120\n"
    "f 1 2 3 4\nf 5 8 7 6\nf 1 5 6 2\nf 2 6 7 3\nf 3 7 8 4\nf 4 8 5 1\n";

const char* const WEDGE_ASC =
    "Named object: \"wedge\"\nTri-mesh, Vertices: 4     Faces: 4\nVertex list:\n"
    "Vertex 0: X:-50 Y:0 Z:0\nVertex 1: X:70 Y:0 Z:0\nVertex 2: X:0 Y:90 Z:10\nVertex 3: X:0 Y:10 Z:-40\n"
    "Face list:\nFace 0: A:0 B:1 C:2\nFace 1: A:0 B:3 C:1\nFace 2: A:1 B:3 C:2\nFace 3: A:2 B:3 C:0\n";

class BoxesFollow : public ViewTest {
public:
    std::string file(const char* name) const { return path(name); }

protected:
    void SetUp() override {
        ViewTest::SetUp();
        headless_set_unattended(true);
        std::snprintf(shell.remembered_folder, PATH_CAPACITY, "%s", dir.c_str());
        shell.remembered_folder_set = true;
        for (const char* ext : {"INF", "PAM", "PRK", "RNG", "SPC", "TGA"}) {
            const std::string name = std::string("walker.") + ext;
            std::filesystem::copy_file(EXAMPLES + "/" + name, path(name));
        }
        std::filesystem::copy_file(EXAMPLES + "/walker.pdm", path("walker.pdm"));
        write_text(path("box.obj"), BOX_OBJ);
        write_text(path("wedge.asc"), WEDGE_ASC);

        // The figure the artist had: the demo model, its box widened.
        build_demo_model();
        demo_view_settings();
        scale_factor = 2.0;
        compile_all();
        show_boxes(nullptr);
        selected_side = SIDE_X_MAX;
        for (int i = 0; i < 5; i++) move_box_side_out(nullptr);
    }
    void TearDown() override {
        headless_set_unattended(false);
        ViewTest::TearDown();
    }
    std::vector<uint8> view_pixels() { return screen_pixels(view_x, view_y, view_width, view_height); }
};

struct COMMAND_CASE {
    const char* what;
    int (*run)(BoxesFollow& t);
    bool measures;  // the command measures the posed model (the page's numbers change)
};

const COMMAND_CASE commands[] = {
    {"load project",
     [](BoxesFollow& t) {
         headless_dialog_answer(t.file("walker.PRK").c_str());
         return load_prk_set();
     },
     false},
    {"scale up", [](BoxesFollow&) {
         double_scale(nullptr);
         return 1;
     }, false},
    {"scale down", [](BoxesFollow&) {
         halve_scale(nullptr);
         return 1;
     }, false},
    {"pdm load", [](BoxesFollow& t) { return load_pdm_file(t.file("walker.pdm").c_str()); }, false},
    {"obj import", [](BoxesFollow& t) { return import_obj_file(t.file("box.obj").c_str()); }, false},
    {"asc import", [](BoxesFollow& t) { return import_asc_file(t.file("wedge.asc").c_str()); }, false},
    {"default",
     [](BoxesFollow&) {
         box_script_answer(1);
         reset_collide_bounds(nullptr);
         return 1;
     },
     true},
    {"side moved in", [](BoxesFollow&) {
         move_box_side_in(nullptr);
         return 1;
     }, true},
};

struct MODE_CASE {
    const char* what;
    sint32 mode;
    int (*show)(void*);
};

const MODE_CASE modes[] = {
    {"boxes", BOUNDS_BOXES, show_boxes},
    {"bound box", BOUNDS_BOX, show_bound_box},
};

class BoxesFollowCase : public BoxesFollow,
                        public ::testing::WithParamInterface<std::tuple<COMMAND_CASE, MODE_CASE>> {};

TEST_P(BoxesFollowCase, TheViewShowsWhatAFreshSwitchToTheBoxesDraws) {
    const COMMAND_CASE& c = std::get<0>(GetParam());
    const MODE_CASE& m = std::get<1>(GetParam());
    m.show(nullptr);
    const MESH_BUFFER bound_before = bound_box_mesh, collide_before = collide_box_mesh;
    const BOUNDS_DISPLAY measured = bounds_display;

    ASSERT_EQ(c.run(*this), 1) << status_line.text;
    const sint32 mode = bounds_display_mode;
    print_objects();
    const std::vector<uint8> after_command = view_pixels();
    if (!c.measures) {
        // The statistics page keeps the last measurement.
        for (int a = 0; a < 3; a++) {
            EXPECT_EQ(bounds_display.raw_min[a], measured.raw_min[a]) << a;
            EXPECT_EQ(bounds_display.raw_max[a], measured.raw_max[a]) << a;
        }
        EXPECT_EQ(bounds_display.measured_radius, measured.measured_radius);
    }

    // Off and on again.
    show_spheres(nullptr);
    (mode == BOUNDS_BOX ? show_bound_box : show_boxes)(nullptr);
    EXPECT_TRUE(view_pixels() == after_command);
    // The case changed the boxes, so the view had something to show.
    EXPECT_TRUE(bound_box_mesh != bound_before || collide_box_mesh != collide_before);
}

INSTANTIATE_TEST_SUITE_P(Table, BoxesFollowCase, ::testing::Combine(::testing::ValuesIn(commands), ::testing::ValuesIn(modes)),
                         [](const ::testing::TestParamInfo<std::tuple<COMMAND_CASE, MODE_CASE>>& info) {
                             std::string name = std::string(std::get<0>(info.param).what) + "_" + std::get<1>(info.param).what;
                             for (char& ch : name)
                                 if (ch == ' ') ch = '_';
                             return name;
                         });

// The project's own box, as its file holds it: what the page's box line reads.
TEST_F(BoxesFollow, ALoadedProjectsBoxIsTheOneDrawn) {
    headless_dialog_answer(path("walker.PRK").c_str());
    ASSERT_EQ(load_prk_set(), 1) << status_line.text;
    const MESH_BUFFER& mesh = collide_box_mesh;
    ASSERT_GE(mesh.size(), size_t(MESH_HEADER_WORDS + 3 * BOX_MESH_CORNERS));
    // Corner 7 is every maximum, corner 0 every minimum.
    for (int a = 0; a < 3; a++) {
        EXPECT_EQ(mesh[MESH_HEADER_WORDS + 21 + a], sat16(clamp_to_int32(collide_bounds[2 * a + 1] * scale_factor))) << a;
        EXPECT_EQ(mesh[MESH_HEADER_WORDS + a], sat16(clamp_to_int32(collide_bounds[2 * a] * scale_factor))) << a;
    }
}

// Where the boxes are not drawn nothing is measured for them; the mesh
// offset display takes the new figure's own extents.
TEST_F(BoxesFollow, OtherDisplayModes) {
    show_spheres(nullptr);
    const MESH_BUFFER bound_before = bound_box_mesh;
    ASSERT_EQ(import_obj_file(path("box.obj").c_str()), 1);
    EXPECT_TRUE(bound_box_mesh == bound_before);

    // The mesh offset display: GET MESH on the box, then a load of the wedge.
    box_script_answer(1);
    reset_mesh_offset(nullptr);
    ASSERT_EQ(import_asc_file(path("wedge.asc").c_str()), 1);
    sint32 min[3], max[3];
    const MESH_BUFFER collide_after = collide_box_mesh, bound_after = bound_box_mesh;
    measure_local_extents(min, max);
    EXPECT_TRUE(bound_box_mesh == bound_after);
    EXPECT_TRUE(collide_box_mesh == collide_after);
    EXPECT_EQ(max[0], sint32(std::lround(70 * scale_factor)));
}

}  // namespace
