// The number requester's parse of any field bytes against a saturating
// reference: optional spaces, one sign, digits; the value saturates to
// 32 bits and nothing past the field's size is read.
#include <cctype>
#include <vector>

#include "screen/screen.h"
#include "fuzz/fuzz_support.h"

namespace {
sint32 reference(const std::vector<char>& text) {
    size_t i = 0;
    while (i < text.size() && text[i] && std::isspace(static_cast<unsigned char>(text[i]))) i++;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // Digits as a decimal string compared with the limits, so no arithmetic overflows.
    std::string digits;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') digits += text[i++];
    size_t lead = digits.find_first_not_of('0');
    digits = lead == std::string::npos ? "0" : digits.substr(lead);
    const std::string limit = negative ? "2147483648" : "2147483647";
    if (digits.size() > limit.size() || (digits.size() == limit.size() && digits >= limit))
        return negative ? INT32_MIN : INT32_MAX;
    long long v = std::stoll(digits);
    return sint32(negative ? -v : v);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The field exactly as large as the input, so reading past it is caught.
    std::vector<char> text(data, data + size);
    sint32 got = parse_number_field(text.empty() ? nullptr : text.data(), int(text.size()));
    FUZZ_CHECK(got == reference(text));
    return 0;
}
