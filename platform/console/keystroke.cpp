#include "platform/console/keystroke.h"

#include <cstdint>

namespace pc {
namespace {

constexpr char kEsc = '\x1b';
// A terminal never sends a longer sequence; a runaway one is cut here.
constexpr std::size_t kMaxSequence = 32;

uint8_t byte(std::string_view s, std::size_t i) {
    return static_cast<uint8_t>(s[i]);
}

bool is_continuation(uint8_t b) {
    return (b & 0xC0u) == 0x80u;
}

// Length of the UTF-8 character a lead byte announces; 0 for a byte that leads none.
std::size_t utf8_length(uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

std::size_t escape_length(std::string_view p, bool final) {
    if (p.size() < 2) return final ? p.size() : 0;
    const uint8_t second = byte(p, 1);
    if (second == '[') {
        // Parameter and intermediate bytes 0x20..0x3F, then one final byte 0x40..0x7E.
        for (std::size_t i = 2; i < p.size() && i < kMaxSequence; ++i) {
            const uint8_t b = byte(p, i);
            if (b >= 0x40 && b <= 0x7E) return i + 1;
            if (b < 0x20 || b > 0x3F) return i; // malformed: the sequence ends before it
        }
        if (p.size() >= kMaxSequence) return kMaxSequence;
        return final ? p.size() : 0;
    }
    if (second == 'O') {
        if (p.size() >= 3) return 3;
        return final ? p.size() : 0;
    }
    if (second == kEsc || second >= 0x80) return 1;
    return 2; // Alt with a key
}

} // namespace

std::size_t keystroke_length(std::string_view pending, bool final) {
    if (pending.empty()) return 0;
    const uint8_t lead = byte(pending, 0);
    if (lead == kEsc) return escape_length(pending, final);
    const std::size_t want = utf8_length(lead);
    if (want == 0) return 1;
    for (std::size_t i = 1; i < want; ++i) {
        if (i >= pending.size()) return final ? pending.size() : 0;
        if (!is_continuation(byte(pending, i))) return 1; // a broken lead byte stands alone
    }
    return want;
}

std::string key_echo(std::string_view keystroke) {
    if (keystroke.empty()) return {};
    const uint8_t lead = byte(keystroke, 0);
    if (lead == '\r' || lead == '\n') return {};
    if (lead < 0x20) return {'^', static_cast<char>(lead + 0x40)};
    if (lead == 0x7F) return "^?";
    if (lead < 0x80) return std::string(1, static_cast<char>(lead));
    const std::size_t want = utf8_length(lead);
    if (want == 0 || keystroke.size() != want) return "?";
    for (std::size_t i = 1; i < want; ++i)
        if (!is_continuation(byte(keystroke, i))) return "?";
    // Well-formed only: no overlong form, no surrogate, nothing past U+10FFFF. A terminal would
    // show garbage for them, or worse, read an overlong form as the character it hides.
    const uint8_t second = byte(keystroke, 1);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
        return "?";
    // C1 controls (U+0080..U+009F) are control codes to many terminals, not characters.
    if (lead == 0xC2 && byte(keystroke, 1) < 0xA0) return "?";
    return std::string(keystroke);
}

bool is_terminal_reply(std::string_view k) {
    if (k.size() < 4 || k[0] != '\x1b' || k[1] != '[') return false;
    const char last = k.back();
    if (last == 'c') return k[2] == '?' || k[2] == '>';
    if (last == 't') return k.substr(2, 2) == "6;";
    return false;
}

} // namespace pc
