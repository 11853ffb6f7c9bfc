// A project holding a NaN or an infinity in a number of any section is
// refused when it is read, with the section and the field named: by LOAD
// PROJECT, which changes nothing, and by the batch build, which exits 1 and
// keeps the old WAD.
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/project_set_fixture.h"
#include "files/artist_file.h"
#include "model/model_records.h"
#include "wad/case_names.h"
#include "wad/program_run.h"
#include "wad/wad_script_fixture.h"

namespace {

// Each row is one number the readers must refuse. spoil runs on the live project before the save
// and returns the field's text as the refusal names it. patch, when set, runs after the save and
// writes into the PAM file instead. ext is the section the refusal must name, and slot is the slot
// put before the project's name in game.was for the batch build.
struct NUMBER_CASE {
    std::string what;
    const char* ext;   // the section that holds the number
    const char* slot;  // the script's slot the project goes in
    // Puts the number into the live project; gives the field as the refusal names it.
    std::function<std::string(double)> spoil;
    // For a number the save works out again (the vertex normals): puts it
    // into the saved PAM's bytes instead.
    std::function<void(std::vector<uint8>& pam, double)> patch = nullptr;
};

// Reads the name from the live object_table, so it must be called once the project is built. For a
// slot 1 named Head and the field "pivot x", the result is "object 1 (Head): pivot x".
std::string object_field(int slot, const std::string& field) {
    return "object " + std::to_string(slot) + " (" + object_table[slot].name + "): " + field;
}

// The index matches axis() and the vertex lambda: 0 is x, 1 is y, 2 is z. A row's name and the
// member it spoils therefore agree.
const char* const AXES[3] = {"x", "y", "z"};

// Where vertex k of object slot starts in a PAM: the header, the object
// records, then each object's vertices and faces.
size_t vertex_at(int slot, int k) {
    // Uses the live counts, so it only finds the right place in a PAM saved from the same project.
    // The header comes first, then one disk record for each of the object_count objects. For slot
    // 2 and vertex 3, the loop adds object 0's and object 1's vertex and face blocks, then three
    // vertex records are added on top.
    size_t at = PAM_HEADER_SIZE + size_t(object_count) * EDIT_OBJECT_DISK_SIZE;
    for (int i = 0; i < slot; i++)
        at += size_t(object_table[i].vertex_count) * EDIT_VERTEX_DISK_SIZE +
              size_t(object_table[i].face_count) * EDIT_FACE_DISK_SIZE;
    return at + size_t(k) * EDIT_VERTEX_DISK_SIZE;
}
// Writes the double low byte first, whatever the host's byte order. If the place runs past the
// end, the ASSERT returns from this function before any byte is written.
void put_f64(std::vector<uint8>& bytes, size_t at, double v) {
    ASSERT_LE(at + 8, bytes.size());
    uint64_t b;
    std::memcpy(&b, &v, 8);
    for (int i = 0; i < 8; i++) bytes[at + size_t(i)] = uint8(b >> (8 * i));
}
// Returns a reference, so the lambdas can assign one axis of a vector picked by number.
double& axis(EDIT_VECTOR& v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }

// One row for every number the readers check, each axis of a vector its own
// row: a check left out for one field fails that row alone.
std::vector<NUMBER_CASE> number_cases() {
    std::vector<NUMBER_CASE> rows;
    rows.push_back({"a radius scale factor", "PAM", "LAMP", [](double v) {
                        object_table[0].radius_scale = v;
                        return object_field(0, "radius scale factor");
                    }});
    rows.push_back({"the scale factor", "PAM", "HERO", [](double v) {
                        scale_factor = v;
                        return std::string("scale factor");
                    }});
    for (int a = 0; a < 3; a++) {
        const std::string x = AXES[a];
        rows.push_back({"an object pivot " + x, "PAM", "HERO", [a, x](double v) {
                            axis(object_table[1].pivot, a) = v;
                            return object_field(1, "pivot " + x);
                        }});
        rows.push_back({"an object offset " + x, "PAM", "HERO", [a, x](double v) {
                            axis(object_table[2].offset, a) = v;
                            return object_field(2, "offset " + x);
                        }});
        rows.push_back({"an object rotation " + x, "PAM", "LAMP", [a, x](double v) {
                            axis(object_table[1].rotation, a) = v;
                            return object_field(1, "rotation " + x);
                        }});
        rows.push_back({"a vertex coordinate " + x, "PAM", "HERO", [a, x](double v) {
                            EDIT_VERTEX& p = object_table[1].vertices[2];
                            (a == 0 ? p.x : a == 1 ? p.y : p.z) = v;
                            return object_field(1, "vertex 2 " + x);
                        }});
        // The save works out the normals again, so a spoiled normal in memory would not reach the
        // file. This row's spoil only names the field, and its patch writes the double for axis a.
        // That double sits 8 bytes per axis after the first 24 bytes of vertex 3's record in
        // object 2.
        rows.push_back({"a vertex normal " + x, "PAM", "LAMP",
                        [x](double) { return object_field(2, "vertex 3 normal " + x); },
                        [a](std::vector<uint8>& pam, double v) { put_f64(pam, vertex_at(2, 3) + 24 + 8 * size_t(a), v); }});
        rows.push_back({"an animation root position " + x, "PAM", "HERO", [a, x](double v) {
                            EDIT_ANIM& an = anim_table[2];
                            // Each frame holds anim_frame_triples(object_count) triples, and the
                            // root position is the first. Index triples*3 is therefore the first
                            // triple of frame 3, counting from 0.
                            axis(an.frames[size_t(anim_frame_triples(object_count)) * 3], a) = v;
                            return "animation 2 (" + std::string(an.name) + "): frame 3 root position " + x;
                        }});
        rows.push_back({"an animation rotation " + x, "PAM", "HERO", [a, x](double v) {
                            EDIT_ANIM& an = anim_table[1];
                            // Index triples+2 is frame 1's third triple. The refusal names it as
                            // the rotation of object 1, so object k's rotation comes after the
                            // root, at triple k+1.
                            axis(an.frames[size_t(anim_frame_triples(object_count)) + 2], a) = v;
                            return "animation 1 (" + std::string(an.name) + "): frame 1 rotation of object 1 " + x;
                        }});
    }
    static const char* const sides[BOX_SIDES] = {"x min", "x max", "y min", "y max", "z min", "z max"};
    for (int side = 0; side < BOX_SIDES; side++) {
        const std::string name = sides[side];
        rows.push_back({"a collision box " + name, "PRK", "LAMP", [side, name](double v) {
                            collide_bounds[side] = v;
                            return "collision box " + name;
                        }});
    }
    static const char* const velocities[4] = {"forward start", "forward end", "lateral start", "lateral end"};
    for (int k = 0; k < 4; k++) {
        const std::string name = velocities[k];
        // Even rows go in the HERO slot and odd rows in LAMP, so both slots' builds are exercised
        // across the four velocities.
        rows.push_back({"an animation " + name + " velocity", "SPC", k % 2 ? "LAMP" : "HERO", [k, name](double v) {
                            ANIM_COMMANDS& c = anim_commands[1];
                            (k == 0 ? c.forward_start : k == 1 ? c.forward_end : k == 2 ? c.lateral_start : c.lateral_end) = v;
                            return "animation 1: " + name + " velocity";
                        }});
    }
    return rows;
}

// Each row runs with all three values. text is how the refusal prints the value, and it ends the
// expected message.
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
        // The order matters. spoil writes live state, so it must come before the save. patch edits
        // the saved file, so it must come after. The save is expected to succeed, so here only the
        // readers refuse the number.
        build_project(0);
        const std::string field = GetParam().spoil(value);
        EXPECT_EQ(save_as("bad.prk"), 1);
        if (GetParam().patch) {
            std::vector<uint8> pam = read_bytes(path("bad.PAM"));
            GetParam().patch(pam, value);
            write_bytes(path("bad.PAM"), pam);
        }
        return field + " is not a finite number (" + text + ")";
    }
};

TEST_P(ProjectNumbersTest, LoadProjectRefusesItNamingTheFieldAndChangesNothing) {
    const NUMBER_CASE& c = GetParam();
    for (const auto& n : odd_numbers) {
        SCOPED_TRACE(n.text);
        const std::string fault = save_spoiled(n.value, n.text);
        // Project 1 is built in place of the spoiled one, so a load that took any section would
        // show as a difference. base_name is set to "before" to show that the refused load keeps
        // the name too.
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
        // Restarts again so the next value starts from a fresh editor.
        restart();
    }
}

TEST_P(ProjectNumbersTest, TheBatchBuildRefusesItExitsOneAndKeepsTheWad) {
    const NUMBER_CASE& c = GetParam();
    const std::string tmp = path("tmp");
    // The mkdir must succeed, so the test needs a fresh folder each run. tmp is handed to each
    // batch run.
    ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
    build_project(0);
    ASSERT_EQ(save_as("good.prk"), 1);
    write_text("objects.h", objects_h_text({"HERO", "LAST"}, {"LAMP"}));
    // A first build from the unspoiled project gives the WAD whose bytes each refused build must
    // leave in place.
    write_text("game.was", std::string(c.slot) + ":good.prk\r\n");
    PROGRAM_RUN good = run_program({"game.was"}, dir, tmp);
    ASSERT_EQ(good.status, 0) << good.output;
    const std::vector<uint8> wad = read_bytes(path("game.WAD"));
    ASSERT_FALSE(wad.empty());

    write_text("game.was", std::string(c.slot) + ":bad.prk\r\n");
    for (const auto& n : odd_numbers) {
        SCOPED_TRACE(n.text);
        // The previous value left the live project spoiled, so each value restarts before the
        // build in save_spoiled.
        restart();
        const std::string fault = save_spoiled(n.value, n.text);
        PROGRAM_RUN bad = run_program({"game.was"}, dir, tmp);
        ASSERT_TRUE(bad.finished) << bad.output;
        EXPECT_EQ(bad.status, 1) << bad.output;
        EXPECT_NE(bad.output.find(std::string("bad.") + c.ext), std::string::npos) << bad.output;
        // The fault is matched with its newline, so the refusal must end there and not run on into
        // other text.
        EXPECT_NE(bad.output.find(fault + "\n"), std::string::npos) << bad.output;
        EXPECT_NE(bad.output.find("Error Creating WAD!!!\n"), std::string::npos) << bad.output;
        EXPECT_TRUE(read_bytes(path("game.WAD")) == wad) << "the old WAD is kept";
    }
}

// case_name turns each row's description into the test's name, so a failing row shows which field
// lost its check.
INSTANTIATE_TEST_SUITE_P(Table, ProjectNumbersTest, ::testing::ValuesIn(number_cases()),
                         [](const ::testing::TestParamInfo<NUMBER_CASE>& info) { return case_name(info.param.what.c_str()); });

}  // namespace
