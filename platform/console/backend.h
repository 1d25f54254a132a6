#pragma once
// What the console's parts say to each other, outside the contract.
#include <memory>

#include "platform/console/console.h"

namespace pc::detail {

// The device of a real run: standard input and output, a terminal or not.
std::unique_ptr<ConsoleBackend> make_terminal_backend();

// A key wait was interrupted by a resize or a resume: the display, if one is hooked, shows
// its frame again.
void key_wait_resized();

} // namespace pc::detail
