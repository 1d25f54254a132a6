#pragma once
#include "control/run_state.h"

namespace tallymoor {

// The results chart and read-out; waits for a key after a drawn chart, then text mode again.
void graf_hi(RunState& rs);

} // namespace tallymoor
