#include "textures/textures.h"

#include <gtest/gtest.h>

#include "screen/screen.h"
#include "mesh_tools/mesh_tools.h"
#include "render3d/render3d.h"
#include "support/fresh_textures.h"

namespace {

EDIT_FACE face_of(int corners, sint16 type, sint16 word, sint16 saved_type = 0, sint16 saved_word = 0) {
    EDIT_FACE f{};
    f.flags = uint32(corners);
    f.type = type;
    f.colour = word;
    f.saved_type = saved_type;
    f.saved_colour = saved_word;
    f.vertex[0] = 0, f.vertex[1] = 1, f.vertex[2] = 2, f.vertex[3] = 3;
    return f;
}

// A used slot holding the faces (no vertices needed by the allocator).
void put_faces(int slot, const std::vector<EDIT_FACE>& faces, bool shown = true) {
    EDIT_OBJECT& obj = object_table[slot];
    obj.used = 1;
    obj.shown = shown;
    obj.kind = KIND_LIGHT_SOURCED;
    set_face_count(obj, sint32(faces.size()));
    for (size_t i = 0; i < faces.size(); i++) obj.faces[i] = faces[i];
    if (object_count < slot + 1) object_count = slot + 1;
}

void give_page(int rows) {
    texture_page.width = 256;
    texture_page.height = rows;
    texture_page.texels.assign(size_t(256 * rows + TEXTURE_PAGE_TAIL), 0);
}

void select(int x0, int y0, int x1, int y1) {
    left_corner = {x0, y0};
    right_corner = {x1, y1};
}

class TextureAssign : public ::testing::Test {
protected:
    void SetUp() override { textures_fresh_state(); }
    void TearDown() override { textures_fresh_state(); }
};

TEST_F(TextureAssign, StartsWithTheTwoCornersAndNoOrientation) {
    EXPECT_EQ(left_corner.x, 0);
    EXPECT_EQ(left_corner.y, 0);
    EXPECT_EQ(right_corner.x, 64);
    EXPECT_EQ(right_corner.y, 64);
    EXPECT_EQ(texture_rotation, 0);
    EXPECT_EQ(texture_flip, 0);
    select(40, 70, 8, 6);
    TEXTURE_RECT r = texture_selection();
    EXPECT_EQ(r.x0, 8);
    EXPECT_EQ(r.y0, 6);
    EXPECT_EQ(r.width(), 32);
    EXPECT_EQ(r.height(), 64);
}

TEST_F(TextureAssign, NewSelectionTakesTheFirstFreeEntryWithItsFields) {
    give_page(320);
    select(16, 8, 48, 72);  // 32 x 64 at offset 8 * 256 + 16
    int i = find_or_add_texture();
    ASSERT_EQ(i, 1);
    EXPECT_EQ(texture_info[1].offset, 8 * 256 + 16);
    EXPECT_EQ(texture_info[1].u_max, 32 * 256 - 1);
    EXPECT_EQ(texture_info[1].v_max, 64 * 256 - 1);
    EXPECT_EQ(texture_info[0].offset, TEXTURE_FREE);  // entry 0 is never given out
}

TEST_F(TextureAssign, OneMapServesTwoFacesAndAnUnnamedMapIsFreedAtTheNextSearch) {
    give_page(320);
    select(0, 0, 64, 64);
    int first = find_or_add_texture();
    ASSERT_EQ(first, 1);
    put_faces(0, {face_of(4, FT_GTMAP4, sint16(first))});
    // Same rectangle again: the same map.
    EXPECT_EQ(find_or_add_texture(), first);
    put_faces(0, {face_of(4, FT_GTMAP4, sint16(first)), face_of(4, FT_GTMAP4, sint16(first))});

    // A new selection for the second face: the first keeps its map.
    select(64, 0, 128, 32);
    int second = find_or_add_texture();
    EXPECT_EQ(second, 2);
    object_table[0].faces[1].colour = sint16(second);
    EXPECT_EQ(texture_info[first].offset, 0);

    // Now no face names map 1 either way round: the next search frees it.
    object_table[0].faces[0].colour = sint16(second);
    EXPECT_EQ(find_or_add_texture(), second);
    EXPECT_EQ(texture_info[first].offset, TEXTURE_FREE);
    EXPECT_EQ(texture_info[first].u_max, TEXTURE_FREE_SIZE);
    EXPECT_EQ(texture_info[first].v_max, TEXTURE_FREE_SIZE);
}

TEST_F(TextureAssign, GivesZeroWhenNoMapCanBeNamed) {
    struct Case {
        const char* name;
        int rows;  // 0: no page
        int x0, y0, x1, y1;
    } cases[] = {
        {"no page", 0, 0, 0, 64, 64},
        {"no width", 320, 8, 0, 8, 64},
        {"no height", 320, 0, 12, 64, 12},
        {"taller than 256", 640, 0, 0, 64, 260},
        {"wider than the page", 320, 0, 0, 260, 64},
        {"below the page end", 64, 0, 32, 64, 96},
        {"left of the page", 320, -4, 0, 64, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        textures_fresh_state();
        if (c.rows) give_page(c.rows);
        select(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(find_or_add_texture(), 0);
        for (int i = 1; i < TEXTURE_INFO_COUNT; i++) ASSERT_EQ(texture_info[i].offset, TEXTURE_FREE);
    }
    // The largest map there can be.
    textures_fresh_state();
    give_page(512);
    select(0, 256, 256, 512);
    EXPECT_EQ(find_or_add_texture(), 1);
    EXPECT_EQ(texture_info[1].u_max, 0xFFFF);
    EXPECT_EQ(texture_info[1].v_max, 0xFFFF);
}

TEST_F(TextureAssign, FullTableGivesZero) {
    give_page(320);
    // 511 maps of 4 x 4, each named by a face.
    std::vector<EDIT_FACE> faces;
    for (int i = 1; i < TEXTURE_INFO_COUNT; i++) {
        texture_info[i] = TEXTURE_INFO{(i / 64) * 4 * 256 + (i % 64) * 4, 4 * 256 - 1, 4 * 256 - 1};
        faces.push_back(face_of(4, FT_GTMAP4, sint16(i)));
    }
    put_faces(0, faces);
    select(0, 200, 64, 264);
    EXPECT_EQ(find_or_add_texture(), 0);
    // A selection that is one of the maps still finds it.
    select(8, 0, 12, 4);
    EXPECT_EQ(find_or_add_texture(), 2);
}

TEST_F(TextureAssign, PurgeMarksWhatEachKindOfFaceNames) {
    give_page(320);
    for (int i = 1; i < 12; i++) texture_info[i] = TEXTURE_INFO{i * 4, 1023, 1023};
    put_faces(0, {
        face_of(3, FT_GTMAP3, sint16(0xC000 | 1)),      // triangle: low 13 bits
        face_of(4, FT_DS_WGTMAP4, -2),                   // quad: magnitude
        face_of(3, 46, 0, FT_TMAP3, sint16(0x2000 | 3)), // env over a textured triangle: saved word
        face_of(4, 65, 0, 67, -4),                       // env over a textured quad: saved word
        face_of(4, 47, 0, FT_GOURAUD4, 5),               // env over an untextured quad: nothing
        face_of(3, FT_FLAT3, 6),                         // a colour, not a map
        face_of(4, FT_GTMAP4, 600),                      // past the table: ignored
        face_of(4, FT_GTMAP4, -32768),                   // magnitude 32768: ignored
    });
    put_faces(1, {face_of(4, FT_TMAP4, 7)}, /*shown=*/false);  // hidden slots count
    EDIT_OBJECT& unused = object_table[2];
    put_faces(2, {face_of(4, FT_TMAP4, 8)});
    unused.used = 0;  // a slot not in use names nothing
    purge_texture_maps();
    const bool kept[12] = {false, true, true, true, true, false, false, true, false, false, false, false};
    for (int i = 1; i < 12; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(texture_info[i].offset != TEXTURE_FREE, kept[i]);
    }
}

TEST_F(TextureAssign, CountsFirstAndSavedWords) {
    put_faces(0, {
        face_of(3, FT_GTMAP3, sint16(0x8000 | 5)),        // flipped triangle names 5
        face_of(4, FT_GTMAP4, -5),                         // flipped quad names 5
        face_of(3, 48, 5, FT_GTMAP3, 5),                   // TM_ENV3 is textured itself: first word only
        face_of(3, 50, 9, FT_WGTMAP3, sint16(0x4000 | 5)), // TR_ENV3 over a textured triangle: saved word
        face_of(4, FT_GTMAP4, -32768),                     // magnitude in 32 bits names no map
        face_of(4, FT_GOURAUD4, 5),                        // a colour
    });
    put_faces(3, {face_of(4, FT_WTMAP4, 5)}, /*shown=*/false);
    EXPECT_EQ(count_texture_uses(5), 5);
    EXPECT_EQ(count_texture_uses(0), 0);
    EXPECT_EQ(count_texture_uses(-5), 0);
    object_table[3].used = 0;
    EXPECT_EQ(count_texture_uses(5), 4);
}

TEST_F(TextureAssign, PredicatesFollowTheTypeLists) {
    const int tris[] = {6, 8, 14, 16, 22, 24, 30, 32, 42, 48, 52, 56, 62, 66};
    const int quads[] = {7, 9, 15, 17, 23, 25, 31, 33, 43, 49, 53, 57, 63, 67};
    for (int type = 0; type < 80; type++) {
        SCOPED_TRACE(type);
        bool tri = std::find(std::begin(tris), std::end(tris), type) != std::end(tris);
        bool quad = std::find(std::begin(quads), std::end(quads), type) != std::end(quads);
        EXPECT_EQ(is_textured_tri(face_of(3, sint16(type), 0)), tri);
        EXPECT_EQ(is_textured_quad(face_of(4, sint16(type), 0)), quad);
        // As a saved type under each environment type.
        for (int env : {46, 50, 60, 64}) {
            EXPECT_EQ(is_env_tri_over_texture(face_of(3, sint16(env), 0, sint16(type))), tri);
        }
        for (int env : {47, 51, 61, 65}) {
            EXPECT_EQ(is_env_quad_over_texture(face_of(4, sint16(env), 0, sint16(type))), quad);
        }
        // Other types over a texture are not environment faces.
        if (type != 46 && type != 50 && type != 60 && type != 64) {
            EXPECT_FALSE(is_env_tri_over_texture(face_of(3, sint16(type), 0, FT_GTMAP3)));
        }
        if (type != 47 && type != 51 && type != 61 && type != 65) {
            EXPECT_FALSE(is_env_quad_over_texture(face_of(4, sint16(type), 0, FT_GTMAP4)));
        }
    }
}

TEST_F(TextureAssign, ClickTypesFollowTheSidednessAndWindowOptions) {
    struct Case {
        int single, windowed, tri, quad;
    } cases[] = {
        {1, 0, FT_GTMAP3, FT_GTMAP4},
        {1, 1, FT_WGTMAP3, FT_WGTMAP4},
        {0, 0, FT_DS_GTMAP3, FT_DS_GTMAP4},
        {0, 1, FT_DS_WGTMAP3, FT_DS_WGTMAP4},
    };
    for (const Case& c : cases) {
        single_sided = c.single;
        windowed_textures = c.windowed;
        EXPECT_EQ(texture_click_type(3), c.tri);
        EXPECT_EQ(texture_click_type(4), c.quad);
        EXPECT_EQ(texture_click_type(2), 0);
        EXPECT_EQ(texture_click_type(5), 0);
    }
}

TEST_F(TextureAssign, ClickWordsCarryTheOrientation) {
    struct Case {
        int rotation, flip, corners, index;
        sint16 word;
    } cases[] = {
        {0, 0, 4, 7, 7},
        {3, 0, 4, 7, 7},               // rotation is not in a quad's word
        {0, 1, 4, 7, -7},
        {0, 1, 4, 0, 0},
        {0, 0, 3, 7, 7},
        {1, 0, 3, 7, 0x2007},
        {3, 0, 3, 511, 0x61FF},
        {2, 1, 3, 9, sint16(0xC000 | 9)},
        {3, 1, 3, 1, sint16(0xE001)},
        {2, 1, 3, 0, sint16(0xC000)},  // a full table still carries the orientation
        {6, 0, 3, 4, 0x4004},          // rotation taken AND 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rotation << " " << c.flip << " " << c.corners << " " << c.index);
        texture_rotation = c.rotation;
        texture_flip = c.flip;
        EXPECT_EQ(texture_click_word(c.corners, c.index), c.word);
    }
}

}  // namespace
