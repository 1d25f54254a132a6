#pragma once
// The card source: the program's own generator (never the C library's, whose stream differs
// between platforms) and hitme, which deals one card into the hand being dealt.
//
// The generator is one object per thread, so that whole runs can go side by side on several
// threads; each thread's stream starts as after srand(1), as the program's one stream does.
#include <cstdint>

#include "core/run_state.h"

namespace tallymoor {

// The linear congruential generator of the program's C library: a 32-bit state, stepped by
// state * 214013 + 2531011, each draw bits 16..30 of the new state.
class Generator {
  public:
    static constexpr uint32_t kMultiplier = 214013u;
    static constexpr uint32_t kIncrement = 2531011u;

    constexpr void seed(uint16_t s) { state_ = s; }
    constexpr int16_t next() {
        state_ = state_ * kMultiplier + kIncrement;
        return static_cast<int16_t>((state_ >> 16) & 0x7fffu);
    }
    constexpr uint32_t state() const { return state_; }
    // Puts the stream at a state it reached before or will reach: the fast passes draw ahead
    // and then leave the generator where drawing one value at a time would have left it.
    constexpr void restore(uint32_t s) { state_ = s; }

  private:
    uint32_t state_ = 1;
};

// This thread's generator: the one stream every card and every pairing draw comes from.
inline thread_local Generator generator;

inline void srand(uint16_t seed) {
    generator.seed(seed);
}
// Advances the state one step and returns bits 16..30 of it (0..32767).
inline int16_t rand() {
    return generator.next();
}
// The raw 32-bit state, read only: lets tests and benchmarks count how many steps a run took.
inline uint32_t rand_state() {
    return generator.state();
}

// Sets the state a run left, as rand_state reported it: lets a faster path hand the stream on.
inline void rand_restore(uint32_t state) {
    generator.restore(state);
}

// The card (1 an ace .. 10 a ten-count) that a draw r (0..32767) deals. 2521 rather than 2520:
// the quotient reaches 12, and 10 to 13 all fold into the ten-count.
constexpr int16_t card_of(int16_t r) {
    const auto c = static_cast<int16_t>(r / 2521 + 1);
    return c > 9 ? int16_t{10} : c;
}

// Draws one card with one rand() and adds it to total under the ace rule: an ace counts 11
// while the total with it counted as 1 is 11 or less, and the side's soft count notes it.
inline void hitme(RunState& rs) {
    const int16_t c = card_of(rand());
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
