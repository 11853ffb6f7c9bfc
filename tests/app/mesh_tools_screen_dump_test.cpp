// The F12 screen dump: numbered files, the view at 640 by 480 drawn off the
// screen, the failures, and the file as other programs read it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/view_fixture.h"
#include "textures/textures.h"

namespace {

// SOURCE holds the source tree root from the KINETOR_SOURCE_DIR macro; PILLOW is the shell prefix
// for the Python helper script, and tests append a sub-command and its arguments to it.
const std::string SOURCE = KINETOR_SOURCE_DIR;
const std::string PILLOW = "/usr/bin/python3 " + SOURCE + "/tests/textures/pillow_tool.py";

// Reads the whole file as bytes and turns them into a string, so a test can compare a file's
// content with the text it wrote there.
std::string text_of(const std::string& path) {
    const std::vector<uint8> bytes = read_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// stat follows symbolic links, so a link whose target is missing counts as absent here; the tests
// that must see such a link itself use lstat or readlink instead.
bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Each test starts with the demo model in the view, bounds drawn as boxes, a side selected, bounds
// measured and the view drawn once, so the screen already shows what a dump must capture.
class ScreenDump : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        build_demo_model();
        demo_view_settings();
        bounds_display_mode = BOUNDS_BOXES;
        selected_side = SIDE_Y_MAX;
        measure_object_bounds();
        print_objects();
    }
    // The stderr redirect into the test folder keeps a failing tool's message in stderr.txt; the
    // value is std::system's raw status, which is 0 only when the shell ran and the command exited
    // with 0.
    int run(const std::string& command) { return std::system((command + " 2>" + path("stderr.txt")).c_str()); }

    // What the view shows at 640 by 480 when drawn on the screen itself, with
    // the panel off as it is for the dump.
    std::vector<uint8> view_drawn_on_screen() {
        // Saves the view rectangle, display mode and viewport, draws the view alone at 640 by 480,
        // copies those pixels, then puts every value back and redraws; the copy is the reference a
        // dump file must equal pixel for pixel.
        const sint32 x = view_x, y = view_y, w = view_width, h = view_height, mode = display_mode;
        const VIEWPORT saved = save_viewport();
        display_mode = 3;
        view_x = 0, view_y = 0, view_width = 640, view_height = 480;
        set_viewport(0, 0, 640, 480, 32, 30000, field_of_view, current_screen->width, current_screen->pixels);
        print_objects();
        std::vector<uint8> drawn = screen_pixels(0, 0, 640, 480);
        // Globals first, then the viewport, then a redraw: the screen still holds the 640 by 480
        // drawing until print_objects repaints the normal layout.
        view_x = x, view_y = y, view_width = w, view_height = h, display_mode = mode;
        restore_viewport(saved);
        print_objects();
        return drawn;
    }
    // The screen above the status line.
    std::vector<uint8> screen_above_status() { return screen_pixels(0, 0, 1024, 768 - 12); }
    // A refusal from read_pcx is recorded with its reason, but the image is still returned, so the
    // caller's own size checks report the failure too.
    PCX_IMAGE read_dump(const std::string& name) {
        PCX_IMAGE image;
        IMAGE_REFUSAL why;
        const std::vector<uint8> bytes = read_bytes(path(name));
        EXPECT_EQ(read_pcx(bytes.data(), bytes.size(), image, why), 1) << why.text;
        return image;
    }
};

TEST(DumpFileName, CounterDigitsGoIntoCharactersSixToEight) {
    const struct { sint32 counter; const char* name; } table[] = {
        {0, "edit0000.pcx"}, {1, "edit0001.pcx"}, {42, "edit0042.pcx"}, {999, "edit0999.pcx"}};
    for (const auto& row : table) {
        char name[DUMP_NAME_SIZE];
        dump_file_name(row.counter, name);
        EXPECT_STREQ(name, row.name) << row.counter;
    }
}

// The counter starts at 0 and is raised before naming, so the first dump writes edit0001 and the
// second leaves the counter at 2. From 999 the next number wraps to 1, never to 1000 or 0.
TEST_F(ScreenDump, DumpsAreNumberedAndTheThousandthIsOneAgain) {
    dump_screen_pcx();
    EXPECT_TRUE(exists(path("edit0001.pcx")));
    EXPECT_STREQ(status_line.text, " PCX Dump completed!!");
    dump_screen_pcx();
    EXPECT_TRUE(exists(path("edit0002.pcx")));
    EXPECT_EQ(bounds_display.dump_counter, 2);

    // edit0001 must be removed first: the dump skips names in use, so with edit0001 and edit0002
    // both present the wrapped dump would land on edit0003.
    ASSERT_EQ(std::remove(path("edit0001.pcx").c_str()), 0);
    bounds_display.dump_counter = 999;
    dump_screen_pcx();
    EXPECT_EQ(bounds_display.dump_counter, 1);
    EXPECT_TRUE(exists(path("edit0001.pcx")));
    EXPECT_FALSE(exists(path("edit1000.pcx")));
    EXPECT_FALSE(exists(path("edit0000.pcx")));
}

TEST_F(ScreenDump, HoldsTheViewAt640By480AndLeavesTheScreenAsItWas) {
    // Taken before the dump; view_drawn_on_screen restores the normal layout, so before is the
    // usual screen.
    const std::vector<uint8> expected = view_drawn_on_screen();
    const std::vector<uint8> before = screen_above_status();
    const VIEWPORT viewport_before = save_viewport();
    // Emptied so the presented log afterwards holds only what the dump itself showed in the
    // window.
    headless_clear_presented();

    dump_screen_pcx();

    // The whole screen but the status line is as it was (the view redrawn the same).
    EXPECT_TRUE(screen_above_status() == before);
    // The normal layout SetUp left: hi-res mode and the view at 0,10, 472 by 496.
    EXPECT_EQ(display_mode, DISPLAY_HIRES);
    EXPECT_EQ(view_x, 0);
    EXPECT_EQ(view_y, 10);
    EXPECT_EQ(view_width, 472);
    EXPECT_EQ(view_height, 496);
    EXPECT_EQ(editor_settings.view_target, nullptr);
    EXPECT_EQ(viewport.origin, viewport_before.origin);
    EXPECT_EQ(viewport.width, viewport_before.width);
    EXPECT_EQ(viewport.pitch, viewport_before.pitch);
    EXPECT_EQ(viewport.focal_length, viewport_before.focal_length);
    // Nothing presented but what a plain redraw and a status text present.
    std::vector<PRESENTED_RECT> dumped = headless_presented();
    headless_clear_presented();
    print_objects();
    show_status(" PCX Dump completed!!");
    const std::vector<PRESENTED_RECT> plain = headless_presented();
    // Each rectangle the dump presented must be pointer-sized (at most 16 by 24) or exactly match
    // one that a plain redraw plus the status text presents, so the off-screen 640 by 480 drawing
    // never reaches the window.
    for (const PRESENTED_RECT& r : dumped) {
        bool known = r.width <= 16 && r.height <= 24;  // the pointer
        for (const PRESENTED_RECT& q : plain)
            known = known || (r.x == q.x && r.y == q.y && r.width == q.width && r.height == q.height);
        EXPECT_TRUE(known) << r.x << "," << r.y << " " << r.width << "x" << r.height;
    }

    // The file must be 640 by 480, carry game_palette unchanged and hold exactly the pixels drawn
    // on screen earlier.
    const PCX_IMAGE image = read_dump("edit0001.pcx");
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    EXPECT_EQ(std::memcmp(image.palette, game_palette, PALETTE_BYTES), 0);
    EXPECT_TRUE(image.pixels == expected);
    // The dump shows the model, not an empty view.
    size_t background = 0;
    // At least a tenth of the pixels must differ from the view colour: of 307200 pixels, at most
    // 276479 may be background.
    for (uint8 p : image.pixels) background += p == view_colour;
    EXPECT_LT(background, image.pixels.size() * 9 / 10);
}

// With vertex numbers drawn, the screen above the status line must be byte-identical after the
// dump, so nothing the dump draws for its image is left on the screen.
TEST_F(ScreenDump, VertexNumbersStayOffTheScreenDuringTheDump) {
    vertex_numbers = 1;
    print_objects();
    const std::vector<uint8> before = screen_above_status();
    dump_screen_pcx();
    EXPECT_TRUE(screen_above_status() == before);
}

// With memory_state.refuse_in at 1 the dump's allocation is refused. It reports that and leaves
// everything alone: counter still 0, no redraw counted, no file, screen unchanged.
TEST_F(ScreenDump, RefusedMemoryIsReportedAndChangesNothing) {
    const std::vector<uint8> before = screen_above_status();
    const sint32 redraws = view3d.redraws;
    memory_state.refuse_in = 1;
    dump_screen_pcx();
    EXPECT_STREQ(status_line.text, "Cant Alloc Mem for Screen Dump!");
    EXPECT_EQ(bounds_display.dump_counter, 0);
    EXPECT_EQ(view3d.redraws, redraws);
    EXPECT_FALSE(exists(path("edit0001.pcx")));
    EXPECT_TRUE(screen_above_status() == before);
}

TEST_F(ScreenDump, AFailedSaveIsReportedAndTheViewComesBack) {
    const std::vector<uint8> before = screen_above_status();
    // One queued answer for the file-error box; the log is cleared so the count of 1 below belongs
    // to this dump only.
    box_script_answer(1);
    clear_box_log();
    {
        // The name is taken, the write runs into the limit.
        FileSizeLimit limit(1000);
        // Stops the test if the limit could not be set, since the dump would then succeed and
        // every later check would mislead.
        ASSERT_TRUE(limit.ok());
        dump_screen_pcx();
    }
    EXPECT_STREQ(status_line.text, " PCX Saving Error");
    EXPECT_EQ(box_log().size(), 1u);  // the file error
    EXPECT_EQ(display_mode, DISPLAY_HIRES);
    EXPECT_EQ(editor_settings.view_target, nullptr);
    EXPECT_TRUE(screen_above_status() == before);
    // After the failed write the dump's output size is back to 0.
    EXPECT_EQ(pcx_output.size, 0);
    // Nothing is left under the name the dump took.
    EXPECT_FALSE(exists(path("edit0001.pcx")));
    // The next dump goes on to the next number.
    dump_screen_pcx();
    // The failed attempt used number 1, so the retry writes edit0002 once the limit is gone.
    EXPECT_STREQ(status_line.text, " PCX Dump completed!!");
    EXPECT_TRUE(exists(path("edit0002.pcx")));
}

// What an earlier run, another program or the artist left under a dump's
// name is kept as it was; the dump takes the next name nothing holds.
TEST_F(ScreenDump, NamesInUseAreKeptAndSkipped) {
    // Every kind of entry holds its name: a file, a directory, a link to nowhere and a link to a
    // file. Only edit0005 is free below edit0006, so the first dump takes 5, the second passes 6
    // to 7, and a counter reset to 0 searches from edit0001 again and lands on 8.
    write_text(path("edit0001.pcx"), "an earlier run's dump");
    ASSERT_EQ(::mkdir(path("edit0002.pcx").c_str(), 0700), 0);
    // exists reports this link absent because its target is missing, yet the dump must still treat
    // the name as taken.
    ASSERT_EQ(::symlink("elsewhere/lost.pcx", path("edit0003.pcx").c_str()), 0);  // leads nowhere
    write_text(path("kept.pcx"), "the link's own file");
    ASSERT_EQ(::symlink("kept.pcx", path("edit0004.pcx").c_str()), 0);
    write_text(path("edit0006.pcx"), "the artist's own");

    dump_screen_pcx();
    EXPECT_STREQ(status_line.text, " PCX Dump completed!!");
    EXPECT_EQ(bounds_display.dump_counter, 5);
    EXPECT_EQ(read_dump("edit0005.pcx").width, 640);
    // The same run counts on past the next file in use.
    dump_screen_pcx();
    EXPECT_EQ(bounds_display.dump_counter, 7);
    EXPECT_EQ(read_dump("edit0007.pcx").width, 640);
    // As after a restart in the same folder.
    bounds_display.dump_counter = 0;
    dump_screen_pcx();
    EXPECT_EQ(bounds_display.dump_counter, 8);
    EXPECT_TRUE(exists(path("edit0008.pcx")));

    EXPECT_EQ(text_of(path("edit0001.pcx")), "an earlier run's dump");
    struct stat st;
    ASSERT_EQ(::lstat(path("edit0002.pcx").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // readlink adds no terminator, so the buffer starts zeroed and readlink may fill all but its
    // last byte.
    char target[64] = {};
    ASSERT_GT(::readlink(path("edit0003.pcx").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "elsewhere/lost.pcx");
    // The link's target folder was not created through the link.
    EXPECT_FALSE(exists(path("elsewhere")));
    ASSERT_EQ(::lstat(path("edit0004.pcx").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(text_of(path("kept.pcx")), "the link's own file");
    EXPECT_EQ(text_of(path("edit0006.pcx")), "the artist's own");
}

// A folder where no name can be made (here one removed under the editor)
// stops at the first name with the file error; the counter stays.
TEST_F(ScreenDump, AFolderThatTakesNoFileIsReportedOnce) {
    // Entering a directory and removing it leaves a working directory in which the dump cannot
    // create its first name.
    ASSERT_EQ(::mkdir(path("gone").c_str(), 0700), 0);
    ASSERT_EQ(::chdir(path("gone").c_str()), 0);
    ASSERT_EQ(::rmdir(path("gone").c_str()), 0);
    box_script_answer(1);
    clear_box_log();
    dump_screen_pcx();
    // Back to the test folder straight away, so the remaining checks and teardown run there.
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    EXPECT_STREQ(status_line.text, " PCX Saving Error");
    EXPECT_EQ(box_log().size(), 1u);
    // Unlike the size-limit failure, where number 1 was used, a name that cannot be created leaves
    // the counter at 0.
    EXPECT_EQ(bounds_display.dump_counter, 0);
    EXPECT_EQ(editor_settings.view_target, nullptr);
}

// The counter wraps from 999 to 1 as before, still past the names in use.
TEST_F(ScreenDump, TheWrapSkipsNamesInUseToo) {
    // From 998 the counter tries 999 (held), wraps to 1 (held) and ends on 2; both held files keep
    // their text.
    write_text(path("edit0999.pcx"), "999");
    write_text(path("edit0001.pcx"), "1");
    bounds_display.dump_counter = 998;
    dump_screen_pcx();
    EXPECT_EQ(bounds_display.dump_counter, 2);
    EXPECT_TRUE(exists(path("edit0002.pcx")));
    EXPECT_EQ(text_of(path("edit0999.pcx")), "999");
    EXPECT_EQ(text_of(path("edit0001.pcx")), "1");
}

// All 999 names hold files. The dump must create nothing, keep the counter at 41 and the screen as
// it was, and leave each file holding its own name as text.
TEST_F(ScreenDump, EveryNameInUseWritesNothingAndSaysSo) {
    for (int n = 1; n <= 999; n++) {
        char name[DUMP_NAME_SIZE];
        dump_file_name(n, name);
        write_text(path(name), name);
    }
    bounds_display.dump_counter = 41;
    // Counts directory entries, so even a temporary file left behind by the dump would show up.
    const auto entries = [this] {
        return std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator());
    };
    const size_t entries_before = entries();
    const std::vector<uint8> before = screen_above_status();
    dump_screen_pcx();
    EXPECT_STREQ(status_line.text, DUMP_NAMES_IN_USE);
    // Pins the message text itself as well as its use.
    EXPECT_STREQ(DUMP_NAMES_IN_USE, "Screen Dump Not Saved: edit0001.pcx to edit0999.pcx All In Use");
    EXPECT_EQ(bounds_display.dump_counter, 41);
    EXPECT_TRUE(screen_above_status() == before);
    EXPECT_EQ(editor_settings.view_target, nullptr);
    EXPECT_EQ(entries(), entries_before);
    for (int n = 1; n <= 999; n++) {
        char name[DUMP_NAME_SIZE];
        dump_file_name(n, name);
        EXPECT_EQ(text_of(path(name)), name);
    }
}

// Dispatching key code 0x58 through key_table must report the key handled and write the first
// dump.
TEST_F(ScreenDump, TheKeyRunsTheDump) {
    ASSERT_EQ(dispatch_key(key_table, 0, 0x58), 1);
    EXPECT_TRUE(exists(path("edit0001.pcx")));
}

TEST_F(ScreenDump, PillowAndImageMagickReadTheDump) {
    const std::vector<uint8> expected = view_drawn_on_screen();
    dump_screen_pcx();
    const std::string file = path("edit0001.pcx");

    // The path is wrapped in single quotes for the shell. Pillow's output is the text header, 768
    // palette bytes, then one palette index per pixel.
    ASSERT_EQ(run(PILLOW + " decode '" + file + "' " + path("pillow.out") + " PCX"), 0);
    const std::vector<uint8> out = read_bytes(path("pillow.out"));
    const std::string head = "OK P 640 480\n";
    // Checked before reading, so the palette and index slices never run past the output.
    ASSERT_GE(out.size(), head.size() + 768);
    ASSERT_EQ(std::string(out.begin(), out.begin() + head.size()), head);
    const uint8* palette = out.data() + head.size();
    // The file stores 8-bit colour: each 6-bit game_palette value times 4, for example 63 becomes
    // 252.
    for (int i = 0; i < PALETTE_BYTES; i++) ASSERT_EQ(palette[i], uint8(game_palette[i] * 4)) << i;
    const std::vector<uint8> indices(out.begin() + head.size() + 768, out.end());
    EXPECT_TRUE(indices == expected);

    // ImageMagick must report the same size.
    ASSERT_EQ(run("/usr/bin/identify -format '%w %h' '" + file + "' > " + path("identify.txt")), 0);
    const std::vector<uint8> size = read_bytes(path("identify.txt"));
    EXPECT_EQ(std::string(size.begin(), size.end()), "640 480");
    // Raw 8-bit RGB for 640 by 480 is 921600 bytes.
    ASSERT_EQ(run("/usr/bin/convert '" + file + "' -depth 8 rgb:" + path("magick.rgb")), 0);
    const std::vector<uint8> rgb = read_bytes(path("magick.rgb"));
    ASSERT_EQ(rgb.size(), size_t(640) * 480 * 3);
    bool same = true;
    // Each converted pixel must be the Pillow palette entry of its index, so both readers agree on
    // palette and pixels.
    for (size_t i = 0; i < indices.size() && same; i++)
        for (int c = 0; c < 3; c++) same = same && rgb[3 * i + c] == palette[3 * indices[i] + c];
    EXPECT_TRUE(same);
}

}  // namespace
