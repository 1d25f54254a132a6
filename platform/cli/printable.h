#pragma once
// Text from outside in a message, for every program of the project.
#include <string>
#include <string_view>

namespace tallymoor::cli {

// Text from outside (an argument, a file name) as a message may show it: printable characters
// as they are, every control byte escaped (\e, \n, \r, \t, else \xNN: the rest of C0, DEL, C1
// in UTF-8 or not) and every byte that starts no UTF-8 character as \xNN.
std::string printable(std::string_view s);

} // namespace tallymoor::cli
