/*
 * Reads one byte range held in the global text_scanner. set_scan_range must come first, because
 * every reader bounds its work by begin and end; with no range set, lookups give zero, null or the
 * scan end. read_number is the single number parser: scan_int and scan_float use it leniently,
 * while scan_fields uses it strictly and records the first fault through scan_refuse until the
 * range is set again. Name lookups take the name through copy_name, which stops at the line end
 * and at NODE_NAME_CHARS.
 */
#include "files/text_scanner.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

TEXT_SCANNER text_scanner;

// Assigning a default-built scanner also turns name_matching off and clears any recorded fault.
void reset_text_scanner() { text_scanner = TEXT_SCANNER{}; }

// name_matching is left as it was.
void set_scan_range(const uint8* text, size_t length) {
    TEXT_SCANNER& s = text_scanner;
    s.begin = s.start = text;
    s.end = text ? text + length : nullptr;
    s.fault_at = nullptr;
    s.fault[0] = 0;
}

// The end position itself counts as outside, and an unset range (both ends null) has no position
// inside.
static bool inside(const uint8* p) { return p && p >= text_scanner.begin && p < text_scanner.end; }

int text_starts_with(const char* keyword, const uint8* text) {
    if (!keyword || !text || text < text_scanner.begin) return 0;
    size_t n = std::strlen(keyword);
    // The keyword must fit before the scan end: with 3 bytes left, a 4-byte keyword gives 0
    // without any comparison.
    if (size_t(text_scanner.end - text) < n) return 0;
    return std::memcmp(keyword, text, n) == 0 ? 1 : 0;
}

const uint8* find_text(const char* keyword, const uint8* from) {
    const TEXT_SCANNER& s = text_scanner;
    if (!keyword || !*keyword || !s.begin) return nullptr;
    // A null from, or one before the range, searches from begin.
    if (!from || from < s.begin) from = s.begin;
    size_t n = std::strlen(keyword);
    if (from >= s.end || size_t(s.end - from) < n) return nullptr;
    // The last place a whole keyword fits: a 10-byte range and a 3-byte keyword give begin+7.
    const uint8* last = s.end - n;
    const uint8 first = uint8(keyword[0]);
    for (const uint8* p = from; p <= last; p++) {
        // memchr jumps to the next byte equal to the keyword's first byte, no further than last;
        // on a mismatch the loop's p++ resumes one byte on.
        p = static_cast<const uint8*>(std::memchr(p, first, size_t(last - p) + 1));
        if (!p) return nullptr;
        if (std::memcmp(p, keyword, n) == 0) return p;
    }
    return nullptr;
}

int count_text(const char* keyword) {
    int count = 0;
    // Each search resumes one byte after the last find, so overlapping finds count: "aa" in "aaa"
    // gives 2.
    for (const uint8* p = find_text(keyword, text_scanner.start); p; p = find_text(keyword, p + 1)) count++;
    return count;
}

namespace {
// One number the scanner's way from p, stopping at limit.
struct NUMBER {
    bool negative;
    sint64 whole;       // integer digits, saturated just past int32
    double value;       // the whole number as scan_float reads it, unsigned
    int digits;         // digits seen, fraction included
    bool over;          // the integer digits run past 2147483648
    const uint8* text;  // the number as the file has it: sign, digits ...
    const uint8* next;  // ... up to the first byte not taken
};

// Only the first sign byte decides the sign: "-+-5" reads as -5 and "+-5" as 5.
const uint8* skip_sign(const uint8* p, const uint8* limit, bool& negative) {
    while (p < limit && *p == ' ') p++;
    negative = p < limit && *p == '-';
    while (p < limit && (*p == '-' || *p == '+')) p++;
    return p;
}

NUMBER read_number(const uint8* p, const uint8* limit, bool fraction) {
    NUMBER n{false, 0, 0.0, 0, false, p, p};
    if (!p) return n;
    while (p < limit && *p == ' ') p++;
    n.text = p;
    p = skip_sign(p, limit, n.negative);
    // 2147483648 keeps the magnitude of INT32_MIN representable; past it whole stays at cap and
    // over is set, while value keeps growing as a double.
    const sint64 cap = sint64(INT32_MAX) + 1;
    while (p < limit && *p >= '0' && *p <= '9') {
        int d = *p - '0';
        n.whole = n.whole * 10 + d;
        if (n.whole > cap) {
            n.whole = cap;
            n.over = true;
        }
        n.value = n.value * 10.0 + d;
        n.digits++;
        p++;
    }
    // "2.50" gives value 2.5 with 3 digits; "3x7" takes the x, so next points at the 7 and value
    // is 3.
    if (fraction && p < limit) {
        // One character is taken whatever it is; only a full stop brings digits.
        if (*p++ == '.') {
            double weight = 0.1;
            while (p < limit && *p >= '0' && *p <= '9') {
                n.value += (*p - '0') * weight;
                weight *= 0.1;
                n.digits++;
                p++;
            }
        }
    }
    n.next = p;
    return n;
}

// "-2147483648" gives INT32_MIN; "2147483648" and "99999999999" both give INT32_MAX.
sint32 signed_whole(const NUMBER& n) {
    sint64 v = n.negative ? -n.whole : n.whole;
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    return sint32(v);
}
}  // namespace

sint32 scan_int(const uint8* text) {
    if (!inside(text)) return 0;
    // Lenient: digits are read up to the scan end rather than the line end, and a position with no
    // digits gives 0.
    return signed_whole(read_number(text, text_scanner.end, false));
}

double scan_float(const uint8* text) {
    if (!inside(text)) return 0.0;
    NUMBER n = read_number(text, text_scanner.end, true);
    return n.negative ? -n.value : n.value;
}

const uint8* skip_to_blank(const uint8* text) {
    if (!inside(text)) return text_scanner.end;
    const void* blank = std::memchr(text, ' ', size_t(text_scanner.end - text));
    return blank ? static_cast<const uint8*>(blank) : text_scanner.end;
}

// --- Lines and names -------------------------------------------------------------

const uint8* line_end(const uint8* p) {
    if (!inside(p)) return text_scanner.end;
    while (p < text_scanner.end && *p != '\r' && *p != '\n') p++;
    return p;
}

const uint8* next_line(const uint8* p) {
    if (!inside(p)) return text_scanner.end;
    // Only LF is sought, so a lone CR, which line_end treats as a line end, does not start a new
    // line here; CRLF moves past the LF.
    const void* lf = std::memchr(p, '\n', size_t(text_scanner.end - p));
    return lf ? static_cast<const uint8*>(lf) + 1 : text_scanner.end;
}

// Any position outside the range, the scan end included, counts as a line end.
int at_line_end(const uint8* p) { return !inside(p) || *p == '\r' || *p == '\n'; }

void copy_name(const uint8* p, char out[OBJECT_NAME_SIZE]) {
    int n = 0;
    if (inside(p)) {
        const uint8* e = line_end(p);
        while (p < e && n < NODE_NAME_CHARS) out[n++] = char(*p++);
    }
    out[n] = 0;
}

int scan_line_of(const uint8* p) {
    const TEXT_SCANNER& s = text_scanner;
    if (!s.begin || !p || p < s.begin) return 1;
    if (p > s.end) p = s.end;
    int line = 1;
    for (const uint8* q = s.begin; q < p; q++) line += *q == '\n';
    return line;
}

static bool same_ignoring_case(const char* a, const char* b) {
    for (;; a++, b++) {
        unsigned char x = uint8(*a), y = uint8(*b);
        // Only ASCII a to z are folded; every other byte must match exactly.
        if (x >= 'a' && x <= 'z') x = uint8(x - 32);
        if (y >= 'a' && y <= 'z') y = uint8(y - 32);
        if (x != y) return false;
        if (!x) return true;
    }
}

int match_node_name(const uint8* text, int default_index) {
    if (!text_scanner.name_matching) return default_index;
    // The character before the name is skipped unless the line ends there.
    if (!at_line_end(text)) text++;
    char name[OBJECT_NAME_SIZE];
    copy_name(text, name);
    // The count is clamped to MAX_OBJECTS, and the lowest matching index wins.
    sint32 count = object_count < MAX_OBJECTS ? object_count : MAX_OBJECTS;
    for (sint32 i = 0; i < count; i++)
        if (same_ignoring_case(object_table[i].name, name)) return i;
    return default_index;
}

int find_node_by_name(const uint8* text, const EDIT_OBJECT* objects, sint32 count) {
    if (!objects) return -1;
    char name[OBJECT_NAME_SIZE];
    copy_name(text, name);
    if (count > MAX_OBJECTS) count = MAX_OBJECTS;
    for (sint32 i = 0; i < count; i++)
        if (std::strncmp(objects[i].name, name, OBJECT_NAME_SIZE) == 0) return i;
    return -1;
}

// --- Strict reading ---------------------------------------------------------------

int scan_refuse(const uint8* at, const char* fmt, ...) {
    TEXT_SCANNER& s = text_scanner;
    // The first fault stays: later refusals still return 0 but leave it as it is until
    // set_scan_range clears it.
    if (s.fault[0]) return 0;
    // A null position is recorded as the scan end.
    s.fault_at = at ? at : s.end;
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(s.fault, sizeof s.fault, fmt, args);
    va_end(args);
    // A format that prints nothing is replaced, so that fault[0] still marks a recorded fault.
    if (!s.fault[0]) std::snprintf(s.fault, sizeof s.fault, "malformed");
    return 0;
}

template <typename T>
static const uint8* scan_fields(const uint8* p, int count, T* values, bool fraction) {
    // With count 0 an outside position is accepted and the loop does not run.
    if (!inside(p) && count > 0) {
        scan_refuse(p, "a line of %d numbers is missing", count);
        return nullptr;
    }
    // Every number is bounded by this line's end.
    const uint8* limit = line_end(p);
    for (int k = 0; k < count; k++) {
        NUMBER n = read_number(p, limit, fraction);
        // Fraction digits count, so ".5" is accepted as a float, while a lone "-" is refused.
        if (n.digits == 0) {
            scan_refuse(p, "number %d of %d has no digit", k + 1, count);
            return nullptr;
        }
        if (fraction) {
            double v = n.negative ? -n.value : n.value;
            // Enough digits overflow the double to infinity, which is refused here.
            if (!std::isfinite(v)) {
                scan_refuse(p, "number %d of %d is too large", k + 1, count);
                return nullptr;
            }
            values[k] = T(v);
        } else {
            // Refused as the file writes it, not as the saturated value.
            if (n.over || (!n.negative && n.whole > INT32_MAX)) {
                // The quote is cut to 40 bytes, with "..." when the number is longer.
                const int shown = int(std::min<ptrdiff_t>(n.next - n.text, 40));
                scan_refuse(p, "number %d of %d, %.*s%s, is outside -2147483648 to 2147483647", k + 1, count,
                            shown, reinterpret_cast<const char*>(n.text), n.next - n.text > 40 ? "..." : "");
                return nullptr;
            }
            values[k] = T(signed_whole(n));
        }
        // The next number starts after the first blank from where this one started.
        const void* blank = std::memchr(p, ' ', size_t(limit - p));
        const uint8* b = blank ? static_cast<const uint8*>(blank) : limit;
        // Any text after the last number is left to the caller.
        if (k + 1 == count) return b;
        if (b >= limit) {
            // "1 2" read with count 3 has no blank after the 2, so it is refused as holding 2 of
            // 3.
            scan_refuse(p, "the line holds %d of %d numbers", k + 1, count);
            return nullptr;
        }
        // Extra blanks before the next number are skipped by read_number itself.
        p = b + 1;
    }
    return p;
}

const uint8* scan_float_fields(const uint8* p, int count, double* values) {
    return scan_fields(p, count, values, true);
}

const uint8* scan_int_fields(const uint8* p, int count, sint32* values) {
    return scan_fields(p, count, values, false);
}
