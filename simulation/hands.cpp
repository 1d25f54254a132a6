#include "simulation/hands.h"

namespace tallymoor {
void init(RunState&) {}
void histog(RunState&) {}
} // namespace tallymoor
