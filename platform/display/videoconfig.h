#pragma once
// The display configuration record, as the screen service reports it for the current mode.
#include <cstdint>

namespace pc {

struct videoconfig {
    int16_t numxpixels; // 0 in a text mode
    int16_t numypixels; // 0 in a text mode
    int16_t numtextcols;
    int16_t numtextrows;
    int16_t numcolors;
    int16_t bitsperpixel;
    int16_t numvideopages;
    int16_t mode;
    int16_t adapter; // 1 MDPA, 2 CGA, 4 EGA, 8 VGA, 16 MCGA, 32 Hercules, 66/68/72 Olivetti
    int16_t monitor; // 1 monochrome
    int16_t memory;  // display memory in KB
};

} // namespace pc
