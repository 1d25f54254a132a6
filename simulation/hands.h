#pragma once
// The dealer pass and the player pass of one run.
#include "core/run_state.h"

namespace tallymoor {

// Clears dhist, phist, dbj and pbj; nothing else.
void init(RunState& rs);
// Plays nhand dealer hands, then nhand player hands, and fills the tallies, counts and hvalues.
void histog(RunState& rs);

} // namespace tallymoor
