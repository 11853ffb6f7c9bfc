// The editor's message boxes. Until the window system's requester is linked
// into this library, a box is recorded here and answered 0 (as the requester
// answers when no screen is open).
#pragma once

#include "platform/platform.h"

enum { REQUEST_TEXT_SIZE = 256 };

struct REQUEST_LOG {
    char last_text[REQUEST_TEXT_SIZE];
    sint32 count;  // boxes shown since the reset
};
extern REQUEST_LOG request_log;

// system_request(text, x, y, flags) as the editor calls it.
int editor_request(const char* text, int x, int y, int flags);
void reset_request_log();
