// Stable, readable names for the table-driven WAD tests: each case's own
// text, so a name says what the case is and stays the same from build to build.
#pragma once

#include <gtest/gtest.h>

#include <string>

// Letters and digits of the text; every run of other characters one '_',
// none at either end.
inline std::string case_name(const char* text) {
    std::string name;
    bool gap = false;
    for (const char* p = text; *p; p++) {
        const unsigned char c = static_cast<unsigned char>(*p);
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!keep) {
            gap = true;
            continue;
        }
        if (gap && !name.empty()) name += '_';
        gap = false;
        name += char(c);
    }
    return name.empty() ? "case" : name;
}

// The name generator of tables whose cases carry their text in `what`.
struct NameFromWhat {
    template <typename T>
    std::string operator()(const ::testing::TestParamInfo<T>& info) const {
        return case_name(info.param.what);
    }
};
