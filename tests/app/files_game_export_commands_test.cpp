// The game exports and the importers from their keys and menus on the
// headless editor, through the real file selector, to the files, the status
// line and the screen.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "app/shell_fixture.h"
#include "files/pdm_fixture.h"

namespace {

const uint8 K_1 = 0x02, K_2 = 0x03, K_3 = 0x04, K_S = 0x1F, K_RETURN = 0x1C, K_ESCAPE = 0x01;

class GameExportCommand : public StartedEditorTest {
protected:
    void SetUp() override {
        StartedEditorTest::SetUp();
        // The figure and its walk are loaded before each test, so every save has data; a failing
        // load stops the test in SetUp.
        write_text(path("figure.pdm"), fixture_text("pda_figure.pdm"));
        write_text(path("walk.pda"), fixture_text("pda_walk.pda"));
        // Pointing the selector's remembered folder at the temp folder makes each bare name typed
        // below resolve inside it.
        std::snprintf(shell.remembered_folder, PATH_CAPACITY, "%s", dir.c_str());
        shell.remembered_folder_set = true;
        ASSERT_EQ(load_pdm_file(path("figure.pdm").c_str()), 1);
        ASSERT_EQ(load_pda_file(path("walk.pda").c_str()), 1);
        // The loads may raise boxes of their own; clearing the log leaves only the boxes raised by
        // the command under test.
        clear_box_log();
    }
    // The idles on both sides let the selector open before the name is typed and close before the
    // next step; a null name presses Escape, which cancels that one selector.
    void answer(const char* name) {
        headless_script_idle(2);
        if (name) {
            script_text(name);
            headless_script_key(K_RETURN);
        } else {
            headless_script_key(K_ESCAPE);
        }
        headless_script_idle(2);
    }
    // The qualifier held, the key, then each name typed into its selector.
    void command(uint8 qualifier, uint8 key, std::vector<const char*> names) {
        // The qualifier goes down before the key is scripted and comes up only after run_script,
        // so it is held while the whole script plays.
        if (qualifier) headless_key_down(qualifier);
        headless_script_key(key);
        for (const char* name : names) answer(name);
        headless_script_idle(2);
        EXPECT_EQ(run_script(), -1);
        if (qualifier) headless_key_up(qualifier);
    }
    // A handler with no key, called as its menu row would call it.
    void menu(int (*handler)(void*), const char* name) {
        // The answer is queued before the handler runs, so it is waiting when the handler's
        // selector asks for input.
        answer(name);
        handler(nullptr);
    }
    std::vector<uint8> file(const char* name) { return read_bytes(path(name)); }
};

TEST_F(GameExportCommand, AltOneSavesTheAnims) {
    std::vector<uint8> expected;
    ASSERT_EQ(build_anim_prog(expected), 1);
    command(SC_LALT, K_1, {"walk.ppa"});
    EXPECT_EQ(file("walk.ppa"), expected);
    // Each frame is 20 bytes plus 4 per object: with this two-object figure, 20 + 2 * 4 = 28 bytes
    // a frame.
    EXPECT_EQ(expected.size(), size_t(anim_table[0].frame_count) * (20 + 2 * 4));
    EXPECT_STREQ(status_line.text, "Anim File Saved....");
    EXPECT_TRUE(box_log().empty());
}

TEST_F(GameExportCommand, AltTwoSavesEachMeshWithoutWires) {
    // Each expected mesh is built with wire_flag 0, then the object is rebuilt with wire_flag 1,
    // so the command starts from wired meshes and must restore them after saving.
    wire_flag = 1;
    std::vector<std::vector<uint8>> expected;
    for (int i = 0; i < object_count; i++) {
        wire_flag = 0;
        const sint16* end = build_object(i, nullptr);
        ByteWriter w;
        // build_object returns the end of the words it wrote; each word goes to the file as a
        // 16-bit value.
        for (const sint16* p = object_table[i].mesh.data(); p < end; p++) w.s16(*p);
        expected.push_back(w.buf);
        wire_flag = 1;
        build_object(i, nullptr);
    }
    // A copy of the wired mesh, compared after the command to show the save put the object's mesh
    // back.
    const MESH_BUFFER wired = object_table[0].mesh;
    command(SC_LALT, K_2, {"m0.ppm", "m1.ppm"});
    EXPECT_EQ(file("m0.ppm"), expected[0]);
    EXPECT_EQ(file("m1.ppm"), expected[1]);
    EXPECT_EQ(wire_flag, 1);
    EXPECT_EQ(object_table[0].mesh, wired);
    EXPECT_STREQ(status_line.text, "Mesh File Saved....");
}

TEST_F(GameExportCommand, AltTwoCancelSkipsThatObjectOnly) {
    // Escape at the first selector skips object 0, and the second selector still saves object 1.
    command(SC_LALT, K_2, {nullptr, "m1.ppm"});
    EXPECT_TRUE(file("m0.ppm").empty());
    EXPECT_FALSE(file("m1.ppm").empty());
}

TEST_F(GameExportCommand, AltThreeSavesTheBones) {
    std::vector<uint8> expected;
    build_bones_prog(expected);
    command(SC_LALT, K_3, {"walk.ppb"});
    // Sixteen bytes for every object but one: with the two-object figure, one 16-byte record.
    EXPECT_EQ(file("walk.ppb").size(), size_t(object_count - 1) * 16);
    EXPECT_EQ(file("walk.ppb"), expected);
    EXPECT_STREQ(status_line.text, "Bones File Saved....");
}

TEST_F(GameExportCommand, KeySSavesTheTextWithCrLf) {
    std::vector<uint8> expected;
    build_anim_text(expected);
    command(0, K_S, {"anims.txt"});
    EXPECT_EQ(file("anims.txt"), expected);
    const std::vector<uint8> b = file("anims.txt");
    ASSERT_GE(b.size(), 2u);
    // The text must end in CR LF, so the second-to-last byte is the CR.
    EXPECT_EQ(b[b.size() - 2], '\r');
    EXPECT_STREQ(status_line.text, "Animation Text File Saved");
}

TEST_F(GameExportCommand, VeskSaveAndLoad) {
    // The file is always 1024 bytes, and byte 0 holds the step of animation 0.
    anim_table[0].interp_step = 3;
    menu(save_interpolation, "walk.vsk");
    std::vector<uint8> b = file("walk.vsk");
    ASSERT_EQ(b.size(), 1024u);
    EXPECT_EQ(b[0], 3);
    EXPECT_STREQ(status_line.text, "Vesk Interpolation File Saved");
    anim_table[0].interp_step = 0;
    menu(load_interpolation, "walk.vsk");
    EXPECT_EQ(anim_table[0].interp_step, 3);
    EXPECT_STREQ(status_line.text, "Vesk Interpolation File Loaded");
}

TEST_F(GameExportCommand, VeskOfOtherLengths) {
    // Twelve used animations at step 2, so the short file's effect on the ones past its end shows
    // as a change to 0.
    while (anim_count < 12) {
        anim_table[anim_count].used = 1;
        anim_table[anim_count].interp_step = 2;
        anim_count++;
    }
    // 10 bytes: the later animations get step 0, as the WAD build reads it.
    write_text(path("short.vsk"), std::string("\1\1\1\1\1\1\1\1\1\7", 10));
    menu(load_interpolation, "short.vsk");
    EXPECT_EQ(anim_table[0].interp_step, 1);
    EXPECT_EQ(anim_table[9].interp_step, 7);
    EXPECT_EQ(anim_table[10].interp_step, 0);
    EXPECT_EQ(anim_table[11].interp_step, 0);
    // 2000 bytes: the first 1024 count.
    write_text(path("long.vsk"), std::string(2000, '\4'));
    menu(load_interpolation, "long.vsk");
    EXPECT_EQ(anim_table[11].interp_step, 4);
    // Missing: the message, no step changes.
    clear_box_log();
    // Answers queued for the message boxes the failed load raises, so no box waits for input.
    for (int i = 0; i < 2; i++) box_script_answer(1);
    EXPECT_EQ(load_interpolation_file(path("none.vsk").c_str()), 0);
    EXPECT_EQ(anim_table[11].interp_step, 4);
    ASSERT_FALSE(box_log().empty());
    EXPECT_EQ(box_log().back(), "Couldn't Load Vesk Interpolation File");
}

TEST_F(GameExportCommand, AFolderAtEachTargetIsAnErrorAndTheOldFileStaysWhole) {
    struct { uint8 qualifier, key; int (*handler)(void*); const char* name, *saved; } cases[] = {
        {SC_LALT, K_1, nullptr, "t.ppa", "Anim File Saved...."},
        {SC_LALT, K_3, nullptr, "t.ppb", "Bones File Saved...."},
        {0, K_S, nullptr, "t.txt", "Animation Text File Saved"},
        {0, 0, save_interpolation, "t.vsk", "Vesk Interpolation File Saved"},
        {SC_LALT, K_2, nullptr, "t.ppm", "Mesh File Saved...."},
    };
    // The selector does not hand out a folder; the scripted answer does.
    auto run = [&](const auto& c) {
        // Answers for every error box a failed save may raise, so none of them blocks the run.
        for (int i = 0; i < 4; i++) box_script_answer(1);  // the error boxes
        headless_dialog_answer(path(c.name).c_str());
        // The mesh save asks once per object: the first gets the path and the second selector is
        // cancelled.
        if (c.key == K_2) headless_dialog_cancel();  // one answer per object
        if (c.handler) c.handler(nullptr);
        else command(c.qualifier, c.key, {});
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder sits where the file would go; after the attempt it must still be a folder, with
        // an error box and without the saved message.
        ASSERT_EQ(mkdir(path(c.name).c_str(), 0700), 0);
        clear_box_log();
        show_status("before");
        run(c);
        EXPECT_FALSE(box_log().empty());
        EXPECT_STRNE(status_line.text, c.saved);
        struct stat st;
        ASSERT_EQ(stat(path(c.name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        rmdir(path(c.name).c_str());

        // A write that fails leaves the old file as it was.
        write_text(path(c.name), "old file");
        clear_box_log();
        show_status("before");
        {
            // While FileSizeLimit is in scope the write fails partway; the 8-byte old file must
            // still read back whole, so the save must not cut the target short before its own
            // write succeeds.
            FileSizeLimit limit(4);
            ASSERT_TRUE(limit.ok());
            run(c);
        }
        EXPECT_FALSE(box_log().empty());
        EXPECT_STRNE(status_line.text, c.saved);
        std::vector<uint8> kept = file(c.name);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "old file");
        unlink(path(c.name).c_str());
    }
}

TEST_F(GameExportCommand, CtrlSImportsAnObjThroughTheSelector) {
    write_text(path("cube.obj"), "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
                                 "f 1 2 3 4\nf 8 7 6 5\nf 1 5 6 2\nf 2 6 7 3\nf 3 7 8 4\nf 5 1 4 8\n");
    // The view and panel areas are captured before the import, so both can be shown to have been
    // redrawn.
    const std::vector<uint8> view_before = screen_pixels(0, 10, 472, 496);
    const std::vector<uint8> panel_before = screen_pixels(32, 531, 199, 200);
    command(SC_LCTRL, K_S, {"cube.obj"});
    EXPECT_TRUE(box_log().empty()) << box_log().front();
    EXPECT_EQ(object_count, 1);
    EXPECT_EQ(object_table[0].vertex_count, 8);
    EXPECT_EQ(object_table[0].face_count, 6);
    EXPECT_DOUBLE_EQ(scale_factor, 250.0);
    EXPECT_STREQ(status_line.text, "Ready..............");
    // The view shows the cube in place of the figure; the panel was redrawn.
    EXPECT_NE(screen_pixels(0, 10, 472, 496), view_before);
    EXPECT_NE(screen_pixels(32, 531, 199, 200), panel_before);
    // The animation still poses the one object, and the saves still work.
    command(SC_LALT, K_1, {"cube.ppa"});
    // With the cube as the only object, each frame is 20 + 4 = 24 bytes.
    EXPECT_EQ(file("cube.ppa").size(), size_t(anim_table[0].frame_count) * (20 + 4));
}

// Typing past the end of the selector's name field: the name is refused
// ("Name too long"), nothing is written or loaded and the status line keeps
// what it said, for a save and for a load.
TEST_F(GameExportCommand, ANameLongerThanTheFieldSavesAndLoadsNothing) {
    // The field keeps 255 characters of this 304-character name, so a file of that kept name is
    // written first: the import must not load it and the text save must not overwrite it.
    const std::string typed = std::string(300, 'n') + ".TXT";
    struct Case {
        const char* what;
        uint8 qualifier, key;
    } cases[] = {
        {"SAVE ANIMATION TEXT (S)", 0, K_S},
        {"SG *.OBJ (Ctrl+S)", SC_LCTRL, K_S},
    };
    // What the field kept names a file: a mesh to import, and not to be overwritten.
    const std::string kept = std::string(255, 'n');
    const std::string cube = "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
                             "f 1 2 3 4\nf 8 7 6 5\n";
    write_text(path(kept), cube.c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_box_log();
        show_status("before");
        const sint32 objects = object_count, vertices = object_table[0].vertex_count;
        if (c.qualifier) headless_key_down(c.qualifier);
        headless_script_key(c.key);
        headless_script_idle(2);
        script_text(typed.c_str());
        headless_script_key(K_RETURN);  // refused, with its box
        headless_script_idle(2);
        headless_script_key(K_RETURN);  // the box's Okay
        headless_script_idle(2);
        headless_script_key(K_ESCAPE);  // the selector given up
        headless_script_idle(2);
        EXPECT_EQ(run_script(), -1);
        if (c.qualifier) headless_key_up(c.qualifier);
        bool said = false;
        // The refusal box's text starts with these 16 characters.
        for (const std::string& b : box_log()) said |= b.compare(0, 16, "  Name too long\n") == 0;
        EXPECT_TRUE(said);
        EXPECT_STREQ(status_line.text, "before");
        EXPECT_EQ(object_count, objects);
        EXPECT_EQ(object_table[0].vertex_count, vertices);
        EXPECT_EQ(read_bytes(path(kept)), std::vector<uint8>(cube.begin(), cube.end()));
        // Both spellings of the extension are checked, so no text file of the kept name is written
        // under either.
        for (const std::string& name : {kept + ".TXT", kept + ".txt"}) {
            struct stat st {};
            EXPECT_NE(stat(path(name).c_str(), &st), 0) << "nothing written";
        }
    }
}

TEST_F(GameExportCommand, AltTwoCancelledForEveryObjectSaysNothingWasSaved) {
    // With every selector cancelled the status says nothing was saved; one saved object is enough
    // for the saved message.
    command(SC_LALT, K_2, {nullptr, nullptr});
    EXPECT_TRUE(file("m0.ppm").empty());
    EXPECT_STREQ(status_line.text, "Mesh Files Not Saved");
    command(SC_LALT, K_2, {nullptr, "m1.ppm"});
    EXPECT_STREQ(status_line.text, "Mesh File Saved....");
}

TEST_F(GameExportCommand, CtrlLImportsAnAsc) {
    write_text(path("tri.asc"), "Tri-mesh, Vertices: 3     Faces: 1\nVertex list:\nVertex 0: X:0 Y:0 Z:0\n"
                                "Vertex 1: X:100 Y:0 Z:0\nVertex 2: X:0 Y:0 Z:50\nFace list:\nFace 0: A:0 B:1 C:2\n");
    command(SC_LCTRL, 0x26, {"tri.asc"});
    EXPECT_EQ(object_count, 1);
    EXPECT_EQ(object_table[0].face_count, 1);
    EXPECT_DOUBLE_EQ(scale_factor, 5.0);
}

}  // namespace
