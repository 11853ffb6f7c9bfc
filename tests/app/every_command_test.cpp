// Every command of the program, run once headless on a loaded model: each
// menu item, panel entry, key row, click-table row and gadget of the main
// screen, the lo-res view and the animation editor screen. Questions, lists
// and file requests are answered Cancel and modal loops get their way out.
// A command that says "Not available yet", one that
// hangs (its script runs out) or one that crashes fails the test.
// Run again with the real file selector, every file command shows it with an
// empty name field, and a name typed into it is the name chosen; every
// command that writes the chosen file asks before it replaces one, and no
// load asks.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <dirent.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "app/view_fixture.h"
#include "anim_editor/anim_editor.h"
#include "anim_editor/anim_editor_screen.h"
#include "files/files.h"
#include "support/screen/demo_model.h"

namespace {

const uint8 SC_ESCAPE = 0x01, SC_F3 = 0x3D, SC_F4 = 0x3E;

enum SCREEN_KIND { MAIN_SCREEN, LORES_SCREEN, ANIM_SCREEN };

struct COMMAND {
    std::string name;
    SCREEN_KIND screen;
    HANDLER handler = nullptr;      // menus, panels, gadgets
    void (*action)() = nullptr;     // key and click-table rows
    GADGET* gadget = nullptr;
    sint32 state = -1;              // click-table row
    int buttons = 0;
};

// What the file selector had when a command opened it and it was left.
struct SELECTOR_OPENING {
    std::string command, title, given, name_left;
    int result;
    bool saves;       // the command asked it as a save
};
std::vector<SELECTOR_OPENING> openings;
std::string opening_command;

int recording_selector(const char* title, char* path) {
    SELECTOR_OPENING o{opening_command, title, path, "", 0, files_state.request_saves};
    o.result = file_selector(title, path);
    o.name_left = file_selector_state.name_text;
    openings.push_back(o);
    return o.result;
}

bool file_exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Every file request of the program, and whether it writes the file chosen.
// A save's file that exists is named as the command writes it: the project's
// sections and the snapshot take their own extensions in capitals.
struct FILE_REQUEST_ROW {
    const char* title;
    bool saves;
    const char* existing = nullptr;  // the file a save replaces; null: the name typed
};
const FILE_REQUEST_ROW file_requests[] = {
    {"LOAD PROJECT", false}, {"SAVE PROJECT", true, "typed.RNG"}, {"IMPORT ANIMS", false},
    {"LOAD 3DS *.ASC FILE", false}, {"LOAD SG *.OBJ FILE", false}, {"OVERLAY PALETTE", false},
    {"LOAD 3DS *.PDM FILE", false}, {"OVERLAY *.PDM FILE", false}, {"LOAD 3DS *.PDA FILE", false},
    {"LOAD TEXTURE FILE", false}, {"SAVE ANIMS *.PPA", true}, {"SAVE MESH *.PPM", true},
    {"SAVE BONES *.PPB", true}, {"LOAD VESK *.VSK", false}, {"SAVE VESK *.VSK", true},
    {"SAVE RAW TEXTURE", true}, {"PRO SAVE TEXTURE INFO ", true}, {"SAVE RAW PALETTE", true},
    {"Load WAD Script", false}, {"Load DEFAULT Script", false}, {"SAVE GLOBAL MESH", true},
    {"SAVE ANIM POINTS", true}, {"SAVE ANIMATION TEXT *.TXT", true}, {"SNAPSHOT TO PCX", true, "typed.PCX"},
};

// The name typed for a request: "typed." and its filter's extension.
std::string typed_name(const std::string& title, const std::string& given) {
    std::string extension, description;
    file_dialog_filter(title.c_str(), given.c_str(), description, extension);
    std::string typed = "typed." + (extension.empty() ? std::string("txt") : extension);
    for (char& ch : typed) ch = char(std::tolower(uint8(ch)));
    return typed;
}

// The names in the folder that start "typed" in any letter case, with their bytes.
std::vector<std::pair<std::string, std::vector<uint8_t>>> typed_files(const std::string& folder) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (strncasecmp(e->d_name, "typed", 5) == 0)
                out.emplace_back(e->d_name, read_bytes(folder + "/" + e->d_name));
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

class EveryCommand : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        load_model();
    }
    // A textured figure with an animation and a texture page: what an artist
    // has loaded.
    void load_model() {
        reset_object_model();
        build_textured_figure(4, 200);
        add_figure_animation(0, 12);
        lend_pattern_page(TEXTURE_CORNER{0, 0}, TEXTURE_CORNER{32, 32});
        std::snprintf(base_name, sizeof base_name, "%s", project_base);
        print_objects();
    }
    bool real_selector = false;
    const char* project_base = "*";
    // With the real selector: a name typed into the first request, and the
    // answer to an overwrite question (-1: none expected).
    std::string typed_first;
    int overwrite_answer = -1;
    std::vector<COMMAND> menu_commands(const MENU* menu, SCREEN_KIND screen) {
        std::vector<COMMAND> out;
        for (; menu; menu = menu->next)
            for (const MENU_ITEM* item = menu->items; item; item = item->next)
                if (item->handler) out.push_back(COMMAND{item->text, screen, item->handler});
        return out;
    }
    std::vector<COMMAND> panel_commands(const PANEL_TITLE* titles, int count, SCREEN_KIND screen) {
        std::vector<COMMAND> out;
        for (int t = 0; t < count; t++)
            for (int e = 0; e < titles[t].entry_count; e++)
                if (titles[t].entries[e].handler)
                    out.push_back(COMMAND{std::string(titles[t].text) + " " + titles[t].entries[e].text, screen,
                                          titles[t].entries[e].handler});
        return out;
    }
    // Puts the screen the command lives on in place, with the model fresh.
    void enter(SCREEN_KIND screen) {
        if (anim_editor_active) {
            anim_editor_active = 0;
        }
        setup_hiresstuff(current_screen);
        load_model();
        if (screen == LORES_SCREEN) setup_loresstuff(current_screen);
        if (screen == ANIM_SCREEN) {
            setup_anim_editor_screen(current_screen);
            anim_editor_active = 1;
            print_objects();
        }
    }
    // Cancel for every question, list and file request (Escape in the real
    // selector); Escape for the number boxes and lists; F3 out of the animation editor; idle polls for
    // waits.
    void script_ways_out() {
        if (!typed_first.empty()) {
            if (overwrite_answer >= 0) box_script_answer(overwrite_answer);
            script_text(typed_first.c_str());
            headless_script_key(0x1C);
            headless_script_idle(2);
        }
        for (int i = 0; i < 40; i++) box_script_answer(0);
        if (!real_selector)
            for (int i = 0; i < 6; i++) headless_dialog_cancel();
        for (int i = 0; i < (real_selector ? 6 : 3); i++) {
            headless_script_idle(3);
            headless_script_key(SC_ESCAPE);
        }
        // F4 opens the animation editor over the lo-res view, F3 leaves it
        // for the main screen: that ends both loops.
        headless_script_idle(3);
        headless_script_key(SC_F4);
        headless_script_idle(3);
        headless_script_key(SC_F3);
        headless_script_idle(3);
        // The players stop at the right button.
        headless_script_pointer(236, 258);
        headless_script_hold(2, 2);
        headless_script_idle(12);
    }
    void drain() {
        while (headless_script_remaining() > 0) read_mouse();
        flush_key_queue();
        requester_state.box_answers.clear();
        mouse_buttons = 0;
    }
    // Runs one command; an empty string when it did its work.
    std::string run(const COMMAND& c) {
        enter(c.screen);
        show_status("-");
        script_ways_out();
        mouse_x = 236, mouse_y = 258, mouse_buttons = sint16(c.buttons);
        event = EVENT{};
        event.x = mouse_x, event.y = mouse_y;
        event.gadget = c.gadget;
        event.handler = c.handler;
        if (c.state >= 0) editor_state = c.state;
        std::string fault;
        try {
            if (c.handler) c.handler(&event);
            if (c.action) c.action();
        } catch (const ScriptExhausted&) {
            fault = std::string("hangs: its modal loop never ended; status ") + status_line.text +
                    " display " + std::to_string(display_mode) + " boxes " + std::to_string(box_log().size());
        } catch (const EditorExit&) {
            fault = "quit the editor";
        }
        mouse_buttons = 0;
        drain();
        if (fault.empty() && std::strcmp(status_line.text, "Not available yet") == 0) fault = "says Not available yet";
        return fault;
    }
    // Every command of every screen, in a fixed order.
    std::vector<COMMAND> every_command() {
        std::vector<COMMAND> commands;
        MAIN_LAYOUT& l = main_layout();
        for (const COMMAND& c : menu_commands(&l.main_menu, MAIN_SCREEN)) commands.push_back(c);
        for (const COMMAND& c : panel_commands(l.titles, PANEL_TITLES, MAIN_SCREEN)) commands.push_back(c);
        for (int g = 0; g < MAIN_GADGETS; g++)
            if (l.gadgets[g].handler)
                commands.push_back(COMMAND{"main gadget " + std::to_string(g), MAIN_SCREEN, l.gadgets[g].handler,
                                           nullptr, &l.gadgets[g]});
        for (const COMMAND& c : menu_commands(&l.lores_menu, LORES_SCREEN)) commands.push_back(c);
        ANIM_LAYOUT& a = anim_layout();
        for (const COMMAND& c : menu_commands(&a.menu, ANIM_SCREEN)) commands.push_back(c);
        for (const COMMAND& c : panel_commands(&a.title, 1, ANIM_SCREEN)) commands.push_back(c);
        for (int g = 0; g < ANIM_GADGETS; g++)
            if (anim_gadget(g).handler)
                commands.push_back(COMMAND{"anim gadget " + std::to_string(g), ANIM_SCREEN, anim_gadget(g).handler,
                                           nullptr, &anim_gadget(g)});
        const char* key_names[] = {"/", "key S", "V", "Escape", "Q", "Z", "X", "C", "Delete", "Page Down",
                                   "Home", "End", "Right", "Left", "Up", "Down", "F3", "F4", "comma",
                                   "full stop", "L", "B", "P", "O", "Space", "J", "F1", "numeric +", "minus", "F12"};
        for (int k = 0; key_table[k].handler; k++) {
            const std::string name =
                k < int(sizeof key_names / sizeof *key_names) ? key_names[k] : "key row " + std::to_string(k);
            for (SCREEN_KIND s : {MAIN_SCREEN, LORES_SCREEN, ANIM_SCREEN}) {
                COMMAND c{name, s};
                c.action = key_table[k].handler;
                commands.push_back(c);
            }
        }
        for (int s = 0; s < STATE_TABLE_ROWS; s++)
            for (int side = 0; side < 2; side++) {
                const KEY_HANDLER h = side ? state_table[s].right : state_table[s].left;
                if (!h) continue;
                COMMAND c{"state " + std::to_string(s) + (side ? " right" : " left"), MAIN_SCREEN};
                c.action = h;
                c.state = s;
                c.buttons = side ? 2 : 1;
                commands.push_back(c);
            }
        return commands;
    }
    // Every command once with the real selector, Escape in each request:
    // what each request showed goes to openings.
    void record_openings() {
        real_selector = true;
        project_base = "robot";
        set_file_dialog_provider(recording_selector);
        openings.clear();
        write_text(path("objects.h"), "#define OBJECT_VERSION 7\nenum object_types {\n\tROBOT,\n\tLAST,\n};\n"
                                      "enum static_types {\n\tTREE,\n};\n");
        for (const COMMAND& c : every_command()) {
            SCOPED_TRACE(c.name);
            std::snprintf(shell.remembered_folder, PATH_CAPACITY, "%s", dir.c_str());
            shell.remembered_folder_set = true;
            opening_command = c.name;
            EXPECT_EQ(run(c), "") << c.name;
        }
        set_file_dialog_provider(file_selector);
    }
    const SELECTOR_OPENING* first_opening(const char* title) {
        for (const SELECTOR_OPENING& o : openings)
            if (o.title == title) return &o;
        return nullptr;
    }
    const COMMAND* command_named(const std::vector<COMMAND>& commands, const std::string& name) {
        for (const COMMAND& c : commands)
            if (c.name == name) return &c;
        return nullptr;
    }
};

TEST_F(EveryCommand, EveryCommandOfEveryScreenRunsOnce) {
    const std::vector<COMMAND> commands = every_command();
    ASSERT_GT(commands.size(), 200u);

    int ran = 0;
    for (const COMMAND& c : commands) {
        SCOPED_TRACE(c.name);
        const std::string fault = run(c);
        EXPECT_EQ(fault, "") << c.name;
        ran++;
    }
    EXPECT_GT(ran, 200);
}

// The name field starts empty whatever the caller put in the path (the
// project's base name and the command's extension once a project is loaded),
// so a typed name is chosen as it was typed. Every save request comes as a
// save, and no load.
TEST_F(EveryCommand, EveryFileCommandOpensTheSelectorWithAnEmptyName) {
    record_openings();
    // Every file command's request came to the selector, as a save or a load.
    for (const FILE_REQUEST_ROW& row : file_requests) {
        SCOPED_TRACE(row.title);
        EXPECT_NE(first_opening(row.title), nullptr);
        for (const SELECTOR_OPENING& o : openings)
            if (o.title == row.title) {
                EXPECT_EQ(o.saves, row.saves) << o.command;
            }
    }
    for (const SELECTOR_OPENING& o : openings)
        EXPECT_TRUE(std::any_of(std::begin(file_requests), std::end(file_requests),
                                [&](const FILE_REQUEST_ROW& row) { return o.title == row.title; }))
            << o.command << ": " << o.title << " is not in the table";
    bool prefilled = false;
    for (const SELECTOR_OPENING& o : openings) {
        SCOPED_TRACE(o.command + ": " + o.title + " given " + o.given);
        prefilled = prefilled || o.given.find("robot.") != std::string::npos;
        EXPECT_EQ(o.name_left, "");
        EXPECT_EQ(o.result, 0);  // Escape
    }
    EXPECT_TRUE(prefilled);

    // Each opening again, with a name typed and Return.
    for (const SELECTOR_OPENING& o : openings) {
        SCOPED_TRACE(o.command + ": " + o.title + " given " + o.given);
        std::snprintf(shell.remembered_folder, PATH_CAPACITY, "%s", dir.c_str());
        const std::string typed = typed_name(o.title, o.given);
        script_text(typed.c_str());
        headless_script_key(0x1C);
        headless_script_idle(2);
        char buffer[PATH_CAPACITY];
        std::snprintf(buffer, sizeof buffer, "%s", o.given.c_str());
        ASSERT_EQ(file_selector(o.title.c_str(), buffer), 1);
        EXPECT_STREQ(buffer, path(typed).c_str());
        drain();
    }
}

// Every file command through the real selector, with a name typed that
// exists. A save asks, naming the file; after No (and then Escape) that file
// and every other "typed" file are as they were; after Yes it is replaced.
// A load never asks.
TEST_F(EveryCommand, EverySaveAsksBeforeReplacingAFileAndNoLoadAsks) {
    record_openings();
    real_selector = true;
    const std::vector<COMMAND> commands = every_command();
    const std::vector<uint8_t> old_bytes = {'o', 'l', 'd', '!'};
    for (const FILE_REQUEST_ROW& row : file_requests) {
        SCOPED_TRACE(row.title);
        const SELECTOR_OPENING* o = first_opening(row.title);
        ASSERT_NE(o, nullptr);
        const COMMAND* c = command_named(commands, o->command);
        ASSERT_NE(c, nullptr);
        const std::string typed = typed_name(o->title, o->given);
        const std::string existing = row.existing ? row.existing : typed;
        const std::string question = existing + " already exists.\nReplace it?";
        for (int answer : row.saves ? std::vector<int>{0, 1} : std::vector<int>{-1}) {
            SCOPED_TRACE(o->command + (answer == 0 ? ": No" : answer == 1 ? ": Yes" : ""));
            for (const auto& file : typed_files(dir)) ::unlink(path(file.first).c_str());
            write_bytes(path(existing), old_bytes);
            const auto before = typed_files(dir);
            std::snprintf(shell.remembered_folder, PATH_CAPACITY, "%s", dir.c_str());
            shell.remembered_folder_set = true;
            clear_box_log();
            typed_first = typed;
            overwrite_answer = answer;
            EXPECT_EQ(run(*c), "");
            typed_first.clear();
            overwrite_answer = -1;
            const std::vector<std::string>& boxes = box_log();
            if (row.saves) {
                EXPECT_EQ(std::count(boxes.begin(), boxes.end(), question), 1);
            } else {
                for (const std::string& text : boxes) EXPECT_EQ(text.find("already exist"), std::string::npos) << text;
            }
            if (answer == 1) {
                EXPECT_NE(read_bytes(path(existing)), old_bytes);
            } else {
                EXPECT_EQ(typed_files(dir), before);
            }
        }
    }
    // A project whose one section on disk has another letter case asks too.
    const SELECTOR_OPENING* o = first_opening("SAVE PROJECT");
    ASSERT_NE(o, nullptr);
    for (const auto& file : typed_files(dir)) ::unlink(path(file.first).c_str());
    write_bytes(path("Typed.inf"), old_bytes);
    clear_box_log();
    typed_first = "typed.prk";
    overwrite_answer = 0;
    EXPECT_EQ(run(*command_named(commands, o->command)), "");
    typed_first.clear();
    overwrite_answer = -1;
    EXPECT_EQ(std::count(box_log().begin(), box_log().end(), "Typed.inf already exists.\nReplace it?"), 1);
    EXPECT_EQ(typed_files(dir), (std::vector<std::pair<std::string, std::vector<uint8_t>>>{{"Typed.inf", old_bytes}}));
}

// The two the artist met: SAVE BONES with "bones.ppb" typed writes bones.ppb,
// Ctrl+L with "cube.asc" typed looks for cube.asc.
TEST_F(EveryCommand, TypedNameIsTheFileSavedOrLoaded) {
    const uint8 SC_RETURN = 0x1C;
    std::snprintf(shell.remembered_folder, PATH_CAPACITY, "%s", dir.c_str());
    shell.remembered_folder_set = true;

    std::snprintf(base_name, sizeof base_name, "robot");
    script_text("bones.ppb");
    headless_script_key(SC_RETURN);
    headless_script_idle(2);
    save_bones_prog(nullptr);
    drain();
    EXPECT_TRUE(file_exists(path("bones.ppb")));
    EXPECT_FALSE(file_exists(path("robot.PPBbones.ppb")));

    std::snprintf(base_name, sizeof base_name, "walkproj");
    clear_box_log();
    box_script_answer(1);  // the file error
    box_script_answer(1);  // "Cant Load File!"
    script_text("cube.asc");
    headless_script_key(SC_RETURN);
    headless_script_idle(2);
    import_asc(nullptr);
    drain();
    ASSERT_EQ(box_log().size(), 2u);
    EXPECT_EQ(box_log()[0], "  No such file or directory\n" + path("cube.asc"));
}

}  // namespace
