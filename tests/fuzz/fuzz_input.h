#pragma once
// What the fuzz targets share: reading values out of the fuzzer's bytes, and failing loudly.
#include <cstdint>
#include <cstdlib>

namespace tm_fuzz {

// The next two bytes as a 16-bit value; fewer at the end of the input read as zero bits.
inline int16_t take16(const uint8_t*& p, const uint8_t* end) {
    uint16_t v = 0;
    for (int k = 0; k < 2 && p < end; ++k)
        v = static_cast<uint16_t>(v << 8 | *p++);
    return static_cast<int16_t>(v);
}

// A broken property stops the fuzzer here, with the input that broke it.
inline void require(bool ok) {
    if (!ok) std::abort();
}

} // namespace tm_fuzz
