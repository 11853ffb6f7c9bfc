// The editor's session settings: the current path, the batch and project
// modes, which screen is up, and the view rectangle the model is drawn into.
#pragma once

#include "platform/platform.h"

struct EDITOR_SETTINGS {
    sint32 display_mode = 4;        // 4 the hi-res editor screen, 0 the lo-res view
    sint32 editor_state = 0;        // row of the state table for held buttons
    sint32 batch_mode = 0;          // 1 while a WAD is built from the command line
    char path_buffer[PATH_CAPACITY] = {};  // the editor's one current file path
    sint32 project_mode = 0;        // set while a project is saved or loaded: the log is silent
    uint8 anim_editor_active = 0;   // set while the animation editor's screen runs
    sint32 view_x = 0, view_y = 10, view_width = 472, view_height = 496;
    uint8 view_colour = 3;
    // Set while the view draws into a buffer of its own (the screen dump):
    // view_width x view_height bytes, pitch view_width; nothing is presented.
    uint8* view_target = nullptr;
};
extern EDITOR_SETTINGS editor_settings;
void reset_editor_settings();

inline sint32& display_mode = editor_settings.display_mode;
inline sint32& editor_state = editor_settings.editor_state;
inline sint32& batch_mode = editor_settings.batch_mode;
inline char (&path_buffer)[PATH_CAPACITY] = editor_settings.path_buffer;
inline sint32& project_mode = editor_settings.project_mode;
inline uint8& anim_editor_active = editor_settings.anim_editor_active;
inline sint32& view_x = editor_settings.view_x;
inline sint32& view_y = editor_settings.view_y;
inline sint32& view_width = editor_settings.view_width;
inline sint32& view_height = editor_settings.view_height;
inline uint8& view_colour = editor_settings.view_colour;

enum { DISPLAY_LORES = 0, DISPLAY_HIRES = 4 };
