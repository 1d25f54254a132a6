#include "presentation/results_chart.h"

namespace tallymoor {
void graf_hi(RunState&) {}
} // namespace tallymoor
