#pragma once
// The few terminal sequences the presenters write, in one place.
#include <string>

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

inline constexpr const char* kReset = "\x1b[0m";
inline constexpr const char* kEraseLine = "\x1b[2K"; // in the current background
inline constexpr const char* kEraseToEnd = "\x1b[K";
inline constexpr const char* kReverse = "\x1b[7m";
// G0 as the DEC special graphics (line drawing) set, and back to ASCII.
inline constexpr const char* kLineDrawing = "\x1b(0";
inline constexpr const char* kAscii = "\x1b(B";

} // namespace pc::esc
