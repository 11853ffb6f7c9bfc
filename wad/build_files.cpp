// Every file a WAD build reads and writes, resolved to what it is on disk
// before the build writes anything: one file written under two names, or
// a file the build reads that it would also write, stops the build first.
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "files/project_set.h"
#include "files/section_paths.h"
#include "screen/shell.h"
#include "screen/status_line.h"
#include "wad/wad_build.h"
#include "wad/wad_script.h"
#include "winsys/files.h"
#include "winsys/requesters.h"

namespace {
// What a name is: the file it reaches (after the user's own links), or, for
// one not there yet, its folder and the name.
struct BUILD_FILE {
    std::string shown;
    bool written = false;
    bool script = false;
    bool preview = false;  // the preview: over an input it is skipped, as its own check says
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    std::string name;  // in the folder dev/ino, when the file is not there
};

std::string in_folder_of(const std::string& path, const std::string& name) {
    const std::string folder = folder_of(path);
    return folder == "." ? name : folder == "/" ? "/" + name : folder + "/" + name;
}

bool same(const BUILD_FILE& a, const BUILD_FILE& b) {
    if (a.exists != b.exists || a.dev != b.dev || a.ino != b.ino) return false;
    // Names not there yet meet as the letter-case fallback would find them.
    return a.exists || strcasecmp(a.name.c_str(), b.name.c_str()) == 0;
}

struct BUILD_FILES {
    std::vector<BUILD_FILE> files;
    std::string refusal;  // a written file's path refused (a link another user made)

    // An input, found as its reader finds it (any letter case, links followed):
    // one that is not there is not read.
    void read(const std::string& path, bool script = false) {
        if (path.empty()) return;
        const std::string real = resolve_path_case(path.c_str());
        struct stat st;
        if (stat(real.c_str(), &st) != 0) return;
        BUILD_FILE f;
        f.shown = path;
        f.script = script;
        f.exists = true;
        f.dev = st.st_dev;
        f.ino = st.st_ino;
        files.push_back(f);
    }
    // A written file, resolved as its write resolves it. A refused link stops
    // the build when needed says so; otherwise the write itself reports it.
    bool write(const std::string& path, bool needed, LANDING* kept = nullptr, bool preview = false) {
        LANDING own;
        LANDING& at = kept ? *kept : own;
        if (!resolve_landing(path.c_str(), at)) {
            if (needed && errno == EACCES && !landing_refusal().empty()) {
                refusal = landing_refusal();
                return false;
            }
            return true;  // the write reports what is wrong
        }
        add_written(path, at, at.name, preview);
        // A link to nothing is replaced itself, unless another write makes
        // what it names first: that counts as well.
        std::string from = at.path;
        int fd = fcntl(at.folder, F_DUPFD_CLOEXEC, 0);
        std::string name = at.name;
        for (int hop = 0; hop < 8 && fd >= 0; hop++) {
            char target[PATH_MAX];
            const ssize_t n = readlinkat(fd, name.c_str(), target, sizeof target - 1);
            if (n <= 0) break;
            const std::string to(target, size_t(n));
            LANDING next;
            if (!resolve_landing((to[0] == '/' ? to : in_folder_of(from, to)).c_str(), next)) break;
            add_written(path, next, next.name, preview);
            close(fd);
            fd = fcntl(next.folder, F_DUPFD_CLOEXEC, 0);
            name = next.name;
            from = next.path;
        }
        if (fd >= 0) close(fd);
        return true;
    }
    // A name the build makes in a folder it resolved.
    void add_written(const std::string& shown, const LANDING& at, const std::string& name, bool preview = false) {
        BUILD_FILE f;
        f.shown = shown;
        f.written = true;
        f.preview = preview;
        struct stat st;
        if (fstatat(at.folder, name.c_str(), &st, 0) == 0) {
            f.exists = true;
            f.dev = st.st_dev;
            f.ino = st.st_ino;
        } else {
            f.dev = at.folder_stat.st_dev;
            f.ino = at.folder_stat.st_ino;
            f.name = name;
        }
        files.push_back(f);
    }
};

// The files a project slot reads: each section of the project, as the
// loaders find them.
void read_project(BUILD_FILES& set, const std::string& project) {
    static const char* const extensions[] = {"INF", "TGA", "PAM", "PRK", "RNG", "SPC", "PCX"};
    for (const char* extension : extensions) {
        char section[PATH_CAPACITY];
        std::snprintf(section, sizeof section, "%s", project.c_str());
        if (change_ext(section, extension, sizeof section)) set.read(section);
    }
}
}  // namespace

int check_build_files(const char* script_path, char (*slots)[256], int slot_count) {
    BUILD_FILES set;
    const std::string script = script_path;
    set.read(script, true);
    set.read("objects.h");
    set.read("sounds.txt");
    set.read("effects.txt");
    char vsk[PATH_CAPACITY];
    if (interpolation_path(script_path, vsk, sizeof vsk)) set.read(vsk);
    // The projects and sheets the slots name, as the build opens them.
    std::vector<std::string> projects, sheets;
    for (int k = 0; k < slot_count; k++) {
        if (!slot_defined(slots[k])) continue;
        const char* value = slot_file(slots[k]);
        const bool sprite = slot_is_sprite(slots[k]);
        char mapped[PATH_CAPACITY];
        std::string problem;
        if (!*value || !map_fixed_path(value, mapped, sizeof mapped, problem)) continue;  // the build says so
        (sprite ? sheets : projects).push_back(mapped);
    }
    for (std::vector<std::string>* list : {&projects, &sheets}) {
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    for (const std::string& project : projects) read_project(set, project);
    for (const std::string& sheet : sheets) {
        set.read(sheet);
        char tga[PATH_CAPACITY];
        std::snprintf(tga, sizeof tga, "%s", sheet.c_str());
        if (change_ext(tga, "TGA", sizeof tga)) set.read(tga);
    }

    static const char* const outputs[WAD_OUTPUT_COUNT] = {"WAD", "SWD", "TGA"};
    LANDING wad;
    for (int i = 0; i < WAD_OUTPUT_COUNT; i++) {
        char output[PATH_CAPACITY];
        std::snprintf(output, sizeof output, "%s", script_path);
        if (!change_ext(output, outputs[i], sizeof output)) return 1;  // the build says so
        if (!set.write(output, true, i == 0 ? &wad : nullptr, i == 2)) {
            refuse_build(set.refusal + "\nremove it, then build again");
            return 0;
        }
    }
    LANDING log;
    if (!set.write(BUILD_LOG_NAME, true, &log)) {
        refuse_build(set.refusal + "\nremove it, then build again");
        return 0;
    }
    // A failed objects.txt or kinetor.log does not stop a build.
    char objects_txt[PATH_CAPACITY];
    std::string problem;
    if (map_fixed_path("z:\\vornk\\objects.txt", objects_txt, sizeof objects_txt, problem))
        set.write(objects_txt, false);
    set.write("kinetor.log", false);
    // The turns' lock files, beside the WAD and the log.
    if (wad.folder >= 0) {
        const std::string lock = wad_lock_name(wad.name);
        set.add_written(in_folder_of(wad.path, lock), wad, lock);
    }
    if (log.folder >= 0) set.add_written(in_folder_of(log.path, BUILD_LOG_LOCK), log, BUILD_LOG_LOCK);

    for (size_t i = 0; i < set.files.size(); i++) {
        const BUILD_FILE& a = set.files[i];
        if (!a.written) continue;
        for (size_t j = 0; j < set.files.size(); j++) {
            const BUILD_FILE& b = set.files[j];
            if (j == i || (b.written && j < i) || !same(a, b)) continue;
            // A preview that would replace a project's section or a sheet is
            // left alone by the preview's own check; the script never is.
            if (a.preview && !b.written && !b.script) continue;
            const std::string one = printable_text(a.shown.c_str()), other = printable_text(b.shown.c_str());
            if (b.script)
                refuse_build("the script " + other + " is the build's own " + one +
                       ", which the build replaces\ngive the script a name of its own (the extension WAS)");
            else if (b.written)
                refuse_build(one + " and " + other + " are one file: the build would write both into it\n"
                                               "give each a file of its own, then build again");
            else
                refuse_build(one + " is " + other + ", which the build reads: it would write over it\n"
                                              "give each a file of its own, then build again");
            return 0;
        }
    }
    return 1;
}
