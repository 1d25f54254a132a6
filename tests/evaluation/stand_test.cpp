#include "evaluation/stand.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace tallymoor {
namespace {

// A dealer tally of 4000 hands: 17 1000, 18 1000, 19 500, 20 500, bust 1000.
Tally example_tally() {
    Tally t{};
    t[17] = 1000;
    t[18] = 1000;
    t[19] = 500;
    t[20] = 500;
    t[22] = 1000;
    return t;
}

// 17 1000, 21 1000 of which all are blackjacks, bust 2000.
Tally blackjack_tally() {
    Tally t{};
    t[17] = 1000;
    t[21] = 1000;
    t[22] = 2000;
    return t;
}

struct StandRow {
    const char* name;
    int16_t card1, card2, phand;
    char choice;
    Tally dealer;
    int16_t dbj;
    float evstand;
};

const StandRow kStand[] = {
    {"20 against the example tally", 10, 10, 20, 'h', example_tally(), 0, 1.875f},
    {"16 or less wins only on a dealer bust", 10, 6, 16, 'h', example_tally(), 0, 0.5f},
    {"17 ties the dealer's 17s", 10, 7, 17, 's', example_tally(), 0, 0.75f},
    {"natural with no dealer blackjack", 11, 10, 21, 's', example_tally(), 0, 2.5f},
    {"natural, ace typed as 1", 1, 10, 11, 'h', example_tally(), 0, 2.5f},
    {"natural ties only dealer blackjacks", 10, 11, 21, 'd', blackjack_tally(), 1000, 2.125f},
    {"two aces typed 11 and 11 stand on 12", 11, 11, 22, 's', example_tally(), 0, 0.5f},
    {"two aces typed 1 and 1 stand on 12", 1, 1, 2, 's', example_tally(), 0, 0.5f},
    {"split aces stand on 11: the second ace adds nothing", 1, 1, 1, 'p', example_tally(), 0, 0.5f},
    {"a split of no pair keeps both cards: ace and ten stand as a natural", 1, 10, 11, 'p',
     blackjack_tally(), 1000, 2.125f},
    {"hidden key: standing on 0", 10, 7, 0, 'c', example_tally(), 0, 0.5f},
    {"hidden key with a typed 1 and 1: standing on 20", 1, 1, 0, 'c', example_tally(), 0, 1.875f},
    {"24 or more wins only on a dealer bust", 17, 17, 34, 's', example_tally(), 0, 0.5f},
    {"22 wins only on a dealer bust, never ties it", 12, 20, 32, 's', example_tally(), 0, 0.5f},
    {"23 wins only on a dealer bust, never beats every hand", 13, 20, 33, 's', example_tally(), 0,
     0.5f},
    {"below 0 wins only on a dealer bust", -9, 2, -7, 's', example_tally(), 0, 0.5f},
};

TEST(Playstd, ExpectedValueOfStanding) {
    for (const StandRow& row : kStand) {
        SCOPED_TRACE(row.name);
        RunState rs;
        rs.card1 = row.card1;
        rs.card2 = row.card2;
        rs.phand = row.phand;
        rs.choice = row.choice;
        rs.dhist = row.dealer;
        rs.dbj = row.dbj;
        playstd(rs);
        EXPECT_EQ(rs.evstand, row.evstand);
        EXPECT_EQ(rs.pdbust, static_cast<float>(row.dealer[22] / 4000.0));
    }
}

// Odd hand counts whose quotients do not come out even. The expected figures were worked out
// apart from this code, in exact rational arithmetic rounded to the nearest float at each store;
// for the two naturals, the same sums done in float arithmetic end one bit away.
TEST(Playstd, QuotientsAreRoundedOnceAtTheStore) {
    struct Row {
        uint16_t nhand;
        std::array<int16_t, 6> dealer_17_to_bust;
        int16_t card1, card2, dbj;
        float evstand, pdbust;
    };
    // clang-format off
    const Row rows[] = {
        {2082, {777, 621, 290, 300, 63, 31},  11, 10, 4, 0x1.3fa192p+1f, 0x1.e7e66cp-7f},
        {459,  {128, 110, 200, 19, 2, 0},     11, 10, 2, 0x1.3f29d4p+1f, 0.0f},
        {1696, {235, 81, 384, 245, 600, 151}, 10, 9,  0, 0x1.8de306p-1f, 0x1.6cade4p-4f},
        {7,    {1, 2, 0, 0, 0, 4},            10, 8,  0, 0x1.b6db6ep+0f, 0x1.24924ap-1f},
    };
    // clang-format on
    for (const Row& r : rows) {
        SCOPED_TRACE(r.nhand);
        RunState rs;
        rs.nhand = r.nhand;
        for (std::size_t t = 0; t < 6; ++t)
            rs.dhist[17 + t] = r.dealer_17_to_bust[t];
        rs.dbj = r.dbj;
        rs.card1 = r.card1;
        rs.card2 = r.card2;
        rs.phand = wrap16(r.card1 + r.card2);
        rs.choice = 's';
        playstd(rs);
        EXPECT_EQ(rs.evstand, r.evstand);
        EXPECT_EQ(rs.pdbust, r.pdbust);
    }
}

TEST(Playstd, CopiesBothTallies) {
    RunState rs;
    rs.dhist = example_tally();
    for (std::size_t t = 0; t < rs.phist.size(); ++t)
        rs.phist[t] = static_cast<int16_t>(t * 7);
    rs.dhist2.fill(-1);
    rs.phist2.fill(-1);
    rs.phand = 20;
    rs.choice = 's';
    playstd(rs);
    EXPECT_EQ(rs.dhist2, rs.dhist);
    EXPECT_EQ(rs.phist2, rs.phist);
}

} // namespace
} // namespace tallymoor
