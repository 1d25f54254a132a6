#pragma once
// Bitmap fonts of 8x8, 8x14 and 8x16 pixels, compiled in from the console fonts at build time.
#include <cstdint>

namespace pc {

// The glyph of a code page 437 character in the font of the given height (8, 14 or 16; other
// heights take the nearest): `height` bytes, one a pixel row, bit 7 leftmost.
const uint8_t* glyph(uint8_t ch, int height);

} // namespace pc
