#pragma once
// The game's rules as numbers, for the exact calculator: the card odds as the card source deals
// them (counted from its own card_of), the dealer's stand total, the player's drawing rule and
// the payouts (stake included). They are the rules the advisor's procedures play step by step,
// which keep their own spelling of them, as the program describes them.
#include <array>
#include <cstdint>

#include "core/card_source.h"

namespace tallymoor::rules {

constexpr int kDraws = 32768; // the values a draw r can take

// How many of the 32768 draws deal each card (index 1 an ace .. 10 a ten-count; 0 unused),
// counted from the card source's own mapping: 2521 for each of 1..9, the rest for the ten.
constexpr std::array<int, 11> card_draws() {
    std::array<int, 11> n{};
    for (int r = 0; r < kDraws; ++r)
        ++n[static_cast<std::size_t>(card_of(static_cast<int16_t>(r)))];
    return n;
}

// The probability of each card on every draw: no deck, every card independent of the others.
constexpr std::array<double, 11> card_odds() {
    const std::array<int, 11> n = card_draws();
    std::array<double, 11> p{};
    for (std::size_t c = 1; c <= 10; ++c)
        p[c] = static_cast<double>(n[c]) / kDraws;
    return p;
}

constexpr int kDealerStands = 17; // the dealer draws to 16 and stands on every 17, soft or hard

// Returns per unit staked, stake included.
constexpr double kPayNatural = 2.5; // a two-card 21 that wins
constexpr double kPayWin = 2.0;
constexpr double kPayTie = 1.0;
constexpr double kPayLoss = 0.0;

// The player's drawing rule: hard totals to 16 and soft totals to 17 draw; against an upcard of
// 2 to 6 every hard total from 12 up stands. Asked before every card, the first one included.
constexpr bool player_draws(int total, int soft, int upcard) {
    if (soft == 0 && upcard >= 2 && upcard <= 6 && total >= 12) return false;
    return soft == 0 ? total < 17 : total <= 17;
}

} // namespace tallymoor::rules
