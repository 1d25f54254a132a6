#include "evaluation/action.h"

#include <cmath>
#include <cstddef>

#include "core/card_source.h"

namespace tallymoor {
namespace {

constexpr std::size_t kLow = 16; // the pools' bucket for every total of 16 or less

void fill_pool(Tally& pool, const Tally& hist) {
    int16_t low = 0;
    for (std::size_t t = 0; t <= kLow; ++t)
        low = wrap16(low + hist[t]);
    pool[kLow] = low;
    for (std::size_t t = kLow + 1; t <= kBust; ++t)
        pool[t] = hist[t];
}

bool is_empty(const Tally& pool) {
    for (std::size_t t = kLow; t <= kBust; ++t)
        if (pool[t] != 0) return false;
    return true;
}

// Takes one hand out of a bucket drawn uniformly, redrawing on empty buckets. Returns -1 when
// the pool holds nothing at all, which a tally that does not sum to nhand could otherwise turn
// into a wait for a hand that is not there.
int16_t pick(Tally& pool) {
    for (;;) {
        const int16_t bucket = pool_bucket(rand());
        int16_t& hands = pool[static_cast<std::size_t>(bucket)];
        if (hands != 0) {
            hands = wrap16(hands - 1);
            return bucket;
        }
        if (is_empty(pool)) return -1;
    }
}

} // namespace

void playhit(RunState& rs) {
    rs.nwin = 0;
    rs.ntie = 0;
    fill_pool(rs.ppool, rs.phist2);
    fill_pool(rs.dpool, rs.dhist2);

    for (uint16_t k = 0; k < rs.nhand; ++k) {
        const int16_t nplay = pick(rs.ppool);
        const int16_t ndeal = nplay < 0 ? nplay : pick(rs.dpool);
        if (ndeal < 0) {
            // An interrupted pairing leaves nothing behind for the next one.
            for (std::size_t t = kLow; t <= kBust; ++t) {
                rs.ppool[t] = 0;
                rs.dpool[t] = 0;
            }
            break;
        }
        if (nplay == kBust) continue; // a player bust loses even to a dealer bust
        if (ndeal == kBust || nplay > ndeal)
            rs.nwin = wrap16(rs.nwin + 1);
        else if (nplay == ndeal)
            rs.ntie = wrap16(rs.ntie + 1);
    }

    // The pairing scored a player 21 against a dealer blackjack as a tie; take out as many ties
    // as such meetings are expected.
    // With no hands there are no meetings, as the passes with no hands tally nothing.
    const double expected = rs.nhand == 0 ? 0.0
                                          : static_cast<double>(rs.phist[21]) /
                                                static_cast<double>(rs.nhand) *
                                                static_cast<double>(rs.dbj);
    const int16_t bjdc = wrap16(static_cast<int32_t>(std::trunc(expected)));
    rs.ntie = wrap16(rs.ntie - bjdc);
    if (rs.ntie < 0) rs.ntie = 0;
}

void evifhit(RunState& rs) {
    // No hands value no action: the EV stays 0, as the chart's values do after passes of no
    // hands, rather than a quotient of nothing by nothing.
    if (rs.nhand == 0) {
        rs.evhit = 0.0f;
        return;
    }
    const double nhand = rs.nhand;
    const bool natural = static_cast<uint16_t>(rs.pbj) == rs.nhand;

    float plwin = static_cast<float>(rs.nwin / nhand);
    if (natural) plwin = static_cast<float>(wrap16(rs.pbj - rs.dbj) / nhand);
    float pltie = static_cast<float>(rs.ntie / nhand);
    if (natural) pltie = 0.0f;

    if (natural)
        rs.evhit = static_cast<float>(2.5 * static_cast<double>(plwin));
    else
        rs.evhit =
            static_cast<float>(2.0 * static_cast<double>(plwin) + static_cast<double>(pltie));
    if (rs.choice == 's') rs.evhit = 0.0f;
}

} // namespace tallymoor
