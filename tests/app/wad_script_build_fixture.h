// Builds driven by a WAD script as the user starts them: make_wad in batch
// mode, the real program and Make Wad in the editor, over three saved
// projects and a sprite sheet.
#pragma once

#include "app/wad_fixture.h"
#include "wad/case_names.h"
#include "wad/program_run.h"
#include "wad/wad_script_fixture.h"
#include "wad/texture_optimiser.h"

#include <dirent.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>
#include <string>

// Why the users given cannot take part in a test, "" when they can: the
// programs and the folder the test folder is made in must be in their reach.
// A checkout, or a TMPDIR, below a folder closed to others keeps them out.
inline std::string out_of_reach(std::initializer_list<uid_t> users, const std::string& test_folder) {
    const std::string above = test_folder.substr(0, test_folder.rfind('/'));
    for (uid_t user : users) {
        const pid_t pid = fork();
        if (pid == 0) {
            if (setgroups(0, nullptr) != 0 || setresgid(user, user, user) != 0 || setresuid(user, user, user) != 0)
                _exit(3);
            if (access(KINETOR_PROGRAM, X_OK) != 0 || access(KINETOR_HELD_PROGRAM, X_OK) != 0) _exit(1);
            _exit(access(above.c_str(), X_OK) == 0 ? 0 : 2);
        }
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return "cannot start a child as another user";
        const std::string who = "user " + std::to_string(user);
        switch (WEXITSTATUS(status)) {
        case 0: break;
        case 1: return who + " cannot reach " KINETOR_PROGRAM " (a folder above it is closed to others)";
        case 2: return who + " cannot reach the test folder " + above + " (a folder above it is closed to others; TMPDIR names it)";
        default: return who + ": its ids could not be taken";
        }
    }
    return "";
}

class ScriptBuildTest : public WadBuildTest {
protected:
    void SetUp() override {
        WadBuildTest::SetUp();
        reset_wad_script();
        clear_box_log();
        // Slots 0 to 2 are normal objects, ROCK static 0.
        write_text(path("objects.h"), objects_h_text({"ROBOT", "GUARD", "FIRE", "LAST"}, {"ROCK"}));
        const TEXTURE_INFO map16 = {0, 16 * 256 - 1, 16 * 256 - 1};
        NodeShape textured;
        textured.word = 1;
        NodeShape null_kind;
        null_kind.kind = KIND_NULL;
        make_project({textured, {}}, {map16});
        save_project("robot");
        make_project({textured, null_kind, {}}, {map16});
        save_project("nullguard");
        make_project({{}}, {map16});
        save_project("rock");
        write_sprite_sheet(path("fire.tga"));
    }
    void TearDown() override {
        batch_mode = 0;
        reset_wad_script();
        WadBuildTest::TearDown();
    }

    // The three ways a script is built.
    int batch_build(const std::string& script) {
        batch_mode = 1;
        std::snprintf(path_buffer, PATH_CAPACITY, "%s", script.c_str());
        const int built = make_wad();
        batch_mode = 0;
        return built;
    }
    int make_wad_in_editor(const std::string& script) {
        if (object_count) box_script_answer(0);  // not saved before wadding
        headless_dialog_answer(script.c_str());
        script_list_cancel();  // "Make Wad"
        return make_wad();
    }
    PROGRAM_RUN program(const std::string& script, const std::string& folder = "") {
        return run_program({script}, folder.empty() ? dir : folder, dir);
    }

    // Every entry of the private folder (build folders, anything else).
    std::vector<std::string> private_entries() const {
        std::vector<std::string> found;
        char uid[32];
        std::snprintf(uid, sizeof uid, "%u", unsigned(geteuid()));
        DIR* d = opendir((dir + "/kinetor-" + uid).c_str());
        if (!d) return found;
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) found.push_back(e->d_name);
        closedir(d);
        return found;
    }
    // The log up to its count lines.
    std::string object_lines() const {
        const std::string log = log_text();
        return log.substr(0, log.find("Texture info:"));
    }
    static std::vector<uint8> list_pixels() {
        return screen_pixels(object_list.x, object_list.y, object_list.width, object_list.height);
    }
    static bool has(const std::vector<std::string>& boxes, const std::string& text) {
        for (const std::string& b : boxes)
            if (b == text) return true;
        return false;
    }
};


// A preview with the mark of earlier versions (no checksum): 256 by 256 of one byte value.
inline std::vector<uint8> marked_preview(uint8 fill) {
    std::vector<uint8> tga(size_t(PREVIEW_HEADER_SIZE + PREVIEW_MARK_SIZE) + PAGE_BYTES, fill);
    const uint8 head[18] = {PREVIEW_MARK_SIZE, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 24, 0};
    std::memcpy(tga.data(), head, 18);
    std::memcpy(tga.data() + 18, PREVIEW_MARK, PREVIEW_MARK_SIZE);
    return tga;
}

// A marked preview as it was written before previews were marked: the same
// pixels behind the same header without the image ID.
inline std::vector<uint8> unmarked(std::vector<uint8> tga) {
    if (tga.size() < 18u + tga[0]) return tga;
    tga.erase(tga.begin() + 18, tga.begin() + 18 + tga[0]);
    tga[0] = 0;
    return tga;
}
