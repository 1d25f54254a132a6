#include "platform/display/font.h"

namespace pc {
namespace fontdata {
// Generated at build time from the console fonts.
extern const uint8_t font8x8[256][8];
extern const uint8_t font8x14[256][14];
extern const uint8_t font8x16[256][16];
} // namespace fontdata

std::span<const uint8_t> glyph(uint8_t ch, int height) {
    if (height <= 11) return fontdata::font8x8[ch];
    if (height <= 15) return fontdata::font8x14[ch];
    return fontdata::font8x16[ch];
}

} // namespace pc
