/*
 * Builds test models straight into object_table and anim_table, then compiles each object with
 * build_object. Each builder first lends the checker texture, so that textured faces have maps. A
 * slot is filled by start_object, then given its vertices and faces, and then calc_vertex_normals
 * runs before the object is compiled. A child is linked by setting its parent and appending it to
 * the parent's children and child_count. object_count and anim_count only grow, up to the highest
 * slot written.
 */
#include "support/screen/demo_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "render3d/render3d.h"

namespace {

// corners is stored in flags. v3 defaults to 0 for three-corner faces.
EDIT_FACE face(uint32 corners, sint16 type, sint16 colour, sint16 v0, sint16 v1, sint16 v2, sint16 v3 = 0) {
    EDIT_FACE f{};
    f.flags = corners;
    f.vertex[0] = v0, f.vertex[1] = v1, f.vertex[2] = v2, f.vertex[3] = v3;
    f.type = type;
    f.colour = colour;
    return f;
}

// The slot is not cleared first, so any field not set here or by the caller keeps its earlier
// value. A name longer than the field is cut short by snprintf.
EDIT_OBJECT& start_object(int slot, const char* name, int kind) {
    EDIT_OBJECT& obj = object_table[slot];
    obj.used = 1;
    obj.shown = 1;
    obj.kind = sint16(kind);
    std::snprintf(obj.name, sizeof obj.name, "%s", name);
    if (object_count < slot + 1) object_count = slot + 1;
    return obj;
}

// The count is set first, and then elements 0 to size - 1 of obj.vertices are overwritten.
void set_vertices(EDIT_OBJECT& obj, const std::vector<EDIT_VERTEX>& v) {
    set_vertex_count(obj, sint32(v.size()));
    for (size_t i = 0; i < v.size(); i++) obj.vertices[i] = v[i];
}

void set_faces(EDIT_OBJECT& obj, const std::vector<EDIT_FACE>& f) {
    set_face_count(obj, sint32(f.size()));
    for (size_t i = 0; i < f.size(); i++) obj.faces[i] = f[i];
}

}  // namespace

void lend_checker_texture() {
    // These buffers are static because the texture view keeps pointers to them after the function
    // returns. assign rebuilds the page on every call.
    static std::vector<uint8> page;
    static RENDER_TEXTURE maps[3];
    // The page is 256 bytes wide and 64 rows deep, plus TEXTURE_PAGE_TAIL bytes at the end, all
    // zeroed.
    page.assign(256 * 64 + TEXTURE_PAGE_TAIL, 0);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            // Rows 0–31 hold a checker of 8-pixel squares, and rows 32–63 hold vertical stripes 4
            // pixels wide. For example, at x=9, y=3 the sum 9/8 + 3/8 = 1 is odd, which gives 200.
            page[size_t(y * 256 + x)] = ((x / 8 + y / 8) & 1) ? 200 : 100;
            page[size_t((y + 32) * 256 + x)] = (x / 4) & 1 ? 40 : 150;
        }
    maps[0] = RENDER_TEXTURE{-1, 0, 0};
    // Map 1 begins at offset 0. Map 2 begins at 32*256 = 8192, the first byte of row 32. Both
    // carry 32*256 - 1 = 8191 in their other two fields.
    maps[1] = RENDER_TEXTURE{0, 32 * 256 - 1, 32 * 256 - 1};
    maps[2] = RENDER_TEXTURE{32 * 256, 32 * 256 - 1, 32 * 256 - 1};
    set_texture_view(TEXTURE_VIEW{page.data(), 256 * 64, maps, 3, nullptr, 0});
    // Lit texels need the RGB tables a sheet load builds.
    for (sint16& cell : RGB_LOOKUP) cell = -1;
    build_rgb_light_tables(0, 0);
}

void build_demo_model() {
    lend_checker_texture();
    EDIT_OBJECT& body = start_object(0, "BODY", KIND_LIGHT_SOURCED);
    // The box is 160 wide, 100 high and 80 deep, centred on the origin.
    const double w = 80, h = 50, d = 40;
    set_vertices(body, {{-w, -h, -d, 0, 0, 0}, {w, -h, -d, 0, 0, 0}, {w, h, -d, 0, 0, 0}, {-w, h, -d, 0, 0, 0},
                        {-w, -h, d, 0, 0, 0}, {w, -h, d, 0, 0, 0}, {w, h, d, 0, 0, 0}, {-w, h, d, 0, 0, 0}});
    const sint16 G = FT_DS_GTMAP4, C = 2;  // gouraud-lit texture, map 2
    // Each quad is one side of the box. The back face (5,4,7,6) lists the same x,y corners as the
    // front face (0,1,2,3) in mirrored order.
    set_faces(body, {face(4, G, C, 0, 1, 2, 3), face(4, G, C, 5, 4, 7, 6), face(4, G, C, 4, 0, 3, 7),
                     face(4, G, C, 1, 5, 6, 2), face(4, G, C, 4, 5, 1, 0), face(4, G, C, 3, 2, 6, 7)});
    calc_vertex_normals(0);

    EDIT_OBJECT& panel = start_object(1, "PANEL", KIND_LIGHT_SOURCED);
    set_vertices(panel, {{0, -40, 0, 0, 0, 0}, {80, -40, 0, 0, 0, 0}, {80, 40, 0, 0, 0, 0}, {0, 40, 0, 0, 0, 0}});
    set_faces(panel, {face(4, FT_DS_TMAP4, 1, 0, 1, 2, 3)});  // unlit texture, map 1
    calc_vertex_normals(1);
    // offset.x = w + 10 = 90, which lies 10 units beyond the box's x extent of 80.
    panel.offset = EDIT_VECTOR{w + 10, -20, 0};
    panel.rotation = EDIT_VECTOR{0.3, -0.6, 0.2};
    panel.parent = 0;
    body.children[0] = 1;
    body.child_count = 1;

    // Both slots are compiled only after the parent link has been made.
    build_object(0, nullptr);
    build_object(1, nullptr);
}

void demo_view_settings() {
    view3d.grid_on = view3d.block_on = view3d.origin_on = view3d.pivot_points_on = 1;
    object_view = POSITION_3D{0, 0, 2400, 0x0C00, 0x1400, 0};
    light_angle_1 = 0x0800;
    light_angle_2 = sint16(-0x1800);
}

namespace {
// A grid of about `faces` textured triangles, `size` units across, in one slot.
EDIT_OBJECT& textured_grid(int slot, const char* name, int faces, double size) {
    // The grid has side² quads, split into 2·side² triangles. For example, faces = 1000 gives
    // round(√500) = 22, which is 968 triangles. Any request yields at least 1 side.
    const int side = std::max(1, int(std::lround(std::sqrt(faces / 2.0))));
    EDIT_OBJECT& obj = start_object(slot, name, KIND_LIGHT_SOURCED);
    std::vector<EDIT_VERTEX> v;
    for (int y = 0; y <= side; y++)
        for (int x = 0; x <= side; x++) {
            // x and y run from -size/2 to size/2. z ripples within ±20 through sin·cos.
            double fx = x * size / side - size / 2, fy = y * size / side - size / 2;
            v.push_back(EDIT_VERTEX{fx, fy, 20 * std::sin(fx / 17) * std::cos(fy / 23), 0, 0, 0});
        }
    set_vertices(obj, v);
    std::vector<EDIT_FACE> f;
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) {
            // Vertices are row-major with side + 1 per row. a is a corner, b is to its right, and
            // c and d are the row below. For example, with side 2 and a=0: b=1, c=4, d=3.
            sint16 a = sint16(y * (side + 1) + x), b = sint16(a + 1), c = sint16(a + side + 2), d = sint16(a + side + 1);
            f.push_back(face(3, FT_DS_GTMAP3, 1, a, b, c));
            f.push_back(face(3, FT_DS_GTMAP3, 1, a, c, d));
        }
    set_faces(obj, f);
    calc_vertex_normals(slot);
    build_object(slot, nullptr);
    return obj;
}
}  // namespace

void build_textured_grid(int faces) {
    lend_checker_texture();
    textured_grid(0, "GRID", faces, 200);
}

void build_textured_figure(int objects, int faces) {
    lend_checker_texture();
    // Each part asks for faces/objects triangles, using integer division.
    for (int slot = 0; slot < objects; slot++) {
        char name[16];
        std::snprintf(name, sizeof name, "PART%d", slot);
        EDIT_OBJECT& obj = textured_grid(slot, name, faces / objects, 40);
        if (slot == 0) continue;
        EDIT_OBJECT& root = object_table[0];
        root.children[root.child_count++] = slot;
        obj.parent = 0;
        // Children sit on an 8-column grid in steps of 30, starting at -105. For example, slot 9
        // gives (-75, -75).
        obj.offset = EDIT_VECTOR{double(slot % 8) * 30 - 105, double(slot / 8) * 30 - 105, 0};
    }
}

void add_figure_animation(int slot, int frames) {
    EDIT_ANIM& a = anim_table[slot];
    a.used = 1;
    a.frame_count = frames;
    std::snprintf(a.name, sizeof a.name, "MOVE%d", slot);
    // Each frame holds anim_frame_triples(object_count) vectors, all zeroed. The model must
    // therefore be built before this call, because object_count sets the frame size.
    a.frames.assign(size_t(frames) * size_t(anim_frame_triples(object_count)), EDIT_VECTOR{0, 0, 0});
    for (int f = 0; f < frames; f++) {
        ANIM_FRAME fr = anim_frame(a, f, object_count);
        // The root bobs ±4 in the second coordinate. Each object's rotation is phase-shifted by
        // its index, so the parts sway out of step.
        fr.root() = EDIT_VECTOR{0, 4.0 * std::sin(f * 0.2), 0};
        for (int i = 0; i < object_count; i++)
            fr.rotation(i) = EDIT_VECTOR{0.3 * std::sin(f * 0.1 + i), 0.2 * std::cos(f * 0.13 + i), 0};
    }
    if (anim_count < slot + 1) anim_count = slot + 1;
}

void build_tree_model(int nodes, int vertices, int faces) {
    // Clamped to the range 1 to MAX_OBJECTS, so the arrays below always have room.
    nodes = std::clamp(nodes, 1, int(MAX_OBJECTS));
    // Heap node h has the children 2h+1 and 2h+2; slots follow a depth-first
    // walk of that tree, each node's children in order.
    int parent_slot[MAX_OBJECTS] = {};
    {
        int heap_stack[MAX_OBJECTS], slot_of[MAX_OBJECTS], sp = 0, next = 0;
        heap_stack[sp++] = 0;
        while (sp > 0) {
            const int h = heap_stack[--sp];
            slot_of[h] = next++;
            if (h > 0) parent_slot[slot_of[h]] = slot_of[(h - 1) / 2];
            // Children are pushed right one first, so the left child pops first. For example, with
            // nodes=5, heap nodes 0,1,3,4,2 get slots 0 to 4. A parent is always popped before its
            // children, so slot_of of the parent is already set when a child needs it.
            for (int c = 2 * h + 2; c >= 2 * h + 1; c--)
                if (c < nodes) heap_stack[sp++] = c;
        }
    }
    for (int i = 0; i < nodes; i++) {
        char name[16];
        std::snprintf(name, sizeof name, "NODE%d", i);
        EDIT_OBJECT& obj = start_object(i, name, KIND_LIGHT_SOURCED);
        // Nodes share the vertices out as evenly as they go.
        const int n = std::max(3, vertices / nodes + (i < vertices % nodes ? 1 : 0));
        std::vector<EDIT_VERTEX> v;
        for (int k = 0; k < n; k++) {
            const double a = k * 0.37 + i, r = 20 + (k * 7 + i * 3) % 30;
            v.push_back(EDIT_VERTEX{r * std::cos(a), (k % 41) - 20.0, r * std::sin(a), 0, 0, 0});
        }
        set_vertices(obj, v);
        std::vector<EDIT_FACE> f;
        for (int k = 0; k < faces; k++) {
            // a cycles from 0 to n-3, so a+2 always stays below n. Colours run from 1 to 200.
            const sint16 a = sint16(k % (n - 2));
            f.push_back(face(3, FT_GOURAUD3, sint16(1 + k % 200), a, sint16(a + 1), sint16(a + 2)));
        }
        set_faces(obj, f);
        obj.offset = EDIT_VECTOR{double(i % 5) * 10 - 20, double(i % 3) * 15, double(i % 7) * -5};
        obj.rotation = EDIT_VECTOR{0.1 * (i % 4), 0.05 * i, -0.2 * (i % 3)};
        // A binary tree numbered depth first, as a WAD needs its slots.
        if (i > 0) {
            EDIT_OBJECT& parent = object_table[parent_slot[i]];
            parent.children[parent.child_count++] = i;
            obj.parent = parent_slot[i];
        }
    }
    // Compilation waits until every parent link is in place.
    for (int i = 0; i < nodes; i++) build_object(i, nullptr);
}
