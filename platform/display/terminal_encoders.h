#pragma once
// The pieces behind encode_frame, open to tests and benchmarks.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/escape.h"
#include "platform/display/frame.h"
#include "platform/display/terminal_presenter.h"

namespace pc {

// The frame drawn in character cells from its record of drawing calls and its text, one
// terminal cell per text cell, fitted to the terminal (centred, or with the rows that lose
// least left out), the rest of the terminal in the screen's background; a notice of the size
// needed where even that cannot fit.
std::string encode_symbols(const Frame& frame, const TerminalCaps& caps, const TermGeometry& geom);

// Images are enlarged by whole factors only, each pixel a square of scale x scale, so lines
// keep one width and letters every stroke. Images start on a cell, so `pad_x` columns and
// `pad_y` rows of the screen's background (colour 0) before the picture place it to the pixel.
std::vector<uint8_t> scale_up(const Frame& frame, int scale, int pad_x = 0, int pad_y = 0);

// One sixel image (DCS ... ST) of the frame at `scale`, palette colours exact.
std::string encode_sixel(const Frame& frame, int scale, int pad_x = 0, int pad_y = 0);

// The frame at `scale` as an indexed PNG, and that PNG as a kitty or an iTerm2 image shown
// pixel for pixel.
std::string encode_png(const Frame& frame, int scale = 1, int pad_x = 0, int pad_y = 0);
std::string encode_kitty(const Frame& frame, int scale, int pad_x = 0, int pad_y = 0);
std::string encode_iterm2(const Frame& frame, int scale, int pad_x = 0, int pad_y = 0);

using esc::append_int;

} // namespace pc
