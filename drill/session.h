#pragma once
// A drill from its command line: the record opened, the schedule rebuilt from the record's
// answers of these rules, then deal, key, answer stored, answer screen, until q, the end of
// input or --count. On a terminal full screens (the terminal restored on every way out); with
// output that is no terminal, plain lines, the keys read from standard input.
#include <string>

#include "drill/cli.h"

namespace tallymoor::drill {

// The exit status: 0 done, 1 the record could not be opened or could not take an answer (said
// on standard error).
int run_session(const Command& cmd);

// --stats, --card, --png, --csv, --json: the record's report, for the rules given.
int run_report(const Command& cmd);

} // namespace tallymoor::drill
