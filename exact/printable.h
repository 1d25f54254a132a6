#pragma once
// The exact programs' messages show outside text as every program of the project does.
#include "platform/cli/printable.h"

namespace tallymoor::exact {
using cli::printable;
} // namespace tallymoor::exact
