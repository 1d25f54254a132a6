#include <cstdio>

#include "control/command_line.h"
#include "control/main_loop.h"

int main(int argc, char** argv) {
    const int answered = tallymoor::answer_command_line(argc, argv, stdout, stderr);
    if (answered >= 0) return answered;
    static tallymoor::RunState rs;
    return tallymoor::run_program(rs);
}
