/*
 * Runs the program's modal file selector: a requester with a scrolling list of a folder's
 * sub-folders and matching files, a name field, a filter line and Okay and Cancel buttons. All of
 * it works on the single global file_selector_state. file_selector builds the gadgets, reads the
 * start folder and then loops. Gadget handlers and keys only set an action code, and the loop
 * carries it out through okay_action or row_action. Those move between folders with enter_folder
 * or end the loop through choose, which sets SELECTOR_CHOSEN. Paths are worked out by name with
 * selector_normalise, never by changing the current directory.
 */
#include "winsys/file_selector.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "winsys/events.h"
#include "winsys/files.h"
#include "winsys/gadgets.h"
#include "winsys/requesters.h"
#include "winsys/screen.h"

// The one selector state shared by every function here; its gadgets are rebuilt by build_records
// on each open.
FILE_SELECTOR_STATE file_selector_state;

void register_file_selector() { set_file_dialog_provider(file_selector); }

// --- Paths ------------------------------------------------------------------------

// Absolute path with "." and ".." worked out by name, the way the user sees it.
std::string selector_normalise(const std::string& path) {
    // Splits on '/', drops "." and empty parts, and pops a part for each "..", so "/a/./b/../c"
    // gives "/a/c" and "/.." gives "/".
    std::vector<std::string> parts;
    size_t i = 0;
    // The loop runs while i <= size, so the text after the last slash is taken as a part too; a
    // relative "a/b" comes out as "/a/b".
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string part = path.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out;
    for (const std::string& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

static std::string join_path(const std::string& folder, const std::string& name) {
    // An absolute name replaces the folder. "~" or "~/x" starts from HOME when it is set and
    // non-empty; otherwise the name falls through and is joined as an ordinary name, so "~"
    // becomes a sub-folder called "~".
    if (!name.empty() && name[0] == '/') return selector_normalise(name);
    if (name == "~" || name.compare(0, 2, "~/") == 0) {
        const char* home = std::getenv("HOME");
        if (home && *home) return selector_normalise(std::string(home) + name.substr(1));
    }
    return selector_normalise(folder + "/" + name);
}

static bool is_folder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

static std::string current_directory() {
    char cwd[PATH_CAPACITY];
    // When getcwd fails, for example on a path longer than PATH_CAPACITY, the root is used.
    return getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string("/");
}

bool selector_name_matches(const std::string& name, const std::string& pattern) {
    // FNM_CASEFOLD makes the pattern "*.PDM" match "song.pdm" as well as "SONG.PDM".
    return fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

static bool is_pattern(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

static bool entry_order(const SELECTOR_ENTRY& a, const SELECTOR_ENTRY& b) {
    // Folders sort before files. Within each group the order ignores letter case, and a tie falls
    // back to byte order, so "A" comes before "a" and the order stays total.
    if (a.folder != b.folder) return a.folder;
    int c = strcasecmp(a.name.c_str(), b.name.c_str());
    return c != 0 ? c < 0 : a.name < b.name;
}

// "..", the sub-folders, then the regular files the pattern matches; hidden
// names and save temporaries stay out of the list (a hidden name can still
// be typed).
bool selector_read_folder(const std::string& folder, const std::string& pattern,
                          std::vector<SELECTOR_ENTRY>& out) {
    DIR* d = opendir(folder.c_str());
    if (!d) return false;
    std::vector<SELECTOR_ENTRY> found;
    while (dirent* e = readdir(d)) {
        // A leading '.' also skips the "." and ".." entries, which is why ".." is added by hand
        // below.
        if (e->d_name[0] == '.' || is_save_temporary(e->d_name)) continue;
        // At the root the name is joined without a second slash, giving "/etc" rather than
        // "//etc".
        std::string full = folder == "/" ? "/" + std::string(e->d_name) : folder + "/" + e->d_name;
        struct stat st;
        // stat follows symbolic links, so a link to a folder is listed as a folder, and an entry
        // stat cannot read (such as a broken link) is left out.
        if (stat(full.c_str(), &st) != 0) continue;
        // Folders are listed whatever the pattern; only regular files are filtered. Other kinds of
        // entry are dropped.
        if (S_ISDIR(st.st_mode))
            found.push_back(SELECTOR_ENTRY{e->d_name, true});
        else if (S_ISREG(st.st_mode) && selector_name_matches(e->d_name, pattern))
            found.push_back(SELECTOR_ENTRY{e->d_name, false});
    }
    closedir(d);
    std::sort(found.begin(), found.end(), entry_order);
    // out is replaced only on success; a folder that cannot be opened returns before out is
    // touched.
    out.clear();
    // The root gets no ".." row.
    if (folder != "/") out.push_back(SELECTOR_ENTRY{"..", true});
    out.insert(out.end(), found.begin(), found.end());
    return true;
}

// --- Layout -------------------------------------------------------------------------

enum {
    // Twenty rows of 9 pixels run from y 28 to 208, so the name field at 214 sits just below the
    // list.
    SEL_WIDTH = 560, SEL_HEIGHT = 256,
    SEL_LIST_X = 8, SEL_LIST_Y = 28, SEL_ROW_WIDTH = 520, SEL_ROW_HEIGHT = 9,
    SEL_BAR_X = 532, SEL_BAR_WIDTH = 20,
    SEL_NAME_Y = 214,
    SEL_ROW_PEN = 3, SEL_PICKED_PEN = 2, SEL_WARNING_PEN = 4
};

// The codes from 0x9C up are at or above KEY_TABLE_LOOKUPS, so selector_key never looks them up in
// the character tables.
enum { SCAN_ESC = 0x01, SCAN_RET = 0x1C, SCAN_PAD_ENTER = 0x9C, SCAN_HOME = 0xC7, SCAN_UP = 0xC8,
       SCAN_PGUP = 0xC9, SCAN_END = 0xCF, SCAN_DOWN = 0xD0, SCAN_PGDN = 0xD1 };

// Cuts a text to what the printer fits into max_pixels; with from_left the
// start goes instead and "..." shows the cut.
static void fit_text(char* text, size_t size, const std::string& source, int max_pixels, bool from_left) {
    // Width in pixels is the sum of char_width over the bytes.
    auto width = [](const std::string& s) {
        int w = 0;
        for (unsigned char c : s) w += char_width(c);
        return w;
    };
    std::string s = source;
    if (width(s) > max_pixels) {
        // Cutting from the left drops leading characters until "..." plus the rest fits. If even
        // "..." alone is too wide, the result is just "...".
        if (from_left) {
            while (!s.empty() && width("..." + s) > max_pixels) s.erase(0, 1);
            s = "..." + s;
        } else {
            while (!s.empty() && width(s) > max_pixels) s.pop_back();
        }
    }
    // source is read in full before snprintf writes, so text may be the buffer the source string
    // was made from, as show_pattern does.
    std::snprintf(text, size, "%s", s.c_str());
}

// Row k shows entry slider_top + k. The sum is taken in 64 bits before the range check, and rows
// past the last entry are blanked.
static void fill_selector_rows() {
    FILE_SELECTOR_STATE& st = file_selector_state;
    sint32 top = st.slider.slider_top;
    for (int k = 0; k < SELECTOR_ROWS; k++) {
        sint64 i = sint64(top) + k;
        GADGET& row = st.rows[k];
        row.border_pen = 1;
        row.fill_pen = SEL_ROW_PEN;
        if (i >= 0 && i < sint64(st.entries.size())) {
            const SELECTOR_ENTRY& e = st.entries[size_t(i)];
            std::string shown = e.name == ".." ? "../  (parent folder)" : e.folder ? e.name + "/" : e.name;
            fit_text(st.row_text[k], sizeof st.row_text[k], shown, SEL_ROW_WIDTH - 4, false);
            // Only the selected entry gets the picked pen; every other row is reset to the row pen
            // above on each fill.
            if (i == st.selected) row.fill_pen = SEL_PICKED_PEN;
        } else {
            st.row_text[k][0] = 0;
        }
    }
    // The folder line is cut from the left, so the deepest folder names stay visible.
    fit_text(st.folder_text, sizeof st.folder_text, st.folder, SEL_WIDTH - 16, true);
}

// The slider's total is refreshed on each draw, so it follows the entry count after every folder
// change.
static void draw_selector_list() {
    FILE_SELECTOR_STATE& st = file_selector_state;
    fill_selector_rows();
    st.slider.total = sint32(st.entries.size());
    draw_slider(&st.slider);
    for (GADGET& g : st.rows) draw_button(&g);
    draw_button(&st.folder_line);
    show_pointer();
}

// Declared ahead because set_name clears the warning before show_pattern and the warning setter
// are defined.
static void set_name_too_long(bool too_long);

// Zeroes the whole buffer first so no tail of a longer earlier name survives. It puts the cursor
// at the end, clears name_from_row and the too-long warning. Callers that fill the field from a
// row set name_from_row again afterwards.
static void set_name(const std::string& name) {
    FILE_SELECTOR_STATE& st = file_selector_state;
    std::memset(st.name_text, 0, sizeof st.name_text);
    std::snprintf(st.name_text, sizeof st.name_text, "%s", name.c_str());
    st.name_field.cursor = sint16(std::strlen(st.name_text));
    st.name_field.scroll = 0;
    st.name_from_row = false;
    redraw_text_field(&st.name_field);
    set_name_too_long(false);
}

// Ends text entry in any other field before taking over, so only the name field is active while
// the selector runs.
static void keep_name_active() {
    FILE_SELECTOR_STATE& st = file_selector_state;
    if (active_text_field == &st.name_field) return;
    if (active_text_field) end_text_entry();
    st.name_field.flags |= GADGET_ACTIVE;
    active_text_field = &st.name_field;
    redraw_text_field(&st.name_field);
}

// errno is set to ENAMETOOLONG before show_file_error, which is passed only the path.
static void refuse_long_name(const std::string& path) {
    errno = ENAMETOOLONG;
    show_file_error(path.c_str());
}

// -1 matches no entry, so the next row click is treated as a first click.
static void clear_last_click() {
    file_selector_state.last_click = -1;
    file_selector_state.last_click_ms = 0;
}

// Moves the list to another folder; a folder that cannot be read or named
// leaves the list where it was.
static bool enter_folder(const std::string& folder) {
    // Entries are read into a local vector first, so an unreadable folder leaves the current list,
    // selection and scroll as they were.
    FILE_SELECTOR_STATE& st = file_selector_state;
    if (folder.size() >= PATH_CAPACITY) { refuse_long_name(folder); return false; }
    std::vector<SELECTOR_ENTRY> entries;
    // errno is cleared so that the value present after a failed read comes from this read.
    errno = 0;
    if (!selector_read_folder(folder, st.pattern, entries)) {
        show_file_error(folder.c_str());
        return false;
    }
    st.folder = folder;
    st.entries.swap(entries);
    st.selected = -1;
    st.folder_picked = false;
    clear_last_click();
    st.slider.slider_top = 0;
    draw_selector_list();
    // A file picked in the folder left names nothing here; a typed name stays.
    if (st.name_from_row) set_name("");
    return true;
}

// The line under the list: the filter, or in red that the name typed is
// longer than the field holds.
static void show_pattern() {
    // Only fills the text and pen; callers draw type_line when they need it shown.
    FILE_SELECTOR_STATE& st = file_selector_state;
    if (st.name_too_long)
        std::snprintf(st.type_text, sizeof st.type_text, "Name too long: the field holds %d characters",
                      FIELD_MAX_LENGTH - 1);
    else
        std::snprintf(st.type_text, sizeof st.type_text, "Files: %s", st.pattern.c_str());
    fit_text(st.type_text, sizeof st.type_text, st.type_text, st.type_line.width, false);
    st.type_line.border_pen = st.name_too_long ? SEL_WARNING_PEN : 1;
}

static void set_name_too_long(bool too_long) {
    FILE_SELECTOR_STATE& st = file_selector_state;
    // An unchanged state returns early, so repeated calls do not redraw. The line is drawn only
    // while the requester is open; before that the text is just prepared.
    if (st.name_too_long == too_long) return;
    st.name_too_long = too_long;
    show_pattern();
    if (st.open) draw_button(&st.type_line);
}

// A name holding '*' or '?' is the new filter (after its folder, if it names one).
static void take_pattern(const std::string& typed) {
    FILE_SELECTOR_STATE& st = file_selector_state;
    size_t slash = typed.find_last_of('/');
    std::string folder = st.folder;
    if (slash != std::string::npos) {
        folder = join_path(st.folder, typed.substr(0, slash + 1));
        if (!is_folder(folder)) {
            errno = ENOENT;
            show_file_error(folder.c_str());
            return;
        }
    }
    const std::string before = st.pattern;
    // The filter is set before enter_folder because that reads st.pattern; on failure the old
    // filter is put back.
    st.pattern = slash == std::string::npos ? typed : typed.substr(slash + 1);
    if (!enter_folder(folder)) {
        st.pattern = before;
        return;
    }
    show_pattern();
    draw_button(&st.type_line);
    set_name("");
}

// target with its last component's extension replaced (or one added).
static std::string with_extension(const std::string& target, const char* extension) {
    // Only a dot inside the last component counts. "/a/x.txt" with "pdm" gives "/a/x.pdm",
    // "/a/b.c/file" gives "/a/b.c/file.pdm", and "f.tar.gz" gives "f.tar.pdm". A null extension
    // leaves a trailing dot.
    size_t name = target.find_last_of('/');
    name = name == std::string::npos ? 0 : name + 1;
    size_t dot = target.find_last_of('.');
    std::string base = dot != std::string::npos && dot >= name ? target.substr(0, dot) : target;
    return base + "." + (extension ? extension : "");
}


std::vector<std::string> selector_files_replaced(const std::string& target) {
    std::vector<std::string> found;
    struct stat st;
    // With extensions, each name the command would write is checked, in extension order. Without
    // request_exact_names the name is first passed through resolve_path_case. lstat counts a
    // symbolic link even when its target is missing.
    if (files_state.request_extensions) {
        for (int i = 0; i < files_state.request_extension_count; i++) {
            const std::string written = with_extension(target, files_state.request_extensions[i]);
            const std::string real = files_state.request_exact_names ? written : resolve_path_case(written.c_str());
            if (lstat(real.c_str(), &st) == 0) found.push_back(name_of(real));
        }
    } else if (lstat(target.c_str(), &st) == 0) {
        found.push_back(name_of(target));
    }
    return found;
}

std::string selector_replace_question(const std::vector<std::string>& names) {
    // One name gives "x already exists. Replace it?"; several are listed one per line before the
    // plural question.
    if (names.size() == 1) return names[0] + " already exists.\nReplace it?";
    std::string text;
    for (const std::string& n : names) text += n + "\n";
    return text + "already exist.\nReplace them?";
}

// A choice longer than a path buffer is refused, and a save onto files that
// exist goes ahead only after a yes; otherwise the selector stays open.
static bool choose(const std::string& target) {
    // Only a result of 1 from system_request lets the save go ahead. Any other answer clears the
    // click memory and keeps the selector open.
    FILE_SELECTOR_STATE& st = file_selector_state;
    if (target.size() >= PATH_CAPACITY) { refuse_long_name(target); return false; }
    // Nor may any name the command makes of it with its own extensions be.
    for (int i = 0; files_state.request_extensions && i < files_state.request_extension_count; i++) {
        const std::string written = with_extension(target, files_state.request_extensions[i]);
        if (written.size() >= PATH_CAPACITY) { refuse_long_name(written); return false; }
    }
    if (files_state.request_saves) {
        const std::vector<std::string> found = selector_files_replaced(target);
        if (!found.empty() && system_request(selector_replace_question(found).c_str(), 0, 0, 15) != 1) {
            clear_last_click();
            return false;
        }
    }
    // Setting SELECTOR_CHOSEN is what ends file_selector's loop.
    st.chosen = target;
    st.action = SELECTOR_CHOSEN;
    return true;
}

// Opens the folder or takes the file of an entry.
static void open_entry(int index) {
    FILE_SELECTOR_STATE& st = file_selector_state;
    const SELECTOR_ENTRY e = st.entries[size_t(index)];
    if (e.folder) {
        enter_folder(join_path(st.folder, e.name));
    } else {
        choose(join_path(st.folder, e.name));
    }
}

// Return and Okay: the folder row picked since the last typing, else the
// name typed (a pattern, a folder or the file), else the row selected.
static void okay_action() {
    FILE_SELECTOR_STATE& st = file_selector_state;
    bool have_pick = st.selected >= 0 && st.selected < int(st.entries.size());
    if (st.folder_picked && have_pick && st.entries[size_t(st.selected)].folder) {
        open_entry(st.selected);
        return;
    }
    // strnlen bounds the read in case the buffer has no terminator.
    std::string name(st.name_text, strnlen(st.name_text, sizeof st.name_text));
    if (!name.empty()) {
        // What the field kept is not the name typed: nothing is picked by it.
        if (st.name_too_long) {
            // The "..." shows that the name in the field was cut.
            refuse_long_name(join_path(st.folder, name) + "...");
            return;
        }
        // Only the part name_of returns is tested for '*' and '?'.
        if (is_pattern(name_of(name))) {
            take_pattern(name);
            return;
        }
        std::string target = join_path(st.folder, name);
        if (is_folder(target)) {
            if (enter_folder(target)) set_name("");
        } else {
            choose(target);
        }
        return;
    }
    if (have_pick) open_entry(st.selected);
}

// A row selected: a file's name goes into the name field, a folder is only
// highlighted (Return or Okay then opens it).
static void select_entry(int index) {
    // Out-of-range indices are clamped. With nothing selected (-1), Up asks for -2 and selects row
    // 0. The list scrolls just enough to show the row: index 25 with top 0 sets top to 6.
    FILE_SELECTOR_STATE& st = file_selector_state;
    int n = int(st.entries.size());
    if (n == 0) return;
    if (index < 0) index = 0;
    if (index >= n) index = n - 1;
    st.selected = index;
    if (index < st.slider.slider_top) st.slider.slider_top = index;
    if (index >= st.slider.slider_top + SELECTOR_ROWS) st.slider.slider_top = index - SELECTOR_ROWS + 1;
    const SELECTOR_ENTRY& e = st.entries[size_t(index)];
    st.folder_picked = e.folder;
    if (!e.folder) {
        set_name(e.name);
        // Set after set_name, which clears the flag.
        st.name_from_row = true;
    }
    draw_selector_list();
}

// A key move forgets the last click, so a later click on that row is not taken as the second of a
// double click.
static void key_select(int index) {
    clear_last_click();
    select_entry(index);
}

// One click selects the row; a second on the same entry within the
// double-click time opens it. Opening a folder forgets the click, so a
// third lands on the new listing as a first.
static void row_action(int k) {
    // The index is rebuilt from the scroll position, so a click after scrolling is compared by
    // entry, not by row.
    FILE_SELECTOR_STATE& st = file_selector_state;
    sint64 index = sint64(st.slider.slider_top) + k;
    if (index < 0 || index >= sint64(st.entries.size())) return;
    const uint64_t now = elapsed_ms();
    // The time difference is unsigned 64-bit arithmetic on elapsed_ms values.
    if (st.last_click == int(index) && now - st.last_click_ms <= SELECTOR_DOUBLE_CLICK_MS) {
        clear_last_click();
        open_entry(int(index));
        return;
    }
    select_entry(int(index));
    st.last_click = int(index);
    st.last_click_ms = now;
}

// --- Handlers ------------------------------------------------------------------------

static int selector_okay(void*) { file_selector_state.action = SELECTOR_OKAY; return 1; }
// The handlers only record an action; the main loop carries it out after get_event returns,
// outside the gadget handling.
static int selector_cancel(void*) { file_selector_state.action = SELECTOR_CANCELLED; return 0; }
static int selector_row(void*) {
    FILE_SELECTOR_STATE& st = file_selector_state;
    for (int k = 0; k < SELECTOR_ROWS; k++)
        if (event.gadget == &st.rows[k]) { st.action = SELECTOR_ROW; st.action_row = k; }
    return 0;
}
static int selector_scrolled(void*) { draw_selector_list(); return 0; }
static int selector_up(void*) {
    if (file_selector_state.slider.slider_top > 0) file_selector_state.slider.slider_top--;
    draw_selector_list();
    return 0;
}
static int selector_down(void*) {
    FILE_SELECTOR_STATE& st = file_selector_state;
    // The top row stops at entries minus 20, so 25 entries allow a top of 5 at most, and a list of
    // 20 or fewer never scrolls.
    if (st.slider.slider_top < sint32(st.entries.size()) - SELECTOR_ROWS) st.slider.slider_top++;
    draw_selector_list();
    return 0;
}



// Links the gadgets in drawing and hit order: title bar, folder line, the rows, up arrow, slider,
// down arrow, name field, Okay, Cancel and the filter line. The requester's list starts at
// title_bar.
static void build_records(const std::string& title) {
    FILE_SELECTOR_STATE& st = file_selector_state;
    std::snprintf(st.title_text, sizeof st.title_text, "%s", title.c_str());
    fit_text(st.title_text, sizeof st.title_text, title, SEL_WIDTH - 8, false);
    st.req = centred_requester(SEL_WIDTH, SEL_HEIGHT, nullptr, nullptr, 0);
    st.name_caption = {nullptr, 8, SEL_NAME_Y + 2, "Name:", 1};
    st.req.texts = &st.name_caption;

    st.title_label = {nullptr, 2, 1, st.title_text, 1};
    make_button(&st.title_bar, GADGET_BUTTON | GADGET_FLAT | GADGET_FILL, 2, 2, SEL_WIDTH - 4, 10, &st.title_label,
                nullptr);
    st.folder_label = {nullptr, 0, 0, st.folder_text, 1};
    make_button(&st.folder_line, GADGET_BUTTON | GADGET_FLAT | GADGET_FILL, 8, 16, SEL_WIDTH - 16, 8,
                &st.folder_label, nullptr);
    GADGET* prev = &st.folder_line;
    st.title_bar.next = &st.folder_line;
    for (int k = 0; k < SELECTOR_ROWS; k++) {
        st.row_labels[k] = {nullptr, 2, 1, st.row_text[k], 1};
        make_button(&st.rows[k], GADGET_BUTTON | GADGET_FILL, SEL_LIST_X, SEL_LIST_Y + SEL_ROW_HEIGHT * k,
                    SEL_ROW_WIDTH, SEL_ROW_HEIGHT, &st.row_labels[k], selector_row);
        prev->next = &st.rows[k];
        prev = &st.rows[k];
    }
    make_arrow(st.up_pixels, true);
    make_arrow(st.down_pixels, false);
    st.up_image = {5, 4, 10, 6, st.up_pixels};
    st.down_image = {5, 4, 10, 6, st.down_pixels};
    // The list ends at y 208. The slider sits between the two 14-pixel arrows, from y 42 with a
    // height of 152.
    const int list_bottom = SEL_LIST_Y + SEL_ROW_HEIGHT * SELECTOR_ROWS;
    make_button(&st.up, GADGET_IMAGE | GADGET_REPEAT | GADGET_BORDER | GADGET_FILL, SEL_BAR_X, SEL_LIST_Y,
                SEL_BAR_WIDTH, 14, nullptr, selector_up);
    st.up.image = &st.up_image;
    make_button(&st.down, GADGET_IMAGE | GADGET_REPEAT | GADGET_BORDER | GADGET_FILL, SEL_BAR_X, list_bottom - 14,
                SEL_BAR_WIDTH, 14, nullptr, selector_down);
    st.down.image = &st.down_image;
    st.slider = GADGET();
    st.slider.flags = GADGET_SLIDER | GADGET_IMMEDIATE;
    st.slider.left = SEL_BAR_X;
    st.slider.top = SEL_LIST_Y + 14;
    st.slider.width = SEL_BAR_WIDTH;
    st.slider.height = sint16(list_bottom - 28 - SEL_LIST_Y);
    st.slider.visible = SELECTOR_ROWS;
    st.slider.border_pen = 1;
    st.slider.knob_pen = 0;
    st.slider.handler = selector_scrolled;
    prev->next = &st.up;
    st.up.next = &st.slider;
    st.slider.next = &st.down;

    st.name_field = GADGET();
    st.name_field.flags = GADGET_TEXTFIELD | GADGET_BORDER;
    st.name_field.left = 44;
    st.name_field.top = SEL_NAME_Y;
    st.name_field.width = SEL_WIDTH - 52;
    st.name_field.height = FIELD_MAX_LENGTH;
    st.name_field.text = st.name_text;
    st.name_field.text_pen = 1;
    st.name_field.fill_pen = 2;
    st.down.next = &st.name_field;

    st.okay_label = {nullptr, 18, 2, "Okay", 1};
    st.cancel_label = {nullptr, 14, 2, "Cancel", 1};
    const uint16 bordered = GADGET_BUTTON | GADGET_BORDER | GADGET_FILL;
    make_button(&st.okay, bordered, 8, SEL_HEIGHT - 18, 60, 12, &st.okay_label, selector_okay);
    make_button(&st.cancel, bordered, SEL_WIDTH - 68, SEL_HEIGHT - 18, 60, 12, &st.cancel_label, selector_cancel);
    // The filter in force, redrawn when a typed pattern changes it.
    st.type_label = {nullptr, 0, 0, st.type_text, 1};
    make_button(&st.type_line, GADGET_BUTTON | GADGET_FLAT | GADGET_FILL, 80, SEL_HEIGHT - 14, SEL_WIDTH - 160, 8,
                &st.type_label, nullptr);
    show_pattern();
    st.name_field.next = &st.okay;
    st.okay.next = &st.cancel;
    st.cancel.next = &st.type_line;
    st.req.gadgets = &st.title_bar;
}

// Keys the list itself takes; the rest go to the name field.
static void selector_key(uint8 scan, uint8 flags) {
    FILE_SELECTOR_STATE& st = file_selector_state;
    // The key-qualifier bits come from the flags recorded with the key press and the other bits
    // from the live qualifiers.
    int q = (read_qualifiers() & ~KEY_QUALIFIER_BITS) | (flags & KEY_QUALIFIER_BITS);
    switch (scan) {
    case SCAN_ESC: st.action = SELECTOR_CANCELLED; return;
    case SCAN_RET:
    case SCAN_PAD_ENTER: st.action = SELECTOR_OKAY; return;
    case SCAN_UP: key_select(st.selected - 1); return;
    case SCAN_DOWN: key_select(st.selected + 1); return;
    case SCAN_PGUP: key_select(st.selected - SELECTOR_ROWS); return;
    case SCAN_PGDN: key_select(st.selected + SELECTOR_ROWS); return;
    case SCAN_HOME: key_select(0); return;
    case SCAN_END: key_select(int(st.entries.size()) - 1); return;
    default: break;
    }
    // Any other key is passed to the name field as a key event built in the shared event record.
    event.event_class = EVENT_KEY;
    event.x = mouse_x;
    event.y = mouse_y;
    event.scan_code = scan;
    event.qualifiers = sint16(q);
    event.character = 0;
    // Only codes below KEY_TABLE_LOOKUPS are looked up; other keys have character 0.
    if (scan < KEY_TABLE_LOOKUPS) event.character = (q & QUAL_SHIFT) ? shifted_key_chars[scan] : key_chars[scan];
    keep_name_active();
    char before[sizeof st.name_text];
    std::memcpy(before, st.name_text, sizeof before);
    text_field_key(scan, event.character);
    // Comparing the buffer before and after detects a real edit, which cancels a folder pick and
    // the row origin of the name.
    if (std::memcmp(before, st.name_text, sizeof before) != 0) {
        st.folder_picked = false;
        st.name_from_row = false;
    }
    // Said at once when typing runs past the end; the name is whole again
    // once it is made shorter.
    if (text_field_full)
        set_name_too_long(true);
    else if (strnlen(st.name_text, sizeof st.name_text) < strnlen(before, sizeof before))
        set_name_too_long(false);
}

static void read_held_keys(bool* held) {
    // Relaxed loads suffice because each key's state is read on its own, with no order needed
    // between keys.
    for (int code = 0; code < 256; code++) held[code] = key_state[code].load(std::memory_order_relaxed) != 0;
}

// Returns 0 at once without a path or a screen, or while a selector is already open, so selectors
// never nest. The remembered folder starts as the current directory the first time and later
// follows each chosen file.
int file_selector(const char* title, char* path) {
    FILE_SELECTOR_STATE& st = file_selector_state;
    if (!path || !current_screen || st.open) return 0;
    if (!shell.remembered_folder_set) {
        std::snprintf(shell.remembered_folder, PATH_CAPACITY, "%s", current_directory().c_str());
        shell.remembered_folder_set = true;
    }
    std::string given(path, strnlen(path, PATH_CAPACITY));
    std::string description, extension;
    file_dialog_filter(title, given.c_str(), description, extension);
    // Without an extension from file_dialog_filter the filter is "*", so every regular file is
    // listed.
    st.pattern = extension.empty() ? "*" : "*." + extension;
    st.name_too_long = false;
    build_records(title ? title : "");

    std::string start = selector_normalise(shell.remembered_folder[0] == '/' ? shell.remembered_folder
                                                                              : current_directory());
    st.entries.clear();
    errno = 0;
    // A remembered folder that is missing or unreadable falls back to the current directory.
    if (!is_folder(start) || !selector_read_folder(start, st.pattern, st.entries)) {
        start = current_directory();
        selector_read_folder(start, st.pattern, st.entries);
    }
    st.folder = start;
    st.selected = -1;
    st.folder_picked = false;
    st.name_from_row = false;
    clear_last_click();
    st.slider.slider_top = 0;
    st.slider.total = sint32(st.entries.size());
    // The caller's path only gives the filter: the name starts empty, so what
    // is typed is the whole name.
    std::memset(st.name_text, 0, sizeof st.name_text);
    st.name_field.cursor = 0;
    fill_selector_rows();

    if (!open_requester(&st.req)) return 0;
    st.open = true;
    // The shortcut that opened the selector is still held; the queue keeps
    // adding it at its repeats and at other keys' messages until it is let go.
    read_held_keys(st.held_at_open);
    keep_name_active();
    st.action = SELECTOR_RUNNING;
    try {
        // Each pass first carries out a pending Okay or row action, then one queued key, and only
        // with the key queue empty does it poll an event.
        while (st.action != SELECTOR_CHOSEN && st.action != SELECTOR_CANCELLED) {
            switch (st.action) {
            case SELECTOR_OKAY: st.action = SELECTOR_RUNNING; okay_action(); continue;
            case SELECTOR_ROW: st.action = SELECTOR_RUNNING; row_action(st.action_row); continue;
            default: break;
            }
            bool held_now[256];
            read_held_keys(held_now);
            uint8 flags = 0;
            if (uint8 scan = pop_key_press(&flags)) {
                // A key held since opening is ignored until it is seen released, so the shortcut
                // that opened the selector does not type into the name.
                if (!st.held_at_open[scan]) selector_key(scan, flags);
                continue;
            }
            // The queue was empty after held_now was read, so no copy of a
            // key released by then is left to drop.
            for (int code = 0; code < 256; code++) st.held_at_open[code] = st.held_at_open[code] && held_now[code];
            EVENT* e = get_event();
            // get_event returns null when no screen is open, which ends the selector as cancelled.
            if (!e) { st.action = SELECTOR_CANCELLED; break; }
            if ((e->event_class == EVENT_GADGET || e->event_class == EVENT_TEXT_END) && e->handler)
                e->handler(&st.req);
            keep_name_active();
            // An idle selector blocks until input comes, like every modal loop.
            if (e->event_class == EVENT_NONE) idle_pause(elapsed_ms() + 1000);
            wait_frame();
        }
    } catch (...) {
        st.open = false;
        close_requester(&st.req);
        throw;
    }
    st.open = false;
    close_requester(&st.req);
    wait_release();
    if (st.action != SELECTOR_CHOSEN) return 0;
    // choose refused any path of PATH_CAPACITY bytes or more, so the string and its terminator fit
    // the caller's buffer.
    std::memcpy(path, st.chosen.c_str(), st.chosen.size() + 1);
    size_t slash = st.chosen.find_last_of('/');
    // A file at the root, such as "/x", has its slash at 0 and remembers "/".
    std::string folder = slash == 0 ? "/" : st.chosen.substr(0, slash);
    std::snprintf(shell.remembered_folder, PATH_CAPACITY, "%s", folder.c_str());
    shell.remembered_folder_set = true;
    return 1;
}

// Leaves the gadgets and text buffers other than the name as they are, since build_records sets
// them up again on every open.
void reset_file_selector_state() {
    FILE_SELECTOR_STATE& st = file_selector_state;
    st.open = false;
    st.folder.clear();
    st.pattern.clear();
    st.entries.clear();
    st.chosen.clear();
    st.selected = -1;
    st.folder_picked = false;
    st.name_from_row = false;
    st.name_too_long = false;
    st.last_click = -1;
    st.last_click_ms = 0;
    st.action = SELECTOR_RUNNING;
    st.action_row = 0;
    std::memset(st.held_at_open, 0, sizeof st.held_at_open);
    std::memset(st.name_text, 0, sizeof st.name_text);
}
