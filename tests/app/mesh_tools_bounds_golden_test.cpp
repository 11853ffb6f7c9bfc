// The four bounds displays as pixels on the demo model: bound box, spheres,
// boxes with the selected side, and the mesh-offset view.
#include <cstdlib>
#include <string>

#include "app/view_fixture.h"

namespace {

class BoundsGolden : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        build_demo_model();
        demo_view_settings();
        // Markers off: the goldens show the bounds over the model alone.
        view3d.grid_on = view3d.block_on = view3d.origin_on = view3d.pivot_points_on = 0;
        // A collision box a little apart from the model's own bounds.
        const double box[BOX_SIDES] = {-90, 180, -60, 60, -50, 50};
        for (int s = 0; s < BOX_SIDES; s++) collide_bounds[s] = box[s];
    }
    ::testing::AssertionResult view_matches(const char* name) {
        if (getenv("VIEW3D_DUMP")) write_screen_ppm(std::string("/tmp/view3d-h/") + name + ".ppm");
        return matches_golden(name, current_screen->pixels + 10 * current_screen->width, 472, 496,
                              current_screen->width);
    }
};

TEST_F(BoundsGolden, ModeOneBoundBox) {
    show_bound_box(nullptr);
    EXPECT_EQ(bounds_display_mode, BOUNDS_BOX);
    EXPECT_TRUE(view_matches("bounds_mode1_box"));
}

TEST_F(BoundsGolden, ModeTwoSpheres) {
    show_spheres(nullptr);
    EXPECT_EQ(bounds_display_mode, BOUNDS_SPHERES);
    EXPECT_TRUE(view_matches("bounds_mode2_spheres"));
}

TEST_F(BoundsGolden, ModeThreeBoxesWithTheSelectedSide) {
    selected_side = SIDE_X_MAX;
    show_boxes(nullptr);
    EXPECT_TRUE(view_matches("bounds_mode3_boxes"));
    // Another side selected moves the highlight, nothing else.
    const std::vector<uint8> x_max = screen_pixels(0, 10, 472, 496);
    next_box_side(nullptr);
    EXPECT_EQ(selected_side, SIDE_Y_MIN);
    EXPECT_FALSE(screen_pixels(0, 10, 472, 496) == x_max);
}

TEST_F(BoundsGolden, ModeFourMeshOffset) {
    next_offset_side(nullptr);
    EXPECT_EQ(bounds_display_mode, BOUNDS_MESH_OFFSET);
    EXPECT_TRUE(view_matches("bounds_mode4_offset"));
}

}  // namespace
