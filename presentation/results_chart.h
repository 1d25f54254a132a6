#pragma once
#include "core/run_state.h"

namespace tallymoor {

// The results chart and read-out; waits for a key after a drawn chart, then text mode again.
void graf_hi(RunState& rs);
// The chart alone, as graf_hi draws it into the active graphics mode: the chart service's
// result, 0 when drawn.
int16_t results_chart(const RunState& rs);

} // namespace tallymoor
