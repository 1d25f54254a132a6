// Arbitrary arguments (the fuzzer's bytes cut at every NUL) for the three programs' command lines:
// each is read, or refused with a message, and never crashes; a refusal is a message that says
// where to look, and only getopt's state is left behind.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "control/command_line.h"
#include "drill/cli.h"
#include "exact/cli.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::vector<std::string> args;
    std::string arg;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(arg);
            arg.clear();
        } else {
            arg += static_cast<char>(data[i]);
        }
    }
    args.push_back(arg);
    if (args.size() > 64) return 0;

    const tallymoor::exact::Command exact = tallymoor::exact::parse_command(args);
    tm_fuzz::require(exact.error.empty() || exact.error.find("--help") != std::string::npos);
    const tallymoor::drill::Command drill = tallymoor::drill::parse_command(args);
    tm_fuzz::require(drill.error.empty() || drill.error.find("--help") != std::string::npos);

    std::vector<const char*> argv = {"tallymoor"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    std::FILE* sink = std::fopen("/dev/null", "w");
    const int status =
        tallymoor::answer_command_line(static_cast<int>(argv.size() - 1), argv.data(), sink, sink);
    std::fclose(sink);
    tm_fuzz::require(status == -1 || status == 0 || status == 1 || status == 2);
    return 0;
}
