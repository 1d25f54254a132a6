// The advisor's command line: -h/--help and -V/--version answered, nothing else taken, a failed
// write said.
#include "control/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "version.h"

namespace {

struct Answer {
    int status;
    std::string out, err;
};

// The arguments after argv[0], answered into memory.
Answer ask(const std::vector<const char*>& args, std::FILE* out = nullptr) {
    std::vector<const char*> argv = {"tallymoor"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(nullptr);
    char *obuf = nullptr, *ebuf = nullptr;
    std::size_t olen = 0, elen = 0;
    std::FILE* o = open_memstream(&obuf, &olen);
    std::FILE* e = open_memstream(&ebuf, &elen);
    Answer a;
    a.status = tallymoor::answer_command_line(static_cast<int>(argv.size() - 1), argv.data(),
                                              out ? out : o, e);
    std::fclose(o);
    std::fclose(e);
    a.out.assign(obuf, olen);
    a.err.assign(ebuf, elen);
    std::free(obuf);
    std::free(ebuf);
    return a;
}

const std::string kUsage = "Usage: tallymoor [-h | --help | -V | --version]\n";
const std::string kTry = "Try 'tallymoor --help' for more information.\n";
const std::string kVersionLine = std::string("tallymoor (Tallymoor) ") + TALLYMOOR_VERSION + "\n";

struct Case {
    const char* name;
    std::vector<const char*> args;
    int status;
    std::string out; // the start of standard output; empty: nothing
    std::string err; // the whole of standard error
};
const Case kCases[] = {
    {"NoArgumentsRunTheProgram", {}, -1, "", ""},
    {"ADoubleDashAloneRunsIt", {"--"}, -1, "", ""},
    {"HelpShortened", {"--hel"}, 0, kUsage, ""},
    {"HelpShort", {"-h"}, 0, kUsage, ""},
    {"VersionShort", {"-V"}, 0, kVersionLine, ""},
    {"VersionShortened", {"--v"}, 0, kVersionLine, ""},
    {"TheFirstOfTheTwoCounts", {"--version", "--help"}, 0, kVersionLine, ""},
    {"TheFirstOfTheTwoCountsTheOtherWay", {"-hV"}, 0, kUsage, ""},
    {"AnUnknownOption",
     {"--verbose", "--help"},
     2,
     "",
     "tallymoor: unrecognized option '--verbose'\n" + kTry},
    {"AShortOneUnknown", {"-x"}, 2, "", "tallymoor: invalid option -- 'x'\n" + kTry},
    {"AValueGivenToASwitch",
     {"--version=1"},
     2,
     "",
     "tallymoor: option '--version' doesn't allow an argument\n" + kTry},
    {"AnOperand",
     {"10", "6", "10"},
     2,
     "",
     "tallymoor: unexpected argument '10': the cards are typed once the program runs\n" + kTry},
    {"AnOperandAfterADoubleDash",
     {"--", "--help"},
     2,
     "",
     "tallymoor: unexpected argument '--help': the cards are typed once the program runs\n" + kTry},
    {"HelpBeforeAnOperand", {"--help", "x"}, 0, kUsage, ""},
};

class InfoOptions : public testing::TestWithParam<Case> {};

TEST_P(InfoOptions, AnswerRefuseOrRun) {
    const Case& c = GetParam();
    const Answer a = ask(c.args);
    EXPECT_EQ(a.status, c.status);
    EXPECT_EQ(a.out.substr(0, c.out.size()), c.out);
    if (c.out.empty()) {
        EXPECT_EQ(a.out, "");
    }
    EXPECT_EQ(a.err, c.err);
}
INSTANTIATE_TEST_SUITE_P(Arguments, InfoOptions, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& p) {
                             return std::string(p.param.name);
                         });

TEST(InfoOptions, HelpNamesBothOptionsTheRulesAndTheManual) {
    const std::string help = ask({"--help"}).out;
    for (const char* s :
         {"-h, --help ", "-V, --version ", "It takes no other argument",
          "the dealer stands on every 17, no peek, blackjack\npays 3 to 2", "man 6 tallymoor"})
        EXPECT_NE(help.find(s), std::string::npos) << s;
    std::size_t start = 0;
    for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
}

TEST(InfoOptions, AFailedWriteIsStatusOneWithAMessage) {
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    for (const char* opt : {"--help", "--version"}) {
        const Answer a = ask({opt}, full);
        EXPECT_EQ(a.status, 1) << opt;
        EXPECT_EQ(a.err, "tallymoor: write error: No space left on device\n") << opt;
        std::clearerr(full);
    }
    std::fclose(full);
}

} // namespace
