#include "drill/cli.h"

#include <gtest/gtest.h>

namespace tallymoor::drill {
namespace {

// Every rule option of tallymoor-exact reaches the rules, read by exact's own code.
TEST(DrillCli, RuleOptionsAreExactsOwn) {
    const Command c =
        parse_command({"--decks", "6", "--h17", "--surrender=late", "--split-hands", "4", "--rsa",
                       "--das", "--double", "10-11", "--bj", "6:5", "--hsa", "--removed", "5,5"});
    ASSERT_EQ(c.error, "");
    exact::Rules want;
    ASSERT_FALSE(exact::read_rules({{"--decks", "6"},
                                    {"--h17", {}},
                                    {"--surrender", "late"},
                                    {"--split-hands", "4"},
                                    {"--rsa", {}},
                                    {"--das", {}},
                                    {"--double", "10-11"},
                                    {"--bj", "6:5"},
                                    {"--hsa", {}},
                                    {"--removed", "5,5"}},
                                   want));
    EXPECT_EQ(exact::describe(c.rules), exact::describe(want));
    for (const char* flag : {"--infinite", "--s17", "--peek", "--no-peek", "--all-bets", "--no-das",
                             "--no-rsa", "--no-hsa"})
        EXPECT_EQ(exact::rule_option_kind(flag), exact::RuleOptionKind::flag) << flag;
}

TEST(DrillCli, DrillOptionsAndReports) {
    const Command d = parse_command({"--only", "pairs", "--focus", "--count", "25", "--seed",
                                     "18446744073709551615", "--db", "x.db"});
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.mode, Command::Mode::drill);
    EXPECT_EQ(d.only, Only::pairs);
    EXPECT_TRUE(d.focus);
    EXPECT_EQ(d.count, 25);
    EXPECT_EQ(d.seed, 18446744073709551615ull);
    EXPECT_EQ(d.db, "x.db");

    struct Case {
        std::vector<std::string> args;
        Report report;
        ReportFormat format;
    };
    for (const Case& c : {Case{{"--stats"}, Report::stats, ReportFormat::text},
                          Case{{"--csv"}, Report::stats, ReportFormat::csv},
                          Case{{"--card", "--json"}, Report::card, ReportFormat::json},
                          Case{{"--png", "m.png"}, Report::card, ReportFormat::text}}) {
        const Command r = parse_command(c.args);
        ASSERT_EQ(r.error, "") << c.args[0];
        EXPECT_EQ(r.mode, Command::Mode::report);
        EXPECT_EQ(r.report, c.report);
        EXPECT_EQ(r.format, c.format);
    }
    // A second scan starts afresh.
    EXPECT_EQ(parse_command({"--only", "soft"}).only, Only::soft);
    EXPECT_EQ(parse_command({"--help"}).mode, Command::Mode::help);
}

} // namespace
} // namespace tallymoor::drill
