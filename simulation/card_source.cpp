#include "simulation/card_source.h"

namespace tallymoor {
namespace {

uint32_t state = 1;

} // namespace

void srand(uint16_t seed) {
    state = seed;
}

int16_t rand() {
    state = state * 214013u + 2531011u;
    return static_cast<int16_t>((state >> 16) & 0x7fffu);
}

uint32_t rand_state() {
    return state;
}

void hitme(RunState& rs) {
    // 2521 rather than 2520: the quotient reaches 12, and 10 to 13 all fold into the ten-count.
    int16_t c = static_cast<int16_t>(rand() / 2521 + 1);
    if (c > 9) c = 10;
    rs.card = c;
    rs.total = wrap16(rs.total + c);
    if (c == 1 && rs.total < 12) {
        rs.total = wrap16(rs.total + 10);
        if (rs.side == 0)
            rs.dsoft = wrap16(rs.dsoft + 1);
        else if (rs.side == 1)
            rs.psoft = wrap16(rs.psoft + 1);
    }
}

} // namespace tallymoor
