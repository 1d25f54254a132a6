// The hand entry dialogue on a scripted console: its exact text, what it stores, and the
// position it derives for each key.
#include "control/io_card.h"

#include <gtest/gtest.h>
#include <string>

#include "support/scripted_console.h"

namespace {

using tallymoor::io_card;
using tallymoor::RunState;
using tm_test::ScriptedConsole;

const std::string kPrompts[] = {
    " 1st card your hand (1,2,...,11) ENTER\n",
    " 2nd card your hand (1,2,...,11) ENTER\n",
    " Dealers upcard (1,2,...,11) ENTER\n",
    " h for hit s for stand  d for Double  p for Split    ENTER \n",
};

std::string dialogue(const std::string& word) {
    return kPrompts[0] + kPrompts[1] + kPrompts[2] + kPrompts[3] + word + "\n Please Wait !!\n";
}

TEST(IoCard, WritesTheDialogueAndStoresThePosition) {
    ScriptedConsole con("7\n5\n10\nh\n");
    RunState rs;
    io_card(rs);
    EXPECT_EQ(con.output(), dialogue("hit"));
    EXPECT_EQ(rs.card1, 7);
    EXPECT_EQ(rs.card2, 5);
    EXPECT_EQ(rs.upcard, 10);
    EXPECT_EQ(rs.phand, 12);
    EXPECT_EQ(rs.choice, 'h');
    EXPECT_EQ(con.key_reads(), 2); // the action key and the Enter after it
    EXPECT_EQ(con.unread(), "");
}

TEST(IoCard, DerivesThePositionFromTheCardsAndTheKey) {
    struct Row {
        const char* script;
        const char* word;
        char choice;
        int16_t phand, upcard;
    };
    // clang-format off
    const Row rows[] = {
        {"9 7 10\nh\n",  "hit",    'h', 16, 10},
        {"9 7 10\nH\n",  "hit",    'h', 16, 10},  // folded
        {"9 7 10\ns\n",  "stand",  's', 16, 10},
        {"9 7 10\nD\n",  "double", 'd', 16, 10},
        {"9 7 10\nx\n",  "error",  'x', 16, 10},  // played as a hit, from the sum
        {"1 11 5\np\n",  "split",  'p', 1,  5},   // an ace typed two ways is a pair
        {"11 1 5\np\n",  "split",  'p', 11, 5},
        {"8 8 5\np\n",   "split",  'p', 8,  5},
        {"2 10 5\np\n",  "split",  'p', 2,  5},   // sums to 12: played from the first card
        {"5 6 5\np\n",   "split",  'p', 11, 5},   // no pair: the sum stays
        {"10 7 6\nc\n",  "error",  'c', 0,  0},   // the hidden key
        {"10 7 6\nC\n",  "error",  'c', 0,  0},
        {"10 7 6\n\x1b[A\n", "error", '\x1b', 17, 6},
        {"10 7 6\n\xc3\xa9\n", "error", '\xc3', 17, 6},
        {"10 7 6\nq\n",  "error",  'q', 17, 6},
    };
    // clang-format on
    for (const Row& r : rows) {
        ScriptedConsole con(r.script);
        RunState rs;
        io_card(rs);
        EXPECT_EQ(con.output(), dialogue(r.word)) << r.script;
        EXPECT_EQ(rs.choice, r.choice) << r.script;
        EXPECT_EQ(rs.phand, r.phand) << r.script;
        EXPECT_EQ(rs.upcard, r.upcard) << r.script;
    }
}

TEST(IoCard, HiddenKeyKeepsTheTypedCards) {
    ScriptedConsole con("10\n7\n6\nc\n");
    RunState rs;
    io_card(rs);
    EXPECT_EQ(rs.card1, 10);
    EXPECT_EQ(rs.card2, 7);
}

TEST(IoCard, ANumberThatDoesNotConvertKeepsThePreviousRunsValues) {
    ScriptedConsole con("9 7 10\nh\nabc\ns\nh\n");
    RunState rs;
    io_card(rs);
    con.clear_output();
    io_card(rs); // every number read fails at "abc", and the keys still come
    EXPECT_EQ(con.output(), dialogue("stand"));
    EXPECT_EQ(rs.card1, 9);
    EXPECT_EQ(rs.card2, 7);
    EXPECT_EQ(rs.upcard, 10);
    EXPECT_EQ(rs.phand, 16);
    EXPECT_EQ(rs.choice, 's');
}

TEST(IoCard, FirstRunWithNothingConvertedHasZeroCards) {
    ScriptedConsole con("abc\nh\n");
    RunState rs;
    io_card(rs);
    EXPECT_EQ(rs.card1, 0);
    EXPECT_EQ(rs.phand, 0);
    EXPECT_EQ(con.unread(), "");
}

TEST(IoCard, SumsWrapIn16Bits) {
    ScriptedConsole con("32767 1 0\np\n");
    RunState rs;
    io_card(rs);
    EXPECT_EQ(rs.phand, -32768);
}

TEST(IoCard, ActionKeyWithoutEnterMeetsTheEndOfInput) {
    ScriptedConsole con("7 5 10\nh");
    RunState rs;
    EXPECT_THROW(io_card(rs), pc::EndOfInput);
    EXPECT_EQ(con.output(), kPrompts[0] + kPrompts[1] + kPrompts[2] + kPrompts[3] + "hit");
}

} // namespace
