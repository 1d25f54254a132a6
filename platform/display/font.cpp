#include "platform/display/font.h"

namespace pc {

// Placeholder until the compiled-in console fonts arrive: every glyph blank.
const uint8_t* glyph(uint8_t, int) {
    static const uint8_t blank[16] = {};
    return blank;
}

} // namespace pc
