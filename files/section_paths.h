// Paths of project sections: base names, sizes, case-insensitive lookup of a
// set made on Windows, whole-section reads and the private autosave folder.
// change_ext is in files/project_set.h.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/platform.h"

// The name part of path (no folder, no extension; '/' and '\' both end a
// folder, the extension starts at the last '.' of the last component) into
// base, cut to capacity-1 characters: "dir.v1/robot", "robot." and
// "graphics\robot.prk" all give "robot". 1 done; 0 when the name part is
// empty (base unchanged).
int keep_base_name(const char* path, char* base, size_t capacity);

// Size in bytes of the regular file at path (found as find_section_file
// does); -1 when there is none or it is not a regular file.
sint64 get_file_size(const char* path);

// The section's real name: path itself when it exists, else the entry of its
// folder whose name matches the last component in any letter case (ROBOT.INF,
// robot.tga and Robot.Pam are found as robot.INF, robot.TGA, robot.PAM),
// else path unchanged. A '\' in path is taken as a folder separator.
std::string find_section_file(const char* path);

// The whole section at path, read-only and binary, found case-insensitively,
// at most max_bytes of it (the rest is not read; *file_size gets the full
// size when asked for).
enum { SECTION_FAILED = 0, SECTION_READ = 1, SECTION_MISSING = 2 };
// SECTION_READ (bytes may be empty for an empty file), SECTION_MISSING (no
// such file), or SECTION_FAILED with problem naming the file and the fault
// ("robot.RNG: Is a directory").
int read_section_file(const char* path, std::vector<uint8>& bytes, std::string& problem,
                      size_t max_bytes = size_t(-1), sint64* file_size = nullptr);

// The private folder that stands for "c:\temp\": kinetor-UID under $TMPDIR
// (or /tmp), made with mode 0700 when missing. It is used only when it is
// this user's own real folder closed to group and others (never chmod-ed
// into shape); it is opened once, and folder is a path through that
// descriptor ("/proc/self/fd/N"), so no later rename or link swap of the
// name redirects anything. 1 with folder set; 0 with problem set naming the
// folder when it cannot be made or is a link, not a folder, another user's
// or open to others. Messages call it by called: the autosave's "autosave
// folder", the WAD build's "temporary folder".
int private_temp_folder(std::string& folder, std::string& problem, const char* called = "autosave folder");
// The stale save temporaries of killed runs, from the folders the program
// writes into: the current folder and the private folder.
void remove_stale_temporaries_at_start();
// "<private folder>/autosave.qvx" into path (capacity bytes): 1, or 0 with
// problem set (path unchanged).
int autosave_path(char* path, size_t capacity, std::string& problem);

// A path named the Windows way (from a file, a script or a fixed default) as
// this system opens it: '\' becomes '/'; "z:\vornk\", "z:\vornk\graphics\"
// and "z:\vornk\graphics\wads\" (any case) are the current directory and
// "c:\temp\" the private folder. 1 with out set ("z:\vornk\graphics\*.prk"
// gives "*.prk"); 0 with problem set for any other drive prefix, a failing
// private folder or a result longer than capacity-1 (out unchanged).
int map_fixed_path(const char* path, char* out, size_t capacity, std::string& problem);
