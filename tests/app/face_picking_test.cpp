// Face picking on the headless editor: what the marker pixel finds, against
// what the renderer shows there.
#include <cmath>
#include <string>
#include <vector>

#include "screen/face_picking.h"
#include "app/view_fixture.h"

namespace {

// View centre on the hi-res screen.
const int CX = 0 + 472 / 2, CY = 10 + 496 / 2;

class Pick : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        reset_face_picking();
    }
    // A square of side 2h at depth z facing the camera (or turned away), one
    // face of the given type and colour.
    EDIT_OBJECT& square(int slot, double z, double h, bool facing = true, sint16 type = FT_FLAT4,
                        sint16 colour = 100, double x = 0) {
        EDIT_FACE f = facing ? make_face(4, type, colour, 0, 1, 2, 3) : make_face(4, type, colour, 3, 2, 1, 0);
        return make_object(slot, KIND_NULL, {{x - h, -h, z}, {x + h, -h, z}, {x + h, h, z}, {x - h, h, z}}, {f});
    }
    void pick(int x, int y) { pick_face_at(x, y); }
    // The mesh the view draws, written straight from the faces: each face in
    // its own type and colour (the compiler draws flat faces in the cycling
    // colour, which would make every face look alike).
    void compile_flat(int slot) {
        EDIT_OBJECT& obj = object_table[slot];
        MESH_BUFFER& m = obj.mesh;
        m.assign(size_t(MESH_HEADER_WORDS + 3 * obj.vertex_count + 2 + 6 * obj.face_count), 0);
        sint16* out = write_mesh_header(m.data(), slot);
        *out++ = sint16(get_subdivide_flag());
        *out++ = sint16(obj.vertex_count);
        for (const EDIT_VERTEX& v : obj.vertices) {
            *out++ = lo16(round_to_int(v.x * scale_factor));
            *out++ = lo16(round_to_int(v.y * scale_factor));
            *out++ = lo16(round_to_int(v.z * scale_factor));
        }
        *out++ = 0;
        sint16* count = out++;
        for (const EDIT_FACE& f : obj.faces) {
            int corners = face_corners(f);
            if (corners < 2 || corners > 4) continue;
            *out++ = f.type;
            for (int c = 0; c < corners; c++) *out++ = f.vertex[c];
            *out++ = f.colour;
            (*count)++;
        }
        m.resize(size_t(out - m.data()));
    }
    void compile_all() {
        for (int s = 0; s < object_count; s++)
            if (object_table[s].used) compile_flat(s);
    }
    bool picked(int slot, int face) const { return picked_flag == 1 && picked_object == slot && picked_face == face; }
};

TEST_F(Pick, TheNearerOfTwoOverlappingFaces) {
    square(0, 20, 30, true, FT_FLAT4, 100);
    square(1, -20, 30, true, FT_FLAT4, 101);
    link_child(0, 1);  // the view draws the tree from slot 0
    compile_all();
    print_objects();
    uint8 shown = px(CX, CY);
    ASSERT_TRUE(shown == 100 || shown == 101);
    pick(CX, CY);
    EXPECT_TRUE(picked(shown - 100, 0)) << picked_flag << " " << picked_object;
    // Swapping the depths swaps the answer.
    for (EDIT_OBJECT* obj : {&object_table[0], &object_table[1]})
        for (EDIT_VERTEX& v : obj->vertices) v.z = -v.z;
    compile_all();
    pick(CX, CY);
    EXPECT_TRUE(picked(1 - (shown - 100), 0));
}

TEST_F(Pick, ViewEdgesAreInsideOnePixelBeyondIsNot) {
    square(0, 0, 30);
    compile_all();
    struct Case {
        int x, y;
        bool runs;
    } cases[] = {
        {view_x + view_width, CY, true}, {CX, view_y + view_height, true}, {view_x, view_y, true},
        {view_x + view_width + 1, CY, false}, {CX, view_y + view_height + 1, false}, {CX, view_y - 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        picked_flag = 1;
        sint32 redraws = view3d.redraws;
        pick(c.x, c.y);
        EXPECT_EQ(picked_flag, 0);  // nothing there, and the flag always starts at 0
        EXPECT_EQ(view3d.redraws, redraws + (c.runs ? 1 : 0));
    }
}

TEST_F(Pick, AMarkerOffTheSurfaceIsNeverWritten) {
    // The lo-res view covers the whole surface, so its right and bottom edges
    // lie one past the last pixel (the last one one past the whole surface).
    square(0, 0, 30);
    compile_all();
    view_x = 0, view_y = 0, view_width = 1024, view_height = 768;
    sint32 redraws = view3d.redraws;
    for (int xy : {0, 1, 2}) {
        picked_flag = 1;
        pick(xy == 1 ? 1023 : 1024, xy == 0 ? 767 : 768);
        EXPECT_EQ(picked_flag, 0);
    }
    EXPECT_EQ(view3d.redraws, redraws);
}

TEST_F(Pick, AFaceTurnedAwayIsNeverPickedTheOneBehindIs) {
    square(0, -20, 30, false, FT_DS_FLAT4, 100);  // nearer, double sided, seen from behind
    square(1, 20, 30, true, FT_FLAT4, 101);
    link_child(0, 1);
    compile_all();
    print_objects();
    ASSERT_EQ(px(CX, CY), 100);  // the renderer shows the back of the near face
    pick(CX, CY);
    EXPECT_TRUE(picked(1, 0));
}

TEST_F(Pick, ALineFaceOnlyWhereItsPolygonCoversTheMarker) {
    make_object(0, KIND_NULL, {{-30, 0, 0}, {30, 0, 0}, {30, 30, 0}}, {make_face(2, FT_LINE, 100, 0, 1)});
    compile_all();
    print_objects();
    // Find the drawn line's pixels on the centre column.
    int line_y = -1;
    for (int y = view_y; y < view_y + view_height; y++)
        if (px(CX, y) == 100) line_y = y;
    ASSERT_GE(line_y, 0);
    pick(CX, line_y);
    bool on_line = picked_flag == 1;
    pick(CX, line_y + 20);
    EXPECT_EQ(picked_flag, 0);
    pick(CX, line_y - 20);
    EXPECT_EQ(picked_flag, 0);
    // The degenerate polygon covers at most its own line.
    RecordProperty("line_pick_on_the_line", on_line ? 1 : 0);
}

TEST_F(Pick, HiddenParentNeverItsChildYes) {
    square(0, 0, 30, true, FT_FLAT4, 100, -60);
    square(1, 0, 30, true, FT_FLAT4, 101, 60);
    link_child(0, 1);
    object_table[1].offset = EDIT_VECTOR{0, 0, -10};
    object_table[0].shown = 0;
    compile_all();
    print_objects();
    // The child is placed under the hidden parent's placement.
    int child_x = -1, parent_x = -1;
    for (int x = view_x; x < view_x + view_width; x++) {
        if (px(x, CY) == 101 && child_x < 0) child_x = x + 4;
    }
    parent_x = CX - (child_x - CX);
    ASSERT_GT(child_x, CX);
    pick(child_x, CY);
    EXPECT_TRUE(picked(1, 0));
    pick(parent_x, CY);
    EXPECT_EQ(picked_flag, 0);
}

TEST_F(Pick, OffScreenAndNearPlaneFacesNever) {
    square(0, 0, 30, true, FT_FLAT4, 100, 5000);  // far to the side
    compile_all();
    pick(CX, CY);
    EXPECT_EQ(picked_flag, 0);
    for (int x = view_x; x < view_x + view_width; x += 8) {
        pick(x, CY);
        ASSERT_EQ(picked_flag, 0) << x;
    }
    // One corner in front of the near plane: the face is left out entirely.
    EDIT_OBJECT& near = square(0, 0, 30);
    near.vertices[0].z = -1000.0 / scale_factor + 1;
    compile_all();
    pick(CX, CY);
    EXPECT_EQ(picked_flag, 0);
}

TEST_F(Pick, BoundsModeFourAndEmptySpaceGiveNothing) {
    square(0, 0, 30);
    compile_all();
    pick(CX, CY);
    ASSERT_TRUE(picked(0, 0));
    bounds_display_mode = BOUNDS_MESH_OFFSET;
    pick(CX, CY);
    EXPECT_EQ(picked_flag, 0);
    bounds_display_mode = BOUNDS_NONE;
    pick(view_x + 2, view_y + 2);
    EXPECT_EQ(picked_flag, 0);
}

TEST_F(Pick, AFaceWithoutARecordLeavesTheNextPickable) {
    make_object(0, KIND_NULL, {{-30, -30, 0}, {30, -30, 0}, {30, 30, 0}, {-30, 30, 0}},
                {make_face(5, FT_FLAT4, 100, 0, 1, 2, 3), make_face(4, FT_FLAT4, 101, 0, 1, 2, 7),
                 make_face(3, FT_FLAT3, 102, 0, 1, 2)});
    compile_all();
    build_pick_mesh(0);
    const MESH_BUFFER& mesh = face_picking.pick_mesh;
    const size_t f_word = MESH_HEADER_WORDS + 3 * 4 + 1;
    ASSERT_GT(mesh.size(), f_word);
    EXPECT_EQ(mesh[f_word], 1);  // F counts the records written
    EXPECT_EQ(mesh.size(), f_word + 1 + PICK_RECORD_WORDS + 1);
    EXPECT_EQ(mesh.back(), 0);
    // Find a pixel of the triangle in the plain picture and pick there.
    print_objects();
    int hit_x = -1, hit_y = -1;
    for (int y = view_y; y < view_y + view_height && hit_x < 0; y += 2)
        for (int x = view_x; x < view_x + view_width; x += 2)
            if (px(x, y) == 102 && px(x + 2, y) == 102 && px(x, y + 2) == 102 && px(x - 2, y) == 102 &&
                px(x, y - 2) == 102) {
                hit_x = x, hit_y = y;
                break;
            }
    ASSERT_GE(hit_x, 0);
    pick(hit_x, hit_y);
    EXPECT_TRUE(picked(0, 2));
}

TEST_F(Pick, PicksNameTheFaceShownThereSubdivideOffAndOn) {
    // A fan of flat triangles in distinct colours, two objects deep.
    std::vector<V3> verts = {{0, 0, 0}};
    const int n = 12;
    for (int i = 0; i <= n; i++) verts.push_back({60 * std::cos(2 * M_PI * i / n), 60 * std::sin(2 * M_PI * i / n), 0});
    std::vector<EDIT_FACE> fan;
    for (int i = 0; i < n; i++) fan.push_back(make_face(3, FT_DS_FLAT3, sint16(100 + i), 0, sint16(i + 1), sint16(i + 2)));
    make_object(0, KIND_NULL, verts, fan);
    std::vector<V3> back = verts;
    for (V3& v : back) v.z = 30, v.x *= 1.5, v.y *= 1.5;
    std::vector<EDIT_FACE> back_fan;
    for (int i = 0; i < n; i++) back_fan.push_back(make_face(3, FT_DS_FLAT3, sint16(150 + i), 0, sint16(i + 1), sint16(i + 2)));
    make_object(1, KIND_NULL, back, back_fan);
    link_child(0, 1);
    object_view.rot_y = 2000;
    object_view.rot_x = 1000;
    for (int sub : {0, 1}) {
        SCOPED_TRACE(sub);
        subdivide = uint8(sub);
        compile_all();
        print_objects();
        const std::vector<uint8> picture = screen_pixels(0, 0, 1024, 768);
        int checked = 0, agreed = 0, back_seen = 0;
        for (int y = view_y + 4; y < view_y + view_height - 4; y += 7)
            for (int x = view_x + 4; x < view_x + view_width - 4; x += 7) {
                uint8 c = picture[size_t(y * 1024 + x)];
                // Away from edges: the same colour all round.
                bool inner = true;
                for (int d : {-3, 3})
                    inner = inner && picture[size_t((y + d) * 1024 + x)] == c && picture[size_t(y * 1024 + x + d)] == c;
                if (!inner || c < 100 || c >= 150 + n) continue;
                back_seen += c >= 150;
                pick(x, y);
                checked++;
                int want_slot = c >= 150 ? 1 : 0, want_face = c >= 150 ? c - 150 : c - 100;
                if (picked(want_slot, want_face)) agreed++;
            }
        EXPECT_GT(checked, 50);
        EXPECT_EQ(agreed, checked);
        EXPECT_GT(back_seen, 5);  // the farther fan shows round the nearer one
    }
}

TEST_F(Pick, TheSurfaceAfterAPickEqualsAPlainRedrawTheOnlyThingPresented) {
    square(0, 0, 30, true, FT_FLAT4, 100);
    square(1, 10, 50, true, FT_FLAT4, 101);
    link_child(0, 1);
    compile_all();
    print_objects();
    const std::vector<uint8> plain = screen_pixels(0, 0, 1024, 768);
    headless_clear_presented();
    pick(CX, CY);
    ASSERT_EQ(picked_flag, 1);
    EXPECT_EQ(screen_pixels(0, 0, 1024, 768), plain);
    // What was presented is the redraw's view (and its panel), never a
    // picture with the marker or the picking colour in it.
    ASSERT_FALSE(headless_presented().empty());
    for (const PRESENTED_RECT& r : headless_presented()) {
        for (uint8 p : screen_pixels(r.x, r.y, r.width, r.height)) ASSERT_NE(p, PICK_MARKER);
    }
}

TEST_F(Pick, PickingMeshIsSizedToTheObject) {
    // 5000 vertices and 5000 faces: more than a fixed 100000-byte buffer holds.
    std::vector<V3> verts;
    std::vector<EDIT_FACE> faces;
    for (int i = 0; i < 5000; i++) {
        verts.push_back({double(i % 70), double(i / 70), 0});
        faces.push_back(make_face(3, FT_FLAT3, 100, sint16(i), sint16((i + 1) % 5000), sint16((i + 70) % 5000)));
    }
    make_object(0, KIND_NULL, verts, faces);
    build_pick_mesh(0);
    const size_t words = MESH_HEADER_WORDS + 3 * 5000 + 2 + PICK_RECORD_WORDS * 5000 + 1;
    EXPECT_EQ(face_picking.pick_mesh.size(), words);
    EXPECT_GT(words * 2, 100000u);
}

}  // namespace
