#include "platform/display/display.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/display/painter.h"

namespace pc {
namespace {

struct ModeInfo {
    int16_t mode;
    int16_t width, height, cols, rows, colors;
};

// clang-format off
//   mode  width height cols rows colours
constexpr ModeInfo kModes[] = {
    {   6,  640,  200,  80,  25,  2 },
    {   8,  720,  348,  80,  25,  2 },
    {  15,  640,  350,  80,  25,  4 },
    {  16,  640,  350,  80,  25, 16 },
    {  18,  640,  480,  80,  30, 16 },
    {  64,  640,  400,  80,  25,  2 },
};
// clang-format on

struct Device {
    std::optional<Frame> frame;
    int16_t color = 0;
    int16_t textcolor = 7;
    int row = 1, col = 1; // 1-based text position
    int16_t forced_adapter = 0, forced_monitor = 0;
};
Device& dev() {
    static Device d;
    return d;
}

uint8_t clamp_color(int16_t c, const Frame& f) {
    return static_cast<uint8_t>(std::clamp<int>(c, 0, f.ncolors - 1));
}

} // namespace

void force_adapter(int16_t adapter, int16_t monitor) {
    dev().forced_adapter = adapter;
    dev().forced_monitor = monitor;
}

void _getvideoconfig(videoconfig& vc) {
    vc = videoconfig{};
    Device& d = dev();
    vc.adapter = d.forced_adapter ? d.forced_adapter : 8;
    vc.monitor = d.forced_adapter ? d.forced_monitor : 2;
    vc.memory = 256;
    vc.numvideopages = 1;
    if (d.frame) {
        vc.numxpixels = static_cast<int16_t>(d.frame->width);
        vc.numypixels = static_cast<int16_t>(d.frame->height);
        vc.numtextcols = static_cast<int16_t>(d.frame->cols);
        vc.numtextrows = static_cast<int16_t>(d.frame->rows);
        vc.numcolors = static_cast<int16_t>(d.frame->ncolors);
        vc.bitsperpixel = d.frame->ncolors == 16 ? 4 : (d.frame->ncolors == 4 ? 2 : 1);
        vc.mode = d.frame->mode;
    } else {
        vc.numtextcols = 80;
        vc.numtextrows = 25;
        vc.numcolors = 16;
        vc.mode = 3;
    }
}

int16_t _setvideomode(int16_t mode) {
    Device& d = dev();
    d.row = 1;
    d.col = 1;
    if (mode == _DEFAULTMODE) {
        d.frame.reset();
        return 1;
    }
    for (const ModeInfo& m : kModes) {
        if (m.mode == mode) {
            d.frame = make_frame(m.mode, m.width, m.height, m.cols, m.rows, m.colors);
            return 1;
        }
    }
    return 0;
}

Frame* active_frame() {
    return dev().frame ? &*dev().frame : nullptr;
}
int16_t current_color() {
    return dev().color;
}

int16_t _setcolor(int16_t color) {
    const int16_t old = dev().color;
    dev().color = color;
    return old;
}

int16_t _settextcolor(int16_t color) {
    const int16_t old = dev().textcolor;
    dev().textcolor = color;
    return old;
}

void _clearscreen(int16_t) {
    Device& d = dev();
    d.row = 1;
    d.col = 1;
    if (!d.frame) return;
    std::fill(d.frame->pixels.begin(), d.frame->pixels.end(), uint8_t{0});
    std::fill(d.frame->cells.begin(), d.frame->cells.end(), TextCell{});
}

int16_t _rectangle(int16_t kind, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    Frame* f = active_frame();
    if (!f) return 0;
    Painter p(*f);
    const uint8_t c = clamp_color(dev().color, *f);
    if (kind == _GFILLINTERIOR)
        p.fill_rect(x1, y1, x2, y2, c);
    else
        p.draw_rect(x1, y1, x2, y2, c);
    return 1;
}

void _settextposition(int16_t row, int16_t col) {
    dev().row = row;
    dev().col = col;
}

void _outtext(const char* text) {
    Device& d = dev();
    const std::size_t n = std::strlen(text);
    if (Frame* f = active_frame()) {
        Painter(*f).draw_text(d.row - 1, d.col - 1, std::string_view(text, n),
                              clamp_color(d.textcolor, *f), 0);
    }
    d.col += static_cast<int>(n);
}

} // namespace pc
