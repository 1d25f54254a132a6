// tallymoor-drill: practice the best play of a table's rules, every answer scored by its cost.
#include <cstdio>
#include <string>
#include <vector>

#include "drill/cli.h"
#include "drill/session.h"
#include "platform/cli/command_line.h"

int main(int argc, char** argv) {
    using tallymoor::drill::Command;
    const Command cmd =
        tallymoor::drill::parse_command(std::vector<std::string>(argv + 1, argv + argc));
    if (!cmd.error.empty()) {
        std::fputs(cmd.error.c_str(), stderr);
        return tallymoor::cli::kUsageStatus;
    }
    switch (cmd.mode) {
    case Command::Mode::help:
        return tallymoor::cli::write_out("tallymoor-drill", tallymoor::drill::help_text(), stdout,
                                         stderr);
    case Command::Mode::version:
        return tallymoor::cli::write_out("tallymoor-drill", tallymoor::drill::version_text(),
                                         stdout, stderr);
    case Command::Mode::report:
        return tallymoor::drill::run_report(cmd);
    case Command::Mode::drill:
        return tallymoor::drill::run_session(cmd);
    }
    return 0;
}
