#include "files/import_tokens.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

bool IMPORT_SPAN::is(const char* word) const {
    size_t n = std::strlen(word);
    return size() == n && std::memcmp(begin, word, n) == 0;
}

static bool digit(uint8 c) { return c >= '0' && c <= '9'; }

// A CR is a blank: before the LF it ends a CR LF line, elsewhere it separates.
static bool blank(uint8 c) { return c == ' ' || c == '\t' || c == '\r'; }

IMPORT_SPAN import_line(const uint8* p, const uint8* text_end) {
    const void* lf = p < text_end ? std::memchr(p, '\n', size_t(text_end - p)) : nullptr;
    const uint8* e = lf ? static_cast<const uint8*>(lf) : text_end;
    const uint8* content = e;
    if (content > p && content[-1] == '\r') content--;
    return IMPORT_SPAN{p, content};
}

const uint8* after_line(IMPORT_SPAN line, const uint8* text_end) {
    const uint8* p = line.end;
    if (p < text_end && *p == '\r') p++;
    if (p < text_end && *p == '\n') p++;
    return p;
}

int next_token(const uint8*& p, const uint8* line_end, IMPORT_SPAN& token) {
    while (p < line_end && blank(*p)) p++;
    if (p >= line_end) return 0;
    const uint8* b = p;
    while (p < line_end && !blank(*p)) p++;
    token = IMPORT_SPAN{b, p};
    return 1;
}

// The token read as a number, finite or not: 1 and v, else 0.
static int read_number(IMPORT_SPAN token, double& value) {
    const char* p = reinterpret_cast<const char*>(token.begin);
    const char* e = reinterpret_cast<const char*>(token.end);
    bool negative = false;
    if (p < e && *p == '+') p++;
    else if (p < e && *p == '-') p++, negative = true;
    // from_chars takes no sign of its own here; it rejects "+", "e5" and
    // hex, and reads "nan" and "inf", which are not finite.
    if (p == e || *p == '-' || *p == '+') return 0;
    double v = 0.0;
    auto result = std::from_chars(p, e, v);
    if (result.ptr != e) return 0;
    if (result.ec == std::errc::result_out_of_range) {
        // Underflow reads as about 0; overflow is not finite.
        std::string copy(p, size_t(e - p));
        v = std::strtod(copy.c_str(), nullptr);
    } else if (result.ec != std::errc()) {
        return 0;
    }
    value = negative ? -v : v;
    return 1;
}

int token_number(IMPORT_SPAN token, double& value) {
    double v = 0.0;
    if (!read_number(token, v) || !std::isfinite(v)) return 0;
    value = v;
    return 1;
}

const char* number_fault(IMPORT_SPAN token) {
    double v = 0.0;
    return read_number(token, v) ? "not a finite number" : "not a number";
}

int token_whole(IMPORT_SPAN token, sint64& value) {
    const uint8* p = token.begin;
    const uint8* e = token.end;
    bool negative = false;
    if (p < e && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (p == e) return 0;
    const sint64 cap = sint64(1) << 62;
    sint64 v = 0;
    for (; p < e; p++) {
        if (!digit(*p)) return 0;
        // Saturates before it could overflow.
        v = v >= cap / 10 ? cap : v * 10 + (*p - '0');
    }
    value = negative ? -v : v;
    return 1;
}

void token_text(IMPORT_SPAN token, char out[24]) {
    size_t n = token.size() < 20 ? token.size() : 20;
    for (size_t i = 0; i < n; i++) {
        uint8 c = token.begin[i];
        out[i] = (c < 32 || c > 126) ? '?' : char(c);
    }
    out[n] = 0;
}
