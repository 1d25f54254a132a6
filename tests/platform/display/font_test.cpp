#include "platform/display/font.h"

#include <gtest/gtest.h>

namespace {

// The fonts are found through their Unicode tables; these characters show whether the code
// page 437 positions came out right at every height.
TEST(Font, CodePage437GlyphsAtEveryHeight) {
    for (int h : {8, 14, 16}) {
        SCOPED_TRACE(h);
        auto rows_equal = [&](uint8_t ch, uint8_t value) {
            int n = 0;
            for (int r = 0; r < h; ++r)
                n += pc::glyph(ch, h)[r] == value;
            return n;
        };
        EXPECT_EQ(rows_equal(' ', 0x00), h);          // blank
        EXPECT_EQ(rows_equal(0xDB, 0xFF), h);         // full block
        EXPECT_GE(rows_equal(0xDF, 0xFF), h / 2 - 1); // upper half block (7 of 16 on the VGA)
        EXPECT_EQ(pc::glyph(0xDF, h)[0], 0xFF);
        EXPECT_EQ(pc::glyph(0xDC, h)[h - 1], 0xFF);
        EXPECT_GE(rows_equal(0xC4, 0xFF), 1); // horizontal line
        EXPECT_GE(rows_equal(0xB3, 0x18), h); // vertical line, through every row
        EXPECT_LT(rows_equal('A', 0x00), h);
        EXPECT_NE(pc::glyph('A', h)[h / 2], pc::glyph('B', h)[h / 2]);
        for (int ch = 1; ch < 256; ++ch) { // every character but 0, space and 255 has ink
            if (ch == ' ' || ch == 0xFF) continue;
            EXPECT_LT(rows_equal(static_cast<uint8_t>(ch), 0), h) << ch;
        }
    }
}

TEST(Font, OtherHeightsTakeTheNearestFont) {
    EXPECT_EQ(pc::glyph('A', 7), pc::glyph('A', 8));
    EXPECT_EQ(pc::glyph('A', 13), pc::glyph('A', 14));
    EXPECT_EQ(pc::glyph('A', 24), pc::glyph('A', 16));
}

} // namespace
