// A started editor holding a whole project (objects, animations with links
// and commands, renamed states, collision box, light, camera, options and a
// texture page), a snapshot of everything a project load may change, and
// the commands driven through scripted file answers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/shell_fixture.h"
#include "files/project_set.h"
#include "files/rng_spc.h"
#include "files/section_paths.h"
#include "support/screen/demo_model.h"
#include "textures/image_fixtures.h"

// Everything a project load or import may change, as bytes.
struct ProjectState {
    // Each section's serialized bytes, so two states compare with plain vector equality.
    std::vector<uint8> model, settings, inf, ranges, commands, page, mirror, palette;
    sint32 page_height = 0;

    // One ByteWriter serves every section, with its buffer cleared between them; the page, mirror
    // and palette are taken straight from memory.
    static ProjectState now() {
        ProjectState s;
        ByteWriter w;
        write_artist(w);
        s.model = w.buf;
        w.buf.clear();
        write_prj_info(w);
        s.settings = w.buf;
        w.buf.clear();
        write_texture_info(w);
        s.inf = w.buf;
        w.buf.clear();
        // Ranges and commands are written with MAX_ANIMS as the count.
        write_rng_info(w, MAX_ANIMS);
        s.ranges = w.buf;
        w.buf.clear();
        write_spc_info(w, MAX_ANIMS);
        s.commands = w.buf;
        s.page = texture_page.texels;
        s.page_height = texture_page.height;
        s.mirror = rgb_mirror.rgb;
        s.palette.assign(game_palette, game_palette + PALETTE_BYTES);
        return s;
    }
};

// Compares section by section with a label on each, so a failure names the section that differs,
// and EXPECT reports every differing section.
inline void expect_same_project(const ProjectState& a, const ProjectState& b) {
    EXPECT_TRUE(a.model == b.model) << "model";
    EXPECT_TRUE(a.settings == b.settings) << "settings";
    EXPECT_TRUE(a.inf == b.inf) << "texture table";
    EXPECT_TRUE(a.ranges == b.ranges) << "ranges";
    EXPECT_TRUE(a.commands == b.commands) << "commands";
    EXPECT_TRUE(a.page == b.page) << "texture page";
    EXPECT_EQ(a.page_height, b.page_height);
    EXPECT_TRUE(a.mirror == b.mirror) << "mirror";
    EXPECT_TRUE(a.palette == b.palette) << "palette";
}

class ProjectSetTest : public StartedEditorTest {
protected:
    void SetUp() override {
        StartedEditorTest::SetUp();
        headless_set_unattended(true);  // boxes are logged and answered at once
        // The remembered folder is the test folder, truncated to PATH_CAPACITY by snprintf.
        std::snprintf(shell.remembered_folder, PATH_CAPACITY, "%s", dir.c_str());
        shell.remembered_folder_set = true;
    }
    void TearDown() override {
        headless_set_unattended(false);
        StartedEditorTest::TearDown();
    }

    // A project; variants differ in every section.
    void build_project(int variant) {
        // Variant 0 or 1 changes every section: 3 or 4 objects, animation lengths, a 256- or
        // 128-high sheet, 64- or 32-wide tiles, texture 1 starting at 64 or 96, face colours, link
        // target, state name, box, light, view distance, collision flag and shade 70 or 69.
        const int objects = 3 + variant;
        build_textured_figure(objects, 16 * objects);
        add_figure_animation(0, 10 + variant);
        add_figure_animation(1, 6);
        add_figure_animation(2, 4 + variant);
        TgaHeader t;
        t.width = 256, t.height = variant ? 128 : 256, t.descriptor = 0x20;
        const std::string sheet = "sheet" + std::to_string(variant) + ".tga";
        write_bytes(path(sheet), make_tga(t));
        tile_width = variant ? 32 : 64;
        tile_height = 64;
        headless_dialog_answer(path(sheet).c_str());
        // This ASSERT returns only from build_project; the calling test goes on unless it checks
        // for a fatal failure.
        ASSERT_EQ(load_textures(TEXTURE_LOAD_MENU), 1) << status_line.text;
        texture_info[1] = TEXTURE_INFO{64 + variant * 32, 64 * 256 - 1, 64 * 256 - 1};
        texture_info[2] = TEXTURE_INFO{64 * 256 + 128, 32 * 256 - 1, 32 * 256 - 1};
        // Faces alternate between colours 1 and 2 by object, shifted by the variant.
        for (int s = 0; s < objects; s++)
            for (EDIT_FACE& f : object_table[s].faces) f.colour = sint16(1 + (s + variant) % 2);

        // The link row of animation 0 points at animation 2 plus the variant and carries
        // RANGE_LOCK along with 7.
        ANIM_RANGE& link = anim_ranges[0].rows[0];
        link = ANIM_RANGE{sint16(2 + variant), 1, 5, 3, uint16(7 | RANGE_LOCK)};
        anim_ranges[2].rows[4] = ANIM_RANGE{1, 0, 2, 0, 9};
        ANIM_COMMANDS& c = anim_commands[0];
        c.end_anim = 1;
        c.end_frame = 2;
        c.state = 7;
        c.forward_start = 1.5 + variant;
        c.forward_end = 2.5;
        c.lateral_start = 0.5;
        c.lateral_end = -0.5;
        c.command_count = 2;
        c.commands[0] = ANIM_COMMAND{ANIM_CMD_SFX, 3, 4, 0, {}};
        c.commands[1] = ANIM_COMMAND{ANIM_CMD_JMP_VEL, 10, -20, 30, {}};
        anim_commands[1].end_anim = 2;
        anim_commands[2].end_anim = 0;
        anim_commands[2].end_frame = 9;
        // State names are bounded by STATE_NAME_SIZE.
        std::snprintf(STATE_NAMES[7], STATE_NAME_SIZE, "Walk%d", variant);
        std::snprintf(STATE_NAMES[9], STATE_NAME_SIZE, "Jump");

        const double box[6] = {-10.0 - variant, 10.0, 0.0, 40.5, -5.25, 5.0};
        std::copy(box, box + 6, collide_bounds);
        light_angle_1 = sint16(1000 + variant);
        light_angle_2 = -3000;
        camera_placement = POSITION_3D{5, -8, 0, 0, 0, 0};
        object_view = POSITION_3D{0, 0, 420 + variant * 10, 1200, -2400, 300};
        fit_centre = POSITION_3D{1, 2, 3, 0, 0, 0};
        subdivide = 1;
        collision_off = uint8(variant);
        project_set_state.carried_option_1 = 1;
        shade_intensity = 70 - variant;
        // Rebuilds the objects and lists them, so the screen and lists match the new project.
        rebuild_all_objects();
        show_object_list();
    }

    // The path of section ext of the set "name".
    std::string section(const std::string& name, const char* ext) const { return path(name + "." + ext); }

    // Each helper queues the dialog answer, then runs the command and returns its result.
    int save_as(const std::string& file) {
        headless_dialog_answer(path(file).c_str());
        return save_prk_set();
    }
    int load_from(const std::string& file) {
        headless_dialog_answer(path(file).c_str());
        return load_prk_set();
    }
    int overlay_from(const std::string& file) {
        headless_dialog_answer(path(file).c_str());
        return overlay_prk_set();
    }
    int import_from(const std::string& file) {
        headless_dialog_answer(path(file).c_str());
        return import_prk_anims();
    }

    // As after quitting and starting again in the same folder.
    void restart() {
        // Closes any open screen before the fresh state and start-up, then sets again what SetUp
        // set, so boxes and the remembered folder behave as they did before the restart.
        if (current_screen) close_scrn(current_screen);
        app_fresh_state();
        ASSERT_TRUE(start_editor());
        headless_set_unattended(true);
        std::snprintf(shell.remembered_folder, PATH_CAPACITY, "%s", dir.c_str());
        shell.remembered_folder_set = true;
    }

    // The view region of the normal layout, at 0,10 and 472 by 496.
    std::vector<uint8> view() const { return screen_pixels(0, 10, 472, 496); }

    // True when some logged box holds every one of the texts.
    static bool box_with(std::initializer_list<std::string> texts) {
        // The texts must all appear in one box; texts spread over several boxes do not count. An
        // empty list is true as soon as any box was logged.
        for (const std::string& box : box_log()) {
            bool all = true;
            for (const std::string& t : texts) all = all && box.find(t) != std::string::npos;
            if (all) return true;
        }
        return false;
    }
    // Joins every logged box in brackets for failure messages.
    static std::string boxes() {
        std::string all;
        for (const std::string& b : box_log()) all += "[" + b + "] ";
        return all;
    }
};
