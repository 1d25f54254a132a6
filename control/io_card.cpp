#include "control/io_card.h"

namespace tallymoor {
void io_card(RunState&) {}
} // namespace tallymoor
