#pragma once
#include "core/run_state.h"

namespace tallymoor {

// One position, once entered: both passes, the EV of standing, the pairing (which a stand
// skips) and the EV of the action, in the order the one random stream is drawn.
void evaluate_position(RunState& rs);

// The whole program: title, runs until q, the closing screens. Returns the exit status.
int run_program(RunState& rs);

} // namespace tallymoor
