#pragma once
// The pieces behind encode_frame, open to tests and benchmarks.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/frame.h"
#include "platform/display/terminal_presenter.h"

namespace pc {

// Scales an indexed picture to ow x oh. Each output pixel takes one colour of the source pixels
// it covers: a colour that runs across the whole area (a line) wins over a larger flat area, so
// one-pixel outlines survive the scaling; a textured area (a fill pattern) takes the palette
// colour nearest to its mean; where areas meet, the larger one.
std::vector<uint8_t> resample_indices(const uint8_t* src, int w, int h, int ow, int oh,
                                      const std::array<uint32_t, 16>& palette, int ncolors);

// The frame drawn in character cells from its record of drawing calls and its text, one
// terminal cell per text cell, fitted to the terminal (centred, or with the rows that lose
// least left out), the rest of the terminal in the screen's background; a notice of the size
// needed where even that cannot fit.
std::string encode_symbols(const Frame& frame, const TerminalCaps& caps, const TermGeometry& geom);

// One sixel image (DCS ... ST) of the frame scaled to ow x oh pixels, palette colours exact.
std::string encode_sixel(const Frame& frame, int ow, int oh);

// The frame at its own size as an indexed PNG, and that PNG as a kitty or an iTerm2 image
// scaled by the terminal to `cols` x `rows` cells.
std::string encode_png(const Frame& frame);
std::string encode_kitty(const Frame& frame, int cols, int rows);
std::string encode_iterm2(const Frame& frame, int cols, int rows);

void append_int(std::string& out, int v);

} // namespace pc
