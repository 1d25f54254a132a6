// The simulation's shares against the exact odds of an infinite deck with this card source.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <utility>

#include "core/card_source.h"
#include "simulation/hands.h"

namespace tallymoor {
namespace {

// Each of 1..9 takes 2521 of the 32768 values of r; the ten-count takes the rest.
double card_odds(int card) {
    return card < 10 ? 2521.0 / 32768.0 : (32768.0 - 9 * 2521.0) / 32768.0;
}

struct Hand {
    int total;
    int soft;
    bool operator<(const Hand& o) const {
        return std::pair(total, soft) < std::pair(o.total, o.soft);
    }
};
using Spread = std::map<Hand, double>;

// A card onto a hand: an ace counts 11 while that keeps the hand at 21 or less; in the drawing
// loops, a total past 21 gives back one soft ace.
Hand add(Hand h, int card, bool give_back) {
    h.total += card;
    if (card == 1 && h.total < 12) {
        h.total += 10;
        ++h.soft;
    }
    if (give_back && h.soft > 0 && h.total > 21) {
        h.total -= 10;
        --h.soft;
    }
    return h;
}

Spread deal(const Spread& from) {
    Spread to;
    for (const auto& [hand, p] : from)
        for (int c = 1; c <= 10; ++c)
            to[add(hand, c, false)] += p * card_odds(c);
    return to;
}

// Final index shares (0..22) of hands drawn while `draws` says so.
std::array<double, 23> finish(const Spread& start, const std::function<bool(Hand)>& draws) {
    std::map<Hand, std::array<double, 23>> memo;
    std::function<std::array<double, 23>(Hand)> play = [&](Hand h) {
        std::array<double, 23> out{};
        if (!draws(h)) {
            out[static_cast<std::size_t>(h.total > 21 ? 22 : h.total)] = 1.0;
            return out;
        }
        if (auto it = memo.find(h); it != memo.end()) return it->second;
        for (int c = 1; c <= 10; ++c) {
            const std::array<double, 23> next = play(add(h, c, true));
            for (std::size_t t = 0; t < out.size(); ++t)
                out[t] += card_odds(c) * next[t];
        }
        memo[h] = out;
        return out;
    };
    std::array<double, 23> out{};
    for (const auto& [hand, p] : start) {
        const std::array<double, 23> part = play(hand);
        for (std::size_t t = 0; t < out.size(); ++t)
            out[t] += p * part[t];
    }
    return out;
}

struct Odds {
    std::array<double, 23> tally;
    double blackjack;
};

Odds dealer_odds(int upcard) {
    Hand start{upcard, 0};
    if (upcard == 11) start.soft = 1;
    if (upcard == 1) start = {11, 1};
    Spread s{{start, 1.0}};
    if (upcard == 0) s = deal(s);
    s = deal(s);
    double bj = 0.0;
    for (const auto& [hand, p] : s)
        if (hand.total == 21) bj += p;
    return {finish(s, [](Hand h) { return h.total < 17; }), bj};
}

// A share of n hands lies within 4 standard errors of its exact value; an impossible one is 0.
void expect_share(int count, double exact, int n, const char* what) {
    const double share = static_cast<double>(count) / n;
    const double se = std::sqrt(exact * (1.0 - exact) / n);
    if (exact == 0.0)
        EXPECT_EQ(count, 0) << what;
    else
        EXPECT_NEAR(share, exact, 4.0 * se) << what;
}

// The known shares are the published infinite-deck figures for a dealer who stands on soft 17
// (Alan Krigman, Casino City Times, 25 October 2006; the Wizard of Odds' infinite-deck tables),
// which differ from this card source's odds only past the fourth decimal.
TEST(DealerOdds, TheOracleMatchesTheKnownShares) {
    EXPECT_NEAR(dealer_odds(6).tally[22], 0.4231, 5e-5);
    EXPECT_NEAR(dealer_odds(10).tally[22], 0.2121, 5e-5);
    EXPECT_NEAR(dealer_odds(10).blackjack, 0.0769, 5e-5);
    for (int up = 0; up <= 11; ++up) {
        double sum = 0.0;
        for (double p : dealer_odds(up).tally)
            sum += p;
        EXPECT_NEAR(sum, 1.0, 1e-12) << "upcard " << up;
    }
}

TEST(DealerOdds, EveryUpcardDealsItsExactShares) {
    for (int up = 0; up <= 11; ++up) {
        const Odds exact = dealer_odds(up);
        for (const uint16_t seed :
             {uint16_t{12345}, uint16_t{12346}, uint16_t{1}, uint16_t{40000}}) {
            SCOPED_TRACE("upcard " + std::to_string(up) + ", seed " + std::to_string(seed));
            RunState rs;
            rs.upcard = static_cast<int16_t>(up);
            rs.card1 = 10;
            rs.card2 = 10;
            rs.phand = 20;
            rs.choice = 's';
            srand(seed);
            init(rs);
            histog(rs);
            for (int t = 17; t <= 22; ++t)
                expect_share(rs.dhist[static_cast<std::size_t>(t)],
                             exact.tally[static_cast<std::size_t>(t)], rs.nhand,
                             t == 22 ? "bust" : std::to_string(t).c_str());
            expect_share(rs.dbj, exact.blackjack, rs.nhand, "blackjack");
        }
    }
}

struct PlayerRow {
    const char* name;
    int16_t card1, card2, phand, upcard;
    Hand start; // the hand after the soft-ace setup
};

TEST(PlayerOdds, TheDrawingRuleDealsItsExactShares) {
    const PlayerRow rows[] = {
        {"hard 16 against 10", 10, 6, 16, 10, {16, 0}},
        {"hard 12 against 7", 10, 2, 12, 7, {12, 0}},
        {"hard 9 against 5", 5, 4, 9, 5, {9, 0}},
        {"soft 13 against 4", 11, 2, 13, 4, {13, 1}},
        {"two aces against 9", 1, 1, 2, 9, {12, 1}},
        {"from nothing against nothing", 10, 7, 0, 0, {0, 0}},
    };
    for (const PlayerRow& row : rows) {
        const int up = row.upcard;
        const std::array<double, 23> exact = finish({{row.start, 1.0}}, [up](Hand h) {
            if (h.soft == 0) return h.total < 17 && !(up >= 2 && up <= 6 && h.total >= 12);
            return h.total <= 17;
        });
        for (const uint16_t seed : {uint16_t{12345}, uint16_t{777}, uint16_t{65535}}) {
            SCOPED_TRACE(std::string(row.name) + ", seed " + std::to_string(seed));
            RunState rs;
            rs.card1 = row.card1;
            rs.card2 = row.card2;
            rs.phand = row.phand;
            rs.upcard = row.upcard;
            rs.choice = up == 0 ? 'c' : 'h';
            srand(seed);
            init(rs);
            histog(rs);
            for (std::size_t t = 0; t <= 22; ++t)
                expect_share(rs.phist[t], exact[t], rs.nhand, std::to_string(t).c_str());
        }
    }
}

} // namespace
} // namespace tallymoor
