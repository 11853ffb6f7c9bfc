// Quads and painting end to end on the headless editor: a grid quadified
// from the panel, two faces joined by hand with J, a map painted in the zoom,
// copied, pasted into another map and cleared, a snapshot, and the painting
// kept through a project save and load.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "model/model_fixture.h"
#include "app/project_set_fixture.h"
#include "mesh_tools/mesh_tools.h"

namespace {

const int WX = 1024 - 352, WY = 24;  // the texture window
const uint8 SC_J = 0x24;

class QuadPaintEndToEnd : public ProjectSetTest {
protected:
    void click(int x, int y, int bits) {
        headless_script_click(x, y, bits);
        headless_script_idle(4);
        ASSERT_EQ(run_script(), -1);
    }
    std::map<int, std::pair<int, int>> face_points() {
        std::map<int, std::pair<int, int>> points;
        for (int y = 40; y < 480; y += 8)
            for (int x = 20; x < 460; x += 8) {
                pick_face_at(x, y);
                if (picked_flag && picked_object == 0 && !points.count(picked_face)) points[picked_face] = {x, y};
            }
        picked_flag = 0;
        return points;
    }
    // Three cells in a row, each split in two; the last cell's far corner
    // is lifted, so its two triangles fold by far more than a degree.
    void grid() {
        std::vector<V3> v;
        for (int y = 0; y < 2; y++)
            for (int x = 0; x < 4; x++) v.push_back(V3{-90.0 + 60 * x, -30.0 + 60 * y, 0});
        v[7].z = 40;
        std::vector<EDIT_FACE> f;
        for (int x = 0; x < 3; x++) {
            const sint16 a = sint16(x), b = sint16(x + 1), c = sint16(x + 5), d = sint16(x + 4);
            f.push_back(make_face(3, FT_GOURAUD3, 7, a, b, c));
            f.push_back(make_face(3, FT_GOURAUD3, 7, a, c, d));
        }
        make_object(0, KIND_LIGHT_SOURCED, v, f);
        calc_vertex_normals(0);
        build_object(0, nullptr);
        print_objects();
    }
};

TEST_F(QuadPaintEndToEnd, QuadsThenAPaintedMapKeptThroughAProject) {
    TgaHeader t;
    t.width = 256, t.height = 256, t.descriptor = 0x20;
    write_bytes(path("sheet.tga"), make_tga(t));
    headless_dialog_answer(path("sheet.tga").c_str());
    ASSERT_EQ(load_textures(TEXTURE_LOAD_MENU), 1) << status_line.text;
    reset_object_model();
    grid();
    MAIN_LAYOUT& l = main_layout();

    // "1.0 DEGREE": the two flat cells become quads, the folded one stays.
    ASSERT_STREQ(l.quad[8].text, "1.0 DEGREE");
    box_script_answer(1);
    l.quad[8].handler(nullptr);
    EDIT_OBJECT& obj = object_table[0];
    ASSERT_EQ(obj.face_count, 4);
    EXPECT_EQ(face_corners(obj.faces[0]), 4);
    EXPECT_EQ(face_corners(obj.faces[1]), 4);
    EXPECT_EQ(face_corners(obj.faces[2]), 3);
    EXPECT_EQ(face_corners(obj.faces[3]), 3);

    // QUAD ON, a pick with each button, J and Okay.
    box_script_answer(1);
    l.quad[0].handler(nullptr);
    ASSERT_EQ(editor_state, QUAD_STATE);
    auto at = face_points();
    ASSERT_TRUE(at.count(2) && at.count(3));
    click(at[2].first, at[2].second, 1);
    click(at[3].first, at[3].second, 2);
    EXPECT_EQ(obj.faces[2].colour, 2);
    EXPECT_EQ(obj.faces[3].colour, 4);
    box_script_answer(1);
    headless_script_key(SC_J);
    headless_script_idle(3);
    ASSERT_EQ(run_script(), -1);
    ASSERT_EQ(obj.face_count, 3);
    EXPECT_EQ(obj.faces[2].type, FT_FLATLIT4);
    const sint16 joined[4] = {7, 6, 2, 3};  // shared edge 7-2 of the lower face
    EXPECT_EQ(std::memcmp(obj.faces[2].vertex, joined, sizeof joined), 0)
        << obj.faces[2].vertex[0] << obj.faces[2].vertex[1] << obj.faces[2].vertex[2] << obj.faces[2].vertex[3];
    EXPECT_EQ(std::string(box_log().back()).substr(0, 9), "Angle Is ");

    // EDIT on a 32 x 32 map, BRUSH 3x3, a stroke with the left colour.
    left_corner = TEXTURE_CORNER{0, 0};
    right_corner = TEXTURE_CORNER{32, 32};
    ASSERT_STREQ(l.output[17].text, "EDIT");
    l.output[17].handler(nullptr);
    ASSERT_EQ(editor_state, PAINT_STATE);
    l.output[20].handler(nullptr);
    ASSERT_EQ(brush_size, 3);
    left_colour = 33;
    for (int x = 8; x <= 40; x += 16) click(WX + x, WY + 20, 1);
    for (int x : {2, 6, 10}) {
        EXPECT_EQ(texture_page.texels[size_t(5) * 256 + x], 33) << x;
        const uint8* m = &rgb_mirror.rgb[(size_t(5) * 256 + x) * 3];
        EXPECT_EQ(m[0], game_palette[99] * 4);
    }
    // TO BUF, another map, FROM BUF, CLEAR TMAP (Okay), SNAPSHOT.
    l.output[22].handler(nullptr);
    left_corner = TEXTURE_CORNER{64, 64};
    right_corner = TEXTURE_CORNER{96, 96};
    l.output[23].handler(nullptr);
    for (int r = 0; r < 32; r++)
        ASSERT_EQ(0, std::memcmp(&texture_page.texels[size_t(64 + r) * 256 + 64], &texture_page.texels[size_t(r) * 256], 32));
    EXPECT_EQ(texture_page.texels[size_t(64 + 5) * 256 + 64 + 6], 33);
    left_corner = TEXTURE_CORNER{128, 0};
    right_corner = TEXTURE_CORNER{160, 8};
    right_colour = 0;
    box_script_answer(1);
    l.output[24].handler(nullptr);
    EXPECT_EQ(texture_page.texels[128], 0);
    EXPECT_EQ(rgb_mirror.rgb[128 * 3], 255);
    std::vector<uint8> page(texture_page.texels.begin(), texture_page.texels.begin() + 256 * 256);
    EXPECT_TRUE(matches_golden("quad_paint_page", page.data(), 256, 256, 256));
    const std::vector<uint8> view = screen_pixels(0, 10, 472, 496);
    EXPECT_TRUE(matches_golden("quad_paint_view", view.data(), 472, 496, 472));
    headless_dialog_answer(path("shot").c_str());
    l.output[25].handler(nullptr);
    EXPECT_STREQ(status_line.text, " PCX File Saved");
    EXPECT_GT(read_bytes(path("shot.PCX")).size(), size_t(128 + 769));

    // The project keeps the faces, the painted map and the mirror.
    const std::vector<EDIT_FACE> faces = obj.faces;
    const std::vector<uint8> mirror = rgb_mirror.rgb;
    ASSERT_EQ(save_as("quads.prk"), 1) << status_line.text;
    restart();
    ASSERT_EQ(load_from("quads.prk"), 1) << status_line.text;
    ASSERT_EQ(object_table[0].faces.size(), faces.size());
    for (size_t i = 0; i < faces.size(); i++)
        EXPECT_EQ(std::memcmp(object_table[0].faces[i].vertex, faces[i].vertex, 8), 0) << i;
    EXPECT_TRUE(rgb_mirror.rgb == mirror);
    // The page is quantised again from the mirror: the painted texels share
    // one index, whose colour is the nearest to the paint's.
    const uint8 painted = texture_page.texels[size_t(5) * 256 + 6];
    EXPECT_EQ(texture_page.texels[size_t(5) * 256 + 2], painted);
    EXPECT_EQ(texture_page.texels[size_t(5) * 256 + 10], painted);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(game_palette[painted * 3 + k] * 4, mirror[(5 * 256 + 6) * 3 + k], 16);
}

}  // namespace
