// The one command-line parser: getopt_long's reading (abbreviations, operands anywhere, "--"),
// its messages word for word with the typed text escaped, and a fresh start on every call.
#include <gtest/gtest.h>

#include <getopt.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/cli/command_line.h"
#include "version.h"

namespace tallymoor::cli {
namespace {

const std::vector<Option> kOptions = {
    {"--runs", 'r', Value::required}, {"--decks", 0, Value::required}, {"--das", 0, Value::none},
    {"--double", 0, Value::required}, {"--h17", 0, Value::none},       {"", 'q', Value::none},
};

Parsed parse_args(const std::vector<std::string>& args) {
    return parse("prog", kOptions, args);
}

// What getopt_long itself writes on standard error for `args` with the same table, read back
// from a temporary file put in place of descriptor 2.
std::string getopts_own_message(const std::vector<std::string>& args) {
    static const char* const names[] = {"runs", "decks", "das", "double", "h17", "help", "version"};
    const int has_arg[] = {1, 1, 0, 1, 0, 0, 0};
    std::vector<option> longs;
    for (int i = 0; i < 7; ++i)
        longs.push_back({names[i], has_arg[i], nullptr, 256 + i});
    longs.push_back({nullptr, 0, nullptr, 0});
    std::vector<std::string> storage{"prog"};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> av;
    for (std::string& s : storage)
        av.push_back(s.data());
    av.push_back(nullptr);

    std::fflush(stderr);
    std::FILE* capture = std::tmpfile();
    const int saved = dup(2);
    dup2(fileno(capture), 2);
    optind = 0;
    opterr = 1;
    while (true) {
        const int c = getopt_long(static_cast<int>(storage.size()), av.data(), "r:qhV",
                                  longs.data(), nullptr);
        if (c == -1 || c == '?') break;
    }
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string text;
    std::rewind(capture);
    for (int ch; (ch = std::fgetc(capture)) != EOF;)
        text += static_cast<char>(ch);
    std::fclose(capture);
    return text;
}

TEST(CommandLine, MistakesAreSaidInGetoptLongsOwnWordsThenWhereToLook) {
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},         {"10", "--bogus=1"}, {"--d", "6"},  {"--d=6"}, {"--do"},
        {"--runs"},          {"10", "-r"},        {"--h17=yes"}, {"-x"},    {"-qx"},
        {"--version=1"},     {"--help=x"},        {"--h"},       {"--=1"},  {"--das", "--no-das"},
        {"-", "--", "--ok"}, // no mistake at all: nothing said
    };
    for (const auto& args : cases) {
        std::string line;
        for (const auto& a : args)
            line += a + " ";
        SCOPED_TRACE(line);
        const std::string own = getopts_own_message(args);
        const Parsed p = parse_args(args);
        if (own.empty()) {
            EXPECT_EQ(p.action, Action::run) << p.error;
            continue;
        }
        EXPECT_EQ(p.action, Action::usage_error);
        EXPECT_EQ(p.error, own + "Try 'prog --help' for more information.\n");
        EXPECT_TRUE(p.options.empty() && p.operands.empty());
    }
}

TEST(CommandLine, OptionsComeInOrderByFullNameAndOperandsStandAnywhere) {
    const Parsed p = parse_args({"10", "--dec=6", "-r5", "6", "--dou", "9-11", "-q", "--h1", "-r",
                                 "7", "--", "--runs", "-"});
    ASSERT_EQ(p.action, Action::run) << p.error;
    const std::vector<std::pair<std::string, std::optional<std::string>>> want = {
        {"--decks", "6"},     {"--runs", "5"},         {"--double", "9-11"},
        {"-q", std::nullopt}, {"--h17", std::nullopt}, {"--runs", "7"}};
    ASSERT_EQ(p.options.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(p.options[i].name, want[i].first) << i;
        EXPECT_EQ(p.options[i].value, want[i].second) << i;
    }
    EXPECT_EQ(p.operands, (std::vector<std::string>{"10", "6", "--runs", "-"}));
    // A value may be empty, or look like an option: it is taken as it is.
    const Parsed v = parse_args({"--decks=", "--runs", "--h17"});
    ASSERT_EQ(v.action, Action::run) << v.error;
    EXPECT_EQ(v.options[0].value, "");
    EXPECT_EQ(v.options[1].value, "--h17");
    EXPECT_EQ(v.options.size(), 2u);
}

TEST(CommandLine, TheFirstOfHelpVersionAndAMistakeCounts) {
    struct Case {
        std::vector<std::string> args;
        Action action;
    };
    const Case cases[] = {
        {{"-h"}, Action::help},
        {{"--hel", "--bogus"}, Action::help},
        {{"10", "-qV"}, Action::version},
        {{"--vers", "-h"}, Action::version},
        {{"--bogus", "--help"}, Action::usage_error},
        {{"-xh"}, Action::usage_error},
        {{"--", "--help"}, Action::run},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        EXPECT_EQ(parse_args(c.args).action, c.action);
    }
}

TEST(CommandLine, EveryCallStartsAfreshEvenAfterAMistakeInAGroupOfLetters) {
    // "-xq" leaves getopt's place inside the group; the next call must not start from there.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(parse_args({"-xq"}).action, Action::usage_error);
        const Parsed p = parse_args({"-q", "8"});
        ASSERT_EQ(p.action, Action::run) << p.error;
        ASSERT_EQ(p.options.size(), 1u);
        EXPECT_EQ(p.options[0].name, "-q");
        EXPECT_EQ(p.operands, std::vector<std::string>{"8"});
    }
}

TEST(CommandLine, TypedControlBytesReachTheMessageEscaped) {
    const Parsed p = parse_args({"--bo\x1b]0;x\x07gus", "\x9b"});
    EXPECT_EQ(p.error, "prog: unrecognized option '--bo\\e]0;x\\x07gus'\n"
                       "Try 'prog --help' for more information.\n");
    EXPECT_EQ(usage_error("prog", "'12' is not a card"),
              "prog: '12' is not a card\nTry 'prog --help' for more information.\n");
}

TEST(CommandLine, OneVersionTextNamesThePackageTheCopyrightAndTheLicence) {
    EXPECT_EQ(version_text("tallymoor-exact"),
              std::string("tallymoor-exact (Tallymoor) ") + TALLYMOOR_VERSION + "\n" +
                  TALLYMOOR_COPYRIGHT +
                  "\nMIT licence: you are free to change and redistribute it.\n"
                  "There is NO WARRANTY, to the extent permitted by law.\n");
}

} // namespace
} // namespace tallymoor::cli
