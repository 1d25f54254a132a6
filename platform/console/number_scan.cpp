#include "platform/console/number_scan.h"

namespace pc {
namespace {

int digit_value(char c, uint32_t base) {
    int d = -1;
    if (c >= '0' && c <= '9')
        d = c - '0';
    else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
    return d >= 0 && static_cast<uint32_t>(d) < base ? d : -1;
}

} // namespace

NumberScan scan_number(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && is_number_space(text[i]))
        ++i;

    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    uint32_t base = 10;
    uint32_t acc = 0;
    int digits = 0;
    if (i < n && text[i] == '0') {
        if (i + 1 < n && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
            // The zero and the x are gone even if no hex digit follows: the stream cannot give
            // back two characters.
            base = 16;
            i += 2;
        } else {
            base = 8;
            digits = 1; // the zero is already a digit of the octal number
            ++i;
        }
    }
    for (int d; i < n && (d = digit_value(text[i], base)) >= 0; ++i) {
        acc = acc * base + static_cast<uint32_t>(d); // wraps at 32 bits, as the old reader did
        ++digits;
    }

    NumberScan r;
    r.consumed = i;
    if (digits > 0) {
        const uint32_t v = negative ? 0u - acc : acc;
        r.value = static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFFu));
    }
    return r;
}

} // namespace pc
