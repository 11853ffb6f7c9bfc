// The program's own file selector, shown by the shell's open_file_dialog.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "winsys/gadgets.h"
#include "winsys/requesters.h"

// Registers file_selector with the shell (the editor calls it at start-up).
void register_file_selector();
// title, path (PATH_CAPACITY bytes, in and out) -> 1 chosen, 0 cancelled.
// Opens in the remembered folder and never changes the current directory.
int file_selector(const char* title, char* path);

enum { SELECTOR_ROWS = 20, SELECTOR_TEXT = 256 };
// Two clicks on one row at most this far apart open its folder or take its file.
enum { SELECTOR_DOUBLE_CLICK_MS = 500 };

enum { SELECTOR_RUNNING, SELECTOR_OKAY, SELECTOR_ROW, SELECTOR_CHOSEN, SELECTOR_CANCELLED };

struct SELECTOR_ENTRY {
    std::string name;
    bool folder;
};

struct FILE_SELECTOR_STATE {
    bool open;
    std::string folder;             // absolute, as the user walked to it
    std::string pattern;            // the filter: "*.PDM" from the caller's path, or one typed
    std::vector<SELECTOR_ENTRY> entries;
    int selected;                   // entry index, -1 none
    bool folder_picked;             // a folder row was selected after the last typing
    bool name_from_row;             // the name field holds a selected file's name, not typing
    bool name_too_long;             // typing ran past the name field's end: the name is not whole
    int last_click;                 // entry of the last row click, -1 none
    uint64_t last_click_ms;
    int action;
    int action_row;
    std::string chosen;
    bool held_at_open[256];         // keys down when it opened and not seen released since
    char name_text[FIELD_MAX_LENGTH];
    char title_text[SELECTOR_TEXT];
    char folder_text[SELECTOR_TEXT];
    char type_text[SELECTOR_TEXT];
    char row_text[SELECTOR_ROWS][SELECTOR_TEXT];
    REQUESTER req;
    GADGET title_bar, folder_line, rows[SELECTOR_ROWS], up, slider, down, name_field, okay, cancel, type_line;
    GADGET_TEXT title_label, folder_label, row_labels[SELECTOR_ROWS], okay_label, cancel_label, type_label;
    GADGET_TEXT name_caption;
    IMAGE up_image, down_image;
    uint8 up_pixels[60], down_pixels[60];
};
extern FILE_SELECTOR_STATE file_selector_state;
void reset_file_selector_state();

// Helpers the selector is made of.
std::string selector_normalise(const std::string& path);
// A name against a filter pattern ('*' and '?'), in any letter case.
bool selector_name_matches(const std::string& name, const std::string& pattern);
bool selector_read_folder(const std::string& folder, const std::string& pattern,
                          std::vector<SELECTOR_ENTRY>& out);
// The files a save onto target would replace (see save_request), as named on
// disk: empty when nothing is there.
std::vector<std::string> selector_files_replaced(const std::string& target);
// The overwrite question for those files.
std::string selector_replace_question(const std::vector<std::string>& names);
