#include "platform/display/terminal_presenter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/display/terminal_encoders.h"

namespace pc {
namespace {

// A terminal can report absurd sizes; beyond this nobody sees the difference, and the frame
// buffer stays bounded.
constexpr int kMaxCells = 1000;
constexpr double kScreenAspect = 4.0 / 3.0; // the PC monitor's, in every video mode

// Three times the largest screen: more would add bytes, not detail, and a terminal reporting a
// huge window must not make us build a picture of gigabytes.
constexpr int kMaxSixelWidth = 3 * 720;

// Cell size in pixels for images when the terminal does not say.
constexpr int kDefaultCellW = 8, kDefaultCellH = 16;

struct CellSize {
    double w, h;
};
CellSize cell_size(const TermGeometry& g) {
    if (g.xpixel > 0 && g.ypixel > 0 && g.cols > 0 && g.rows > 0)
        return {static_cast<double>(g.xpixel) / g.cols, static_cast<double>(g.ypixel) / g.rows};
    return {1.0, 2.0};
}

} // namespace

PictureBox fit_picture(const TermGeometry& geom, bool image) {
    const int tc = std::min(geom.cols, kMaxCells);
    const int tr = std::min(geom.rows, kMaxCells) - (image ? 1 : 0);
    if (tc <= 0 || tr <= 0) return {};
    const CellSize cell = cell_size(geom);
    PictureBox b;
    // In doubles until clamped: an odd pixel report can make either ratio enormous.
    const double cols_for_rows = std::round(tr * cell.h * kScreenAspect / cell.w);
    if (cols_for_rows <= tc) {
        b.rows = tr;
        b.cols = std::max(1, static_cast<int>(cols_for_rows));
    } else {
        b.cols = tc;
        const double rows = std::round(tc * cell.w / (kScreenAspect * cell.h));
        b.rows = static_cast<int>(std::clamp(rows, 1.0, static_cast<double>(tr)));
    }
    b.col = (tc - b.cols) / 2;
    b.row = (tr - b.rows) / 2;
    return b;
}

std::string encode_frame(const Frame& frame, const TerminalCaps& caps, const TermGeometry& geom) {
    TermGeometry g = geom;
    g.cols = std::min(g.cols, kMaxCells);
    g.rows = std::min(g.rows, kMaxCells);
    if (g.cols <= 0 || g.rows <= 0) return {};

    // Synchronised update where the terminal knows it (others ignore the mode); no auto-wrap,
    // so writing the last column can never move the cursor on or scroll.
    std::string out = "\x1b[?2026h\x1b[?7l\x1b[0m";
    // The cell in pixels: from the window size, else as the terminal answered, else a guess that
    // only kitty and iTerm2 can live with, since they scale images to the cells given.
    const bool sized = g.xpixel > 0 && g.ypixel > 0;
    const bool told = caps.cell_w > 0 && caps.cell_h > 0;
    const int cw = sized ? std::max(1, g.xpixel / g.cols) : told ? caps.cell_w : kDefaultCellW;
    const int ch = sized ? std::max(1, g.ypixel / g.rows) : told ? caps.cell_h : kDefaultCellH;
    // A sixel image of a guessed size could run past the bottom and scroll; an image needs a row
    // to end above and room for at least one sixel band.
    const bool image = caps.pixels != PixelProtocol::none && !caps.multiplexer && frame.width > 0 &&
                       frame.height > 0 && g.rows >= 2 && ch * (g.rows - 1) >= 6 &&
                       (caps.pixels != PixelProtocol::sixel || sized || told);
    if (!image) {
        out += encode_symbols(frame, caps, g);
    } else {
        if (caps.pixels == PixelProtocol::kitty) out += "\x1b_Ga=d,q=2\x1b\\"; // old frames go
        for (int y = 0; y < g.rows; ++y) {
            out += "\x1b[";
            append_int(out, y + 1);
            out += ";1H\x1b[2K";
        }
        TermGeometry px = g;
        px.xpixel = cw * g.cols;
        px.ypixel = ch * g.rows;
        const PictureBox box = fit_picture(px, true);
        const auto place = [&](int row, int col) {
            out += "\x1b[";
            append_int(out, row + 1);
            out += ';';
            append_int(out, col + 1);
            out += 'H';
        };
        if (caps.pixels == PixelProtocol::sixel) {
            // Whole sixel bands only, so the image ends inside its last cell row.
            int iw = std::min(box.cols * cw, kMaxSixelWidth);
            int ih = std::min(box.rows * ch, kMaxSixelWidth * 3 / 4);
            if (iw * 3 > ih * 4)
                iw = ih * 4 / 3;
            else
                ih = iw * 3 / 4;
            ih -= ih % 6;
            iw = std::max(1, iw);
            const int cols_used = (iw + cw - 1) / cw, rows_used = (ih + ch - 1) / ch;
            place(box.row + (box.rows - rows_used) / 2, box.col + (box.cols - cols_used) / 2);
            out += encode_sixel(frame, iw, ih);
        } else if (caps.pixels == PixelProtocol::kitty) {
            place(box.row, box.col);
            out += encode_kitty(frame, box.cols, box.rows);
        } else {
            place(box.row, box.col);
            out += encode_iterm2(frame, box.cols, box.rows);
        }
    }
    out += "\x1b[0m\x1b[?7h\x1b[?2026l";
    return out;
}

} // namespace pc
