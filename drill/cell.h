#pragma once
// A cell of the strategy card, as the drill counts answers: the card's row (exact::card_row's
// index: hard 5..20, soft 13..20, pairs 2..10 and aces) and its column (the index of the upcard
// in exact::kUpcards: 2..10, then the ace).
#include <optional>

namespace tallymoor::drill {

struct Cell {
    int row = 0;    // 0 .. exact::kCardRows - 1
    int column = 0; // 0 .. 9
    friend bool operator==(const Cell&, const Cell&) = default;
};

// The cell a dealt position is counted in: a pair in its pair row, an ace with another card in
// its soft row, two different cards in their hard total's row. A natural has no cell: it asks
// for no decision, and the drill never deals one.
std::optional<Cell> cell_of(int card1, int card2, int upcard);

} // namespace tallymoor::drill
