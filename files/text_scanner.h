// The text scanner the text loaders share: keyword search and number
// reading over one loaded file. Nothing here reads outside the scan range,
// and no zero byte is needed at its end.
#pragma once

#include <cstddef>

#include "platform/platform.h"
#include "model/object_model.h"

enum { NODE_NAME_CHARS = OBJECT_NAME_SIZE - 1, SCAN_FAULT_SIZE = 120 };

struct TEXT_SCANNER {
    const uint8* begin = nullptr;  // scan range [begin, end)
    const uint8* end = nullptr;
    const uint8* start = nullptr;  // count_text counts from here
    sint32 name_matching = 0;      // 1: match_node_name looks names up among the objects
    // The first fault a strict reader met since the range was set.
    const uint8* fault_at = nullptr;
    char fault[SCAN_FAULT_SIZE] = {};
};
extern TEXT_SCANNER text_scanner;
void reset_text_scanner();

// Name matching on for a scope (off again however the scope is left).
struct NAME_MATCHING {
    NAME_MATCHING() { text_scanner.name_matching = 1; }
    ~NAME_MATCHING() { text_scanner.name_matching = 0; }
    NAME_MATCHING(const NAME_MATCHING&) = delete;
    NAME_MATCHING& operator=(const NAME_MATCHING&) = delete;
};

// Sets the scan range to the whole text and the scan start to its beginning;
// clears the fault.
void set_scan_range(const uint8* text, size_t length);

// --- The primitives ----------------------------------------------------------
// First position p >= from inside the range where the whole keyword stands;
// null when there is none.
const uint8* find_text(const char* keyword, const uint8* from);
// 1 when the keyword's characters stand at text (all of them inside the range).
int text_starts_with(const char* keyword, const uint8* text);
// Places from the scan start where the keyword stands, each search one past the last find.
int count_text(const char* keyword);
// Blanks (32 only), a '-' first makes it negative, then every '-' and '+' is
// skipped, then decimal digits. scan_int saturates to int32; scan_float
// takes one more character and, when it is '.', the digits after it. No exponent.
sint32 scan_int(const uint8* text);
double scan_float(const uint8* text);
// First blank at or after text; the scan end when there is none.
const uint8* skip_to_blank(const uint8* text);

// With name matching off: default_index. On: the name after text's first
// character, looked up among object_table[0 .. object_count-1] ignoring case;
// default_index when nothing matches.
int match_node_name(const uint8* text, int default_index);
// Lowest index among objects[0 .. count-1] whose name equals the name at
// text exactly (letter case too); -1 when none matches.
int find_node_by_name(const uint8* text, const EDIT_OBJECT* objects, sint32 count);

// --- Lines and names ----------------------------------------------------------
// A line ends at CR, LF or the scan end.
const uint8* line_end(const uint8* p);
// The start of the next line (after LF); the scan end on the last line.
const uint8* next_line(const uint8* p);
// 1 when p is at a line end (CR, LF or the scan end).
int at_line_end(const uint8* p);
// The text at p up to the line end, cut to 31 characters, zero-terminated.
void copy_name(const uint8* p, char out[OBJECT_NAME_SIZE]);
// 1-based line number of a position.
int scan_line_of(const uint8* p);

// --- Strict reading ----------------------------------------------------------------
// Records the first fault (where and what) and returns 0.
int scan_refuse(const uint8* at, const char* fmt, ...);
// Reads count numbers laid out on the line at p: each after the first from
// the character after the first blank at or after where the one before
// started. A number with no digit, a blank sought past the line end or a
// value that is not finite refuses (null), and so does an integer outside
// the 32-bit range (the message quotes it as the file writes it). Returns the position where the
// last number started its search for a blank: the first blank after it, or
// the line end.
const uint8* scan_float_fields(const uint8* p, int count, double* values);
const uint8* scan_int_fields(const uint8* p, int count, sint32* values);
