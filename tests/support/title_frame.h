#pragma once
// A frame of the title screen's shape in mode 18, drawn straight with the painter: the panel,
// its two outlines and text bands from column 20. For tests of what a terminal is sent.
#include "platform/display/frame.h"
#include "platform/display/painter.h"

namespace tm_test {

inline pc::Frame title_like_frame() {
    pc::Frame f = pc::make_frame(18, 640, 480, 80, 30, 16);
    f.palette = pc::kStandardPalette;
    pc::Painter p(f);
    p.fill_rect(50, 50, 588, 428, 9);
    p.draw_rect(60, 60, 578, 418, 7);
    p.draw_rect(70, 70, 568, 408, 7);
    p.draw_text(9, 19, " Blackjack Strategy Using Expected Value    ", 14, 0);
    p.draw_text(10, 19, "Expected Value is Probability times Payout  ", 14, 0);
    p.draw_text(19, 19, "             Hit Any Key                    ", 14, 0);
    return f;
}

} // namespace tm_test
