#pragma once
#include "core/run_state.h"

namespace tallymoor {

// The hand entry dialogue: two cards, the upcard, the action key; derives phand.
void io_card(RunState& rs);

// A key as the program compares it: A to Z folded to a to z, every other code unchanged.
char fold_key(int key);

} // namespace tallymoor
