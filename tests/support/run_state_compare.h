#pragma once
// Every field of two run records, compared bit for bit (floats by their bits, so that a
// different rounding shows), with the first difference named.
#include <cstring>
#include <string>

#include "core/run_state.h"

namespace tm_support {

inline std::string first_difference(const tallymoor::RunState& a, const tallymoor::RunState& b) {
#define TM_SAME(field)                                                                             \
    if (std::memcmp(&a.field, &b.field, sizeof a.field) != 0) return #field;
    TM_SAME(nhand)
    TM_SAME(seed)
    TM_SAME(nrun)
    TM_SAME(card1)
    TM_SAME(card2)
    TM_SAME(phand)
    TM_SAME(upcard)
    TM_SAME(choice)
    TM_SAME(side)
    TM_SAME(total)
    TM_SAME(card)
    TM_SAME(dsoft)
    TM_SAME(psoft)
    TM_SAME(dhist)
    TM_SAME(phist)
    TM_SAME(dbj)
    TM_SAME(pbj)
    TM_SAME(pdbust)
    TM_SAME(evstand)
    TM_SAME(dhist2)
    TM_SAME(phist2)
    TM_SAME(dpool)
    TM_SAME(ppool)
    TM_SAME(nwin)
    TM_SAME(ntie)
    TM_SAME(evhit)
    TM_SAME(hvalues)
    TM_SAME(vc)
    TM_SAME(maxx)
    TM_SAME(maxy)
    TM_SAME(textbuf)
#undef TM_SAME
    return "";
}

} // namespace tm_support
