// The open-file dialog: a registered provider (the window system's own file
// selector) or, in tests, scripted answers.
#include "platform/shell_internal.h"

#include <cstring>
#include <unistd.h>

// Holds the registered provider atomically; while it is null and no scripted answer waits,
// open_file_dialog reports no choice.
static std::atomic<FILE_DIALOG_PROVIDER> dialog_provider{nullptr};

void set_file_dialog_provider(FILE_DIALOG_PROVIDER provider) { dialog_provider.store(provider); }

// The description is the title after its first blank, or the whole title if it has none. The
// extension is the text after the last dot of the path's last component. For example, "Load WAD"
// with "data/x.wad" gives "WAD" and "wad", while "*.*" gives an empty extension.
void file_dialog_filter(const char* title, const char* path, std::string& description, std::string& extension) {
    std::string t = title ? title : "";
    size_t blank = t.find(' ');
    description = blank == std::string::npos ? t : t.substr(blank + 1);

    std::string p = path ? path : "";
    size_t sep = p.find_last_of("/\\");
    std::string name = sep == std::string::npos ? p : p.substr(sep + 1);
    size_t dot = name.rfind('.');
    extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    if (extension == "*") extension.clear();  // empty: all files
}

// Refuses, leaving dst untouched, when the string and its terminator would not fit PATH_CAPACITY.
static bool copy_bounded(char* dst, const std::string& src) {
    if (src.size() >= PATH_CAPACITY) return false;
    std::memcpy(dst, src.c_str(), src.size() + 1);
    return true;
}

// The next dialog opens in the chosen file's folder.
static void remember_folder_of(const char* chosen) {
    const char* slash = std::strrchr(chosen, '/');
    if (!slash) return;
    std::string folder(chosen, size_t(slash - chosen));
    // A path such as "/x.wad" leaves an empty folder, which becomes the root.
    if (folder.empty()) folder = "/";
    // A relative folder is made absolute against the working directory of this moment.
    if (chosen[0] != '/') {
        char cwd[PATH_CAPACITY];
        if (!getcwd(cwd, sizeof cwd)) return;
        folder = std::string(cwd) + "/" + folder;
    }
    copy_bounded(shell.remembered_folder, folder);
}

int open_file_dialog(const char* title, char* path) {
    char saved_dir[PATH_CAPACITY];
    bool have_saved = getcwd(saved_dir, sizeof saved_dir) != nullptr;
    // The first call seeds the remembered folder with the working directory, or empties it if that
    // cannot be read or does not fit.
    if (!shell.remembered_folder_set) {
        shell.remembered_folder_set = true;
        if (!have_saved || !copy_bounded(shell.remembered_folder, saved_dir)) shell.remembered_folder[0] = 0;
    }

    int result = 0;
    bool chosen = false;
    std::string answer;
    char work[PATH_CAPACITY];
    // A scripted answer wins over the provider; a cancel, an overlong answer or an empty answer
    // gives 0.
    if (headless_take_dialog_answer(chosen, answer)) {
        result = chosen && copy_bounded(work, answer) && work[0] != 0;
    } else if (FILE_DIALOG_PROVIDER provider = dialog_provider.load()) {
        // The provider works on a copy, so a cancel or refusal leaves the caller's path whole.
        std::memset(work, 0, sizeof work);
        if (path) std::strncpy(work, path, PATH_CAPACITY - 1);
        // Success needs the provider to return 1, a terminator inside the buffer, and a non-empty
        // path.
        result = provider(title ? title : "", work) == 1 && std::memchr(work, 0, PATH_CAPACITY) != nullptr && work[0] != 0;
    }
    // With a null path nothing is copied, and the call returns 0 even when a file was chosen.
    if (result && path) {
        std::memcpy(path, work, std::strlen(work) + 1);
        remember_folder_of(work);
    }

    // Puts back any change of working directory made during the dialog, and ignores a failure.
    if (have_saved && chdir(saved_dir) != 0) {}
    return result && path ? 1 : 0;
}
