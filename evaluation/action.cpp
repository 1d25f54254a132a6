#include "evaluation/action.h"

namespace tallymoor {
void playhit(RunState&) {}
void evifhit(RunState&) {}
} // namespace tallymoor
