// The shared text scanner: number rules, keyword search, names, lines and
// the strict field reader. Every text sits in a buffer of exactly its own
// length, so a read past the end shows under AddressSanitizer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "files/text_scanner.h"
#include "support/fresh_files.h"

namespace {

// The text in a heap block of exactly its length, set as the scan range.
struct ScanText {
    std::vector<uint8> bytes;
    explicit ScanText(const std::string& text) : bytes(text.begin(), text.end()) {
        // Building one sets the global scan range, so the most recently built ScanText is the one
        // the scanner reads.
        set_scan_range(bytes.data(), bytes.size());
    }
    // end is one past the last byte, the value the scanner returns when it runs out of text.
    const uint8* at(size_t i) const { return bytes.data() + i; }
    const uint8* end() const { return bytes.data() + bytes.size(); }
};

class Scanner : public ::testing::Test {
protected:
    // The scanner and object model are global, so each test resets both first and resets the
    // scanner again after.
    void SetUp() override {
        reset_text_scanner();
        reset_object_model();
    }
    void TearDown() override { reset_text_scanner(); }
};

struct NumberCase {
    const char* text;
    sint32 whole;
    double value;
};

// scan_int and scan_float skip leading blanks and every later sign, and only a leading '-' makes
// the number negative. Both stop at the first non-digit and read no exponent. scan_int clamps to
// the 32-bit range while scan_float keeps the full value, and empty text or a lone "-" gives 0.
TEST_F(Scanner, NumbersFollowTheFileRulesAndStopAtTheBufferEnd) {
    const NumberCase cases[] = {
        {"5", 5, 5.0},
        {"-5", -5, -5.0},
        {"--5", -5, -5.0},      // every sign after the first is skipped
        {"+-5", 5, 5.0},        // only a leading '-' makes it negative
        {"-.5", 0, -0.5},
        {"3.25e2", 3, 3.25},    // no exponent
        {"12abc", 12, 12.0},
        {"  7", 7, 7.0},
        {"-", 0, 0.0},
        {"", 0, 0.0},
        {"2147483647", 2147483647, 2147483647.0},
        {"-2147483648", INT32_MIN, -2147483648.0},
        {"123456789012345678901234567890", INT32_MAX, 123456789012345678901234567890.0},
        {"-123456789012345678901234567890", INT32_MIN, -123456789012345678901234567890.0},
        {"7.", 7, 7.0},
        {"1.5", 1, 1.5},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        ScanText t(c.text);
        EXPECT_EQ(scan_int(t.at(0)), c.whole);
        // The tolerance is relative (1e-15 of the value), so 0 must match exactly and huge values
        // get proportional room.
        EXPECT_NEAR(scan_float(t.at(0)), c.value, std::fabs(c.value) * 1e-15);
    }
}

// find_text returns where the keyword starts only if all of it lies before the scan end, and null
// otherwise.
TEST_F(Scanner, FindTextNeedsTheWholeKeywordInsideTheRange) {
    ScanText t("xxKEY");
    EXPECT_EQ(find_text("KEY", t.at(0)), t.at(2));  // ends exactly at the scan end
    EXPECT_EQ(find_text("KEY", t.at(2)), t.at(2));
    EXPECT_EQ(find_text("KEY", t.at(3)), nullptr);
    EXPECT_EQ(find_text("KEYS", t.at(0)), nullptr);  // would run one past the end
    // Shrinking the range by one leaves "xxKE" in view, so "KEY" no longer fits while "xK" and
    // "KE" still do.
    set_scan_range(t.bytes.data(), t.bytes.size() - 1);
    EXPECT_EQ(find_text("KEY", t.at(0)), nullptr);   // the range ends one short of it
    EXPECT_EQ(find_text("xK", t.at(0)), t.at(1));
    EXPECT_EQ(text_starts_with("KE", t.at(2)), 1);
    EXPECT_EQ(text_starts_with("KEY", t.at(2)), 0);  // the last byte is outside the range
    EXPECT_EQ(text_starts_with("xx", t.at(0)), 1);
    EXPECT_EQ(text_starts_with("xy", t.at(0)), 0);
}

// Matches are counted from text_scanner.start, stepping one byte at a time so that overlaps count:
// "aa" occurs twice in "aaa".
TEST_F(Scanner, CountTextOverlapsAndStartsAtTheScanStart) {
    ScanText t("aaa");
    EXPECT_EQ(count_text("aa"), 2);
    EXPECT_EQ(count_text("a"), 3);
    EXPECT_EQ(count_text("aaaa"), 0);
    // Moving start to the second byte leaves "aa", which holds one match.
    text_scanner.start = t.at(1);
    EXPECT_EQ(count_text("aa"), 1);
}

TEST_F(Scanner, SkipToBlankAndLinesStayInside) {
    ScanText t("ab c\r\nde\nf");
    EXPECT_EQ(skip_to_blank(t.at(0)), t.at(2));
    EXPECT_EQ(skip_to_blank(t.at(2)), t.at(2));
    EXPECT_EQ(skip_to_blank(t.at(3)), t.end());  // no blank left
    EXPECT_EQ(line_end(t.at(0)), t.at(4));
    EXPECT_EQ(next_line(t.at(0)), t.at(6));      // CR LF
    EXPECT_EQ(next_line(t.at(6)), t.at(9));      // LF
    EXPECT_EQ(line_end(t.at(9)), t.end());       // the last line has no end
    EXPECT_EQ(next_line(t.at(9)), t.end());
    EXPECT_EQ(scan_line_of(t.at(9)), 3);
    EXPECT_EQ(scan_line_of(t.at(5)), 1);
}

// copy_name stops at the line end and keeps at most 31 characters. Started at the scan end, it
// gives an empty string.
TEST_F(Scanner, NamesStopAtTheLineAndAreCutTo31) {
    ScanText t("Head\r\nX" + std::string(40, 'n'));
    char name[OBJECT_NAME_SIZE];
    copy_name(t.at(0), name);
    EXPECT_STREQ(name, "Head");
    copy_name(t.at(6), name);
    EXPECT_EQ(std::string(name), "X" + std::string(30, 'n'));
    copy_name(t.end(), name);
    EXPECT_STREQ(name, "");
}

// The leading '*' is not part of the compared name. The result is the matching object's index, or
// the value passed in when nothing matches or matching is off.
TEST_F(Scanner, MatchNodeNameIgnoresCaseOnlyWhileSwitchedOn) {
    object_count = 3;
    std::strcpy(object_table[0].name, "Body");
    std::strcpy(object_table[1].name, "Head");
    std::string long_name(31, 'L');
    std::strcpy(object_table[2].name, long_name.c_str());
    ScanText t("*HEAD\r\n*" + long_name + "tail\n*nobody\n");
    EXPECT_EQ(match_node_name(t.at(0), 7), 7);  // switched off: the default
    text_scanner.name_matching = 1;
    EXPECT_EQ(match_node_name(t.at(0), 7), 1);
    // The 31 'L's followed by "tail" match object 2 only because the text is cut to 31 characters
    // first.
    EXPECT_EQ(match_node_name(t.at(7), 7), 2);  // cut to 31 before comparing
    const uint8* nobody = next_line(t.at(7));
    EXPECT_EQ(match_node_name(nobody, 5), 5);
    EXPECT_EQ(match_node_name(t.end(), 4), 4);
}

// find_node_by_name compares with letter case and searches only the first count nodes, giving the
// index or -1.
TEST_F(Scanner, FindNodeByNameMatchesExactly) {
    EDIT_OBJECT* nodes = object_table;
    std::strcpy(nodes[0].name, "head");
    std::strcpy(nodes[1].name, "Head");
    ScanText t("Head\nHEAD\nneck");
    EXPECT_EQ(find_node_by_name(t.at(0), nodes, 2), 1);
    EXPECT_EQ(find_node_by_name(t.at(5), nodes, 2), -1);  // letter case counts
    EXPECT_EQ(find_node_by_name(t.at(10), nodes, 2), -1);
    // With a count of 1 only "head" is searched, so "Head" is not found.
    EXPECT_EQ(find_node_by_name(t.at(0), nodes, 1), -1);
}

struct FieldCase {
    const char* text;
    int count;
    bool ok;
    double first, last;
    const char* fault;  // part of the fault text when refused
};

// count numbers are read from one line only, and extra text after them is accepted. Too few
// numbers, a field with no digit (including a lone '-'), or a value that overflows leaves null and
// a fault naming the cause.
TEST_F(Scanner, StrictFieldsKeepToTheLine) {
    const std::string huge = std::string(400, '9');
    const FieldCase cases[] = {
        {"1.5 -2 3", 3, true, 1.5, 3.0, ""},
        {"1.5 -2 3 extra", 3, true, 1.5, 3.0, ""},
        {"1 2", 3, false, 0, 0, "2 of 3"},
        {"1 2\r\n3 4 5", 3, false, 0, 0, "2 of 3"},   // never looks into the next line
        {"1 x 3", 3, false, 0, 0, "no digit"},
        {"1 - 3", 3, false, 0, 0, "no digit"},
        {"", 1, false, 0, 0, "missing"},
        {"7", 1, true, 7.0, 7.0, ""},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.text);
        ScanText t(c.text);
        // Only the first and the last field are compared, v[0] and v[count - 1].
        double v[3] = {};
        const uint8* r = scan_float_fields(t.at(0), c.count, v);
        EXPECT_EQ(r != nullptr, c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v[0], c.first);
            EXPECT_DOUBLE_EQ(v[c.count - 1], c.last);
        } else {
            EXPECT_NE(std::string(text_scanner.fault).find(c.fault), std::string::npos) << text_scanner.fault;
        }
    }
    ScanText t(huge + " 1 2");
    double v[3];
    // 400 nines overflow a double, and that value is refused.
    EXPECT_EQ(scan_float_fields(t.at(0), 3, v), nullptr);  // not finite
    EXPECT_NE(std::string(text_scanner.fault).find("too large"), std::string::npos);
}

// On success the return points just past the last number, here at the blank before "Body". With no
// text after the numbers it is the scan end.
TEST_F(Scanner, StrictFieldsReturnWhereTheNameStarts) {
    ScanText t("1 2 3 Body\r\n4 5 6");
    double v[3];
    const uint8* name = scan_float_fields(t.at(0), 3, v);
    ASSERT_EQ(name, t.at(5));
    ScanText u("4 5 6");
    EXPECT_EQ(scan_float_fields(u.at(0), 3, v), u.end());
    sint32 w[4];
    ScanText ints("0 1 2147483647 -2147483648");
    ASSERT_NE(scan_int_fields(ints.at(0), 4, w), nullptr);
    EXPECT_EQ(w[2], INT32_MAX);
}

// Values outside 32 bits are refused with a fault that quotes the number as written, signs
// included. Very long text is cut and marked with "...".
TEST_F(Scanner, StrictIntegersOutside32BitsAreRefusedAsTheFileWritesThem) {
    const struct {
        const char* text;
        const char* fault;  // empty: accepted
    } cases[] = {
        {"-2147483648", ""},
        {"2147483648", "number 1 of 1, 2147483648, is outside -2147483648 to 2147483647"},
        {"-2147483649", "number 1 of 1, -2147483649, is outside"},
        {"  4294967300 Body", "number 1 of 1, 4294967300, is outside"},
        {"--+99999999999999999999999999999999999999999999", "--+9999999999999999999999999999999999999..., is outside"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ScanText t(c.text);
        sint32 v = 0;
        const uint8* end = scan_int_fields(t.at(0), 1, &v);
        // An empty fault marks the one accepted case, which must give INT32_MIN.
        if (!*c.fault) {
            EXPECT_NE(end, nullptr);
            EXPECT_EQ(v, INT32_MIN);
            continue;
        }
        EXPECT_EQ(end, nullptr);
        EXPECT_NE(std::strstr(text_scanner.fault, c.fault), nullptr) << text_scanner.fault;
    }
}

TEST_F(Scanner, OnlyTheFirstFaultIsKept) {
    ScanText t("abc\ndef");
    scan_refuse(t.at(4), "first %d", 1);
    scan_refuse(t.at(0), "second");
    EXPECT_STREQ(text_scanner.fault, "first 1");
    EXPECT_EQ(scan_line_of(text_scanner.fault_at), 2);
}

}  // namespace
