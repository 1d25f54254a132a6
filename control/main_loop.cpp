#include "control/main_loop.h"

namespace tallymoor {
int run_program(RunState&) { return 0; }
} // namespace tallymoor
