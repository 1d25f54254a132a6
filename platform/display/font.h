#pragma once
// Bitmap fonts of 8x8, 8x14 and 8x16 pixels, compiled in from the console fonts at build time.
#include <cstdint>
#include <span>

namespace pc {

// The glyph of a code page 437 character in the font of the given height (8, 14 or 16; other
// heights take the nearest): one byte a pixel row, bit 7 leftmost, as many as the font is
// tall, which may be fewer than the height asked for.
std::span<const uint8_t> glyph(uint8_t ch, int height);

} // namespace pc
