#include "platform/display/font.h"

#include <gtest/gtest.h>

namespace {

// The fonts are found through their Unicode tables; these characters show whether the code
// page 437 positions came out right at every height.
TEST(Font, CodePage437GlyphsAtEveryHeight) {
    for (const std::size_t h : {8u, 14u, 16u}) {
        SCOPED_TRACE(h);
        auto rows_equal = [&](uint8_t ch, uint8_t value) {
            std::size_t n = 0;
            for (std::size_t r = 0; r < h; ++r)
                n += pc::glyph(ch, static_cast<int>(h))[r] == value;
            return n;
        };
        EXPECT_EQ(rows_equal(' ', 0x00), h);          // blank
        EXPECT_EQ(rows_equal(0xDB, 0xFF), h);         // full block
        EXPECT_GE(rows_equal(0xDF, 0xFF), h / 2 - 1); // upper half block (7 of 16 on the VGA)
        EXPECT_EQ(pc::glyph(0xDF, static_cast<int>(h))[0], 0xFF);
        EXPECT_EQ(pc::glyph(0xDC, static_cast<int>(h))[h - 1], 0xFF);
        EXPECT_GE(rows_equal(0xC4, 0xFF), 1); // horizontal line
        EXPECT_GE(rows_equal(0xB3, 0x18), h); // vertical line, through every row
        EXPECT_LT(rows_equal('A', 0x00), h);
        EXPECT_NE(pc::glyph('A', static_cast<int>(h))[h / 2],
                  pc::glyph('B', static_cast<int>(h))[h / 2]);
        for (int ch = 1; ch < 256; ++ch) { // every character but 0, space and 255 has ink
            if (ch == ' ' || ch == 0xFF) continue;
            EXPECT_LT(rows_equal(static_cast<uint8_t>(ch), 0), h) << ch;
        }
    }
}

TEST(Font, OtherHeightsTakeTheNearestFont) {
    EXPECT_EQ(pc::glyph('A', 7).data(), pc::glyph('A', 8).data());
    EXPECT_EQ(pc::glyph('A', 13).data(), pc::glyph('A', 14).data());
    EXPECT_EQ(pc::glyph('A', 24).data(), pc::glyph('A', 16).data());
    // A glyph is as tall as its font, never the height asked for.
    EXPECT_EQ(pc::glyph('A', 7).size(), 8u);
    EXPECT_EQ(pc::glyph('A', 24).size(), 16u);
}

} // namespace
