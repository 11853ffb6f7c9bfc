// Whole-model face commands, env levels, the option toggles, lighting and the
// face type inspector.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/view_fixture.h"
#include "mesh_tools/mesh_tools.h"
#include "textures/textures.h"

namespace {

// Centre of the 472 by 496 view, which starts 10 rows down; the inspector clicks here, inside its
// triangle.
const int CX = 0 + 472 / 2, CY = 10 + 496 / 2;

class FaceCommands : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        clear_box_log();
        // Colour 42 is what FLATLIT ALL gives a face and TMAP ALL gives a line, so the cases can
        // tell it from the faces' own colour 7.
        left_colour = 42;
    }
    // One object of one face with the given corner count and flags.
    static EDIT_OBJECT& one_face(int slot, uint32 flags, sint16 type = FT_GOURAUD3, int kind = KIND_LIGHT_SOURCED) {
        // The corner count is the low flag bits: 2 makes a line over vertices 0 and 1, anything
        // else a face over all four corners of the square.
        const int corners = int(flags & FACE_CORNERS);
        EDIT_FACE f = corners == 2 ? make_face(flags, type, 7, 0, 1) : make_face(flags, type, 7, 0, 1, 2, 3);
        return make_object(slot, kind, {{-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}}, {f});
    }
    static EDIT_FACE& face(int slot) { return object_table[slot].faces[0]; }
};

TEST_F(FaceCommands, PerFaceChanges) {
    struct Case {
        const char* what;
        int (*command)(void*);
        uint32 flags;
        sint32 level;
        sint32 single;
        uint32 want_flags;
        sint16 want_type;  // -1: unchanged
        sint16 want_colour;
    };
    const sint16 same = -1;
    // Flags as these cases use them: corners low, 0x10 transparency, 0x20 env mapping and the env
    // level shifted up 6; face_env_level ignores bit 6, so 17 reads as 16, and EMAP ALL replaces
    // the bits above bit 6 while keeping a bit 6 already set.
    const Case cases[] = {
        {"EMAP ALL at 17 reads 16", env_all_faces, 3, 17, 1, 3 | 0x20 | (17 << 6), same, 7},
        {"EMAP ALL keeps bit 6", env_all_faces, 4 | 0x40 | 0x780, 16, 1, 4 | 0x40 | 0x20 | (16 << 6), same, 7},
        {"EMAP ALL leaves lines", env_all_faces, 2, 16, 1, 2, same, 7},
        {"UNEMAP ALL clears 0xFA0", unenv_all_faces, 3 | 0x10 | 0x40 | 0xFA0, 16, 1, 3 | 0x10 | 0x40, same, 7},
        {"EMAP APPLY on env faces", apply_env_level, 4 | 0x20 | (8 << 6), 24, 1, 4 | 0x20 | (24 << 6), same, 7},
        {"EMAP APPLY skips others", apply_env_level, 4 | (8 << 6), 24, 1, 4 | (8 << 6), same, 7},
        {"TRANS ALL", trans_all_faces, 3, 16, 1, 3 | 0x10, same, 7},
        {"TRANS ALL leaves lines", trans_all_faces, 2, 16, 1, 2, same, 7},
        {"UNTRANS ALL", untrans_all_faces, 4 | 0x10 | 0x20, 16, 1, 4 | 0x20, same, 7},
        {"FLATLIT ALL tri", flatlit_all_faces, 3 | 0x20, 16, 1, 3 | 0x20, FT_FLATLIT3, 42},
        {"FLATLIT ALL quad keeps the mark", flatlit_all_faces, 4 | FACE_QUAD_HIGHLIGHT, 16, 1,
         4 | FACE_QUAD_HIGHLIGHT, FT_FLATLIT4, 42},
        {"FLATLIT ALL double-sided tri", flatlit_all_faces, 3, 16, 0, 3, FT_DS_FLATLIT3, 42},
        {"FLATLIT ALL double-sided quad", flatlit_all_faces, 4, 16, 0, 4, FT_DS_FLATLIT4, 42},
        {"FLATLIT ALL leaves lines", flatlit_all_faces, 2, 16, 1, 2, same, 7},
    };
    // Each case gets a fresh model with its one face and confirms the question, so only the
    // command under test changes the face.
    for (const Case& c : cases) {
        reset_object_model();
        one_face(0, c.flags, FT_GOURAUD3);
        env_level = c.level;
        single_sided = c.single;
        box_script_answer(1);
        c.command(nullptr);
        EXPECT_EQ(face(0).flags, c.want_flags) << c.what;
        EXPECT_EQ(face(0).type, c.want_type == same ? sint16(FT_GOURAUD3) : c.want_type) << c.what;
        EXPECT_EQ(face(0).colour, c.want_colour) << c.what;
    }
    EXPECT_EQ(face_env_level(3 | 0x20 | (17 << 6)), 16);
}

TEST_F(FaceCommands, QuestionsAndCancel) {
    struct Case { int (*command)(void*); const char* question; };
    const Case cases[] = {
        {flatlit_all_faces, "Lit FlatShade All Faces ?"},
        {trans_all_faces, "Transparency All Faces ?"},
        {untrans_all_faces, "Remove Transparency From All Faces ?"},
        {env_all_faces, "Envmap All Faces ?"},
        {unenv_all_faces, "Remove Envmap From All Faces ?"},
        {apply_env_level, "Apply Envmap value to all envmapped Faces ?"},
    };
    // Every whole-model command asks first; answering no must leave the face byte for byte as it
    // was and the redraw count unchanged.
    for (const Case& c : cases) {
        reset_object_model();
        one_face(0, 3 | 0x10 | 0x20);
        const EDIT_FACE before = face(0);
        const sint32 redraws = view3d.redraws;
        clear_box_log();
        box_script_answer(0);
        c.command(nullptr);
        EXPECT_EQ(box_log(), (std::vector<std::string>{c.question}));
        EXPECT_EQ(std::memcmp(&face(0), &before, sizeof before), 0) << c.question;
        EXPECT_EQ(view3d.redraws, redraws) << c.question;  // nothing recompiled
    }
}

// A shown object without faces between two with faces: both change.
TEST_F(FaceCommands, AnEmptySlotDoesNotEndTheCommand) {
    one_face(0, 3);
    make_object(1, KIND_LIGHT_SOURCED, {}, {});
    one_face(2, 4);
    object_table[3].used = 1;  // used but hidden: left alone
    one_face(3, 3);
    object_table[3].shown = 0;
    box_script_answer(1);
    trans_all_faces(nullptr);
    EXPECT_EQ(face(0).flags, 3u | 0x10);
    EXPECT_EQ(face(2).flags, 4u | 0x10);
    EXPECT_EQ(face(3).flags, 3u);

    // The empty root too.
    reset_object_model();
    make_object(0, KIND_LIGHT_SOURCED, {}, {});
    one_face(1, 3 | 0x20 | (8 << 6));
    one_face(2, 4 | 0x20 | (14 << 6));
    // The empty root does not stop the walk, and averaging over one face leaves each object at its
    // own level.
    average_env_levels();
    EXPECT_EQ(face_env_level(face(1).flags), 8);  // one object each: its own level
    EXPECT_EQ(face_env_level(face(2).flags), 14);
}

TEST_F(FaceCommands, AverageEnvLevels) {
    make_object(0, KIND_LIGHT_SOURCED, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                {make_face(3 | 0x20 | (8 << 6), FT_GOURAUD3, 1, 0, 1, 2),
                 make_face(4 | 0x20 | (14 << 6), FT_GOURAUD4, 1, 0, 1, 2, 3),
                 make_face(3 | (20 << 6), FT_GOURAUD3, 1, 0, 1, 2)});
    make_object(1, KIND_LIGHT_SOURCED, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}},
                {make_face(3 | 0x20 | (8 << 6), FT_GOURAUD3, 1, 0, 1, 2),
                 make_face(2 | 0x20 | (20 << 6), FT_LINE, 1, 0, 1)});
    // Each object averages the levels of its env-mapped faces, lines included, but writes the
    // result back only to faces that are not lines: (8 + 14) / 2 = 11 for object 0, (8 + 20) / 2 =
    // 14 for object 1.
    average_env_levels();
    const std::vector<EDIT_FACE>& a = object_table[0].faces;
    EXPECT_EQ(a[0].flags, 3u | 0x20 | (11 << 6));  // (8 + 14) / 2, seen as 10
    EXPECT_EQ(a[1].flags, 4u | 0x20 | (11 << 6));
    EXPECT_EQ(face_env_level(a[0].flags), 10);
    EXPECT_EQ(a[2].flags, 3u | (20 << 6));  // not env-mapped: neither counted nor changed
    // The line counts (8 + 20) / 2 = 14 but keeps its own flags.
    const std::vector<EDIT_FACE>& b = object_table[1].faces;
    EXPECT_EQ(b[0].flags, 3u | 0x20 | (14 << 6));
    EXPECT_EQ(b[1].flags, 2u | 0x20 | (20 << 6));
}

TEST_F(FaceCommands, EnvLevelSteps) {
    // From 16, with button 2 held each step up is 4, stopping at 31: 20, 24, 28, 31, 31; without
    // it a step is 1, and a held step down from 2 stops at 0.
    std::vector<sint32> seen;
    mouse_buttons = 2;
    for (int i = 0; i < 5; i++) {
        env_level_up(nullptr);
        seen.push_back(env_level);
    }
    EXPECT_EQ(seen, (std::vector<sint32>{20, 24, 28, 31, 31}));
    mouse_buttons = 0;
    env_level_down(nullptr);
    EXPECT_EQ(env_level, 30);
    env_level = 2;
    mouse_buttons = 2;
    env_level_down(nullptr);
    EXPECT_EQ(env_level, 0);
    mouse_buttons = 0;
    env_level = 16;
    env_level_up(nullptr);
    EXPECT_EQ(env_level, 17);
    // The statistics view shows the option and the level.
    EXPECT_TRUE(shows_text(256, 564, "Envmap Level 17", 80, 2));
}

TEST_F(FaceCommands, ShadeIntensityRecompilesEveryObject) {
    one_face(0, 3);
    one_face(1, 3);
    // At 100 shade_up stays at 100 yet still recompiles: the redraw count rises by 2, one per
    // object; a step down is 10, and 5 goes to 0.
    shade_intensity = 100;
    const sint32 before = view3d.redraws;
    shade_up(nullptr);
    EXPECT_EQ(shade_intensity, 100);
    EXPECT_STREQ(status_line.text, "Shade Intensity 100");
    EXPECT_EQ(view3d.redraws - before, 2);
    shade_down(nullptr);
    EXPECT_EQ(shade_intensity, 90);
    EXPECT_STREQ(status_line.text, "Shade Intensity 90");
    shade_intensity = 5;
    shade_down(nullptr);
    EXPECT_EQ(shade_intensity, 0);
}

TEST_F(FaceCommands, ToggleTexts) {
    struct Case {
        int (*toggle)(void*);
        const char *on, *off;
    };
    const Case cases[] = {
        {toggle_double_sided, "Double Sided Polygons...", "Single Sided Polygons..."},
        {toggle_windowed_textures, "Textures Are Windowed...", "Textures Are Solid Blocks..."},
        {toggle_subdivide, "SubDividing Now ON", "Subdividing Now OFF (Default)"},
        {toggle_static_collision, "Collision Disabled", "Collsion Enabled (Default)"},
    };
    // Each toggle is run twice, so every option ends at its default and both texts are seen.
    for (const Case& c : cases) {
        c.toggle(nullptr);
        EXPECT_STREQ(status_line.text, c.on);
        c.toggle(nullptr);
        EXPECT_STREQ(status_line.text, c.off);
    }
    EXPECT_EQ(single_sided, 1);
    EXPECT_EQ(windowed_textures, 0);
    EXPECT_EQ(subdivide, 0);
    EXPECT_EQ(collision_off, 0);
    EXPECT_EQ(info_panel_mode, INFO_OBJECT);  // the flag toggles show the object page
    toggle_trans_paint(nullptr);
    EXPECT_EQ(trans_option, 1);
    EXPECT_TRUE(shows_text(256, 540, "Transparency ON", 80, 2));
    toggle_env_paint(nullptr);
    EXPECT_EQ(env_mode, 1);
    EXPECT_TRUE(shows_text(256, 552, "Env mapping ON", 80, 2));
}

// Only entry 0 is black, so the darkest row can match no other entry; LIGHT_TABLE is filled with
// 0xAA first so any entry left unwritten stands out.
TEST_F(FaceCommands, DepthCueRebuildsTheShadeTablesTowardBlackFromTheGamePalette) {
    // Distinct colours, only entry 0 black.
    for (int i = 0; i < 256; i++) {
        game_palette[3 * i] = uint8(i & 63);
        game_palette[3 * i + 1] = uint8((i >> 6) * 20);
        game_palette[3 * i + 2] = i ? 1 : 0;
    }
    std::memset(LIGHT_TABLE, 0xAA, sizeof LIGHT_TABLE);
    const sint32 redraws = view3d.redraws;
    gen_depth_cue(nullptr);
    for (int c = 0; c < 256; c++) {
        EXPECT_EQ(LIGHT_TABLE[c], c) << c;               // full light: itself
        EXPECT_EQ(LIGHT_TABLE[31 * 256 + c], 0) << c;    // darkest: black
    }
    EXPECT_EQ(view3d.redraws, redraws + 1);
}

TEST_F(FaceCommands, FaceTypeInspector) {
    // Key 0 with no modifiers is bound to nothing.
    EXPECT_EQ(dispatch_key(key_table, 0, 0), 0);
    face_info_mode(nullptr);
    EXPECT_EQ(editor_state, FACE_INFO_STATE);
    EXPECT_STREQ(status_line.text, "Click face for info");
    struct Case { sint16 type; const char* text; };
    // Known types print their name, 67 a name built for it, while 75 and -2 print the number.
    for (Case c : {Case{FT_GTMAP3, "FaceType GTMAP3"}, Case{67, "FaceType DS_TM_TR_ENV4"}, Case{75, "FaceType 75"},
                   Case{-2, "FaceType -2"}}) {
        reset_object_model();
        make_object(0, KIND_LIGHT_SOURCED, {{-60, -60, 0}, {60, -60, 0}, {0, 60, 0}},
                    {make_face(3, c.type, 0, 0, 1, 2)});
        clear_box_log();
        for (int i = 0; i < 4; i++) box_script_answer(1);  // the inspector's box and any compile message
        event.x = mouse_x = CX;
        event.y = mouse_y = CY;
        state_row(FACE_INFO_STATE)->left();
        const std::vector<std::string>& log = box_log();
        EXPECT_NE(std::find(log.begin(), log.end(), c.text), log.end()) << c.text;
        EXPECT_EQ(picked_flag, 0);
    }
    // Away from the face: no box.
    clear_box_log();
    event.x = mouse_x = 5;
    event.y = mouse_y = 20;
    state_row(FACE_INFO_STATE)->right();
    EXPECT_TRUE(box_log().empty());
}

}  // namespace

namespace {

class TmapAll : public FaceCommands {
protected:
    // A 256 by 128 page with its tail, and a 64 by 64 selection at the page corner for the command
    // to map.
    void SetUp() override {
        FaceCommands::SetUp();
        texture_page.width = 256;
        texture_page.height = 128;
        texture_page.texels.assign(size_t(256 * 128 + TEXTURE_PAGE_TAIL), 0);
        left_corner = {0, 0};
        right_corner = {64, 64};
        single_sided = 1;
        windowed_textures = 0;
    }
};

// Quad mark, env bits and transparency are dropped unless the transparency option is on; the type
// and colour word come from the corner count and the map index, while saved_type and saved_colour
// are kept.
TEST_F(TmapAll, PerFaceWordsTypesAndFlags) {
    struct Case {
        const char* what;
        uint32 flags;
        sint32 trans;
        sint32 rotation, flip;
        uint32 want_flags;
    };
    const Case cases[] = {
        {"quad mark and env bits dropped", 4 | FACE_QUAD_HIGHLIGHT | 0x20 | (16 << 6) | 0x10, 0, 0, 0, 4},
        {"transparency only with the option", 3, 1, 0, 0, 3 | 0x10},
        {"flipped quad", 4, 0, 0, 1, 4},
        {"rotated triangle", 3, 0, 2, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_object_model();
        one_face(0, c.flags, FT_GOURAUD3);
        face(0).saved_type = 77;
        face(0).saved_colour = 55;
        trans_option = c.trans;
        texture_rotation = c.rotation;
        texture_flip = c.flip;
        box_script_answer(1);
        tmap_all_faces(nullptr);
        const int corners = int(c.flags & FACE_CORNERS);
        // With the selection unchanged this finds the map the command used, giving the index for
        // the colour word check.
        const int index = find_or_add_texture();
        ASSERT_NE(index, 0);
        EXPECT_EQ(face(0).flags, c.want_flags);
        EXPECT_EQ(face(0).type, texture_click_type(corners));
        EXPECT_EQ(face(0).colour, texture_click_word(corners, index));
        EXPECT_EQ(face(0).saved_type, 77);  // the saved type and word stay
        EXPECT_EQ(face(0).saved_colour, 55);
    }
}

TEST_F(TmapAll, LinesGetTheLineTypeAndNullObjectsAreSkipped) {
    // Lines get FT_LINE and colour 42, the null-kind object is skipped, and the slot left with no
    // faces does not end the walk.
    one_face(0, 2, FT_GOURAUD3);
    one_face(1, 3, FT_GOURAUD3, KIND_NULL);
    one_face(2, 3, FT_GOURAUD3);
    set_face_count(object_table[2], 0);  // an empty slot between does not stop the walk
    one_face(3, 3, FT_GOURAUD3);
    box_script_answer(1);
    tmap_all_faces(nullptr);
    EXPECT_EQ(face(0).type, FT_LINE);
    EXPECT_EQ(face(0).colour, 42);
    EXPECT_EQ(face(1).type, FT_GOURAUD3);
    EXPECT_EQ(face(1).colour, 7);
    EXPECT_EQ(face(3).type, texture_click_type(3));
}

TEST_F(TmapAll, SearchesOnceSoAMapOnlyTheRetexturedFacesNamedOutlivesTheCommand) {
    // Two faces name map A, a third none; the selection is another
    // rectangle. A search per face would free A at the third face.
    left_corner = {64, 0};
    right_corner = {128, 64};
    const int a = find_or_add_texture();
    ASSERT_NE(a, 0);
    one_face(0, 3, FT_GOURAUD3);
    one_face(1, 3, FT_GOURAUD3);
    one_face(2, 3, FT_GOURAUD3);
    for (int s = 0; s < 2; s++) {
        face(s).type = texture_click_type(3);
        face(s).colour = texture_click_word(3, a);
    }
    left_corner = {0, 0};
    right_corner = {64, 64};
    box_script_answer(1);
    tmap_all_faces(nullptr);
    // Map A is named by no face now, but it stays until the next search frees it, and that search
    // gives all three faces the same new map.
    EXPECT_NE(texture_info[a].offset, sint32(TEXTURE_FREE));  // freed only by the next search
    const int b = find_or_add_texture();
    ASSERT_NE(b, a);
    EXPECT_EQ(texture_info[a].offset, sint32(TEXTURE_FREE));
    for (int s = 0; s < 3; s++) EXPECT_EQ(face(s).colour, texture_click_word(3, b)) << s;
    EXPECT_EQ(count_texture_uses(b), 3);
}

TEST_F(TmapAll, NoPageOrCancelChangesNothing) {
    one_face(0, 3, FT_GOURAUD3);
    // Refusing the question, or having no texture page, leaves the face as it was; the status line
    // then mentions the missing page.
    box_script_answer(0);
    tmap_all_faces(nullptr);
    EXPECT_EQ(face(0).type, FT_GOURAUD3);
    texture_page.texels.clear();
    box_script_answer(1);
    tmap_all_faces(nullptr);
    EXPECT_EQ(face(0).type, FT_GOURAUD3);
    EXPECT_EQ(face(0).colour, 7);
    EXPECT_NE(std::string(status_line.text).find("No texture page"), std::string::npos) << status_line.text;
}

}  // namespace
