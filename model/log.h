// The editor's log "kinetor.log" in the current directory.
#pragma once

#include <ctime>

void write_log(const char* text);
// "Www Mmm dd hh:mm:ss yyyy\n" (the asctime form) into out.
enum { ASCTIME_SIZE = 32 };
void format_asctime(char out[ASCTIME_SIZE], std::time_t when);
