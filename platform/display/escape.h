#pragma once
// The few terminal sequences the presenters write, in one place.
#include <string>
#include <string_view>

namespace pc::esc {

inline void append_int(std::string& out, int v) {
    char buf[12];
    int n = 0;
    unsigned u = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
    do {
        buf[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    if (v < 0) out += '-';
    while (n)
        out += buf[--n];
}

// Cursor to a cell, 0-based.
inline void move_to(std::string& out, int row, int col) {
    out += "\x1b[";
    append_int(out, row + 1);
    if (col > 0) {
        out += ';';
        append_int(out, col + 1);
    }
    out += 'H';
}

// Select graphic rendition with the given parameters ("0", "38;5;9;48;5;0", ...).
inline void sgr(std::string& out, std::string_view params) {
    out += "\x1b[";
    out += params;
    out += 'm';
}

// The same with two groups of parameters, as a foreground and a background.
inline void sgr(std::string& out, std::string_view first, std::string_view second) {
    out += "\x1b[";
    out += first;
    out += ';';
    out += second;
    out += 'm';
}

inline constexpr const char* kReset = "\x1b[0m";
inline constexpr const char* kEraseLine = "\x1b[2K"; // in the current background
// G0 as the DEC special graphics (line drawing) set, and back to ASCII.
inline constexpr const char* kLineDrawing = "\x1b(0";
inline constexpr const char* kAscii = "\x1b(B";
inline constexpr const char* kShowCursor = "\x1b[?25h";
inline constexpr const char* kHideCursor = "\x1b[?25l";
inline constexpr const char* kClear = "\x1b[2J";           // the whole screen, cursor left
inline constexpr const char* kClearHome = "\x1b[2J\x1b[H"; // the whole screen, cursor home
inline constexpr const char* kWrapOff = "\x1b[?7l";
inline constexpr const char* kWrapOn = "\x1b[?7h";
// Synchronised update: the terminal shows what comes between the two at once (others ignore it).
inline constexpr const char* kSyncBegin = "\x1b[?2026h";
inline constexpr const char* kSyncEnd = "\x1b[?2026l";
inline constexpr const char* kKittyDeleteAll = "\x1b_Ga=d\x1b\\";       // every kitty image
inline constexpr const char* kKittyDeleteQuiet = "\x1b_Ga=d,q=2\x1b\\"; // the same, unanswered

} // namespace pc::esc
