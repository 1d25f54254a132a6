#include "platform/display/terminal_presenter.h"

namespace pc {

// Placeholder until the terminal encoders arrive: the text cells alone.
TerminalCaps detect_terminal_caps() {
    return {};
}

std::string encode_frame(const Frame& frame, const TerminalCaps&, const TermGeometry& geom) {
    std::string out = "\x1b[H\x1b[2J";
    for (int r = 0; r < frame.rows && r < geom.rows; ++r) {
        out += "\x1b[" + std::to_string(r + 1) + ";1H";
        for (int c = 0; c < frame.cols && c < geom.cols; ++c) {
            const TextCell& cell = frame.cell(r, c);
            out += cell.text ? static_cast<char>(cell.ch) : ' ';
        }
    }
    return out;
}

} // namespace pc
