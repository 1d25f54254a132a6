#include "drill/cell.h"

#include "exact/game.h"

namespace tallymoor::drill {

std::optional<Cell> cell_of(int card1, int card2, int upcard) {
    if (card1 < 1 || card1 > 10 || card2 < 1 || card2 > 10 || upcard < 1 || upcard > 10)
        return std::nullopt;
    int column = 0;
    while (exact::kUpcards[column] != upcard)
        ++column;
    const exact::Hand hand{card1, card2, upcard};
    if (hand.natural()) return std::nullopt;
    exact::CardRowKind kind = exact::kHard;
    int value = card1 + card2;
    if (card1 == card2) {
        kind = exact::kPair;
        value = card1;
    } else if (card1 == 1 || card2 == 1) {
        kind = exact::kSoft;
        value += 10;
    }
    for (int row = 0; row < exact::kCardRows; ++row) {
        const exact::CardRow r = exact::card_row(row);
        if (r.kind == kind && r.value == value) return Cell{row, column};
    }
    return std::nullopt;
}

} // namespace tallymoor::drill
