// --help and --version: which arguments ask for them, what is written, and a failed write.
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
    a.status = tallymoor::answer_info_options(static_cast<int>(argv.size() - 1), argv.data(),
                                              out ? out : o, e);
    std::fclose(o);
    std::fclose(e);
    a.out.assign(obuf, olen);
    a.err.assign(ebuf, elen);
    std::free(obuf);
    std::free(ebuf);
    return a;
}

const std::string kUsage = "Usage: tallymoor [--help | --version]\n";
const std::string kVersionLine = std::string("tallymoor (Tallymoor) ") + TALLYMOOR_VERSION + "\n";

struct Case {
    const char* name;
    std::vector<const char*> args;
    int status;
    std::string starts; // the start of what is written; empty: nothing
};
const Case kCases[] = {
    {"NoArgumentsRunTheProgram", {}, -1, ""},
    {"OtherArgumentsAreIgnored", {"-h", "--verbose", "help", "--help=1", "-"}, -1, ""},
    {"HelpAloneAnswers", {"--help"}, 0, kUsage},
    {"VersionAloneAnswers", {"--version"}, 0, kVersionLine},
    {"HelpAmongIgnoredArguments", {"10", "6", "--help", "x"}, 0, kUsage},
    {"TheFirstOfTheTwoCounts", {"--version", "--help"}, 0, kVersionLine},
    {"TheFirstOfTheTwoCountsTheOtherWay", {"--help", "--version"}, 0, kUsage},
    {"NothingAfterADoubleDashIsAnOption", {"--", "--help"}, -1, ""},
};

class InfoOptions : public testing::TestWithParam<Case> {};

TEST_P(InfoOptions, AnswerOrRun) {
    const Case& c = GetParam();
    const Answer a = ask(c.args);
    EXPECT_EQ(a.status, c.status);
    EXPECT_EQ(a.out.substr(0, c.starts.size()), c.starts);
    if (c.starts.empty()) {
        EXPECT_EQ(a.out, "");
    }
    EXPECT_EQ(a.err, "");
}
INSTANTIATE_TEST_SUITE_P(Arguments, InfoOptions, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& p) {
                             return std::string(p.param.name);
                         });

TEST(InfoOptions, HelpNamesBothOptionsTheRulesAndTheManual) {
    const std::string help = ask({"--help"}).out;
    for (const char* s :
         {"--help ", "--version ", "Every other argument is ignored.",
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
