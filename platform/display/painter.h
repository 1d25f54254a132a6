#pragma once
// Drawing into a frame. Each call does one visible thing, clips at entry and never fails.
// Coordinates are pixels, origin top left, both corners included. Every call is also kept in
// the frame's record of drawing calls, clipped as drawn.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/display/frame.h"

namespace pc {

class Painter {
  public:
    explicit Painter(Frame& frame);
    // Narrows drawing to a rectangle (inclusive); the frame's edges always clip.
    void set_clip(int x1, int y1, int x2, int y2);
    void clear_clip();

    void fill_rect(int x1, int y1, int x2, int y2, uint8_t color);
    void draw_rect(int x1, int y1, int x2, int y2, uint8_t color); // one-pixel outline
    // Set bits take `color`; clear bits take `background`, or stay as they are without one.
    // The pattern is anchored to the screen, so neighbouring fills line up.
    void fill_pattern(int x1, int y1, int x2, int y2, uint8_t color, const FillPattern& pattern,
                      std::optional<uint8_t> background = std::nullopt);
    void hline(int x1, int x2, int y, uint8_t color);
    void vline(int x, int y1, int y2, uint8_t color);
    // Text at character cells, 0-based row and column: each character paints its whole cell,
    // glyph in fg, the rest in bg, and the text layer records it. Cells off the grid are skipped.
    void draw_text(int row, int col, std::string_view text, uint8_t fg, uint8_t bg = 0);

  private:
    // Orders the corners and narrows them to the clip; false when nothing is left to draw.
    bool clip(int& x1, int& y1, int& x2, int& y2) const;
    void covered(int x1, int y1, int x2, int y2); // drops text from cells a drawing touches
    void paint(int x1, int y1, int x2, int y2, uint8_t color); // clipped already
    void note(DrawOp::Kind kind, int x1, int y1, int x2, int y2, uint8_t color);
    Frame& f_;
    int cx1_, cy1_, cx2_, cy2_;
};

} // namespace pc
