#include "control/main_loop.h"

int main() {
    static tallymoor::RunState rs;
    return tallymoor::run_program(rs);
}
