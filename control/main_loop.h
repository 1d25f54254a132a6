#pragma once
#include "core/run_state.h"

namespace tallymoor {

// One position, once entered: both passes, the EV of standing, the pairing (which a stand
// skips) and the EV of the action, in the order the one random stream is drawn. The passes and
// the pairing are the fast ones, which leave everything exactly as histog and playhit do.
void evaluate_position(RunState& rs);

// The whole program: title, runs until q, the closing screens. Returns the exit status.
int run_program(RunState& rs);

} // namespace tallymoor
