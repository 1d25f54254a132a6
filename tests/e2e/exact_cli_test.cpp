// tallymoor-exact as its users meet it: the real binary with arguments, on pipes and on a
// pseudo-terminal read back through libvterm.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/pty_harness.h"

namespace {

struct Result {
    std::string out, err;
    int status = -1;
};

// The program with `args`, standard input empty, both outputs captured.
Result run_exact(const std::vector<std::string>& args,
                 const std::vector<std::string>& env = {"TERM=dumb", "LANG=C.UTF-8"}) {
    const tm_e2e::PipeRun run =
        tm_e2e::run_piped("", env, std::chrono::seconds(120), TALLYMOOR_EXACT_BINARY, args);
    return {run.out, run.err, run.status.shell_status()};
}

std::string first_line(const std::string& s) {
    return s.substr(0, s.find('\n'));
}

TEST(ExactCli, BadInputIsSaidOnStandardErrorWithStatusTwoAndNothingElse) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"12", "6", "10"}, "'12' is not a card"},
        {{"0", "6", "10"}, "'0' is not a card"},
        {{"-3", "6", "10"}, "'-3' is not a card"},
        {{"10", "K", "10"}, "'K' is not a card"},
        {{"10", "6"}, "the dealer's upcard is missing"},
        {{"10"}, "upcard are missing"},
        {{}, "no position"},
        {{"10", "6", "10", "4"}, "too many cards"},
        {{"--bogus", "10", "6", "10"}, "unknown option '--bogus'"},
        {{"--runs", "many", "10", "6", "10"}, "'many' is no number of runs"},
        {{"10", "6", "10", "--runs"}, "'--runs' needs a number"},
        {{"--bj", "6-5", "--card"}, "'6-5' is no blackjack payout"},
        {{"--card", "--csv", "--json"}, "--csv and --json"},
        {{"--card", "10", "6", "10"}, "no cards are taken"},
        {{"--audit", "--h17"}, "do not go with --audit"},
        {{"--h17=yes", "--card"}, "takes no value"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args)
            line += a + " ";
        SCOPED_TRACE(line);
        const Result r = run_exact(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.rfind("tallymoor-exact: ", 0), 0u) << r.err;
    }
}

TEST(ExactCli, OnePositionStatesTheRulesAndMarksTheBestPlay) {
    const Result r = run_exact({"10", "6", "10", "--runs", "20"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(first_line(r.out).rfind("rules: infinite deck", 0), 0u);
    std::string why;
    EXPECT_TRUE(tm_e2e::contains_in_order(
        r.out,
        {"10 6 against 10 (hard 16); 20 runs of the advisor, seeds 12345 to 12364", "\nstand",
         "\nhit", "*\ndouble", "best play: hit\n"},
        &why))
        << why << r.out;
    EXPECT_EQ(r.out.find("\nsplit"), std::string::npos);

    // Aces typed as 1, 11 or A are one ace; a pair offers the split.
    const Result aces = run_exact({"A", "11", "1", "--runs", "2"});
    ASSERT_EQ(aces.status, 0) << aces.err;
    EXPECT_TRUE(tm_e2e::contains_in_order(aces.out, {"A A against A (pair of aces)", "\nsplit"}));
}

TEST(ExactCli, OtherRulesAreStatedAndLeaveTheAdvisorsRunsOut) {
    const Result r = run_exact({"--h17", "--peek", "--bj", "6:5", "--no-das", "8", "8", "A"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string rules = first_line(r.out);
    for (const char* part :
         {"dealer hits soft 17", "dealer peeks", "blackjack pays 6:5", "no double after split"})
        EXPECT_NE(rules.find(part), std::string::npos) << part << " in " << rules;
    EXPECT_NE(r.out.find("no runs beside these"), std::string::npos);
}

TEST(ExactCli, CsvAndJsonForScripts) {
    const Result csv = run_exact({"--csv", "8", "8", "10", "--runs", "3"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(first_line(csv.out).rfind("# rules: ", 0), 0u);
    std::string why;
    EXPECT_TRUE(tm_e2e::contains_in_order(csv.out,
                                          {"\ncard1,card2,upcard,action,as_counted,runs,mean,sd,"
                                           "bias,ranked_as_exact,best_play,best\n",
                                           "8,8,10,stand,", "8,8,10,hit,", "8,8,10,double,",
                                           "8,8,10,split,"},
                                          &why))
        << why << csv.out;

    const Result json = run_exact({"--json", "10", "6", "10", "--runs", "3"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(first_line(json.out).rfind("{\"rules\": \"rules: infinite deck", 0), 0u);
    EXPECT_NE(json.out.find("\"best\": \"hit\"}"), std::string::npos) << json.out;

    const Result card = run_exact({"--card", "--csv"});
    ASSERT_EQ(card.status, 0) << card.err;
    EXPECT_NE(card.out.find("\nhand,2,3,4,5,6,7,8,9,10,A\n"), std::string::npos);
    EXPECT_NE(card.out.find("\n\"A,7\",S,Ds,Ds,Ds,Ds,S,S,H,H,H\n"), std::string::npos) << card.out;
}

TEST(ExactCli, HelpAndVersion) {
    const Result help = run_exact({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: tallymoor-exact", 0), 0u);
    const Result version = run_exact({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("tallymoor-exact ", 0), 0u);
}

TEST(ExactCli, TheCardIsPlainOnAPipeAndColouredOnAColourTerminal) {
    const Result piped = run_exact({"--card"}, {"TERM=xterm-256color"});
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out.find('\x1b'), std::string::npos);
    EXPECT_NE(piped.out.find("return of the advisor's \"A Simple Strategy Table\", which claims "
                             ".996 EV: 0.98"),
              std::string::npos)
        << piped.out;

    // On a terminal: each mark on its action's background (16-colour indices: 1 red for
    // stand, 2 green for hit), unless NO_COLOR says otherwise.
    for (const bool no_color : {false, true}) {
        SCOPED_TRACE(no_color ? "NO_COLOR=1" : "colour");
        tm_e2e::PtySession::Options o;
        o.cols = 100;
        o.rows = 60;
        o.binary = TALLYMOOR_EXACT_BINARY;
        o.args = {"--card"};
        if (no_color) o.env.push_back("NO_COLOR=1");
        tm_e2e::PtySession s(o);
        ASSERT_TRUE(s.wait_exit());
        s.sync_output();
        int row = -1;
        for (int r = 0; r < s.rows(); ++r)
            if (s.row_text(r).rfind("17    S", 0) == 0) row = r;
        ASSERT_GE(row, 0) << s.screen_text();
        const int hit_row = row - 5; // hard 12
        ASSERT_EQ(s.row_text(hit_row).rfind("12    H", 0), 0u) << s.screen_text();
        EXPECT_EQ(s.cell(row, 6).bg, no_color ? -1 : 1);
        EXPECT_EQ(s.cell(hit_row, 6).bg, no_color ? -1 : 2);
    }
}

TEST(ExactCli, TheCardAsAPicture) {
    const std::string path = testing::TempDir() + "tallymoor_exact_card.png";
    const Result r = run_exact({"--card", "--png", path});
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream f(path, std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_GT(png.size(), 2000u);

    const Result bad = run_exact({"--card", "--png", "/nonexistent/dir/card.png"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "");
    EXPECT_NE(bad.err.find("/nonexistent/dir/card.png: No such file"), std::string::npos)
        << bad.err;
}

TEST(ExactCli, TheAuditGivesItsHeadlineFigures) {
    const Result r = run_exact({"--audit", "--runs", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string why;
    EXPECT_TRUE(tm_e2e::contains_in_order(
        r.out,
        {"rules: ", "audit: 340 positions", "one run picks the best action (best play): ",
         "mean |bias| ", "worst ", "bias            pairs", "worst pairs", "hard 5 v 2     stand"},
        &why))
        << why;
}

} // namespace
