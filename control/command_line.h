#pragma once
// The advisor's command line: it takes no argument but -h/--help and -V/--version (and their
// abbreviations), read by the one parser of every program; anything else is refused.
#include <cstdio>
#include <string_view>

namespace tallymoor {

// With no argument at all, returns -1: the program runs. Else answers on `out` or `err` and
// returns the exit status: 0 for the help or the version (1 where it could not be written), 2
// for anything else (an unknown option, an operand) with getopt_long's message, or the
// program's, and where to look.
int answer_command_line(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

std::string_view help_text();

} // namespace tallymoor
