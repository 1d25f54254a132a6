#include "platform/cli/printable.h"

namespace tallymoor::cli {
namespace {

// The length of the UTF-8 character that starts `s`, or 0 where `s` starts with no valid one
// (a stray continuation byte, an overlong form, a surrogate, beyond U+10FFFF, cut short).
std::size_t utf8_length(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b = byte(0);
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF; // the range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (s.size() < n || byte(1) < lo || byte(1) > hi) return 0;
    for (std::size_t i = 2; i < n; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return n;
}

} // namespace

std::string printable(std::string_view s) {
    static const char* const kHex = "0123456789abcdef";
    std::string out;
    const auto hex = [&](unsigned char b) {
        out += "\\x";
        out += kHex[b >> 4];
        out += kHex[b & 15];
    };
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b >= 0x20 && b < 0x7F) {
            out += static_cast<char>(b);
            ++i;
        } else if (b == 0x1B || b == '\n' || b == '\t' || b == '\r') {
            out += b == 0x1B ? "\\e" : b == '\n' ? "\\n" : b == '\t' ? "\\t" : "\\r";
            ++i;
        } else if (b < 0x80) {
            hex(b); // the rest of C0, and DEL
            ++i;
        } else if (const std::size_t n = utf8_length(s.substr(i));
                   n > 0 && !(b == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0)) {
            out.append(s.substr(i, n)); // a printable character
            i += n;
        } else {
            // A C1 control written in UTF-8 (U+0080 to U+009F), or a byte that starts no
            // character: each byte by its value.
            const std::size_t end = n > 0 ? i + n : i + 1;
            for (; i < end; ++i)
                hex(static_cast<unsigned char>(s[i]));
        }
    }
    return out;
}

} // namespace tallymoor::cli
