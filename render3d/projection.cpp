/*
 * Projects a mesh's vertices and shades them. project_vertices_clipped maps each vertex through
 * the current matrix into view_vertices with a clip outcode and records the vertex count;
 * shade_mesh_vertices then reads the normal or shade block that follows it. Both read viewport and
 * light_vector, so set_viewport and set_light_direction (after set_camera) come first, and vertex
 * tags copy positions only after projection.
 */
#include "render3d/projection.h"

#include <algorithm>

namespace {
enum { SCREEN_LIMIT = 32760, SHADE_DARKEST = 7936 };
}

sint32 focal_length_for(sint32 width, sint32 fov) {
    fov = std::clamp(fov, sint32(FOV_MIN), sint32(FOV_MAX));
    sint32 a = fov * 91;  // 91 units are half a degree: a is half the field of view
    // Example: width 320, fov 90 gives a = 8190, where cos and sin are about equal, so f is about
    // 160; narrower fields give larger f.
    sint64 f = (sint64(width / 2) * fixed_cos(a)) / fixed_sin(a);
    return std::max(sat32(f), sint32(1));
}

int set_viewport(sint32 x, sint32 y, sint32 width, sint32 height, sint32 near_distance,
                 sint32 far_distance, sint32 fov, sint32 pitch, uint8* base) {
    if (width < 1 || height < 1) return 0;
    VIEWPORT& v = viewport;
    v.origin = base ? base + (sint64(y) * pitch + x) : nullptr;
    v.width = width;
    v.height = height;
    v.clip_left = 0;
    v.clip_top = 0;
    v.clip_right = width - 1;
    v.clip_bottom = height - 1;
    v.centre_x = width / 2;
    v.centre_y = height / 2;
    v.near_plane = sat32(sint64(near_distance) * FIXED_ONE);
    v.far_plane = sat32(sint64(far_distance) * FIXED_ONE);
    v.focal_length = focal_length_for(width, fov);
    v.near_over_focal = v.near_plane / v.focal_length;
    v.pitch = pitch;
    return 1;
}

void set_light_direction(sint16 a, sint16 b) {
    // Builds a direction in 14-bit parts from the two angles, then turns it by the camera's three
    // rotation entries per row; the translation entry is not used.
    sint64 l0 = asr(fixed_cos(a) * fixed_sin(b), 14);
    sint64 l1 = -fixed_sin(a);
    sint64 l2 = asr(fixed_cos(a) * fixed_cos(b), 14);
    const MATRIX_3X4& c = camera_matrix;
    for (int i = 0; i < 3; ++i)
        light_vector[i] = sat32(asr64(c.m[i][0] * l0 + c.m[i][1] * l1 + c.m[i][2] * l2, 14));
}

const sint16* project_vertices_clipped(const sint16* position) {
    sint32 count = position[1];
    const sint16* p = position + 2;
    if (count <= 0 || count > VIEW_VERTEX_CAPACITY) {
        render_context.mesh_vertex_count = 0;
        return nullptr;
    }
    render_context.mesh_vertex_count = count;
    const MATRIX_3X4& m = current_matrix();
    const VIEWPORT& vp = viewport;
    sint64 focal = std::max(vp.focal_length, sint32(1));
    // Outcodes are ANDed over all vertices, so the mesh is rejected only when one bit is set on
    // every vertex, such as all behind the near plane or all left of the screen.
    uint32 mask = 0xFFFF;
    for (sint32 i = 0; i < count; ++i, p += 3) {
        sint64 x = p[0], y = p[1], z = p[2];
        VIEW_VERTEX& out = view_vertices[i];
        out.z = sat32(m.m[2][0] * x + m.m[2][1] * y + m.m[2][2] * z + m.m[2][3]);
        uint32 flags = 0;
        if (out.z < vp.near_plane) {
            flags = CLIP_NEAR;
        } else {
            // z and the row sums share the 16384 scale, so dividing by z / focal gives focal * x /
            // depth pixels; the floor of 1 avoids a zero divisor when z is below the focal length.
            sint64 d = std::max(sint64(out.z) / focal, sint64(1));
            sint64 sx = (m.m[0][0] * x + m.m[0][1] * y + m.m[0][2] * z + m.m[0][3]) / d + vp.centre_x;
            if (sx < 0) {
                flags |= CLIP_LEFT;
                // Held to 32760 so it fits the 16-bit field while the outcode keeps the side.
                sx = std::max(sx, sint64(-SCREEN_LIMIT));
            } else if (sx > vp.width - 1) {
                flags |= CLIP_RIGHT;
                sx = std::min(sx, sint64(SCREEN_LIMIT));
            }
            sint64 sy = (m.m[1][0] * x + m.m[1][1] * y + m.m[1][2] * z + m.m[1][3]) / d + vp.centre_y;
            if (sy < 0) {
                flags |= CLIP_TOP;
                sy = std::max(sy, sint64(-SCREEN_LIMIT));
            } else if (sy > vp.height - 1) {
                flags |= CLIP_BOTTOM;
                sy = std::min(sy, sint64(SCREEN_LIMIT));
            }
            out.sx = sint16(sx);
            out.sy = sint16(sy);
        }
        out.flags = sint16(flags);
        mask &= flags;
    }
    return mask ? nullptr : p;
}

const sint16* shade_mesh_vertices(const sint16* position) {
    sint32 count = position[0];
    const sint16* p = position + 1;
    sint32 written = 0;
    // Positive count: three-word normals; negative: stored shades. p skips the whole block even
    // past capacity, so the face count is still found.
    if (count > 0) {
        written = std::min(count, sint32(VIEW_VERTEX_CAPACITY));
        const sint64 lx = light_vector[0], ly = light_vector[1], lz = light_vector[2];
        for (sint32 i = 0; i < written; ++i) {
            const sint16* n = p + 3 * i;
            sint64 dot = n[0] * lx + n[1] * ly + n[2] * lz;
            // Adding 2^28 before the 16-bit shift centres the result on 4096; it is then clamped
            // to 0..7936.
            sint64 s = std::clamp(asr64(dot + 268435456, 16), sint64(0), sint64(SHADE_DARKEST));
            // Halves the distance to darkest, so shades run 3968..7936: s = 4096 gives 7936 - 1920
            // = 6016.
            sint32 shade = SHADE_DARKEST - ((SHADE_DARKEST - sint32(s)) >> 1);
            view_vertices[i].shade = sint16(vertex_lighting ? shade : SHADE_UNLIT);
        }
        p += 3 * count;
    } else if (count < 0) {
        sint32 shades = -count;
        written = std::min(shades, sint32(VIEW_VERTEX_CAPACITY));
        for (sint32 i = 0; i < written; ++i) view_vertices[i].shade = p[i];
        p += shades;
    }
    // Vertices without a normal or shade of their own are unlit, so a picture
    // never depends on what was drawn before it.
    for (sint32 i = written; i < render_context.mesh_vertex_count; ++i)
        view_vertices[i].shade = SHADE_UNLIT;
    return p;
}

void start_vertex_tags(sint32 normal_count) {
    // Takes the absolute normal count, held to 255.
    sint32 n = std::min(normal_count < 0 ? -normal_count : normal_count, sint32(VERTEX_TAG_CAPACITY));
    mesh_tag_count = n;
    for (sint32 i = 0; i < n; ++i)
        vertex_tags[i] = VERTEX_TAG{0, view_vertices[i].sx, view_vertices[i].sy, sint16(tag_object),
                                    sint16(i)};
}

void mark_vertex_tag(sint32 vertex) {
    if (vertex >= 0 && vertex < mesh_tag_count) vertex_tags[vertex].used = 1;
}

// tag_count is not reset here, so tags gather across meshes until the list holds 1024; later ones
// are dropped.
void keep_vertex_tags() {
    for (sint32 i = 0; i < mesh_tag_count && tag_count < TAG_LIST_CAPACITY; ++i)
        if (vertex_tags[i].used) tag_list[tag_count++] = vertex_tags[i];
}
