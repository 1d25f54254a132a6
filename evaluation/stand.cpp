#include "evaluation/stand.h"

#include <cstddef>

namespace tallymoor {

void playstd(RunState& rs) {
    const double nhand = rs.nhand;

    int16_t temp3 = rs.phand;
    if (rs.card1 == 1) temp3 = wrap16(temp3 + 10);
    if (rs.card2 == 1 && rs.choice != 'p') temp3 = wrap16(temp3 + 10);
    if (temp3 > 21) temp3 = wrap16(temp3 - 10);
    // A total still over 21 (only typed values above 11 give one) is played like any other
    // total past the tally: it wins on a dealer bust alone. Walking the tally with 22 or 23
    // would count a dealer bust as a tie or every dealer hand as beaten.
    const int16_t walk = temp3 > 21 ? int16_t{-1} : temp3;

    float pwin = 0.0f;
    float ptie = 0.0f;
    float sum = 0.0f;
    for (int16_t i = 0; i <= kBust; ++i) {
        const int16_t count = rs.dhist[static_cast<std::size_t>(i)];
        sum = static_cast<float>(static_cast<double>(sum) + count);
        if (i == walk) ptie = static_cast<float>(count / nhand);
        if (walk >= 0 && i == walk - 1) pwin = static_cast<float>(static_cast<double>(sum) / nhand);
        if (i == kBust) rs.pdbust = static_cast<float>(count / nhand);
    }

    pwin = static_cast<float>(static_cast<double>(pwin) + static_cast<double>(rs.pdbust));
    const bool natural = temp3 == 21;
    if (natural) {
        // Only a dealer blackjack ties a natural; the dealer's other 21s become wins.
        const double b = rs.dbj / nhand;
        pwin = static_cast<float>(static_cast<double>(pwin) + (static_cast<double>(ptie) - b));
        ptie = static_cast<float>(b);
    }
    const float plose =
        static_cast<float>(1.0 - static_cast<double>(ptie) - static_cast<double>(pwin));
    const double payout = natural ? 2.5 : 2.0;
    rs.evstand =
        static_cast<float>(payout * static_cast<double>(pwin) + 1.0 * static_cast<double>(ptie) +
                           0.0 * static_cast<double>(plose));

    rs.dhist2 = rs.dhist;
    rs.phist2 = rs.phist;
}

} // namespace tallymoor
