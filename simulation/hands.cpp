#include "simulation/hands.h"

#include <cstddef>

#include "core/card_source.h"

namespace tallymoor {
namespace {

void play_dealer(RunState& rs) {
    rs.dsoft = 0;
    rs.total = rs.upcard;
    if (rs.upcard == 11) rs.dsoft = 1;
    if (rs.upcard == 1) {
        rs.dsoft = 1;
        rs.total = wrap16(rs.total + 10);
    }
    if (rs.upcard == 0) hitme(rs);
    hitme(rs); // the hole card
    if (rs.total == 21) rs.dbj = wrap16(rs.dbj + 1);
    // A typed upcard far below zero only makes this loop long: every card adds at least 1, and
    // once the total is past 11 no ace turns soft again, so each reduction uses up a soft ace.
    while (rs.total < 17) {
        hitme(rs);
        if (rs.dsoft > 0 && rs.total > 21) {
            rs.dsoft = wrap16(rs.dsoft - 1);
            rs.total = wrap16(rs.total - 10);
        }
    }
}

bool keeps_drawing(const RunState& rs) {
    if (rs.psoft == 0) return rs.total < 17;
    return rs.psoft > 0 && rs.total <= 17;
}

void play_player(RunState& rs) {
    const bool split = rs.choice == 'p';
    rs.total = rs.phand;
    rs.psoft = 0;
    if (rs.card1 == 11) rs.psoft = 1;
    if (rs.card2 == 11 && !split) rs.psoft = wrap16(rs.psoft + 1);
    if (rs.card1 == 1) {
        rs.psoft = wrap16(rs.psoft + 1);
        rs.total = wrap16(rs.total + 10);
    }
    if (rs.card2 == 1 && !split) {
        rs.psoft = wrap16(rs.psoft + 1);
        rs.total = wrap16(rs.total + 10);
    }
    // Once only: a pair of aces starts as 12 with one soft ace.
    if (rs.total > 21) {
        rs.total = wrap16(rs.total - 10);
        rs.psoft = wrap16(rs.psoft - 1);
    }

    const auto is_ace = [](int16_t c) { return c == 1 || c == 11; };
    if (split && is_ace(rs.card1) && is_ace(rs.card2)) {
        hitme(rs);
        return;
    }
    if (rs.total == 21) rs.pbj = wrap16(rs.pbj + 1);

    switch (rs.choice) {
    case 'd':
        hitme(rs);
        if (rs.total > 21 && rs.psoft > 0) {
            rs.total = wrap16(rs.total - 10);
            rs.psoft = wrap16(rs.psoft - 1);
        }
        return;
    case 's':
        return;
    default:
        break;
    }

    const bool small_upcard = rs.upcard >= 2 && rs.upcard <= 6;
    while (keeps_drawing(rs)) {
        if (rs.psoft == 0 && small_upcard && rs.total >= 12) return;
        hitme(rs);
        if (rs.psoft > 0 && rs.total > 21) {
            rs.psoft = wrap16(rs.psoft - 1);
            rs.total = wrap16(rs.total - 10);
        }
    }
}

// A total below 0 (typed values out of range, or a 16-bit wrap) has no entry of its own; it is
// counted with the other totals of 16 or less so that every tally still sums to nhand.
int tally_index(int16_t total) {
    if (total > 21) return kBust;
    if (total < 0) return 0;
    return total;
}

float percent(int16_t count, uint16_t nhand) {
    return static_cast<float>(static_cast<double>(count) / static_cast<double>(nhand) * 100.0);
}

void fill_chart(RunState& rs) {
    const Tally* hists[kSeries] = {&rs.phist, &rs.dhist};
    const int16_t bjs[kSeries] = {rs.pbj, rs.dbj};
    for (int s = 0; s < kSeries; ++s) {
        float* row = &rs.hvalues[static_cast<std::size_t>(s * kCategories)];
        for (int t = 17; t <= 21; ++t)
            row[t - 17] = percent((*hists[s])[static_cast<std::size_t>(t)], rs.nhand);
        row[5] = percent(bjs[s], rs.nhand);
        row[6] = percent((*hists[s])[kBust], rs.nhand);
    }
}

} // namespace

void init(RunState& rs) {
    rs.dhist.fill(0);
    rs.phist.fill(0);
    rs.dbj = 0;
    rs.pbj = 0;
}

namespace {

// nhand hands of one side, each played to its end and tallied by its final total.
void pass(RunState& rs, int16_t side, void (*play)(RunState&), Tally& tally) {
    rs.side = side;
    for (uint16_t n = 0; n < rs.nhand; ++n) {
        play(rs);
        if (rs.total > 21) rs.total = 22;
        int16_t& entry = tally[static_cast<std::size_t>(tally_index(rs.total))];
        entry = wrap16(entry + 1);
    }
}

} // namespace

void histog(RunState& rs) {
    pass(rs, 0, play_dealer, rs.dhist);
    pass(rs, 1, play_player, rs.phist);
    // The table is read only after the passes, and the final counts give the same table that
    // refreshing it after every hand would; with no hands at all it is left as it was.
    if (rs.nhand > 0) fill_chart(rs);
}

} // namespace tallymoor
