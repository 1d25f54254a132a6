#pragma once
// Turning a frame into bytes for the user's terminal: an image (sixel, kitty, iTerm2) where the
// terminal shows one, otherwise Unicode symbols with every text cell laid over as a real character.
#include <string>

#include "platform/display/frame.h"

namespace pc {

enum class PixelProtocol { none, sixel, kitty, iterm2 };
enum class ColorDepth { none, c16, c256, truecolor }; // none: the terminal declares no colour

struct TerminalCaps {
    PixelProtocol pixels = PixelProtocol::none;
    ColorDepth colors = ColorDepth::c256;
    bool multiplexer = false; // inside tmux or screen
};

// From the environment and, where it does not tell, by asking the terminal (short timeout).
TerminalCaps detect_terminal_caps();

struct TermGeometry {
    int cols = 80, rows = 24;   // cells
    int xpixel = 0, ypixel = 0; // whole window in pixels; 0 when the terminal does not say
};

// All the bytes of one frame: every row positioned explicitly, nothing that scrolls the terminal.
std::string encode_frame(const Frame& frame, const TerminalCaps& caps, const TermGeometry& geom);

} // namespace pc
