#include "simulation/card_source.h"

namespace tallymoor {
void srand(uint16_t) {}
int16_t rand() {
    return 0;
}
void hitme(RunState&) {}
} // namespace tallymoor
