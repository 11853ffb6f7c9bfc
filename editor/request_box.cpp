/*
 * Each box keeps its text in request_log (null as empty, truncated to fit), counts itself and
 * answers 0.
 */
#include "editor/request_box.h"

#include <cstdio>

REQUEST_LOG request_log;

int editor_request(const char* text, int x, int y, int flags) {
    (void)x; (void)y; (void)flags;
    std::snprintf(request_log.last_text, sizeof request_log.last_text, "%s", text ? text : "");
    request_log.count++;
    return 0;
}

void reset_request_log() { request_log = REQUEST_LOG{}; }
