#pragma once
// The two questions every program answers before it does anything else: --help and --version.
#include <cstdio>

namespace tallymoor {

// Looks through the arguments for --help or --version, the first of them counting, up to a "--".
// When one is there, writes its answer to `out` and returns the exit status: 0, or 1 when the
// answer could not be written (said on `err`). Returns -1 when neither is asked for: the program
// then runs, and ignores its arguments as it always has.
int answer_info_options(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

} // namespace tallymoor
