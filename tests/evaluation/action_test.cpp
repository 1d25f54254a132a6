#include "evaluation/action.h"

#include <gtest/gtest.h>

#include <array>

#include "core/card_source.h"

namespace tallymoor {
namespace {

TEST(PoolBucket, EachOfTheSevenTakesASeventhOfTheDraws) {
    EXPECT_EQ(pool_bucket(0), 16);
    EXPECT_EQ(pool_bucket(4681), 16);
    EXPECT_EQ(pool_bucket(4682), 17); // the first r with 7r >= 32768
    EXPECT_EQ(pool_bucket(32767), 22);
    std::array<int, 23> share{};
    for (int r = 0; r <= 32767; ++r) {
        const auto r16 = static_cast<int16_t>(r);
        const auto truncated = static_cast<int>(16.0 + (r / 32768.0) * 7.0);
        ASSERT_EQ(pool_bucket(r16), truncated) << "r " << r;
        ++share[static_cast<std::size_t>(pool_bucket(r16))];
    }
    EXPECT_EQ(share[16], 4682);
    for (std::size_t b = 17; b <= 22; ++b)
        EXPECT_EQ(share[b], 4681) << "bucket " << b;
}

// Both sides hold all their hands at one total, so the pairing's result does not depend on the
// order of the draws.
struct ScoreRow {
    const char* name;
    int player, dealer;
    int16_t nwin, ntie;
};

const ScoreRow kScores[] = {
    {"16 loses to a dealer 17", 16, 17, 0, 0},
    {"a low total beats a dealer bust", 5, 22, 50, 0},
    {"a player bust loses to a dealer bust", 22, 22, 0, 0},
    {"a player bust loses to a dealer 17", 22, 17, 0, 0},
    {"equal totals tie", 20, 20, 0, 50},
    {"21 beats 20", 21, 20, 50, 0},
    {"19 loses to 20", 19, 20, 0, 0},
    {"totals of 16 or less share one bucket and tie", 3, 12, 0, 50},
    {"17 beats a dealer's 16 or less", 17, 0, 50, 0},
};

TEST(Playhit, ScoresEveryPair) {
    for (const ScoreRow& row : kScores) {
        SCOPED_TRACE(row.name);
        RunState rs;
        rs.nhand = 50;
        rs.phist2[static_cast<std::size_t>(row.player)] = 50;
        rs.dhist2[static_cast<std::size_t>(row.dealer)] = 50;
        srand(99);
        playhit(rs);
        EXPECT_EQ(rs.nwin, row.nwin);
        EXPECT_EQ(rs.ntie, row.ntie);
    }
}

Tally spread(std::array<int16_t, 7> buckets16to22) {
    Tally t{};
    t[5] = buckets16to22[0];
    for (std::size_t b = 1; b < 7; ++b)
        t[16 + b] = buckets16to22[b];
    return t;
}

TEST(Playhit, DrainsBothPoolsAndCountsEveryPair) {
    for (const uint16_t seed :
         {uint16_t{1}, uint16_t{2}, uint16_t{3}, uint16_t{500}, uint16_t{65535}}) {
        RunState rs;
        rs.phist2 = spread({1500, 300, 200, 100, 900, 1, 999});
        rs.dhist2 = spread({0, 600, 600, 600, 600, 600, 1000});
        srand(seed);
        playhit(rs);
        for (std::size_t b = 16; b <= 22; ++b) {
            EXPECT_EQ(rs.ppool[b], 0);
            EXPECT_EQ(rs.dpool[b], 0);
        }
        EXPECT_GT(rs.nwin, 0);
        EXPECT_GT(rs.ntie, 0);
        EXPECT_LE(rs.nwin + rs.ntie, 4000 - 999); // every player bust is a loss
    }
}

TEST(Playhit, EndsWhenAPoolRunsOutBeforeNhandPairs) {
    // 10 hands on one side where 4000 were expected, the player's side first, then the dealer's.
    for (const bool player_short : {true, false}) {
        SCOPED_TRACE(player_short ? "player pool short" : "dealer pool short");
        RunState rs;
        rs.phist2[20] = player_short ? 10 : 4000;
        rs.dhist2[19] = player_short ? 4000 : 10;
        srand(5);
        playhit(rs);
        EXPECT_EQ(rs.nwin, 10);
        for (std::size_t b = 16; b <= 22; ++b) {
            EXPECT_EQ(rs.ppool[b], 0);
            EXPECT_EQ(rs.dpool[b], 0);
        }
    }
}

TEST(Playhit, TakesTheExpectedBlackjackMeetingsOutOfTheTies) {
    // 350 player 21s and 290 dealer blackjacks: bjdc = 350 / 4000 * 290 = 25.375, truncated. The
    // correction reads only phist[21] and dbj, so the dealer pool is chosen to make about 25 ties.
    RunState rs;
    rs.phist[21] = 350;
    rs.phist2[21] = 350;
    rs.phist2[22] = 3650;
    rs.dhist2[21] = 50;
    rs.dhist2[17] = 3950;
    bool above = false, below = false;
    for (uint16_t seed = 1; seed <= 60; ++seed) {
        rs.dbj = 0;
        srand(seed);
        playhit(rs);
        const int ties = rs.ntie; // nothing taken out without dealer blackjacks
        rs.dbj = 290;
        srand(seed);
        playhit(rs);
        EXPECT_EQ(rs.ntie, ties > 25 ? ties - 25 : 0) << "seed " << seed << ", ties " << ties;
        above = above || ties > 25;
        below = below || ties < 25;
    }
    EXPECT_TRUE(above && below) << "the seeds should give tie counts on both sides of 25";
}

struct EvRow {
    const char* name;
    char choice;
    int16_t nwin, ntie, pbj, dbj;
    float evhit;
};

const EvRow kEv[] = {
    {"2 per win and 1 per tie", 'h', 1000, 500, 0, 0, 0.625f},
    {"double and split use the same formula", 'd', 1000, 500, 0, 300, 0.625f},
    {"split too", 'p', 1000, 500, 0, 300, 0.625f},
    {"a natural with no dealer blackjack", 'h', 17, 3, 4000, 0, 2.5f},
    {"a natural against 400 dealer blackjacks", 'p', 17, 3, 4000, 400, 2.25f},
    {"stand has no action value", 's', 1000, 500, 0, 0, 0.0f},
    {"stand on a natural neither", 's', 0, 0, 4000, 0, 0.0f},
    {"no wins, no ties", 'h', 0, 0, 0, 0, 0.0f},
};

TEST(Evifhit, ExpectedValueOfTheAction) {
    for (const EvRow& row : kEv) {
        SCOPED_TRACE(row.name);
        RunState rs;
        rs.choice = row.choice;
        rs.nwin = row.nwin;
        rs.ntie = row.ntie;
        rs.pbj = row.pbj;
        rs.dbj = row.dbj;
        evifhit(rs);
        EXPECT_EQ(rs.evhit, row.evhit);
    }
}

TEST(Evifhit, AllBustPlayerHasNoValue) {
    RunState rs;
    rs.choice = 'h';
    rs.phist[22] = 4000;
    rs.phist2[22] = 4000;
    rs.dhist2[22] = 1000;
    rs.dhist2[19] = 3000;
    srand(3);
    playhit(rs);
    evifhit(rs);
    EXPECT_EQ(rs.nwin, 0);
    EXPECT_EQ(rs.ntie, 0);
    EXPECT_EQ(rs.evhit, 0.0f);
}

} // namespace
} // namespace tallymoor
