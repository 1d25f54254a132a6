#include "evaluation/stand.h"

namespace tallymoor {
void playstd(RunState&) {}
} // namespace tallymoor
