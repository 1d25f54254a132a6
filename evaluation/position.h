#pragma once
#include "core/run_state.h"

namespace tallymoor {

// One position, once entered: both passes, the EV of standing, the pairing (which a stand
// skips) and the EV of the action, in the order the one random stream is drawn. The main loop
// and the exact calculator's runs both go through it, so both make the same runs.
void evaluate_position(RunState& rs);

} // namespace tallymoor
