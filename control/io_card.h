#pragma once
#include "control/run_state.h"

namespace tallymoor {

// The hand entry dialogue: two cards, the upcard, the action key; derives phand.
void io_card(RunState& rs);

} // namespace tallymoor
