// The project set: the main road (save, quit, start, load), the PRK and INF
// layouts, older PRKs, loads that refuse a bad section and change nothing,
// saves that fail and keep every old file, overlay, import and autosave.
#include <sys/stat.h>
#include <dirent.h>
#include <unistd.h>

#include <functional>

#include "files/pdm_fixture.h"
#include "app/project_set_fixture.h"

namespace {

const char* const EXTS[SECTIONS] = {"INF", "TGA", "PAM", "PRK", "RNG", "SPC"};

// The value is little-endian, low byte first. For example, bytes F8 FF FF FF give -8.
sint32 s32_at(const std::vector<uint8>& b, size_t at) {
    return sint32(uint32(b[at]) | uint32(b[at + 1]) << 8 | uint32(b[at + 2]) << 16 | uint32(b[at + 3]) << 24);
}
// The sign comes from the cast to sint16. Bytes A0 F6 make 0xF6A0, which gives -2400.
sint16 s16_at(const std::vector<uint8>& b, size_t at) { return sint16(b[at] | b[at + 1] << 8); }
// Joins eight little-endian bytes into the bit pattern, then copies it into a double.
double f64_at(const std::vector<uint8>& b, size_t at) {
    uint64_t u = 0;
    for (int i = 0; i < 8; i++) u |= uint64_t(b[at + i]) << (8 * i);
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}
// Takes exactly n raw bytes, so a tag is compared without needing a terminator.
std::string text_at(const std::vector<uint8>& b, size_t at, size_t n) {
    return std::string(reinterpret_cast<const char*>(b.data() + at), n);
}

// --- The main road ---------------------------------------------------------------

TEST_F(ProjectSetTest, SavedProjectLoadsAfterARestartExactlyAsItWas) {
    build_project(0);
    ASSERT_EQ(save_as("robot.prk"), 1) << boxes();
    EXPECT_STREQ(status_line.text, "Project Saved");
    EXPECT_STREQ(base_name, "robot");
    for (const char* ext : EXTS) EXPECT_EQ(access(section("robot", ext).c_str(), F_OK), 0) << ext;
    // The PRK and INF have fixed sizes. The other sections depend on the project.
    EXPECT_EQ(read_bytes(section("robot", "PRK")).size(), size_t(PRK_FILE_SIZE));
    EXPECT_EQ(read_bytes(section("robot", "INF")).size(), size_t(INF_FILE_SIZE));
    print_objects();
    const ProjectState before = ProjectState::now();
    const std::vector<uint8> before_view = view();
    EXPECT_TRUE(matches_golden("project_main_road", before_view.data(), 472, 496, 472));

    // The restart empties the objects and the texture page, so the checks after the load prove the
    // load filled them.
    restart();
    EXPECT_EQ(object_count, 0);
    EXPECT_TRUE(texture_page.texels.empty());
    clear_box_log();
    ASSERT_EQ(load_from("robot.prk"), 1) << boxes();
    EXPECT_STREQ(status_line.text, "Project Loaded");
    EXPECT_STREQ(base_name, "robot");
    EXPECT_TRUE(box_log().empty()) << boxes();
    expect_same_project(ProjectState::now(), before);
    EXPECT_STREQ(STATE_NAMES[7], "Walk0");
    EXPECT_EQ(anim_ranges[0].rows[0].target_frame, 3);
    EXPECT_EQ(anim_commands[0].commands[1].c, 30);
    EXPECT_EQ(tile_width, 64);
    EXPECT_EQ(collide_bounds[3], 40.5);
    // The sliders stand where dragging them would give the loaded light.
    EVENT e{};
    e.gadget = &main_layout().gadgets[G_LIGHT_SLIDER_A];
    on_light_slider_a(&e);
    e.gadget = &main_layout().gadgets[G_LIGHT_SLIDER_B];
    on_light_slider_b(&e);
    EXPECT_EQ(light_angle_1, 1000);
    EXPECT_EQ(light_angle_2, -3000);
    print_objects();
    // The whole render must match byte for byte. This covers the view settings, shading and
    // textures together.
    EXPECT_TRUE(view() == before_view);
    EXPECT_TRUE(matches_golden("project_main_road", view().data(), 472, 496, 472));
}

namespace {
// Every byte of the artist file's names past their terminators and every
// child entry past the count: all must be 0, not what the heap held.
void expect_defined_records(const std::vector<uint8>& pam) {
    // The object count is read at header offset 12 and the animation count at 16. In an object
    // record, the name starts at +100, the child count at +148 and 4-byte child entries at +152.
    ASSERT_GE(pam.size(), size_t(PAM_HEADER_SIZE));
    // The top byte goes through uint32, so shifting it into bit 31 is well defined.
    auto s32 = [&](size_t at) { return sint32(pam[at] | pam[at + 1] << 8 | pam[at + 2] << 16 | uint32(pam[at + 3]) << 24); };
    const sint32 objects = s32(12);
    size_t at = PAM_HEADER_SIZE;
    for (int i = 0; i < objects; i++, at += EDIT_OBJECT_DISK_SIZE) {
        const uint8* name = pam.data() + at + 100;
        size_t end = 0;
        while (end < OBJECT_NAME_SIZE && name[end]) end++;
        for (size_t k = end; k < OBJECT_NAME_SIZE; k++) EXPECT_EQ(name[k], 0) << "object " << i << " name byte " << k;
        const sint32 children = s32(at + 148);
        for (int k = children; k < MAX_OBJECTS; k++) EXPECT_EQ(s32(at + 152 + size_t(k) * 4), 0) << "object " << i << " child " << k;
    }
    // This skips each object's vertex and face block, using the counts at +8 and +12 of its
    // record, to reach the animation records. In those records, the name starts at +8.
    for (int i = 0; i < objects; i++)
        at += size_t(s32(PAM_HEADER_SIZE + size_t(i) * EDIT_OBJECT_DISK_SIZE + 8)) * EDIT_VERTEX_DISK_SIZE +
              size_t(s32(PAM_HEADER_SIZE + size_t(i) * EDIT_OBJECT_DISK_SIZE + 12)) * EDIT_FACE_DISK_SIZE;
    for (int a = 0; a < s32(16); a++, at += EDIT_ANIM_DISK_SIZE) {
        const uint8* name = pam.data() + at + 8;
        size_t end = 0;
        while (end < ANIM_NAME_SIZE && name[end]) end++;
        for (size_t k = end; k < ANIM_NAME_SIZE; k++) EXPECT_EQ(name[k], 0) << "animation " << a << " name byte " << k;
    }
}
}  // namespace

// A session of loads from other programs' files, saved as a set, loaded and
// saved again: the same bytes every time, and nothing the heap held.
TEST_F(ProjectSetTest, LoadedFilesSaveAsTheSameBytesEveryTime) {
    // The session loads a mesh and an animation from fixture files and a 256 × 128 sheet with
    // descriptor 0x20 through the dialog, then saves the set.
    auto session = [&](const std::string& set) {
        ASSERT_EQ(load_pdm_file(fixture_path("pda_figure.pdm").c_str()), 1) << boxes();
        ASSERT_EQ(load_pda_file(fixture_path("pda_walk.pda").c_str()), 1) << boxes();
        TgaHeader t;
        t.width = 256, t.height = 128, t.descriptor = 0x20;
        write_bytes(path("sheet.tga"), make_tga(t));
        headless_dialog_answer(path("sheet.tga").c_str());
        ASSERT_EQ(load_textures(TEXTURE_LOAD_MENU), 1) << status_line.text;
        ASSERT_EQ(save_as(set + ".prk"), 1) << boxes();
    };
    auto same_set = [&](const std::string& a, const std::string& b) {
        for (int s = 0; s < SECTIONS; s++)
            EXPECT_EQ(read_bytes(section(a, EXTS[s])), read_bytes(section(b, EXTS[s]))) << EXTS[s];
    };
    // The first set is loaded and saved again. A second session after a restart must also give the
    // first set's bytes. The bytes therefore depend only on the input, not on an earlier save or
    // on leftover memory.
    session("first");
    ASSERT_EQ(load_from("first.prk"), 1) << boxes();
    ASSERT_EQ(save_as("again.prk"), 1) << boxes();
    same_set("first", "again");
    expect_defined_records(read_bytes(section("first", "PAM")));
    restart();
    session("second");
    same_set("first", "second");
}

TEST_F(ProjectSetTest, SaveSwitchesEveryUsedObjectOnAndPrefillsLaterRequesters) {
    build_project(0);
    // Object 1 is hidden and the list shows animations, so the save's switching of both can be
    // seen.
    object_table[1].shown = 0;
    list_mode = LIST_ANIMATIONS;
    headless_dialog_cancel();
    // The dialog is cancelled, so nothing is written and the call returns 0. The objects and the
    // list have been switched all the same.
    EXPECT_EQ(save_prk_set(), 0);
    // Cancelled, but the objects were already switched on.
    EXPECT_EQ(object_table[1].shown, 1);
    EXPECT_EQ(list_mode, LIST_OBJECTS);
    EXPECT_EQ(access(section("robot", "PRK").c_str(), F_OK), -1);
    ASSERT_EQ(save_as("robot.prk"), 1);
    headless_dialog_cancel();
    EXPECT_EQ(save_texture_info(), 0);
    // After a save as robot, a later INF save's dialog opens with the project's name and the INF
    // extension.
    EXPECT_STREQ(path_buffer, "robot.INF");
    EXPECT_STREQ(status_line.text, " Save Aborted !");
}

// --- Layouts ---------------------------------------------------------------------

TEST_F(ProjectSetTest, PrkHoldsEachFieldAtItsOffset) {
    build_project(0);
    // collision_off, carried_option_2 and the spare value are set here so that all four option
    // bits and the spare field are non-zero.
    collision_off = 1;
    project_set_state.carried_option_2 = 1;
    files_state.spare_value = 0x11223344;
    ByteWriter w;
    // The record is built in a ByteWriter and not in a file, so offsets can be checked without the
    // save path.
    write_prj_info(w);
    const std::vector<uint8>& b = w.buf;
    ASSERT_EQ(b.size(), size_t(PRK_FILE_SIZE));
    EXPECT_EQ(text_at(b, 0, 4), "V001");
    EXPECT_EQ(s32_at(b, PRK_TILE_WIDTH), 64);
    EXPECT_EQ(s32_at(b, PRK_TILE_HEIGHT), 64);
    EXPECT_EQ(s32_at(b, PRK_SHADE), 70);
    EXPECT_EQ(s32_at(b, PRK_CAMERA + 4), -8);
    EXPECT_EQ(s32_at(b, PRK_OBJECT_VIEW + 8), 420);
    EXPECT_EQ(s16_at(b, PRK_OBJECT_VIEW + 14), -2400);
    EXPECT_EQ(s32_at(b, PRK_FIT_CENTRE + 8), 3);
    EXPECT_EQ(text_at(b, PRK_NAMES_TAG, 4), "HOLB");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[PRK_NAMES + 7 * 16])), "Walk0");
    EXPECT_EQ(text_at(b, PRK_SPARE, 4), "FDLG");
    EXPECT_EQ(s32_at(b, PRK_SPARE + FDLG_SIZE - 4), 0x11223344);
    EXPECT_EQ(text_at(b, PRK_OPTIONS_TAG, 4), "HOLB");
    EXPECT_EQ(s32_at(b, PRK_OPTIONS), 0xF);  // carried 1, subdivide, collision off, carried 2
    EXPECT_EQ(s32_at(b, PRK_BOX_MARKER), 12345678);
    EXPECT_EQ(s32_at(b, PRK_BOX_MARKER + 4), 0);
    // The box is six doubles. The sixth, at +40 (5 × 8), holds 5.0, as the decoder test's
    // "collision_box -10.0 10.0 0.0 40.5 -5.25 5.0" shows.
    EXPECT_EQ(f64_at(b, PRK_BOX), -10.0);
    EXPECT_EQ(f64_at(b, PRK_BOX + 40), 5.0);
    // Every byte from PRK_ZEROS up to the light tag must be 0.
    EXPECT_TRUE(std::all_of(b.begin() + PRK_ZEROS, b.begin() + PRK_LIGHT_TAG, [](uint8 v) { return v == 0; }));
    EXPECT_EQ(text_at(b, PRK_LIGHT_TAG, 4), "LITE");
    EXPECT_EQ(s16_at(b, PRK_LIGHT), 1000);
    EXPECT_EQ(s16_at(b, PRK_LIGHT + 2), -3000);

    subdivide = 0;
    collision_off = 0;
    project_set_state.carried_option_1 = 0;
    w.buf.clear();
    write_prj_info(w);
    // With carried 1, subdivide and collision off cleared, only the bit of carried option 2 is
    // left. 0xF minus 1, 2 and 4 leaves 8.
    EXPECT_EQ(s32_at(w.buf, PRK_OPTIONS), 8);
}

TEST_F(ProjectSetTest, InfHoldsTheTableWithFreeAndNegativeEntriesAsMinusOne) {
    // Entry 3's offset is negative and entry 0 was never set. Both must be written as -1. Each
    // entry is 8 bytes: a 4-byte offset, then two 16-bit values.
    texture_info[3] = TEXTURE_INFO{-5, 10, 20};
    texture_info[4] = TEXTURE_INFO{256 * 3 + 7, 15 * 256 - 1, 7 * 256 - 1};
    ByteWriter w;
    write_texture_info(w);
    ASSERT_EQ(w.size(), size_t(INF_FILE_SIZE));
    EXPECT_EQ(s32_at(w.buf, 0), -1);
    EXPECT_EQ(s32_at(w.buf, 3 * 8), -1);
    EXPECT_EQ(s32_at(w.buf, 4 * 8), 256 * 3 + 7);
    EXPECT_EQ(s16_at(w.buf, 4 * 8 + 4), 15 * 256 - 1);
    EXPECT_EQ(s16_at(w.buf, 4 * 8 + 6), 7 * 256 - 1);
}

// Older PRKs: each optional block missing, and the untagged layout.
TEST_F(ProjectSetTest, OlderPrksLoadWhatTheyHold) {
    build_project(0);
    ByteWriter w;
    write_prj_info(w);
    const std::vector<uint8> full = w.buf;
    // Returns the full record with the bytes in [from, to) cut out, as a file without that block
    // would be.
    auto without = [&](size_t from, size_t to) {
        std::vector<uint8> b(full.begin(), full.begin() + from);
        b.insert(b.end(), full.begin() + to, full.end());
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8> bytes;
        bool names, spare, options, box, light;
    };
    // Drops the 4-byte "V001" tag to give the older untagged layout.
    std::vector<uint8> untagged(full.begin() + 4, full.end());
    std::vector<uint8> no_marker = full;
    // Flipping the marker's low bit means 12345678 no longer matches. The box must then not be
    // read, while the light after it still is.
    no_marker[PRK_BOX_MARKER] ^= 1;
    const Case cases[] = {
        {"whole", full, true, true, true, true, true},
        {"untagged", untagged, true, true, true, true, true},
        {"settings only", std::vector<uint8>(full.begin(), full.begin() + PRK_NAMES_TAG), false, false, false, false,
         false},
        {"no state names", without(PRK_NAMES_TAG, PRK_SPARE), false, true, true, true, true},
        {"no FDLG block", without(PRK_SPARE, PRK_OPTIONS_TAG), true, false, true, true, true},
        {"ends after the FDLG block", std::vector<uint8>(full.begin(), full.begin() + PRK_OPTIONS_TAG), true, true,
         false, false, false},
        {"no marker", no_marker, true, true, true, false, true},
        {"ends after the option bits", std::vector<uint8>(full.begin(), full.begin() + PRK_BOX_MARKER), true, true,
         true, false, false},
        {"ends before the light", std::vector<uint8>(full.begin(), full.begin() + PRK_LIGHT_TAG), true, true, true,
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PRJ_INFO info;
        std::string problem;
        ASSERT_EQ(parse_prj_info(c.bytes.data(), c.bytes.size(), info, problem), 1) << problem;
        EXPECT_EQ(info.tile_width, 64);
        EXPECT_EQ(info.shade_intensity, 70);
        EXPECT_EQ(info.object_view.rot_y, -2400);
        EXPECT_EQ(info.has_state_names, c.names);
        if (c.names) {
            EXPECT_STREQ(info.state_names.names[7], "Walk0");
        }
        EXPECT_EQ(info.has_spare_block, c.spare);
        EXPECT_EQ(info.subdivide, c.options ? 1 : 0);
        EXPECT_EQ(info.carried_option_1, c.options ? 1 : 0);
        // A PRK without a box reads 0.0.
        EXPECT_EQ(info.collision_box[0], c.box ? -10.0 : 0.0);
        EXPECT_EQ(info.has_light, c.light);
        if (c.light) {
            EXPECT_EQ(info.light_angle_2, -3000);
        }
    }
    // A file without the light keeps the light as it is.
    PRJ_INFO info;
    std::string problem;
    // Parsing only up to PRK_LIGHT_TAG gives a record without the light. Committing it must take
    // the box but keep the light angle already set.
    ASSERT_EQ(parse_prj_info(full.data(), PRK_LIGHT_TAG, info, problem), 1);
    light_angle_1 = 77;
    commit_prj_info(info, false);
    EXPECT_EQ(light_angle_1, 77);
    EXPECT_EQ(collide_bounds[0], -10.0);
}

TEST_F(ProjectSetTest, OverlayKeepsTheStateNamesAndTheAnimations) {
    build_project(0);
    ASSERT_EQ(save_as("robot.prk"), 1);
    const ProjectState saved = ProjectState::now();
    // State names, ranges, commands, offsets and one texture map are changed after the save. The
    // overlay must bring back the model and the INF but keep the first three as edited.
    std::snprintf(STATE_NAMES[7], STATE_NAME_SIZE, "Kept");
    anim_ranges[0].rows[0].target_frame = 4;
    anim_commands[0].command_count = 1;
    for (EDIT_OBJECT& obj : object_table) obj.offset.x += 3;
    texture_info[1].offset = 0;
    ASSERT_EQ(overlay_from("robot.prk"), 1) << boxes();
    EXPECT_STREQ(STATE_NAMES[7], "Kept");
    EXPECT_EQ(anim_ranges[0].rows[0].target_frame, 4);
    EXPECT_EQ(anim_commands[0].command_count, 1);
    const ProjectState now = ProjectState::now();
    EXPECT_TRUE(now.model == saved.model);
    EXPECT_TRUE(now.inf == saved.inf);
}

// --- Refusals that change nothing ------------------------------------------------

void truncate_file(const std::string& p, size_t size) {
    // Only ever shortens the file. A size past the end leaves it as it is.
    std::vector<uint8> b = read_bytes(p);
    b.resize(std::min(b.size(), size));
    write_bytes(p, b);
}

namespace {
// Field edits on a saved artist file, at offsets its own counts give.
struct PamBytes {
    // Reads the saved PAM whole, edits it in memory, and edit_pam writes it back.
    std::vector<uint8> b;
    explicit PamBytes(const std::string& f) : b(read_bytes(f)) {}
    sint32 get(size_t at) const { return sint32(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32(b[at + 3]) << 24); }
    // Writes four bytes, low byte first, matching get(). set16 writes two bytes.
    void set(size_t at, sint32 v) {
        for (int i = 0; i < 4; i++) b[at + size_t(i)] = uint8(uint32(v) >> (8 * i));
    }
    void set16(size_t at, sint16 v) {
        b[at] = uint8(v);
        b[at + 1] = uint8(uint16(v) >> 8);
    }
    sint32 objects() const { return get(12); }
    size_t object(int i) const { return PAM_HEADER_SIZE + size_t(i) * EDIT_OBJECT_DISK_SIZE; }
    // The first face of object 0.
    size_t first_face() const {
        // Object 0's faces follow all the object records and object 0's own vertices. Its vertex
        // count is at record +8.
        return object(objects()) + size_t(get(object(0) + 8)) * EDIT_VERTEX_DISK_SIZE;
    }
    // The record of the last animation.
    size_t last_anim() const {
        // This walks every object's vertex and face block to reach the animation records. The
        // count at header 16, minus one, picks the last of them.
        size_t at = object(objects());
        for (int i = 0; i < objects(); i++)
            at += size_t(get(object(i) + 8)) * EDIT_VERTEX_DISK_SIZE + size_t(get(object(i) + 12)) * EDIT_FACE_DISK_SIZE;
        return at + size_t(get(16) - 1) * EDIT_ANIM_DISK_SIZE;
    }
};

void edit_pam(const std::string& f, const std::function<void(PamBytes&)>& edit) {
    PamBytes p(f);
    edit(p);
    write_bytes(f, p.b);
}

void append_bytes(const std::string& f, size_t n) {
    std::vector<uint8> b = read_bytes(f);
    // Adds n filler bytes of 0x5A, so the file is longer than its counts give.
    b.insert(b.end(), n, 0x5A);
    write_bytes(f, b);
}
}  // namespace

TEST_F(ProjectSetTest, ABadSectionRefusesTheLoadAndNamesTheFile) {
    build_project(0);
    ASSERT_EQ(save_as("robot.prk"), 1);
    struct Case {
        const char* what;
        const char* ext;  // the section named in the messages
        std::function<void(const std::string& file)> spoil;
        const char* fault = "";  // part of a box, when the case pins it
    };
    const Case cases[] = {
        {"PRK cut inside its settings", "PRK", [](const std::string& f) { truncate_file(f, 40); }},
        {"PRK cut inside the state names", "PRK", [](const std::string& f) { truncate_file(f, 1000); }},
        {"PRK cut inside the FDLG block", "PRK", [](const std::string& f) { truncate_file(f, 3000); }},
        {"PRK cut inside the collision box", "PRK", [](const std::string& f) { truncate_file(f, 5120); }},
        {"PRK cut inside the light", "PRK", [](const std::string& f) { truncate_file(f, 5232); }},
        {"PRK empty", "PRK", [](const std::string& f) { truncate_file(f, 0); }},
        {"PRK missing", "PRK", [](const std::string& f) { unlink(f.c_str()); }},
        {"INF short", "INF", [](const std::string& f) { truncate_file(f, INF_FILE_SIZE - 1); }},
        {"INF missing", "INF", [](const std::string& f) { unlink(f.c_str()); }},
        {"TGA not a TGA", "TGA",
         [](const std::string& f) {
             std::vector<uint8> b = read_bytes(f);
             b[2] = 99;
             write_bytes(f, b);
         }},
        {"TGA cut", "TGA", [](const std::string& f) { truncate_file(f, 1000); }},
        {"TGA a folder", "TGA",
         [](const std::string& f) {
             unlink(f.c_str());
             mkdir(f.c_str(), 0700);
         }},
        {"PAM bad magic", "PAM",
         [](const std::string& f) {
             std::vector<uint8> b = read_bytes(f);
             b[0] = 'X';
             write_bytes(f, b);
         }},
        {"PAM 61 objects", "PAM",
         [](const std::string& f) {
             std::vector<uint8> b = read_bytes(f);
             // Sets the low byte of the object count at header offset 12 to 61.
             b[12] = 61;
             write_bytes(f, b);
         }},
        {"PAM cut", "PAM", [](const std::string& f) { truncate_file(f, 900); }},
        // Each count one off while the file still holds what it asks for.
        {"PAM vertex count one less", "PAM",
         [](const std::string& f) { edit_pam(f, [](PamBytes& p) { p.set(p.object(0) + 8, p.get(p.object(0) + 8) - 1); }); }},
        {"PAM face count one more", "PAM",
         [](const std::string& f) { edit_pam(f, [](PamBytes& p) { p.set(p.object(0) + 12, p.get(p.object(0) + 12) + 1); }); },
         "its counts give"},
        {"PAM last face count one more", "PAM",
         [](const std::string& f) {
             edit_pam(f, [](PamBytes& p) { p.set(p.object(2) + 12, p.get(p.object(2) + 12) + 1); });
         }},
        {"PAM object count one less", "PAM",
         [](const std::string& f) { edit_pam(f, [](PamBytes& p) { p.set(12, p.objects() - 1); }); }},
        {"PAM animation count one less", "PAM",
         [](const std::string& f) { edit_pam(f, [](PamBytes& p) { p.set(16, p.get(16) - 1); }); }, "its counts give"},
        {"PAM last frame count one less", "PAM",
         [](const std::string& f) {
             edit_pam(f, [](PamBytes& p) { p.set(p.last_anim() + 4, p.get(p.last_anim() + 4) - 1); });
         },
         "its counts give"},
        {"PAM one byte after the end", "PAM", [](const std::string& f) { append_bytes(f, 1); }, "its counts give"},
        {"PAM 1 KB after the end", "PAM", [](const std::string& f) { append_bytes(f, 1024); }, "its counts give"},
        {"PAM face corner -1", "PAM",
         [](const std::string& f) { edit_pam(f, [](PamBytes& p) { p.set16(p.first_face() + 4, -1); }); },
         "face 0 names vertex -1"},
        {"PAM face corner at the vertex count", "PAM",
         [](const std::string& f) {
             // A corner equal to the vertex count is one past the last valid vertex index.
             edit_pam(f, [](PamBytes& p) { p.set16(p.first_face() + 6, sint16(p.get(p.object(0) + 8))); });
         },
         "face 0 names vertex"},
        {"PAM slot 0 a child", "PAM",
         [](const std::string& f) {
             // The last object lists object 0 as its only child. Object 0's own child count is set
             // to 0, so the only fault left is that the first object is a child.
             edit_pam(f, [](PamBytes& p) {
                 const size_t last = p.object(p.objects() - 1);
                 p.set(p.object(0) + 148, 0);  // no children of its own, so no cycle
                 p.set(last + 152, 0);  // its first child entry
                 p.set(last + 148, 1);  // its child count
             });
         },
         "the first object is a child"},
        {"RNG missing", "RNG", [](const std::string& f) { unlink(f.c_str()); }, "the section is missing"},
        {"RNG one byte short", "RNG", [](const std::string& f) { truncate_file(f, 3 * 500 - 1); }, "holds 1499 bytes"},
        {"RNG one block short", "RNG", [](const std::string& f) { truncate_file(f, 2 * 500); }, "holds 1000 bytes"},
        {"RNG one byte over", "RNG", [](const std::string& f) { append_bytes(f, 1); }, "holds 1501 bytes"},
        {"RNG empty", "RNG", [](const std::string& f) { truncate_file(f, 0); }, "File is empty"},
        {"SPC missing", "SPC", [](const std::string& f) { unlink(f.c_str()); }, "the section is missing"},
        {"SPC one byte short", "SPC", [](const std::string& f) { truncate_file(f, 4 + 3 * 232 - 1); }, "holds 699 bytes"},
        {"SPC one byte over", "SPC", [](const std::string& f) { append_bytes(f, 1); }, "holds 701 bytes"},
        {"SPC empty", "SPC", [](const std::string& f) { truncate_file(f, 0); }, "File is empty"},
        {"SPC of another version", "SPC",
         [](const std::string& f) {
             std::vector<uint8> b = read_bytes(f);
             // Changing the tag's fourth byte makes the file claim version 2.
             b[3] = '2';
             write_bytes(f, b);
         },
         "version 2"},
        {"RNG a folder", "RNG",
         [](const std::string& f) {
             unlink(f.c_str());
             mkdir(f.c_str(), 0700);
         }},
        {"only the SPC bad", "SPC",
         [](const std::string& f) {
             unlink(f.c_str());
             mkdir(f.c_str(), 0700);
         }},
    };
    // Each case starts from these good copies. rmdir first removes a folder an earlier case put at
    // a section's path, and it does nothing to a plain file.
    const std::vector<uint8> good[SECTIONS] = {
        read_bytes(section("robot", "INF")), read_bytes(section("robot", "TGA")), read_bytes(section("robot", "PAM")),
        read_bytes(section("robot", "PRK")), read_bytes(section("robot", "RNG")), read_bytes(section("robot", "SPC"))};
    // The live project differs from the saved one in every section.
    app_fresh_state();
    ASSERT_TRUE(start_editor());
    headless_set_unattended(true);
    build_project(1);
    std::snprintf(base_name, sizeof base_name, "before");
    const ProjectState before = ProjectState::now();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int s = 0; s < SECTIONS; s++) {
            const std::string f = section("robot", EXTS[s]);
            rmdir(f.c_str());
            write_bytes(f, good[s]);
        }
        c.spoil(section("robot", c.ext));
        clear_box_log();
        // Every refused load must return 0, leave the live project and base_name as they were, and
        // name both the failure and the bad section.
        EXPECT_EQ(load_from("robot.prk"), 0);
        expect_same_project(ProjectState::now(), before);
        EXPECT_STREQ(base_name, "before");
        EXPECT_TRUE(box_with({"ERROR: Loading Project"})) << boxes();
        EXPECT_TRUE(box_with({std::string("robot.") + c.ext, c.fault})) << boxes();
        rmdir(section("robot", c.ext).c_str());
    }
}

TEST_F(ProjectSetTest, OverlayOrImportOfAnotherNodeCountChangesNothing) {
    // The saved project has four objects and the live one has three. Both overlay and import must
    // refuse this node count and change nothing.
    build_project(1);  // four objects
    ASSERT_EQ(save_as("four.prk"), 1);
    app_fresh_state();
    ASSERT_TRUE(start_editor());
    headless_set_unattended(true);
    build_project(0);  // three
    const ProjectState before = ProjectState::now();
    clear_box_log();
    EXPECT_EQ(overlay_from("four.prk"), 0);
    expect_same_project(ProjectState::now(), before);
    EXPECT_TRUE(box_with({"Different number of nodes in PRK", "four.PAM"})) << boxes();
    EXPECT_EQ(object_count, 3);
    clear_box_log();
    EXPECT_EQ(import_from("four.prk"), 0);
    expect_same_project(ProjectState::now(), before);
    EXPECT_TRUE(box_with({"ERROR: Inconsistant number of nodes", "four.PAM"})) << boxes();
    EXPECT_TRUE(box_with({"ERROR: Importing anims"}));
}

// With nothing loaded, the overlay refuses at once with a box.
TEST_F(ProjectSetTest, OverlayNeedsAProject) {
    clear_box_log();
    EXPECT_EQ(overlay_prk_set(), 0);
    EXPECT_TRUE(box_with({"Must load a project before overlaying"}));
}

// --- Failed saves ----------------------------------------------------------------

TEST_F(ProjectSetTest, AFolderAtOneSectionFailsTheSaveAndKeepsEveryOldFile) {
    build_project(0);
    ASSERT_EQ(save_as("robot.prk"), 1);
    std::vector<uint8> old[SECTIONS];
    for (int s = 0; s < SECTIONS; s++) old[s] = read_bytes(section("robot", EXTS[s]));
    unlink(section("robot", "RNG").c_str());
    // A folder at the RNG's path makes that section's write fail. The save as a whole must then
    // fail.
    ASSERT_EQ(mkdir(section("robot", "RNG").c_str(), 0700), 0);
    std::snprintf(base_name, sizeof base_name, "kept");
    for (EDIT_OBJECT& obj : object_table) obj.offset.y += 9;
    std::snprintf(STATE_NAMES[7], STATE_NAME_SIZE, "Changed");
    clear_box_log();
    EXPECT_EQ(save_as("robot.prk"), 0);
    EXPECT_TRUE(box_with({"ERROR: Saving Project", "robot.RNG"})) << boxes();
    EXPECT_STREQ(base_name, "kept");
    for (int s = 0; s < SECTIONS; s++) {
        // The RNG is now a folder, so it is left out. Every other section must still hold its old
        // bytes.
        if (s == SECTION_RNG) continue;
        EXPECT_TRUE(read_bytes(section("robot", EXTS[s])) == old[s]) << EXTS[s];
    }
    // No temporaries are left beside the set.
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) names.push_back(e->d_name);
        closedir(d);
    }
    for (const std::string& n : names) EXPECT_FALSE(is_save_temporary(n.c_str())) << n;
}

TEST_F(ProjectSetTest, AFailingAutosaveIsOneStatusLine) {
    build_project(0);
    std::snprintf(path_buffer, PATH_CAPACITY, "mine.pdm");
    std::string folder, problem;
    ASSERT_EQ(private_temp_folder(folder, problem), 1) << problem;
    const std::string target = folder + "/autosave.PAM";
    // Whatever an earlier run left at the path is removed first, so the mkdir can put a folder
    // there.
    rmdir(target.c_str());
    unlink(target.c_str());
    ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
    clear_box_log();
    // The autosave fails against the folder, but it reports this only on the status line, with no
    // box, and keeps path_buffer.
    auto_save();
    rmdir(target.c_str());
    EXPECT_TRUE(box_log().empty()) << boxes();
    EXPECT_NE(std::string(status_line.text).find("Auto-Save failed"), std::string::npos) << status_line.text;
    EXPECT_NE(std::string(status_line.text).find("autosave.PAM"), std::string::npos) << status_line.text;
    EXPECT_STREQ(path_buffer, "mine.pdm");

    // Object 1 is hidden and the face flags are kept. Unlike a project save, the second autosave
    // must leave both as they are.
    object_table[1].shown = 0;
    const std::vector<EDIT_FACE> faces = object_table[0].faces;
    auto_save();
    EXPECT_STREQ(status_line.text, " Auto-Save completed ");
    // The autosave switches nothing on and averages nothing.
    EXPECT_EQ(object_table[1].shown, 0);
    ASSERT_EQ(object_table[0].faces.size(), faces.size());
    for (size_t i = 0; i < faces.size(); i++) EXPECT_EQ(object_table[0].faces[i].flags, faces[i].flags);
    EXPECT_STREQ(path_buffer, "mine.pdm");
    EXPECT_EQ(read_bytes(folder + "/autosave.PRK").size(), size_t(PRK_FILE_SIZE));
}

// --- Sections that are missing or out of range ------------------------------------

TEST_F(ProjectSetTest, AProjectWithoutAnimationsLoadsWithNoRangesOrCommands) {
    build_project(0);
    // With every animation freed, the save writes an empty RNG and an SPC of the 4-byte tag alone.
    for (EDIT_ANIM& anim : anim_table) free_anim_frames(anim);
    anim_count = 0;
    ASSERT_EQ(save_as("robot.prk"), 1);
    EXPECT_EQ(read_bytes(section("robot", "RNG")).size(), 0u);
    EXPECT_EQ(read_bytes(section("robot", "SPC")).size(), 4u);
    // Project 1 fills ranges and commands, so the load must clear them. Each animation's end_anim
    // must come back as its own index.
    build_project(1);  // links and commands in place
    ASSERT_EQ(load_from("robot.prk"), 1) << boxes();
    EXPECT_EQ(anim_count, 0);
    for (int a = 0; a < MAX_ANIMS; a++) {
        for (const ANIM_RANGE& row : anim_ranges[a].rows) ASSERT_TRUE(range_empty(row)) << a;
        ASSERT_EQ(anim_commands[a].command_count, 0) << a;
        ASSERT_EQ(anim_commands[a].end_anim, a);
    }
}

TEST_F(ProjectSetTest, AnOldUntaggedSpcOfTheRightLengthStillLoads) {
    build_project(0);
    ASSERT_EQ(save_as("robot.prk"), 1);
    // The older layout: no tag, 216-byte records without the lateral velocities.
    std::vector<uint8> tagged = read_bytes(section("robot", "SPC")), old;
    // For each 232-byte record after the tag, the 16 bytes at 24 to 40 are dropped, which gives
    // the 216-byte records of the older layout.
    for (int a = 0; a < 3; a++) {
        const uint8* rec = tagged.data() + 4 + a * 232;
        old.insert(old.end(), rec, rec + 24);
        old.insert(old.end(), rec + 40, rec + 232);
    }
    write_bytes(section("robot", "SPC"), old);
    build_project(1);
    ASSERT_EQ(load_from("robot.prk"), 1) << boxes();
    EXPECT_EQ(anim_commands[0].command_count, 2);
    EXPECT_EQ(anim_commands[0].lateral_start, 0.0);
}

TEST_F(ProjectSetTest, AProjectSavedWithoutTexturesLoadsWithNoPage) {
    build_project(0);
    ASSERT_EQ(save_as("robot.prk"), 1);
    restart();
    // This figure has no texture page, so its set is saved without a TGA.
    build_textured_figure(2, 8);
    ASSERT_EQ(save_as("bare.prk"), 1) << boxes();
    EXPECT_EQ(access(section("bare", "TGA").c_str(), F_OK), -1);
    // robot is loaded first so that a page and maps are in place. Loading bare must then clear the
    // page, its RGB mirror and every map.
    ASSERT_EQ(load_from("robot.prk"), 1);
    ASSERT_FALSE(texture_page.texels.empty());
    clear_box_log();
    ASSERT_EQ(load_from("bare.prk"), 1) << boxes();
    EXPECT_TRUE(box_log().empty()) << boxes();
    EXPECT_TRUE(texture_page.texels.empty());
    EXPECT_TRUE(rgb_mirror.rgb.empty());
    EXPECT_EQ(object_count, 2);
    for (const TEXTURE_INFO& map : texture_info) EXPECT_EQ(map.offset, TEXTURE_FREE);
}

TEST_F(ProjectSetTest, ThePageIsCutWithTheProjectsTileSizes) {
    build_project(1);  // 32 x 64 tiles
    ASSERT_EQ(save_as("robot.prk"), 1);
    const std::vector<uint8> page = texture_page.texels;
    // The live tile size differs from the saved one, so a page cut with the live size would not
    // match.
    tile_width = tile_height = 128;
    ASSERT_EQ(load_from("robot.prk"), 1) << boxes();
    EXPECT_EQ(tile_width, 32);
    EXPECT_TRUE(texture_page.texels == page);
}

TEST_F(ProjectSetTest, MapsOutsideThePageAreFreedWithOneNotice) {
    build_project(0);
    ASSERT_EQ(save_as("robot.prk"), 1);
    std::vector<uint8> inf = read_bytes(section("robot", "INF"));
    // Writes an entry's 4-byte offset, low byte first, at entry × 8 in the INF.
    auto put = [&](int entry, sint32 offset) {
        for (int i = 0; i < 4; i++) inf[size_t(entry) * 8 + i] = uint8(uint32(offset) >> (8 * i));
    };
    put(5, 300 * 256);     // below the page
    put(6, -7);            // before it
    put(7, 256 * 10 + 250);  // past the right edge (64 wide)
    write_bytes(section("robot", "INF"), inf);
    clear_box_log();
    ASSERT_EQ(load_from("robot.prk"), 1) << boxes();
    // The three bad maps give a single box between them, and entry 1's offset of 64 is kept.
    EXPECT_EQ(box_log().size(), 1u) << boxes();
    EXPECT_TRUE(box_with({"3 texture maps", "robot.INF"})) << boxes();
    for (int e : {5, 6, 7}) EXPECT_EQ(texture_info[e].offset, TEXTURE_FREE) << e;
    EXPECT_EQ(texture_info[1].offset, 64);
}

// Names as a Windows tool leaves them, and records holding bytes a text
// mode read would change.
TEST_F(ProjectSetTest, AWindowsMadeProjectLoadsWhateverTheCase) {
    build_project(0);
    anim_commands[1].forward_start = 0;
    // The records hold 0x0D, 0x0A and 0x1A, so the load must read them as binary.
    anim_commands[1].commands[0] = ANIM_COMMAND{0x0A0D, 0x1A, 0x0A0D, 0x1A1A, {}};
    anim_commands[1].command_count = 1;
    anim_ranges[1].rows[0] = ANIM_RANGE{1, 0x0D, 0x0A, 0x1A, 0x0A0D};
    ASSERT_EQ(save_as("robot.prk"), 1);
    const ProjectState before = ProjectState::now();
    // Each section is renamed to a different case. The load must find all six by the lower-case
    // name it was given.
    const char* renamed[SECTIONS] = {"ROBOT.INF", "robot.tga", "Robot.Pam", "ROBOT.PRK", "robot.rng", "ROBOT.SPC"};
    for (int s = 0; s < SECTIONS; s++)
        ASSERT_EQ(rename(section("robot", EXTS[s]).c_str(), path(renamed[s]).c_str()), 0);
    restart();
    ASSERT_EQ(load_from("robot.prk"), 1) << boxes();
    expect_same_project(ProjectState::now(), before);
    EXPECT_EQ(anim_commands[1].commands[0].a, 0x1A);
}

TEST_F(ProjectSetTest, ImportTakesTheAnimationsAndTheWholePrk) {
    build_project(0);
    ASSERT_EQ(save_as("robot.prk"), 1);
    const ProjectState saved = ProjectState::now();
    restart();
    build_project(0);
    // Offsets, a frame, a range and a state name are changed. The object records are written out
    // before the import to compare with after it.
    for (EDIT_OBJECT& obj : object_table) obj.offset.z += 2;
    anim_table[1].frames[0].x = 99;
    anim_ranges[7].rows[1] = ANIM_RANGE{1, 0, 1, 0, 2};
    std::snprintf(STATE_NAMES[9], STATE_NAME_SIZE, "Other");
    ByteWriter objects;
    for (int s = 0; s < object_count; s++) write_edit_object(objects, object_table[s]);
    ASSERT_EQ(import_from("robot.prk"), 1) << boxes();
    EXPECT_STREQ(status_line.text, "Anims Imported!");
    const ProjectState now = ProjectState::now();
    EXPECT_TRUE(now.ranges == saved.ranges);
    EXPECT_TRUE(now.commands == saved.commands);
    EXPECT_TRUE(now.settings == saved.settings);
    // The state names, ranges, commands, settings and animation frames all come from the file,
    // while the objects stay as edited.
    EXPECT_STREQ(STATE_NAMES[9], "Jump");
    EXPECT_EQ(anim_table[1].frames[0].x, 0.0);
    ByteWriter after;
    for (int s = 0; s < object_count; s++) write_edit_object(after, object_table[s]);
    EXPECT_TRUE(after.buf == objects.buf);  // the objects stay
}

}  // namespace

namespace {
// A lit model shaded through the palette's tables, as an artist's session
// leaves it: loaded, textured, turned.
TEST_F(ProjectSetTest, ALitModelLooksTheSameAfterTheRoundTrip) {
    write_text(path("figure.pdm"), fixture_text("pdm_two_nodes.pdm"));
    TgaHeader t;
    t.width = 256, t.height = 256, t.descriptor = 0x20;
    write_bytes(path("sheet.tga"), make_tga(t));
    ASSERT_EQ(load_pdm_file(path("figure.pdm").c_str()), 1);
    headless_dialog_answer(path("sheet.tga").c_str());
    ASSERT_EQ(load_textures(TEXTURE_LOAD_MENU), 1);
    // The view is turned on two axes so that the lighting and shading differ from the default
    // before the save.
    view_rotate_y_plus();
    view_rotate_x_plus();
    ASSERT_EQ(save_as("robot.prk"), 1);
    print_objects();
    const std::vector<uint8> before = view();
    restart();
    ASSERT_EQ(load_from("robot.prk"), 1) << boxes();
    print_objects();
    EXPECT_TRUE(view() == before);
}
}  // namespace

namespace {
TEST_F(ProjectSetTest, ALoadedProjectSavesAgainWithItsTextures) {
    build_project(0);
    ASSERT_EQ(save_as("robot.prk"), 1);
    restart();
    ASSERT_EQ(load_from("robot.prk"), 1) << boxes();
    ASSERT_EQ(save_as("again.prk"), 1) << boxes();
    // A set loaded and saved again must give the same bytes in all six sections, TGA included.
    for (const char* ext : EXTS)
        EXPECT_TRUE(read_bytes(section("again", ext)) == read_bytes(section("robot", ext))) << ext;
}
}  // namespace

namespace {
// The settings as SAVE PROJECT writes them, read back by the independent
// struct decoder.
TEST_F(ProjectSetTest, AnIndependentDecoderReadsTheSavedSettings) {
    build_project(0);
    ASSERT_EQ(save_as("robot.prk"), 1);
    // The script's stderr goes into the same file. Any failure text therefore shows among the
    // lines, and a non-zero exit fails the test.
    const std::string command = "/usr/bin/python3 " + std::string(KINETOR_SOURCE_DIR) + "/scripts/decode_project.py " +
                                section("robot", "PRK") + " > " + path("prk.txt") + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<std::string> lines = file_lines(path("prk.txt"));
    for (const char* want : {"tag V001", "tile 64 64", "shade 70", "camera 5 -8 0 0 0 0",
                             "object_view 0 0 420 1200 -2400 300", "fit_centre 1 2 3 0 0 0", "state 7 Walk0",
                             "state 9 Jump",
                             "options carried1 1 subdivide 1 static_collision_off 0 carried2 0 other 0",
                             "marker 12345678", "collision_box -10.0 10.0 0.0 40.5 -5.25 5.0", "zero_run zero",
                             "tag LITE", "light 1000 -3000"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want;
}
}  // namespace
