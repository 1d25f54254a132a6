#pragma once
#include "core/run_state.h"

namespace tallymoor {

// EV of standing on the starting hand from the dealer tally; copies the tallies for playhit.
void playstd(RunState& rs);

} // namespace tallymoor
