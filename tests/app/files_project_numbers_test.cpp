// A project holding a NaN or an infinity in a number of any section is
// refused when it is read, with the section and the field named: by LOAD
// PROJECT, which changes nothing, and by the batch build, which exits 1 and
// keeps the old WAD.
#include <sys/stat.h>

#include <functional>
#include <limits>

#include "app/project_set_fixture.h"
#include "wad/case_names.h"
#include "wad/program_run.h"
#include "wad/wad_script_fixture.h"

namespace {

struct NUMBER_CASE {
    const char* what;
    const char* ext;   // the section that holds the number
    const char* slot;  // the script's slot the project goes in
    // Puts the number into the live project; gives the field as the refusal names it.
    std::function<std::string(double)> spoil;
};

std::string object_field(int slot, const char* field) {
    return "object " + std::to_string(slot) + " (" + object_table[slot].name + "): " + field;
}

const NUMBER_CASE number_cases[] = {
    {"a vertex coordinate", "PAM", "HERO",
     [](double v) {
         object_table[1].vertices[2].x = v;
         return object_field(1, "vertex 2 x");
     }},
    {"an object offset", "PAM", "HERO",
     [](double v) {
         object_table[2].offset.y = v;
         return object_field(2, "offset y");
     }},
    {"a radius scale factor", "PAM", "LAMP",
     [](double v) {
         object_table[0].radius_scale = v;
         return object_field(0, "radius scale factor");
     }},
    {"the scale factor", "PAM", "HERO",
     [](double v) {
         scale_factor = v;
         return std::string("scale factor");
     }},
    {"an animation frame value", "PAM", "HERO",
     [](double v) {
         EDIT_ANIM& a = anim_table[2];
         a.frames[size_t(anim_frame_triples(object_count)) + 2].z = v;
         return "animation 2 (" + std::string(a.name) + "): frame 1 rotation of object 1 z";
     }},
    {"a collision box side", "PRK", "LAMP",
     [](double v) {
         collide_bounds[SIDE_Y_MAX] = v;
         return std::string("collision box y max");
     }},
    {"an animation velocity", "SPC", "HERO",
     [](double v) {
         anim_commands[1].lateral_end = v;
         return std::string("animation 1: lateral end velocity");
     }},
};

const struct {
    double value;
    const char* text;
} odd_numbers[] = {{std::numeric_limits<double>::quiet_NaN(), "nan"},
                   {std::numeric_limits<double>::infinity(), "inf"},
                   {-std::numeric_limits<double>::infinity(), "-inf"}};

class ProjectNumbersTest : public ProjectSetTest, public ::testing::WithParamInterface<NUMBER_CASE> {
protected:
    // The project of variant 0 with the number in it, saved as bad.prk; the
    // refusal's text.
    std::string save_spoiled(double value, const char* text) {
        build_project(0);
        const std::string field = GetParam().spoil(value);
        EXPECT_EQ(save_as("bad.prk"), 1);
        return field + " is not a finite number (" + text + ")";
    }
};

TEST_P(ProjectNumbersTest, LoadProjectRefusesItNamingTheFieldAndChangesNothing) {
    const NUMBER_CASE& c = GetParam();
    for (const auto& n : odd_numbers) {
        SCOPED_TRACE(n.text);
        const std::string fault = save_spoiled(n.value, n.text);
        restart();
        build_project(1);
        std::snprintf(base_name, sizeof base_name, "before");
        const ProjectState before = ProjectState::now();
        clear_box_log();
        EXPECT_EQ(load_from("bad.prk"), 0);
        expect_same_project(ProjectState::now(), before);
        EXPECT_STREQ(base_name, "before");
        EXPECT_TRUE(box_with({"ERROR: Loading Project"})) << boxes();
        EXPECT_TRUE(box_with({std::string("bad.") + c.ext, fault})) << boxes();
        restart();
    }
}

TEST_P(ProjectNumbersTest, TheBatchBuildRefusesItExitsOneAndKeepsTheWad) {
    const NUMBER_CASE& c = GetParam();
    const std::string tmp = path("tmp");
    ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
    build_project(0);
    ASSERT_EQ(save_as("good.prk"), 1);
    write_text("objects.h", objects_h_text({"HERO", "LAST"}, {"LAMP"}));
    write_text("game.was", std::string(c.slot) + ":good.prk\r\n");
    PROGRAM_RUN good = run_program({"game.was"}, dir, tmp);
    ASSERT_EQ(good.status, 0) << good.output;
    const std::vector<uint8> wad = read_bytes(path("game.WAD"));
    ASSERT_FALSE(wad.empty());

    write_text("game.was", std::string(c.slot) + ":bad.prk\r\n");
    for (const auto& n : odd_numbers) {
        SCOPED_TRACE(n.text);
        restart();
        const std::string fault = save_spoiled(n.value, n.text);
        PROGRAM_RUN bad = run_program({"game.was"}, dir, tmp);
        ASSERT_TRUE(bad.finished) << bad.output;
        EXPECT_EQ(bad.status, 1) << bad.output;
        EXPECT_NE(bad.output.find(std::string("bad.") + c.ext), std::string::npos) << bad.output;
        EXPECT_NE(bad.output.find(fault + "\n"), std::string::npos) << bad.output;
        EXPECT_NE(bad.output.find("Error Creating WAD!!!\n"), std::string::npos) << bad.output;
        EXPECT_TRUE(read_bytes(path("game.WAD")) == wad) << "the old WAD is kept";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ProjectNumbersTest, ::testing::ValuesIn(number_cases), NameFromWhat());

}  // namespace
