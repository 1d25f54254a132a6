#include "core/card_source.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace tallymoor {
namespace {

// Number of rand() calls after srand(seed) before the first call that returns r.
int steps_before(int16_t r, uint16_t seed) {
    srand(seed);
    for (int n = 0;; ++n)
        if (rand() == r) return n;
}

// Seeds the generator so that the next rand() returns r.
void arrange_next(int16_t r) {
    const int skip = steps_before(r, 0);
    srand(0);
    for (int n = 0; n < skip; ++n)
        rand();
}

TEST(Generator, StartsInTheStateThatSeedingWithOneGives) {
    // A fresh process is the only place where nothing has drawn yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(rand()), testing::ExitedWithCode(41), "");
    srand(1);
    EXPECT_EQ(rand(), 41);
    srand(0);
    EXPECT_EQ(rand(), 38);
}

// The C library the program was written for gives these first twenty values from its
// start-up seed of 1; they are widely published, and any other generator parts from them at once.
TEST(Generator, GivesTheCLibrarysStreamFromSeedOne) {
    const int16_t published[] = {41,    18467, 6334,  26500, 19169, 15724, 11478,
                                 29358, 26962, 24464, 5705,  28145, 23281, 16827,
                                 9961,  491,   2995,  11942, 4827,  5436};
    srand(1);
    for (const int16_t want : published)
        ASSERT_EQ(rand(), want);
}

// Each thread has a stream of its own, so runs can go side by side; each starts as after
// srand(1), and no draw on one thread moves another's.
TEST(Generator, EachThreadHasItsOwnStream) {
    srand(777);
    const int16_t here = rand();
    int16_t there_first = 0;
    std::thread other([&] {
        there_first = rand();
        for (int n = 0; n < 1000; ++n)
            rand();
    });
    other.join();
    EXPECT_EQ(there_first, 41);
    srand(777);
    EXPECT_EQ(rand(), here);
}

TEST(Generator, ReseedingRepeatsTheStreamWhateverCameBetween) {
    srand(777);
    std::vector<int16_t> first;
    for (int n = 0; n < 16; ++n)
        first.push_back(rand());
    for (int n = 0; n < 12345; ++n)
        rand();
    srand(777);
    for (int16_t r : first)
        EXPECT_EQ(rand(), r);
}

TEST(Hitme, DealsTheFirstRunsCards) {
    RunState rs;
    srand(12345);
    std::vector<int> cards;
    for (int n = 0; n < 8; ++n) {
        rs.total = 20;
        hitme(rs);
        cards.push_back(rs.card);
    }
    EXPECT_EQ(cards, (std::vector<int>{4, 8, 10, 9, 3, 10, 10, 3}));
}

TEST(Hitme, CardBoundariesOfTheDraw) {
    struct Row {
        int16_t r;
        int16_t card;
    } const rows[] = {{0, 1}, {2520, 1}, {2521, 2}, {22688, 9}, {22689, 10}, {32767, 10}};
    for (const Row& row : rows) {
        RunState rs;
        rs.total = 15;
        arrange_next(row.r);
        hitme(rs);
        EXPECT_EQ(rs.card, row.card) << "r " << row.r;
        EXPECT_EQ(rs.total, 15 + row.card) << "r " << row.r;
    }
}

TEST(Hitme, AnAceCountsElevenOnlyWhileTheHandStaysAtTwentyOneOrLess) {
    struct Row {
        int16_t side, before, after, dsoft, psoft;
    } const rows[] = {
        {0, 10, 21, 1, 0}, {0, 11, 12, 0, 0}, {0, 0, 11, 1, 0},  {1, 10, 21, 0, 1},
        {1, 11, 12, 0, 0}, {1, 0, 11, 0, 1},  {1, 20, 21, 0, 0}, {1, -500, -489, 0, 1},
    };
    for (const Row& row : rows) {
        RunState rs;
        rs.side = row.side;
        rs.total = row.before;
        arrange_next(100); // an ace
        hitme(rs);
        EXPECT_EQ(rs.card, 1);
        EXPECT_EQ(rs.total, row.after) << "side " << row.side << " onto " << row.before;
        EXPECT_EQ(rs.dsoft, row.dsoft) << "side " << row.side << " onto " << row.before;
        EXPECT_EQ(rs.psoft, row.psoft) << "side " << row.side << " onto " << row.before;
    }
}

TEST(Hitme, TotalWrapsAtSixteenBits) {
    RunState rs;
    rs.total = 32767;
    arrange_next(32767); // a ten-count card
    hitme(rs);
    EXPECT_EQ(rs.total, -32759);
}

} // namespace
} // namespace tallymoor
