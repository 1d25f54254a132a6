#pragma once
// The dealer pass and the player pass of one run.
#include "core/run_state.h"

namespace tallymoor {

// Clears dhist, phist, dbj and pbj; nothing else.
void init(RunState& rs);
// Plays nhand dealer hands, then nhand player hands, and fills the tallies, counts and hvalues.
void histog(RunState& rs);

// One dealer hand (side 0) or one player hand (side 1) of the passes, from its set-up to its
// last card, counting a blackjack in dbj or pbj; the pass then folds the total and tallies it.
void play_dealer(RunState& rs);
void play_player(RunState& rs);
// hvalues from the tallies and the blackjack counts.
void fill_chart(RunState& rs);

// The same passes, made faster: draws made ahead in bulk, every hand's length and result from
// any point of the stream worked out side by side, the pass then a walk from hand to hand.
// Leaves every field and the generator exactly as histog does; hands histog what it does not
// handle (cards far outside the typed range, nhand above 8192).
void histog_fast(RunState& rs);

} // namespace tallymoor
