#pragma once
// The card source: the program's own generator (never the C library's, whose stream differs
// between platforms) and hitme, which deals one card into the hand being dealt.
#include <cstdint>

#include "control/run_state.h"

namespace tallymoor {

// One generator state for the whole program; 1 at start, as after srand(1).
void srand(uint16_t seed);
// Advances the state one step and returns bits 16..30 of it (0..32767).
int16_t rand();
// Draws one card with one rand() and adds it to total under the ace rule.
void hitme(RunState& rs);

// The raw 32-bit state, read only: lets tests and benchmarks count how many steps a run took.
uint32_t rand_state();

} // namespace tallymoor
