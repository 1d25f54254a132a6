#include "drill/cell.h"

#include <gtest/gtest.h>

#include "exact/game.h"

namespace tallymoor::drill {
namespace {

// Every two-card hand but a natural falls in the card row whose hand is of its kind and total.
TEST(Cell, EveryHandButANaturalFallsInTheRowOfItsKindAndTotal) {
    for (int c1 = 1; c1 <= 10; ++c1)
        for (int c2 = 1; c2 <= 10; ++c2)
            for (int up = 1; up <= 10; ++up) {
                const auto cell = cell_of(c1, c2, up);
                const exact::Hand hand{c1, c2, up};
                if (hand.natural()) {
                    EXPECT_FALSE(cell) << c1 << "," << c2;
                    continue;
                }
                ASSERT_TRUE(cell) << c1 << "," << c2 << " v " << up;
                EXPECT_EQ(exact::kUpcards[cell->column], up);
                const exact::CardRow row = exact::card_row(cell->row);
                if (c1 == c2) {
                    EXPECT_EQ(row.kind, exact::kPair);
                    EXPECT_EQ(row.value, c1);
                } else if (c1 == 1 || c2 == 1) {
                    EXPECT_EQ(row.kind, exact::kSoft);
                    EXPECT_EQ(row.value, c1 + c2 + 10);
                } else {
                    EXPECT_EQ(row.kind, exact::kHard);
                    EXPECT_EQ(row.value, c1 + c2);
                }
            }
}

TEST(Cell, CardsOutsideAceToTenHaveNoCell) {
    EXPECT_FALSE(cell_of(0, 5, 10));
    EXPECT_FALSE(cell_of(5, 11, 10));
    EXPECT_FALSE(cell_of(5, 6, 0));
}

} // namespace
} // namespace tallymoor::drill
