#pragma once
#include "control/run_state.h"

namespace tallymoor {

// Pairs the player and dealer outcomes at random without replacement; counts wins and ties.
void playhit(RunState& rs);
// EV of the chosen action from the pairing's counts; 0 for stand.
void evifhit(RunState& rs);

} // namespace tallymoor
