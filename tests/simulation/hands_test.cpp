#include "simulation/hands.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/card_source.h"

namespace tallymoor {
namespace {

// The first seed whose stream deals exactly these cards, found by dealing from every seed.
std::optional<uint16_t> seed_dealing(const std::vector<int>& cards) {
    RunState scratch;
    for (uint32_t s = 0; s <= 0xffff; ++s) {
        srand(static_cast<uint16_t>(s));
        bool match = true;
        for (int c : cards) {
            scratch.total = 20;
            hitme(scratch);
            if (scratch.card != c) {
                match = false;
                break;
            }
        }
        if (match) return static_cast<uint16_t>(s);
    }
    return std::nullopt;
}

// The value rand() gives after the first n draws of a seed.
int16_t draw_after(uint16_t seed, std::size_t n) {
    srand(seed);
    for (std::size_t k = 0; k < n; ++k)
        rand();
    return rand();
}

struct HandRow {
    int16_t card1, card2, phand, upcard;
    char choice;
    std::vector<int> cards; // every card of the one dealer hand, then of the one player hand
    int dtally, dsoft, dbj;
    int ptally, psoft, pbj;
    const char* name;
};

// One dealer hand and one player hand, each ending exactly where the drawn cards say.
// clang-format off
const HandRow kHands[] = {
//      card1  card2  phand  up key  cards                dealer: total, soft, bj; player: the same
    {   10,    10,    20, 11, 's', {6},                17, 1, 0,  20, 0, 0,
     "dealer soft 17 stands"},
    {   10,    10,    20, 11, 's', {1, 5},             17, 1, 0,  20, 0, 0,
     "upcard 11 with an ace hole card is soft 12 and draws"},
    {   10,    10,    20,  1, 's', {1, 5},             17, 1, 0,  20, 0, 0,
     "upcard 1 plays as upcard 11"},
    {   10,    10,    20, 10, 's', {1},                21, 1, 1,  20, 0, 0,
     "ten and ace is a blackjack, tallied as 21"},
    {   10,    10,    20,  1, 's', {10},               21, 1, 1,  20, 0, 0,
     "ace and ten is a blackjack"},
    {   10,    10,    20, 10, 's', {6, 10},            22, 0, 0,  20, 0, 0,
     "dealer hard 16 draws and busts"},
    {   10,    10,    20, 11, 's', {5, 10, 3},         19, 0, 0,  20, 0, 0,
     "dealer soft 16 draws and counts its ace back"},
    {   10,    10,    20,  0, 's', {1, 10},            21, 1, 1,  20, 0, 0,
     "upcard 0 draws both cards before the blackjack test"},
    {   10,     2,    12,  4, 'h', {10, 5},            19, 0, 0,  12, 0, 0,
     "hard 12 against 4 takes no card"},
    {   10,     6,    16,  6, 'h', {10, 7},            22, 0, 0,  16, 0, 0,
     "hard 16 against 6 takes no card"},
    {   10,     2,    12,  7, 'h', {10, 3, 2},         17, 0, 0,  17, 0, 0,
     "hard 12 against 7 draws to 17"},
    {    9,     2,    11,  5, 'h', {10, 3, 10},        18, 0, 0,  21, 0, 0,
     "hard 11 against 5 draws"},
    {   11,     6,    17, 10, 'h', {7, 2},             17, 0, 0,  19, 1, 0,
     "soft 17 draws"},
    {    1,     6,     7, 10, 'h', {7, 2},             17, 0, 0,  19, 1, 0,
     "an ace typed as 1 counts as 11"},
    {   11,     7,    18, 10, 'h', {7},                17, 0, 0,  18, 1, 0,
     "soft 18 takes no card"},
    {   11,     1,    12,  4, 'h', {10, 3, 3, 10},     17, 0, 0,  15, 0, 0,
     "soft 12 against 4 draws, then stops once hard"},
    {   11,     5,    16, 10, 'h', {7, 10, 4},         17, 0, 0,  20, 0, 0,
     "soft hand past 21 counts back and draws on"},
    {   10,     6,    16, 10, 'h', {7, 10},            17, 0, 0,  22, 0, 0,
     "hard 16 against 10 busts"},
    {   10,     6,    16, 10, 'x', {7, 10},            17, 0, 0,  22, 0, 0,
     "a key that is no action plays as a hit"},
    {   11,    11,    22, 10, 'h', {7, 5, 1},          17, 0, 0,  18, 1, 0,
     "two aces typed 11 and 11 start soft 12 and draw"},
    {    1,     1,     2, 10, 'h', {7, 5, 1},          17, 0, 0,  18, 1, 0,
     "two aces typed 1 and 1 start soft 12 and draw"},
    {    1,     7,     8, 10, 'd', {7, 5},             17, 0, 0,  13, 0, 0,
     "double on ace-seven with a 5 ends on 13"},
    {    2,     3,     5, 10, 'd', {7, 2},             17, 0, 0,   7, 0, 0,
     "double takes one card even on 5"},
    {    1,    10,    11, 10, 'd', {7, 5},             17, 0, 0,  16, 0, 1,
     "double from a natural takes its card"},
    {   11,    10,    21, 10, 'h', {7},                17, 0, 0,  21, 1, 1,
     "a natural hits no card and counts in pbj"},
    {   10,     1,    11, 10, 's', {7},                17, 0, 0,  21, 1, 1,
     "a natural stands"},
    {    1,     1,     1, 10, 'p', {7, 10},            17, 0, 0,  21, 1, 0,
     "split aces take one ten and make 21, no blackjack"},
    {   11,    11,    11, 10, 'p', {7, 5},             17, 0, 0,  16, 1, 0,
     "split aces stop on 16"},
    {   11,     1,    11, 10, 'p', {7, 1},             17, 0, 0,  12, 1, 0,
     "split ace and ace make 12"},
    {    8,     8,     8, 10, 'p', {7, 10},            17, 0, 0,  18, 0, 0,
     "split 8s play the drawing rule from 8"},
    {    2,    10,     2, 10, 'p', {7, 10, 5},         17, 0, 0,  17, 0, 0,
     "split 2 and 10 plays from the 2"},
    {   10,     7,     0,  0, 'c', {10, 10, 10, 3, 10}, 20, 0, 0,  22, 0, 0,
     "hidden key c: both hands drawn from nothing, no early stop"},
    {    1,     7,     0,  0, 'c', {10, 10, 10},       20, 0, 0,  20, 1, 0,
     "hidden key c with a typed 1 adds 10 and a soft ace"},
    {   11,     7,     0,  0, 'c', {10, 10, 10, 10},   20, 0, 0,  20, 1, 0,
     "hidden key c with a typed 11 adds only the soft ace"},
    {   -5,     2,    -3, 10, 's', {7},                17, 0, 0,   0, 0, 0,
     "stand below 0 is counted in entry 0"},
    {    1, 32766, 32767, 10, 's', {7},                17, 0, 0,   0, 1, 0,
     "an ace that wraps the total past 32767 is counted in entry 0"},
};
// clang-format on

TEST(Histog, EachRuleEndsOnTheTotalItsCardsGive) {
    for (const HandRow& row : kHands) {
        SCOPED_TRACE(row.name);
        const std::optional<uint16_t> seed = seed_dealing(row.cards);
        ASSERT_TRUE(seed.has_value()) << "no seed deals these cards";
        RunState rs;
        rs.nhand = 1;
        rs.card1 = row.card1;
        rs.card2 = row.card2;
        rs.phand = row.phand;
        rs.upcard = row.upcard;
        rs.choice = row.choice;
        srand(*seed);
        init(rs);
        histog(rs);

        const int16_t next = rand();
        EXPECT_EQ(next, draw_after(*seed, row.cards.size())) << "drew other than these cards";
        EXPECT_EQ(rs.dhist[static_cast<std::size_t>(row.dtally)], 1);
        EXPECT_EQ(rs.dsoft, row.dsoft);
        EXPECT_EQ(rs.dbj, row.dbj);
        EXPECT_EQ(rs.phist[static_cast<std::size_t>(row.ptally)], 1);
        EXPECT_EQ(rs.psoft, row.psoft);
        EXPECT_EQ(rs.pbj, row.pbj);
    }
}

TEST(Histog, PlayerSeriesOfTheChartForFixedStarts) {
    struct Row {
        const char* name;
        int16_t card1, card2, phand;
        char choice;
        std::size_t ends_on; // every hand
        std::array<float, 7> series;
    } const rows[] = {
        {"stand on 2 and 3: every hand on 5, below the chart", 2, 3, 5, 's', 5, {}},
        {"stand on 10 and 10", 10, 10, 20, 's', 20, {0, 0, 0, 100, 0, 0, 0}},
        {"stand on a natural: 21 and BJ", 11, 10, 21, 's', 21, {0, 0, 0, 0, 100, 100, 0}},
        {"hit on a natural draws nothing", 1, 10, 11, 'h', 21, {0, 0, 0, 0, 100, 100, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RunState rs;
        rs.card1 = row.card1;
        rs.card2 = row.card2;
        rs.phand = row.phand;
        rs.upcard = 9;
        rs.choice = row.choice;
        srand(4242);
        init(rs);
        histog(rs);
        for (std::size_t k = 0; k < 7; ++k)
            EXPECT_EQ(rs.hvalues[k], row.series[k]) << "category " << k;
        EXPECT_EQ(rs.phist[row.ends_on], rs.nhand);
    }
}

TEST(Histog, SplitAcesTakeOneCardAndEndFrom12To21) {
    const std::pair<int16_t, int16_t> typings[] = {{1, 1}, {11, 11}, {1, 11}, {11, 1}};
    for (const auto& [card1, card2] : typings) {
        SCOPED_TRACE(std::to_string(card1) + " and " + std::to_string(card2));
        RunState rs;
        rs.card1 = card1;
        rs.card2 = card2;
        rs.phand = card1; // the hand entry keeps the first card of a pair
        rs.upcard = 6;
        rs.choice = 'p';
        srand(9);
        init(rs);
        histog(rs);
        int in_range = 0;
        for (std::size_t t = 12; t <= 21; ++t) {
            EXPECT_GT(rs.phist[t], 0) << "total " << t;
            in_range += rs.phist[t];
        }
        EXPECT_EQ(in_range, rs.nhand);
        EXPECT_EQ(rs.pbj, 0);
    }
}

TEST(Init, ClearsTalliesAndCountsOnly) {
    RunState rs;
    rs.dhist.fill(3);
    rs.phist.fill(4);
    rs.dbj = 5;
    rs.pbj = 6;
    rs.hvalues.fill(7.0f);
    rs.total = 9;
    init(rs);
    EXPECT_EQ(rs.dhist, Tally{});
    EXPECT_EQ(rs.phist, Tally{});
    EXPECT_EQ(rs.dbj, 0);
    EXPECT_EQ(rs.pbj, 0);
    EXPECT_EQ(rs.hvalues[13], 7.0f);
    EXPECT_EQ(rs.total, 9);
}

} // namespace
} // namespace tallymoor
