// tallymoor-drill: practice the best play of a table's rules, every answer scored by its cost.
#include <cstdio>
#include <string>
#include <vector>

#include "drill/cli.h"
#include "drill/session.h"

int main(int argc, char** argv) {
    using tallymoor::drill::Command;
    const Command cmd =
        tallymoor::drill::parse_command(std::vector<std::string>(argv + 1, argv + argc));
    if (!cmd.error.empty()) {
        std::fprintf(stderr, "tallymoor-drill: %s\nTry 'tallymoor-drill --help'.\n",
                     cmd.error.c_str());
        return 2;
    }
    switch (cmd.mode) {
    case Command::Mode::help:
        std::fputs(tallymoor::drill::help_text().c_str(), stdout);
        break;
    case Command::Mode::version:
        std::fputs(tallymoor::drill::version_text().c_str(), stdout);
        break;
    case Command::Mode::report:
        return tallymoor::drill::run_report(cmd);
    case Command::Mode::drill:
        return tallymoor::drill::run_session(cmd);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
