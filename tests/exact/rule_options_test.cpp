// The rules of a table on another program's command line: every rule option is taken by the one
// parser beside the program's own, comes back by its full name, and makes the same rules as
// tallymoor-exact's own reading of it.
#include <gtest/gtest.h>

#include "exact/rule_options.h"

namespace tallymoor::exact {
namespace {

TEST(RuleOptions, TakenBesideAProgramsOwnAndReadAsRules) {
    std::vector<cli::Option> options = rule_command_options();
    options.push_back({"--rounds", 'r', cli::Value::required});
    const cli::Parsed p = cli::parse("drill", options,
                                     {"--dec=2", "-r", "5", "--hsa", "--surr", "late", "--bj",
                                      "6:5", "--split-h", "3", "--rem", "5,T", "--no-rsa"});
    ASSERT_EQ(p.action, cli::Action::run) << p.error;
    const std::vector<RuleOption> given = rule_options_given(p.options);
    ASSERT_EQ(given.size(), 7u);
    EXPECT_EQ(given[0].name, "--decks");
    EXPECT_EQ(given[2].name, "--surrender");
    EXPECT_EQ(given[2].value, "late");
    Rules r;
    ASSERT_EQ(read_rules(given, r), std::nullopt);
    EXPECT_EQ(r.deck, Deck::shoe);
    EXPECT_EQ(r.decks, 2);
    EXPECT_TRUE(r.hit_split_aces);
    EXPECT_EQ(r.surrender, Surrender::late);
    EXPECT_EQ(r.bj_num * 10 + r.bj_den, 65);
    EXPECT_EQ(r.max_hands, 3);
    EXPECT_EQ(r.removed[5] + r.removed[10], 2);

    // Every rule option of the list is one the rules know, with the value it says.
    for (const cli::Option& o : rule_command_options())
        EXPECT_EQ(rule_option_kind(o.name) == RuleOptionKind::valued,
                  o.value == cli::Value::required)
            << o.name;
    EXPECT_EQ(rule_command_options().size(), rule_option_names().size());
}

} // namespace
} // namespace tallymoor::exact
