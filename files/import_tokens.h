// The tokeniser of the mesh importers: one line at a time, tokens separated
// by runs of blanks, tabs and stray CRs, numbers by their own rule (signs, ".5", "5.",
// exponents). Nothing here reads past the line it was given.
#pragma once

#include <cstddef>

#include "platform/platform.h"

// [begin, end) of one token, or of one line without its CR/LF.
struct IMPORT_SPAN {
    const uint8* begin;
    const uint8* end;
    size_t size() const { return size_t(end - begin); }
    bool empty() const { return begin == end; }
    bool is(const char* word) const;  // the whole token equals word
};

// The line starting at p inside [p, text_end): up to its LF, without the LF
// and a CR before it.
IMPORT_SPAN import_line(const uint8* p, const uint8* text_end);
// The start of the line after line (past its LF); text_end on the last.
const uint8* after_line(IMPORT_SPAN line, const uint8* text_end);

// The next token at or after p inside line: 1 found (p moves past it), 0
// when only blanks, tabs and CRs are left.
int next_token(const uint8*& p, const uint8* line_end, IMPORT_SPAN& token);

// The whole token as a number: [+-] then digits with an optional '.' and
// fraction, or '.' and digits; then an optional exponent. 1 and the value
// when it reads and is finite, else 0.
int token_number(IMPORT_SPAN token, double& value);
// Why token_number refused the token: "not a finite number" for one that
// reads as a number (nan, inf, past the double range), else "not a number".
const char* number_fault(IMPORT_SPAN token);
// The whole token as a whole number: [+-] then digits. Saturates at +-2^62.
int token_whole(IMPORT_SPAN token, sint64& value);
// The token cut to fit a message (at most 20 characters, control bytes as '?').
void token_text(IMPORT_SPAN token, char out[24]);
