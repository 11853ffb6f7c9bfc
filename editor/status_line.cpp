/*
 * Keeps the latest status text, null as empty, truncated to fit, and counts each call.
 */
#include "editor/status_line.h"

#include <cstdio>

STATUS_LINE status_line;

void show_status(const char* text) {
    std::snprintf(status_line.text, sizeof status_line.text, "%s", text ? text : "");
    status_line.shown++;
}

void reset_status_line() { status_line = STATUS_LINE{}; }
