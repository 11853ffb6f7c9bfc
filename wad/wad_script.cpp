// The object slots of objects.h, WAS scripts, objects.txt and the merge of a
// default script.
#include "wad/wad_script.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "screen/shell.h"
#include "files/project_set.h"
#include "files/section_paths.h"
#include "wad/sprite_wad.h"
#include "wad/wad_build.h"
#include "winsys/files.h"
#include "winsys/requesters.h"

WAD_SCRIPT_STATE wad_script;

const char UNDEFINED_VALUE[] = "<Undefined>";
const char DEFAULT_SCRIPT_PATH[] = "z:\\vornk\\graphics\\wads\\*.was";

void reset_wad_script() { std::memset(&wad_script, 0, sizeof wad_script); }

namespace {

const char OBJECTS_H[] = "objects.h";
const char OBJECTS_TXT[] = "z:\\vornk\\objects.txt";

std::string at_line(const char* file, int line) {
    char text[32];
    std::snprintf(text, sizeof text, " line %d: ", line);
    return printable_text(file) + text;
}

// A text file read a line at a time: only the line at hand is held, and of
// it no more than the caller asks to keep, so a file of many lines costs no
// more memory than its longest kept line. Lines end with LF, CR LF or a CR
// alone (as some older editors save them); a last line needs no end. A UTF-8
// byte order mark before the first line is no part of it.
struct LINE_READER {
    const char* path = "";
    int fd = -1;
    std::vector<uint8> block;
    size_t at = 0, filled = 0;
    sint64 taken = 0;   // bytes of the file read so far
    bool after_cr = false;  // the last line ended with a CR: an LF next is its end too
    bool started = false;   // the start of the file was looked at for a byte order mark
    // The line at hand.
    std::string text;   // without its line end, cut to the kept length
    size_t length = 0;  // its whole length
    bool nul = false;   // it holds a NUL byte somewhere
    int number = 0;     // from 1
    LINE_READER() = default;
    LINE_READER(const LINE_READER&) = delete;
    LINE_READER& operator=(const LINE_READER&) = delete;
    ~LINE_READER() {
        if (fd >= 0) close(fd);
    }
};

std::string file_fault(const char* path, int error) {
    const char* text = file_error_text(error);
    return printable_text(path) + ": " + (text ? text : "Unknown error");
}

// Opens the file (found in any letter case) for reading line by line:
// SECTION_READ, SECTION_MISSING, or SECTION_FAILED with problem set.
int open_lines(const char* path, LINE_READER& in, std::string& problem) {
    in.path = path;
    in.block.resize(65536);
    const std::string real = find_section_file(path);
    errno = 0;
    in.fd = open_regular_file(real.c_str());
    if (in.fd >= 0) return SECTION_READ;
    if (errno == ENOENT) return SECTION_MISSING;
    problem = file_fault(path, errno);
    wad_state.text_read_fault = problem;
    return SECTION_FAILED;
}

const uint8 BYTE_ORDER_MARK[3] = {0xEF, 0xBB, 0xBF};

// More of the file into the block: 1, 0 at its end, -1 with problem set.
int fill_block(LINE_READER& in, std::string& problem) {
    for (;;) {
        ssize_t n = read(in.fd, in.block.data(), in.block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            problem = file_fault(in.path, errno);
            wad_state.text_read_fault = problem;
            return -1;
        }
        in.at = 0;
        in.filled = size_t(n);
        return n > 0 ? 1 : 0;
    }
}

// The file ran past WAD_TEXT_FILE_LIMIT in the line numbered so: problem set.
bool past_limit(const LINE_READER& in, int number, std::string& problem) {
    if (in.taken <= WAD_TEXT_FILE_LIMIT) return false;
    char text[64];
    std::snprintf(text, sizeof text, "file too large (at most %d bytes)", int(WAD_TEXT_FILE_LIMIT));
    problem = at_line(in.path, number) + text;
    return true;
}

// The next line, of which at most keep characters are held: 1, 0 at the end
// of the file, -1 with problem set (a read fault, or the file running past
// WAD_TEXT_FILE_LIMIT, named at the line where it does).
int next_line(LINE_READER& in, size_t keep, std::string& problem) {
    in.text.clear();
    in.length = 0;
    in.nul = false;
    bool any = false;
    for (;;) {
        if (in.at == in.filled) {
            const int r = fill_block(in, problem);
            if (r < 0) return -1;
            if (r == 0) {
                if (!any) return 0;
                break;
            }
        }
        if (!in.started) {
            // A regular file's first read brings at least the mark's 3 bytes.
            in.started = true;
            if (in.filled >= sizeof BYTE_ORDER_MARK &&
                std::memcmp(in.block.data(), BYTE_ORDER_MARK, sizeof BYTE_ORDER_MARK) == 0) {
                in.at = sizeof BYTE_ORDER_MARK;
                in.taken = sizeof BYTE_ORDER_MARK;
                continue;
            }
        }
        if (in.after_cr) {
            in.after_cr = false;
            if (in.block[in.at] == '\n') {
                in.at++;
                in.taken++;
                // The LF belongs to the line its CR ended.
                if (past_limit(in, in.number, problem)) return -1;
                continue;
            }
        }
        any = true;
        const uint8* start = in.block.data() + in.at;
        const size_t left = in.filled - in.at;
        size_t piece = 0;
        while (piece < left && start[piece] != '\n' && start[piece] != '\r') piece++;
        const bool ended = piece < left;
        if (in.text.size() < keep)
            in.text.append(reinterpret_cast<const char*>(start), std::min(piece, keep - in.text.size()));
        if (!in.nul && std::memchr(start, 0, piece)) in.nul = true;
        in.length += piece;
        in.at += piece + (ended ? 1 : 0);
        in.taken += sint64(piece + (ended ? 1 : 0));
        if (past_limit(in, in.number + 1, problem)) return -1;
        if (ended) {
            in.after_cr = start[piece] == '\r';
            break;
        }
    }
    in.number++;
    return 1;
}

// Writes text to path through the staged save (the old file kept on failure,
// after the file error box); an empty text gives an empty file.
bool save_text(const char* path, const std::string& text) {
    SAVE_STAGE stage;
    if (!stage_save(path, text.data(), text.size(), stage) || !commit_save(stage)) {
        show_save_error(path);
        return false;
    }
    return true;
}

// Reads a whole text file (found in any letter case) of at most the limit.
int read_text_file(const char* path, std::vector<uint8>& bytes, std::string& problem) {
    sint64 size = 0;
    int r = read_section_file(path, bytes, problem, WAD_TEXT_FILE_LIMIT, &size);
    if (r == SECTION_READ && size > WAD_TEXT_FILE_LIMIT) {
        problem = std::string(path) + ": too large for a text file of this kind";
        bytes.clear();
        return SECTION_FAILED;
    }
    return r;
}

struct SLOT_NAME {
    std::string name;
    int line;
};

// Names of the table past which objects.h is refused however it goes on:
// the table's and the last object name, which is not a slot.
const size_t NAMES_ENOUGH = SLOT_CAPACITY + 1;

// The names of one list line, separated by commas, blanks, tabs and line
// ends; no more than enough to refuse the list.
void take_names(const std::string& text, int line, std::vector<SLOT_NAME>& names) {
    size_t at = 0;
    while (at < text.size() && names.size() <= NAMES_ENOUGH) {
        at = text.find_first_not_of(", \t\r\n", at);
        if (at == std::string::npos) break;
        size_t end = text.find_first_of(", \t\r\n", at);
        if (end == std::string::npos) end = text.size();
        names.push_back({text.substr(at, end - at), line});
        at = end;
    }
}

// The number at the first decimal digit of the version line.
int version_number(const std::string& line, int number, sint64& value, std::string& problem) {
    size_t digit = line.find_first_of("0123456789");
    if (digit == std::string::npos) {
        problem = at_line(OBJECTS_H, number) + "OBJECT_VERSION without a number";
        return 0;
    }
    value = 0;
    for (size_t k = digit; k < line.size() && line[k] >= '0' && line[k] <= '9'; k++) {
        value = value * 10 + (line[k] - '0');
        if (value > 0x7FFFFFFF) {
            problem = at_line(OBJECTS_H, number) + "OBJECT_VERSION number too large";
            return 0;
        }
    }
    return 1;
}

// objects.h into names: the kept object names first, then the static ones.
// The whole file is read, so a file is taken or refused whatever follows
// its lists.
int parse_objects_h(LINE_READER& in, std::vector<SLOT_NAME>& names, sint32& version, sint32& normal,
                    std::string& problem) {
    enum { SEEK_VERSION, SEEK_OBJECTS, OBJECTS, SEEK_STATICS, STATICS, DONE } phase = SEEK_VERSION;
    std::vector<SLOT_NAME> found;
    size_t kept_objects = 0;
    sint64 value = 0;
    int r;
    while ((r = next_line(in, size_t(-1), problem)) > 0) {
        if (in.nul) {
            problem = at_line(OBJECTS_H, in.number) + "NUL byte in the text";
            return 0;
        }
        const std::string& text = in.text;
        switch (phase) {
        case SEEK_VERSION:
            if (text.find("OBJECT_VERSION") == std::string::npos) break;
            if (!version_number(text, in.number, value, problem)) return 0;
            phase = SEEK_OBJECTS;
            break;
        case SEEK_OBJECTS:
            if (text.find("object_types") != std::string::npos) phase = OBJECTS;
            break;
        case OBJECTS:
            if (text.find("};") == std::string::npos) {
                take_names(text, in.number, found);
                break;
            }
            // The last object name is not a slot; an empty list loses nothing.
            if (!found.empty()) found.pop_back();
            kept_objects = found.size();
            phase = SEEK_STATICS;
            break;
        case SEEK_STATICS:
            if (text.find("static_types") != std::string::npos) phase = STATICS;
            break;
        case STATICS:
            if (text.find("};") == std::string::npos) take_names(text, in.number, found);
            else phase = DONE;
            break;
        case DONE:
            break;
        }
        if (found.size() > NAMES_ENOUGH) break;  // refused below at its name
    }
    if (r < 0) return 0;
    if (found.size() <= NAMES_ENOUGH) {
        if (phase == SEEK_VERSION) {
            problem = std::string(OBJECTS_H) + ": the file ends before OBJECT_VERSION";
            return 0;
        }
        if (phase == SEEK_OBJECTS) {
            problem = std::string(OBJECTS_H) + ": the file ends before object_types";
            return 0;
        }
        if (phase == OBJECTS || phase == SEEK_STATICS) {
            problem = std::string(OBJECTS_H) + ": the file ends before static_types";
            return 0;
        }
    }
    for (size_t k = 0; k < found.size(); k++) {
        if (k >= SLOT_CAPACITY) {
            char text[64];
            std::snprintf(text, sizeof text, "more than %d slot names", int(SLOT_CAPACITY));
            problem = at_line(OBJECTS_H, found[k].line) + text;
            return 0;
        }
        const std::string& name = found[k].name;
        if (name.size() + 1 + std::strlen(UNDEFINED_VALUE) >= SLOT_TEXT_SIZE) {
            problem = at_line(OBJECTS_H, found[k].line) + "name too long: " + printable_text(name.substr(0, 40).c_str()) +
                      "...";
            return 0;
        }
        // A script line gives its slot the text after its first ':'.
        if (name.find(':') != std::string::npos) {
            problem = at_line(OBJECTS_H, found[k].line) + "name holds a ':': " + printable_text(name.substr(0, 40).c_str()) +
                      (name.size() > 40 ? "..." : "");
            return 0;
        }
    }
    names.swap(found);
    version = sint32(value);
    normal = sint32(kept_objects);
    return 1;
}

// What a script line and a slot entry are matched on: the text up to and
// including the first ':', or the whole text without one.
std::string match_key(const char* text, size_t length) {
    const void* colon = std::memchr(text, ':', length);
    return std::string(text, colon ? size_t(static_cast<const char*>(colon) - text) + 1 : length);
}

}  // namespace

// --- Slots ---------------------------------------------------------------------------

const char* slot_value(const char* entry) {
    const char* colon = std::strchr(entry, ':');
    return colon ? colon + 1 : entry + std::strlen(entry);
}

bool slot_defined(const char* entry) { return std::strcmp(slot_value(entry), UNDEFINED_VALUE) != 0; }

bool slot_is_sprite(const char* entry) { return std::strncmp(slot_value(entry), "SPRITE", 6) == 0; }

const char* slot_file(const char* entry) {
    if (!slot_defined(entry)) return "";
    const char* value = slot_value(entry);
    if (!slot_is_sprite(entry)) return value;
    value += 6;
    while (*value >= '0' && *value <= '9') value++;
    if (std::strncmp(value, " TO SPRITE", 10) == 0) {
        value += 10;
        while (*value >= '0' && *value <= '9') value++;
    }
    while (*value == ' ' || *value == '\t') value++;
    return value;
}

void undefine_slot(char* entry) {
    const char* colon = std::strchr(entry, ':');
    size_t name = colon ? size_t(colon - entry) : std::strlen(entry);
    std::snprintf(entry + name, SLOT_TEXT_SIZE - name, ":%s", UNDEFINED_VALUE);
}

void write_objects_txt(const std::string& text) {
    char path[PATH_CAPACITY];
    std::string problem;
    if (map_fixed_path(OBJECTS_TXT, path, sizeof path, problem)) save_text(path, text);
}

int read_objects_h(SLOT_ENTRY* table, std::string* objects_txt, bool quiet) {
    LINE_READER in;
    std::string problem;
    int r = open_lines(OBJECTS_H, in, problem);
    if (r == SECTION_MISSING) {
        if (!quiet) show_message("ERROR: Could not find 'objects.h' file");
        return 0;
    }
    std::vector<SLOT_NAME> names;
    sint32 version = 0, normal = 0;
    if (r != SECTION_READ || !parse_objects_h(in, names, version, normal, problem)) {
        if (!quiet) show_message(("ERROR: " + problem).c_str());
        return 0;
    }
    const int count = int(names.size());
    for (int k = 0; k < count; k++)
        std::snprintf(table[k], SLOT_TEXT_SIZE, "%s:%s", names[k].name.c_str(), UNDEFINED_VALUE);
    wad_state.object_version = version;
    wad_state.normal_slot_count = normal;

    std::string text;
    char line[SLOT_TEXT_SIZE + 16];
    std::snprintf(line, sizeof line, "OBJECTS v.%d\r\n", int(version));
    text += line;
    for (int k = 0; k < count; k++) {
        std::snprintf(line, sizeof line, "%3.d ", k);
        text += line + printable_text(table[k]) + "\r\n";
    }
    if (objects_txt)
        *objects_txt = text;
    else
        write_objects_txt(text);
    return count;
}

// --- Scripts -------------------------------------------------------------------------

namespace {
// A line that reads as a slot's: a name (letters, digits, '_') right before
// its first ':'.
bool names_a_slot(const std::string& line) {
    const size_t colon = line.find(':');
    if (colon == 0 || colon == std::string::npos) return false;
    for (size_t k = 0; k < colon; k++)
        if (!std::isalnum(uint8(line[k])) && line[k] != '_') return false;
    return true;
}

void note_unmatched(SCRIPT_NOTES& notes, int number, const std::string& line) {
    const int k = notes.unmatched_count++;
    if (k >= SCRIPT_NOTE_CAPACITY) return;
    notes.line[k] = number;
    std::snprintf(notes.text[k], SLOT_TEXT_SIZE, "%s", line.c_str());
}
}  // namespace

int read_wad_script(const char* path, SLOT_ENTRY* table, int count, std::string& problem, SCRIPT_NOTES* notes) {
    if (notes) std::memset(notes, 0, sizeof *notes);
    LINE_READER in;
    int r = open_lines(path, in, problem);
    if (r == SECTION_MISSING) return SCRIPT_MISSING;
    if (r != SECTION_READ) return SCRIPT_FAILED;
    // Read into a copy: a bad line leaves the table as it was.
    std::unique_ptr<SLOT_ENTRY[]> copy(new SLOT_ENTRY[count > 0 ? count : 1]);
    if (count > 0) std::memcpy(copy.get(), table, sizeof(SLOT_ENTRY) * size_t(count));
    // The first entry of each name. A taken line keeps its entry's name, so
    // the index holds while the copy changes.
    std::unordered_map<std::string, int> entry_of;
    for (int e = count - 1; e >= 0; e--) entry_of[match_key(copy[e], std::strlen(copy[e]))] = e;
    std::unique_ptr<SCRIPT_NOTES> noted(new SCRIPT_NOTES());
    while ((r = next_line(in, SLOT_TEXT_SIZE, problem)) > 0) {
        if (in.nul) {
            problem = at_line(path, in.number) + "NUL byte in the text";
            return SCRIPT_FAILED;
        }
        // A line whose name part runs past what is kept matches no entry.
        const std::string& line = in.text;
        if (line.find(':') == std::string::npos && in.length > line.size()) continue;
        auto found = entry_of.find(match_key(line.data(), line.size()));
        if (found == entry_of.end()) {
            if (names_a_slot(line)) note_unmatched(*noted, in.number, line);
            continue;
        }
        if (in.length >= SLOT_TEXT_SIZE) {
            char text[64];
            std::snprintf(text, sizeof text, "line too long (at most %d characters)", SLOT_TEXT_SIZE - 1);
            problem = at_line(path, in.number) + text;
            return SCRIPT_FAILED;
        }
        // The project or sheet named must be one this system can open.
        const char* value = slot_value(line.c_str());
        const char* named = nullptr;
        SPRITE_ENTRY sprite;
        const char* why_not = nullptr;
        if (!slot_defined(line.c_str())) named = nullptr;
        else if (!slot_is_sprite(line.c_str())) named = value;
        else if (parse_sprite_entry(value, sprite, &why_not)) named = sprite.path;
        char mapped[PATH_CAPACITY];
        std::string why;
        if (named && !map_fixed_path(named, mapped, sizeof mapped, why)) {
            problem = at_line(path, in.number) + printable_text(why.c_str());
            return SCRIPT_FAILED;
        }
        std::memcpy(copy[found->second], line.c_str(), line.size() + 1);
    }
    if (r < 0) return SCRIPT_FAILED;
    if (count > 0) std::memcpy(table, copy.get(), sizeof(SLOT_ENTRY) * size_t(count));
    if (notes) *notes = *noted;
    return SCRIPT_READ;
}

int defined_slot_count(const SLOT_ENTRY* table, int count) {
    int defined = 0;
    for (int k = 0; k < count; k++)
        if (slot_defined(table[k])) defined++;
    return defined;
}

void write_script_notes() {
    const WAD_SCRIPT_STATE& ws = wad_script;
    const SCRIPT_NOTES& notes = ws.notes;
    const std::string script = printable_text(ws.script_path);
    const int kept = std::min(notes.unmatched_count, sint32(SCRIPT_NOTE_CAPACITY));
    for (int k = 0; k < kept; k++) {
        char number[32];
        std::snprintf(number, sizeof number, " line %d", int(notes.line[k]));
        append_build_log((script + number + " matches no slot of objects.h, ignored: " +
                          printable_text(notes.text[k]) + "\n").c_str());
    }
    if (notes.unmatched_count > kept) {
        char more[96];
        std::snprintf(more, sizeof more, ": %d more lines match no slot of objects.h, ignored\n",
                      int(notes.unmatched_count - kept));
        append_build_log((script + more).c_str());
    }
}

std::string script_text(const SLOT_ENTRY* table, int count) {
    std::string text;
    for (int k = 0; k < count; k++) {
        if (!slot_defined(table[k])) continue;
        text += table[k];
        text += "\r\n";
    }
    return text;
}

int write_wad_script(char* path, const SLOT_ENTRY* table, int count) {
    if (!change_ext(path, "WAS")) {
        show_message("ERROR: Could not save script file");
        return 0;
    }
    // x.was read on a case-sensitive system is written back as x.was, not as
    // a second file x.WAS that the next load would not see.
    const std::string target = find_section_file(path);
    if (target.size() < PATH_CAPACITY) std::memcpy(path, target.c_str(), target.size() + 1);
    if (!save_text(target.c_str(), script_text(table, count))) {
        show_message("ERROR: Could not save script file");
        return 0;
    }
    return 1;
}

int interpolation_path(const char* script_path, char* out, size_t capacity) {
    if (std::strlen(script_path) >= capacity) return 0;
    char path[PATH_CAPACITY];
    std::snprintf(path, sizeof path, "%s", script_path);
    if (!change_ext(path, "VSK", sizeof path) || std::strlen(path) >= capacity) return 0;
    std::memcpy(out, path, std::strlen(path) + 1);
    return 1;
}

// --- Merge ---------------------------------------------------------------------------

void merge_default_wad() {
    WAD_SCRIPT_STATE& ws = wad_script;
    std::string problem;
    if (!map_fixed_path(DEFAULT_SCRIPT_PATH, ws.script_path, sizeof ws.script_path, problem))
        std::snprintf(ws.script_path, sizeof ws.script_path, "*.was");
    write_log("MERGE WAD SCRIPTS");
    int count = read_objects_h(ws.defaults);
    if (!count) return;
    if (!read_objects_h(ws.fresh)) return;
    write_log("...New & default Names...");

    if (!file_request("Load DEFAULT Script", ws.script_path)) return;
    if (get_file_size(ws.script_path) < 0) return;
    write_log("Getting defaults...");
    if (read_wad_script(ws.script_path, ws.defaults, count, problem) != SCRIPT_READ) {
        show_message(("ERROR: " + problem).c_str());
        return;
    }

    change_ext(ws.script_path, "WAS");
    if (!file_request("Load Wad Script", ws.script_path) || get_file_size(ws.script_path) < 0) {
        show_message("WAD Merge Aborted");
        return;
    }
    write_log("Getting new...");
    int r = read_wad_script(ws.script_path, ws.fresh, count, problem);
    if (r != SCRIPT_READ) {
        show_message(r == SCRIPT_MISSING ? "WAD Merge Aborted" : ("ERROR: " + problem).c_str());
        return;
    }

    write_log("...New & default Names...");
    for (int k = 0; k < count; k++) {
        write_log(ws.defaults[k]);
        write_log(ws.fresh[k]);
    }

    // The copy is made before the script can change; without one the
    // script is not touched.
    std::vector<uint8> old_bytes;
    if (read_text_file(ws.script_path, old_bytes, problem) == SECTION_READ) {
        char bak[PATH_CAPACITY];
        std::snprintf(bak, sizeof bak, "%s", find_section_file(ws.script_path).c_str());
        if (!change_ext(bak, "BAK", sizeof bak) ||
            !save_text(find_section_file(bak).c_str(), std::string(old_bytes.begin(), old_bytes.end()))) {
            show_message("ERROR: Could not save the backup of the script: WAD Merge Aborted");
            return;
        }
    }

    write_log("Merging now...");
    bool change = false;
    for (int k = 0; k < count; k++) {
        if (!slot_defined(ws.defaults[k])) continue;
        std::memcpy(ws.fresh[k], ws.defaults[k], SLOT_TEXT_SIZE);
        change = true;
    }
    if (!change) {
        show_message("No Changes Needed!");
        return;
    }
    if (!write_wad_script(ws.script_path, ws.fresh, count)) return;
    show_message("WAD Script Defaults Updated");
}

int merge_default_wad(void*) {
    merge_default_wad();
    return 0;
}
