// Status line. Until the editor screen draws it, the text is kept where
// callers and tests can read it.
#pragma once

#include "platform/platform.h"

enum { STATUS_TEXT_SIZE = 256 };

struct STATUS_LINE {
    char text[STATUS_TEXT_SIZE];  // the last text shown
    sint32 shown;                 // texts shown since the reset
};
extern STATUS_LINE status_line;

void show_status(const char* text);
// The status of a load that was refused or failed: "Load Failed: " and the
// file's name (without its folder).
void show_load_failed(const char* path);
void reset_status_line();
