#include <vterm.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/painter.h"
#include "platform/display/terminal_encoders.h"
#include "platform/display/terminal_presenter.h"
#include "support/title_frame.h"

namespace pc {
namespace {

using tm_test::title_like_frame;

// A terminal of the given size that records what scrolls off its top.
class Screen {
  public:
    Screen(int rows, int cols) : rows_(rows), cols_(cols), vt_(vterm_new(rows, cols)) {
        vterm_set_utf8(vt_.get(), 1);
        screen_ = vterm_obtain_screen(vt_.get());
        callbacks_.sb_pushline = [](int, const VTermScreenCell*, void* user) {
            ++static_cast<Screen*>(user)->scrolled;
            return 1;
        };
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        vterm_screen_reset(screen_, 1);
    }
    void feed(const std::string& bytes) {
        vterm_input_write(vt_.get(), bytes.data(), bytes.size());
    }
    VTermScreenCell cell(int row, int col) const {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
        return c;
    }
    uint32_t ch(int row, int col) const { return cell(row, col).chars[0]; }
    std::string row_text(int row) const {
        std::string s;
        for (int c = 0; c < cols_; ++c) {
            const uint32_t u = ch(row, c);
            s += (u >= 0x20 && u < 0x7F) ? static_cast<char>(u) : (u == 0 ? ' ' : '#');
        }
        return s;
    }
    int rows_, cols_;
    int scrolled = 0;

  private:
    struct Free {
        void operator()(VTerm* v) const { vterm_free(v); }
    };
    std::unique_ptr<VTerm, Free> vt_;
    VTermScreen* screen_ = nullptr;
    VTermScreenCallbacks callbacks_{};
};

int indexed(const VTermColor& c) {
    return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -1;
}

// The one colour index a cell shows all over (a blank in its background or a full block in its
// foreground); -1 when it shows more.
int solid(const VTermScreenCell& c) {
    if (c.chars[0] == 0 || c.chars[0] == ' ') return indexed(c.bg);
    if (c.chars[0] == 0x2588) return indexed(c.fg);
    return -1;
}

TerminalCaps symbols(ColorDepth depth) {
    return TerminalCaps{PixelProtocol::none, depth, false};
}

TEST(TerminalSymbols, OneTerminalCellPerTextCellWithExactSixteenColours) {
    const Frame f = title_like_frame();
    Screen s(30, 80);
    s.feed(encode_frame(f, symbols(ColorDepth::c16), {80, 30, 0, 0}));
    EXPECT_EQ(s.scrolled, 0);
    EXPECT_EQ(s.row_text(9).substr(19, 44), " Blackjack Strategy Using Expected Value    ");
    EXPECT_EQ(s.row_text(19).substr(19, 44), "             Hit Any Key                    ");
    // Yellow on black: bright yellow is the terminal's colour 11, black its 0.
    EXPECT_EQ(indexed(s.cell(9, 20).fg), 11);
    EXPECT_EQ(indexed(s.cell(9, 20).bg), 0);
    // The light blue panel (terminal colour 12) and its grey outline (7) in every row between.
    EXPECT_EQ(solid(s.cell(15, 40)), 12);
    auto shows = [&](int row, int col, int color) {
        const VTermScreenCell c = s.cell(row, col);
        return indexed(c.bg) == color || (c.chars[0] != ' ' && indexed(c.fg) == color);
    };
    for (int row = 5; row < 25; ++row) {
        EXPECT_TRUE(shows(row, 7, 7)) << row;
        EXPECT_TRUE(shows(row, 72, 7)) << row;
    }
    // Outside the panel the screen is black, all the way to the bottom-right cell.
    EXPECT_EQ(solid(s.cell(0, 0)), 0);
    EXPECT_EQ(solid(s.cell(29, 79)), 0);
}

TEST(TerminalSymbols, AGridSizedTerminalKeepsOneCellPerTextCellWhateverItsCellShape) {
    // 9x19- or 9x18-pixel cells would squeeze the 4:3 screen into fewer rows; the whole grid fits,
    // so each text cell keeps a terminal cell of its own and nothing straddles two.
    const Frame f = title_like_frame();
    for (const TermGeometry g : {TermGeometry{80, 30, 720, 570}, TermGeometry{80, 30, 760, 540}}) {
        SCOPED_TRACE(g.xpixel);
        Screen s(30, 80);
        s.feed(encode_frame(f, symbols(ColorDepth::c16), g));
        EXPECT_EQ(s.row_text(9).substr(19, 44), " Blackjack Strategy Using Expected Value    ");
        EXPECT_EQ(s.row_text(19).substr(19, 44), "             Hit Any Key                    ");
        EXPECT_EQ(solid(s.cell(0, 0)), 0);
        EXPECT_EQ(solid(s.cell(15, 40)), 12);
    }
    // A shape far from the screen's keeps the screen's shape instead.
    Screen wide(30, 80);
    wide.feed(encode_frame(f, symbols(ColorDepth::c16), {80, 30, 1600, 480}));
    EXPECT_NE(wide.row_text(9).find(" Blackjack Strategy Using Expected Value"), 19u);
}

TEST(TerminalSymbols, DeepColoursUseThePaletteExactly) {
    const Frame f = title_like_frame();
    Screen s(30, 80);
    s.feed(encode_frame(f, symbols(ColorDepth::truecolor), {80, 30, 0, 0}));
    const VTermScreenCell panel = s.cell(15, 40);
    const VTermColor shown = panel.chars[0] == 0x2588 ? panel.fg : panel.bg;
    ASSERT_TRUE(VTERM_COLOR_IS_RGB(&shown));
    EXPECT_EQ(shown.rgb.red, 0x55);
    EXPECT_EQ(shown.rgb.green, 0x55);
    EXPECT_EQ(shown.rgb.blue, 0xFF);

    Screen s256(30, 80);
    s256.feed(encode_frame(f, symbols(ColorDepth::c256), {80, 30, 0, 0}));
    EXPECT_EQ(solid(s256.cell(15, 40)), 63);      // 0x5f5fff, the cube's nearest
    EXPECT_EQ(indexed(s256.cell(9, 20).fg), 227); // 0xffff5f
    EXPECT_EQ(s256.row_text(10).substr(19, 10), "Expected V");
}

TEST(TerminalSymbols, WithoutColourTheTextStillReads) {
    const Frame f = title_like_frame();
    const std::string bytes = encode_frame(f, symbols(ColorDepth::none), {80, 30, 0, 0});
    // No colour sets: the only attribute sequence is the reset.
    for (std::size_t at = bytes.find('m'); at != std::string::npos; at = bytes.find('m', at + 1))
        if (at >= 3 && bytes[at - 3] == '\x1b') {
            EXPECT_EQ(bytes.substr(at - 3, 4), "\x1b[0m");
        }
    Screen s(30, 80);
    s.feed(bytes);
    EXPECT_EQ(s.row_text(9).substr(19, 44), " Blackjack Strategy Using Expected Value    ");
}

TEST(TerminalSymbols, EachPcColourIsItsOwnTerminalColourInSixteen) {
    // Stripes of the 16 colours, five cells each; PC blue is bit 0, ANSI red is.
    Frame f = make_frame(18, 640, 480, 80, 30, 16);
    f.palette = kStandardPalette;
    Painter p(f);
    for (int c = 0; c < 16; ++c)
        p.fill_rect(c * 40, 0, c * 40 + 39, 479, static_cast<uint8_t>(c));
    Screen s(30, 80);
    s.feed(encode_frame(f, symbols(ColorDepth::c16), {80, 30, 0, 0}));
    const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(solid(s.cell(15, c * 5 + 2)), ansi[c]) << "colour " << c;
}

TEST(TerminalSymbols, UnderAMultiplexerImagesGiveWayToSymbols) {
    const Frame f = title_like_frame();
    const std::string bytes =
        encode_frame(f, {PixelProtocol::sixel, ColorDepth::c256, true}, {80, 30, 800, 600});
    EXPECT_EQ(bytes.find("\x1bP"), std::string::npos);
    Screen s(30, 80);
    s.feed(bytes);
    EXPECT_EQ(s.row_text(9).substr(19, 44), " Blackjack Strategy Using Expected Value    ");
}

struct FitCase {
    const char* name;
    TermGeometry geom;
    PictureBox box;
};

class TerminalFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(TerminalFit, WholeScreenFitsCentredAndNothingScrolls) {
    const FitCase& c = GetParam();
    const PictureBox b = fit_picture(c.geom, false);
    EXPECT_EQ(b.col, c.box.col);
    EXPECT_EQ(b.row, c.box.row);
    EXPECT_EQ(b.cols, c.box.cols);
    EXPECT_EQ(b.rows, c.box.rows);

    const Frame f = title_like_frame();
    Screen s(c.geom.rows, c.geom.cols);
    // Something the frame must cover: a frame starts from a clean terminal.
    s.feed(std::string(static_cast<std::size_t>(c.geom.cols * c.geom.rows - 1), '@'));
    s.feed(encode_frame(f, symbols(ColorDepth::c16), c.geom));
    EXPECT_EQ(s.scrolled, 0);
    for (int r = 0; r < c.geom.rows; ++r)
        EXPECT_EQ(s.row_text(r).find('@'), std::string::npos) << "row " << r;
    // Cells outside the picture are the terminal's own background.
    if (b.col > 0) {
        const VTermScreenCell left = s.cell(b.row, 0);
        EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&left.bg));
    }
    if (b.row > 0) {
        const VTermScreenCell top = s.cell(0, b.col);
        EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&top.bg));
    }
    EXPECT_EQ(solid(s.cell(b.row, b.col)), 0);
    EXPECT_EQ(solid(s.cell(b.row + b.rows - 1, b.col + b.cols - 1)), 0);

    // Each line of text stays whole on a row of its own, in order, as far as the width allows.
    std::vector<std::string> want = {"Blackjack Strategy Using Expected Value",
                                     "Expected Value is Probability times Payout", "Hit Any Key"};
    int last_row = -1;
    for (const std::string& w : want) {
        if (w.size() > static_cast<std::size_t>(c.geom.cols)) continue; // cut at the width
        int found = -1;
        for (int r = 0; r < c.geom.rows && found < 0; ++r)
            if (s.row_text(r).find(w) != std::string::npos) found = r;
        EXPECT_GT(found, last_row) << w;
        last_row = found;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, TerminalFit,
    ::testing::Values(FitCase{"exact", {80, 30, 0, 0}, {0, 0, 80, 30}},
                      FitCase{"classic", {80, 24, 0, 0}, {8, 0, 64, 24}},
                      FitCase{"tiny", {20, 10, 0, 0}, {0, 1, 20, 8}},
                      FitCase{"wide", {200, 60, 0, 0}, {20, 0, 160, 60}},
                      FitCase{"square_cells", {100, 40, 1000, 400}, {23, 0, 53, 40}},
                      FitCase{"tall_cells", {100, 40, 1000, 1000}, {0, 5, 100, 30}},
                      FitCase{"tall", {120, 70, 0, 0}, {0, 12, 120, 45}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(TerminalSymbols, TextRowsThatShareATerminalRowAreMovedApart) {
    // 30 text rows into 15 terminal rows: five consecutive lines still show, one a row.
    Frame f = make_frame(18, 640, 480, 80, 30, 16);
    f.palette = kStandardPalette;
    Painter p(f);
    const char* lines[] = {"line one", "line two", "line three", "line four", "line five"};
    for (int i = 0; i < 5; ++i)
        p.draw_text(12 + i, 30, lines[i], 15, 1);
    Screen s(15, 40);
    s.feed(encode_frame(f, symbols(ColorDepth::c16), {40, 15, 0, 0}));
    int last = -1;
    for (const char* l : lines) {
        int found = -1;
        for (int r = 0; r < 15 && found < 0; ++r)
            if (s.row_text(r).find(l) != std::string::npos) found = r;
        EXPECT_GT(found, last) << l;
        last = found;
    }
}

TEST(TerminalSymbols, LabelsApartShareATerminalRowAndKeepTheirPlace) {
    // Text rows 4 and 5 both land on terminal row 2 of 15; standing apart, neither moves.
    Frame f = make_frame(18, 640, 480, 80, 30, 16);
    f.palette = kStandardPalette;
    Painter p(f);
    p.draw_text(4, 2, "left", 15, 0);
    p.draw_text(5, 60, "right", 15, 0);
    Screen s(15, 40);
    s.feed(encode_frame(f, symbols(ColorDepth::c16), {40, 15, 0, 0}));
    EXPECT_EQ(s.row_text(2).substr(1, 4), "left");
    EXPECT_EQ(s.row_text(2).substr(30, 5), "right");
}

TEST(TerminalSymbols, CodePage437ShowsAsUnicode) {
    Frame f = make_frame(18, 640, 480, 80, 30, 16);
    f.palette = kStandardPalette;
    Painter(f).draw_text(0, 0, "\x01\xdb\xb0\xc9\xe3\x9c", 7, 0);
    Screen s(30, 80);
    s.feed(encode_frame(f, symbols(ColorDepth::c256), {80, 30, 0, 0}));
    const uint32_t want[] = {0x263A, 0x2588, 0x2591, 0x2554, 0x03C0, 0x00A3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(s.ch(0, i), want[i]) << i;
    EXPECT_EQ(cp437_to_unicode(0), U' ');
    EXPECT_EQ(cp437_to_unicode(0xFF), U' ');
}

struct LineCase {
    const char* name;
    int w, h, ow, oh;
    bool vertical;
    int at;
};

class TerminalResample : public ::testing::TestWithParam<LineCase> {};

TEST_P(TerminalResample, OnePixelLinesSurviveScaling) {
    const LineCase& c = GetParam();
    std::vector<uint8_t> src(static_cast<std::size_t>(c.w * c.h), 1);
    for (int i = 0; i < (c.vertical ? c.h : c.w); ++i)
        src[static_cast<std::size_t>(c.vertical ? i * c.w + c.at : c.at * c.w + i)] = 7;
    const std::vector<uint8_t> out =
        resample_indices(src.data(), c.w, c.h, c.ow, c.oh, kStandardPalette, 16);
    ASSERT_EQ(out.size(), static_cast<std::size_t>(c.ow * c.oh));
    // Every output row (or column) crosses the line, once when shrinking.
    const int across = c.vertical ? c.oh : c.ow, along = c.vertical ? c.ow : c.oh;
    const int src_along = c.vertical ? c.w : c.h;
    const int widest = (along + src_along - 1) / src_along;
    for (int i = 0; i < across; ++i) {
        int hits = 0;
        for (int j = 0; j < along; ++j)
            hits += out[static_cast<std::size_t>(c.vertical ? i * c.ow + j : j * c.ow + i)] == 7;
        EXPECT_GE(hits, 1) << i;
        EXPECT_LE(hits, widest) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, TerminalResample,
                         ::testing::Values(LineCase{"v_by_4", 640, 480, 160, 60, true, 60},
                                           LineCase{"h_by_8", 640, 480, 160, 60, false, 70},
                                           LineCase{"v_by_5", 640, 480, 128, 48, true, 61},
                                           LineCase{"h_odd", 640, 480, 40, 16, false, 419},
                                           LineCase{"v_enlarged", 64, 48, 160, 120, true, 5}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(TerminalResample, SameSizeIsTheSourceAndFlatAreasStayFlat) {
    std::vector<uint8_t> src(64 * 32);
    for (std::size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<uint8_t>(i % 5);
    EXPECT_EQ(resample_indices(src.data(), 64, 32, 64, 32, kStandardPalette, 16), src);
    std::vector<uint8_t> flat(64 * 32, 9);
    const auto out = resample_indices(flat.data(), 64, 32, 10, 7, kStandardPalette, 16);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t v) { return v == 9; }));
}

TEST(TerminalResample, AStripOfBackgroundIsNoLineAndABarKeepsItsColour) {
    // Black screen; a light red bar 16 px tall whose region also holds the 2-px gap above it,
    // and a one-pixel white frame line, which is a line and must stay.
    std::vector<uint8_t> src(64 * 40, 0);
    for (int y = 12; y < 28; ++y)
        for (int x = 8; x < 40; ++x)
            src[static_cast<std::size_t>(y * 64 + x)] = 12;
    for (int x = 0; x < 64; ++x)
        src[static_cast<std::size_t>(35 * 64 + x)] = 15;
    const auto out = resample_indices(src.data(), 64, 40, 16, 4, kStandardPalette, 16);
    for (int x = 2; x < 10; ++x) {
        EXPECT_EQ(out[static_cast<std::size_t>(16 + x)], 12) << "bar, column " << x;
        EXPECT_EQ(out[static_cast<std::size_t>(48 + x)], 15) << "frame line, column " << x;
    }
    EXPECT_EQ(out[16 + 12], 0); // beside the bar, still background
}

TEST(TerminalResample, PatternsLookLikeTheirMixAndCornersKeepTheirColours) {
    // A white-on-black diagonal hatch, one pixel in four, reads as dark grey (8), not as black.
    std::vector<uint8_t> hatch(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            hatch[static_cast<std::size_t>(y * 64 + x)] = (x + y) % 4 == 0 ? 15 : 0;
    const auto out = resample_indices(hatch.data(), 64, 64, 16, 8, kStandardPalette, 16);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t v) { return v == 8; }));

    // Where a blue area meets black at a corner, each region takes one of the two.
    std::vector<uint8_t> corner(64 * 64, 0);
    for (int y = 18; y < 64; ++y)
        for (int x = 18; x < 64; ++x)
            corner[static_cast<std::size_t>(y * 64 + x)] = 9;
    const auto shrunk = resample_indices(corner.data(), 64, 64, 16, 8, kStandardPalette, 16);
    EXPECT_TRUE(
        std::all_of(shrunk.begin(), shrunk.end(), [](uint8_t v) { return v == 0 || v == 9; }));
}

} // namespace
} // namespace pc
