// The object slots of objects.h, WAS scripts, objects.txt and the merge of a
// default script.
#include "wad/wad_script.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "editor/shell.h"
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

struct TEXT_LINE {
    std::string text;  // without its line end
    int number;        // from 1
};

// LF, CR LF and a last line without a line end.
std::vector<TEXT_LINE> split_lines(const std::vector<uint8>& bytes) {
    std::vector<TEXT_LINE> lines;
    size_t start = 0;
    int number = 1;
    while (start < bytes.size()) {
        size_t end = start;
        while (end < bytes.size() && bytes[end] != '\n') end++;
        size_t stop = end;
        if (stop > start && bytes[stop - 1] == '\r') stop--;
        lines.push_back({std::string(bytes.begin() + start, bytes.begin() + stop), number++});
        start = end + 1;
    }
    return lines;
}

std::string at_line(const char* file, int line) {
    char text[PATH_CAPACITY + 32];
    std::snprintf(text, sizeof text, "%s line %d: ", file, line);
    return text;
}

// The first line of the file holding a NUL byte, 0 when none does.
int line_with_nul(const std::vector<TEXT_LINE>& lines) {
    for (const TEXT_LINE& l : lines)
        if (l.text.find('\0') != std::string::npos) return l.number;
    return 0;
}

// Writes text to path through the staged save (the old file kept on failure,
// after the file error box); an empty text gives an empty file.
bool save_text(const char* path, const std::string& text) {
    SAVE_STAGE stage;
    if (!stage_save(path, text.data(), text.size(), stage) || !commit_save(stage)) {
        show_file_error(path);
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

// Splits the list lines after the keyword line `from` up to a line holding
// "};" (or the end). Returns the index after the closing line, or
// lines.size() when the list ran to the end.
size_t take_list(const std::vector<TEXT_LINE>& lines, size_t from, std::vector<SLOT_NAME>& names) {
    size_t i = from;
    for (; i < lines.size(); i++) {
        const std::string& text = lines[i].text;
        if (text.find("};") != std::string::npos) return i + 1;
        size_t at = 0;
        while (at < text.size()) {
            at = text.find_first_not_of(", \t\r\n", at);
            if (at == std::string::npos) break;
            size_t end = text.find_first_of(", \t\r\n", at);
            if (end == std::string::npos) end = text.size();
            names.push_back({text.substr(at, end - at), lines[i].number});
            at = end;
        }
    }
    return i;
}

size_t find_line(const std::vector<TEXT_LINE>& lines, size_t from, const char* word) {
    for (size_t i = from; i < lines.size(); i++)
        if (lines[i].text.find(word) != std::string::npos) return i;
    return lines.size();
}

// objects.h into names: the kept object names first, then the static ones.
int parse_objects_h(const std::vector<uint8>& bytes, std::vector<SLOT_NAME>& names, sint32& version,
                    sint32& normal, std::string& problem) {
    const std::vector<TEXT_LINE> lines = split_lines(bytes);
    if (int bad = line_with_nul(lines)) {
        problem = at_line(OBJECTS_H, bad) + "NUL byte in the text";
        return 0;
    }
    size_t v = find_line(lines, 0, "OBJECT_VERSION");
    if (v == lines.size()) {
        problem = std::string(OBJECTS_H) + ": the file ends before OBJECT_VERSION";
        return 0;
    }
    const std::string& vline = lines[v].text;
    size_t digit = vline.find_first_of("0123456789");
    if (digit == std::string::npos) {
        problem = at_line(OBJECTS_H, lines[v].number) + "OBJECT_VERSION without a number";
        return 0;
    }
    sint64 value = 0;
    for (size_t k = digit; k < vline.size() && vline[k] >= '0' && vline[k] <= '9'; k++) {
        value = value * 10 + (vline[k] - '0');
        if (value > 0x7FFFFFFF) {
            problem = at_line(OBJECTS_H, lines[v].number) + "OBJECT_VERSION number too large";
            return 0;
        }
    }
    size_t o = find_line(lines, v + 1, "object_types");
    if (o == lines.size()) {
        problem = std::string(OBJECTS_H) + ": the file ends before object_types";
        return 0;
    }
    std::vector<SLOT_NAME> found;
    size_t next = take_list(lines, o + 1, found);
    // The last object name is not a slot; an empty list loses nothing.
    if (!found.empty()) found.pop_back();
    const size_t kept_objects = found.size();
    size_t s = find_line(lines, next, "static_types");
    if (s == lines.size()) {
        problem = std::string(OBJECTS_H) + ": the file ends before static_types";
        return 0;
    }
    take_list(lines, s + 1, found);
    for (size_t k = 0; k < found.size(); k++) {
        if (k >= SLOT_CAPACITY) {
            char text[64];
            std::snprintf(text, sizeof text, "more than %d slot names", int(SLOT_CAPACITY));
            problem = at_line(OBJECTS_H, found[k].line) + text;
            return 0;
        }
        if (found[k].name.size() + 1 + std::strlen(UNDEFINED_VALUE) >= SLOT_TEXT_SIZE) {
            problem = at_line(OBJECTS_H, found[k].line) + "name too long: " + found[k].name.substr(0, 40) + "...";
            return 0;
        }
    }
    names.swap(found);
    version = sint32(value);
    normal = sint32(kept_objects);
    return 1;
}

}  // namespace

// --- Slots ---------------------------------------------------------------------------

const char* slot_value(const char* entry) {
    const char* colon = std::strchr(entry, ':');
    return colon ? colon + 1 : entry + std::strlen(entry);
}

bool slot_defined(const char* entry) { return std::strcmp(slot_value(entry), UNDEFINED_VALUE) != 0; }

bool slot_is_sprite(const char* entry) { return std::strncmp(slot_value(entry), "SPRITE", 6) == 0; }

void undefine_slot(char* entry) {
    const char* colon = std::strchr(entry, ':');
    size_t name = colon ? size_t(colon - entry) : std::strlen(entry);
    std::snprintf(entry + name, SLOT_TEXT_SIZE - name, ":%s", UNDEFINED_VALUE);
}

int read_objects_h(SLOT_ENTRY* table) {
    std::vector<uint8> bytes;
    std::string problem;
    int r = read_text_file(OBJECTS_H, bytes, problem);
    if (r == SECTION_MISSING) {
        show_message("ERROR: Could not find 'objects.h' file");
        return 0;
    }
    std::vector<SLOT_NAME> names;
    sint32 version = 0, normal = 0;
    if (r != SECTION_READ || !parse_objects_h(bytes, names, version, normal, problem)) {
        show_message(("ERROR: " + problem).c_str());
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
        std::snprintf(line, sizeof line, "%3.d %s\r\n", k, table[k]);
        text += line;
    }
    char path[PATH_CAPACITY];
    if (map_fixed_path(OBJECTS_TXT, path, sizeof path, problem)) save_text(path, text);
    return count;
}

// --- Scripts -------------------------------------------------------------------------

int read_wad_script(const char* path, SLOT_ENTRY* table, int count, std::string& problem) {
    std::vector<uint8> bytes;
    int r = read_text_file(path, bytes, problem);
    if (r == SECTION_MISSING) return SCRIPT_MISSING;
    if (r != SECTION_READ) return SCRIPT_FAILED;
    const std::vector<TEXT_LINE> lines = split_lines(bytes);
    if (int bad = line_with_nul(lines)) {
        problem = at_line(path, bad) + "NUL byte in the text";
        return SCRIPT_FAILED;
    }
    // Read into a copy: a bad line leaves the table as it was.
    std::unique_ptr<SLOT_ENTRY[]> copy(new SLOT_ENTRY[count > 0 ? count : 1]);
    if (count > 0) std::memcpy(copy.get(), table, sizeof(SLOT_ENTRY) * size_t(count));
    for (const TEXT_LINE& l : lines) {
        if (l.text.size() >= SLOT_TEXT_SIZE) {
            char text[64];
            std::snprintf(text, sizeof text, "line too long (at most %d characters)", SLOT_TEXT_SIZE - 1);
            problem = at_line(path, l.number) + text;
            return SCRIPT_FAILED;
        }
        size_t colon = l.text.find(':');
        size_t n = colon == std::string::npos ? l.text.size() + 1 : colon + 1;
        for (int e = 0; e < count; e++) {
            if (std::strncmp(copy[e], l.text.c_str(), n) != 0) continue;
            // The project or sheet named must be one this system can open.
            const char* value = slot_value(l.text.c_str());
            const char* named = nullptr;
            SPRITE_ENTRY sprite;
            const char* why_not = nullptr;
            if (!slot_defined(l.text.c_str())) named = nullptr;
            else if (!slot_is_sprite(l.text.c_str())) named = value;
            else if (parse_sprite_entry(value, sprite, &why_not)) named = sprite.path;
            char mapped[PATH_CAPACITY];
            std::string why;
            if (named && !map_fixed_path(named, mapped, sizeof mapped, why)) {
                problem = at_line(path, l.number) + why;
                return SCRIPT_FAILED;
            }
            std::memcpy(copy[e], l.text.c_str(), l.text.size() + 1);
            break;
        }
    }
    if (count > 0) std::memcpy(table, copy.get(), sizeof(SLOT_ENTRY) * size_t(count));
    return SCRIPT_READ;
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
