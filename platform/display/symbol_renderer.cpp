// The symbol picture: quadrant blocks in exact palette colours, text laid over as characters.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/terminal_encoders.h"

namespace pc {
namespace {

// clang-format off
constexpr std::array<char16_t, 256> kCp437 = {
    u' ',    u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
    u' ', u'!', u'"', u'#', u'$', u'%', u'&', u'\'', u'(', u')', u'*', u'+', u',', u'-', u'.', u'/',
    u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u':', u';', u'<', u'=', u'>', u'?',
    u'@', u'A', u'B', u'C', u'D', u'E', u'F', u'G', u'H', u'I', u'J', u'K', u'L', u'M', u'N', u'O',
    u'P', u'Q', u'R', u'S', u'T', u'U', u'V', u'W', u'X', u'Y', u'Z', u'[', u'\\', u']', u'^', u'_',
    u'`', u'a', u'b', u'c', u'd', u'e', u'f', u'g', u'h', u'i', u'j', u'k', u'l', u'm', u'n', u'o',
    u'p', u'q', u'r', u's', u't', u'u', u'v', u'w', u'x', u'y', u'z', u'{', u'|', u'}', u'~', u'\u2302',
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u' ',
};

// Quadrant blocks by mask: bit 0 upper left, 1 upper right, 2 lower left, 3 lower right.
constexpr std::array<char16_t, 16> kQuadrant = {
    u' ',      u'\u2598', u'\u259D', u'\u2580', u'\u2596', u'\u258C', u'\u259E', u'\u259B',
    u'\u2597', u'\u259A', u'\u2590', u'\u259C', u'\u2584', u'\u2599', u'\u259F', u'\u2588',
};

// PC colour order (blue is bit 0) to ANSI order (red is bit 0).
constexpr std::array<int, 8> kPcToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};
// clang-format on

int red(uint32_t c) {
    return static_cast<int>((c >> 16) & 0xFF);
}
int green(uint32_t c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
int blue(uint32_t c) {
    return static_cast<int>(c & 0xFF);
}

int distance2(uint32_t a, uint32_t b) {
    const int dr = red(a) - red(b), dg = green(a) - green(b), db = blue(a) - blue(b);
    return dr * dr + dg * dg + db * db;
}

// The xterm 256-colour entry nearest to a colour, from the cube and grey ramp only: entries
// 0-15 are the user's theme and may be anything.
int nearest_256(uint32_t c) {
    static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
    int best = 16, best_d = 1 << 30;
    for (int i = 16; i < 256; ++i) {
        uint32_t rgb;
        if (i < 232) {
            const int k = i - 16;
            rgb = static_cast<uint32_t>((kLevels[k / 36] << 16) | (kLevels[(k / 6) % 6] << 8) |
                                        kLevels[k % 6]);
        } else {
            const uint32_t g = static_cast<uint32_t>(8 + 10 * (i - 232));
            rgb = (g << 16) | (g << 8) | g;
        }
        const int d = distance2(c, rgb);
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

int nearest_16(uint32_t c) {
    int best = 0, best_d = 1 << 30;
    for (int i = 0; i < 16; ++i) {
        const int d = distance2(c, kStandardPalette[static_cast<std::size_t>(i)]);
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

struct OutCell {
    enum Kind : uint8_t { blank, picture, text };
    Kind kind = blank;
    uint8_t mask = 0; // picture: quadrants showing `a`, the others show `b`
    uint8_t a = 0, b = 0;
    char32_t ch = U' '; // text
};

constexpr int kDefault = -1; // the terminal's own colour, after SGR 0

class Emitter {
  public:
    Emitter(const Frame& frame, ColorDepth depth) : depth_(depth) {
        for (std::size_t i = 0; i < 16; ++i) {
            const uint32_t c = frame.palette[i];
            switch (depth) {
            case ColorDepth::truecolor:
                fg_[i] = "38;2;" + rgb(c);
                bg_[i] = "48;2;" + rgb(c);
                break;
            case ColorDepth::c256:
                fg_[i] = "38;5;" + std::to_string(nearest_256(c));
                bg_[i] = "48;5;" + std::to_string(nearest_256(c));
                break;
            case ColorDepth::c16: {
                // The standard palette maps index for index, so dark and bright stay apart.
                const int s = nearest_16(c);
                const int ansi = kPcToAnsi[static_cast<std::size_t>(s & 7)];
                fg_[i] = std::to_string((s < 8 ? 30 : 90) + ansi);
                bg_[i] = std::to_string((s < 8 ? 40 : 100) + ansi);
                break;
            }
            case ColorDepth::none:
                break;
            }
            const double luma = 0.299 * red(c) + 0.587 * green(c) + 0.114 * blue(c);
            lit_[i] = luma >= 128.0;
        }
    }

    std::string out;

    void reset() {
        if (fg_state_ != kDefault || bg_state_ != kDefault) out += "\x1b[0m";
        fg_state_ = bg_state_ = kDefault;
    }

    void blank() {
        reset();
        out += ' ';
    }

    void picture(const OutCell& c) {
        if (depth_ == ColorDepth::none) {
            const unsigned m = (lit_[c.a] ? c.mask : 0u) | (lit_[c.b] ? (~c.mask & 15u) : 0u);
            append_utf8(out, kQuadrant[m]);
            return;
        }
        if (c.mask == 0 || c.mask == 15) {
            uniform(c.mask == 0 ? c.b : c.a);
            return;
        }
        // Either colour can be the foreground; take the way round that changes fewer.
        const int keep = (fg_state_ == c.a) + (bg_state_ == c.b);
        const int swap = (fg_state_ == c.b) + (bg_state_ == c.a);
        if (swap > keep) {
            colors(c.b, c.a);
            append_utf8(out, kQuadrant[~c.mask & 15u]);
        } else {
            colors(c.a, c.b);
            append_utf8(out, kQuadrant[c.mask]);
        }
    }

    void text(char32_t ch, uint8_t fg, uint8_t bg) {
        if (depth_ == ColorDepth::none) {
            append_utf8(out, ch);
            return;
        }
        if (ch == U' ')
            colors(fg_state_, bg); // a blank shows only its background
        else
            colors(fg, bg);
        append_utf8(out, ch);
    }

  private:
    static std::string rgb(uint32_t c) {
        return std::to_string(red(c)) + ';' + std::to_string(green(c)) + ';' +
               std::to_string(blue(c));
    }

    // Flat areas are blanks in the background colour, never full blocks: a block can leave
    // seams between rows in some fonts, and blanks copy as blanks.
    void uniform(uint8_t color) {
        colors(fg_state_, color);
        out += ' ';
    }

    void colors(int fg, int bg) {
        const bool set_fg = fg != fg_state_ && fg != kDefault;
        const bool set_bg = bg != bg_state_ && bg != kDefault;
        if (!set_fg && !set_bg) return;
        out += "\x1b[";
        if (set_fg) out += fg_[static_cast<std::size_t>(fg)];
        if (set_fg && set_bg) out += ';';
        if (set_bg) out += bg_[static_cast<std::size_t>(bg)];
        out += 'm';
        if (set_fg) fg_state_ = fg;
        if (set_bg) bg_state_ = bg;
    }

    ColorDepth depth_;
    std::array<std::string, 16> fg_, bg_;
    std::array<bool, 16> lit_{};
    int fg_state_ = kDefault, bg_state_ = kDefault;
};

// Two colours for a cell whose quadrants hold more: the pair that leaves the least error when
// every quadrant takes the nearer of the two.
void reduce_to_two(const std::array<uint8_t, 4>& q, const std::array<uint32_t, 16>& palette,
                   OutCell& cell) {
    std::array<uint8_t, 4> distinct{};
    int n = 0;
    for (uint8_t c : q)
        if (std::find(distinct.begin(), distinct.begin() + n, c) == distinct.begin() + n)
            distinct[static_cast<std::size_t>(n++)] = c;
    if (n == 1) {
        cell.mask = 0;
        cell.a = cell.b = q[0];
        return;
    }
    long best_err = -1;
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            const uint8_t a = distinct[static_cast<std::size_t>(i)];
            const uint8_t b = distinct[static_cast<std::size_t>(j)];
            long err = 0;
            uint8_t mask = 0;
            for (std::size_t k = 0; k < 4; ++k) {
                const int da = distance2(palette[q[k]], palette[a]);
                const int db = distance2(palette[q[k]], palette[b]);
                if (da <= db) mask = static_cast<uint8_t>(mask | (1u << k));
                err += std::min(da, db);
            }
            if (best_err < 0 || err < best_err) {
                best_err = err;
                cell.mask = mask;
                cell.a = a;
                cell.b = b;
            }
        }
    }
}

struct Run {
    int first, len; // text columns of the frame
    int at;         // terminal column of its first character
};

// The runs of text cells of one row, placed on terminal columns: each run starts at the column
// nearest its first cell and keeps its characters side by side, runs at least a cell apart;
// a row too long for the terminal gives up its padding first, so the words show.
std::vector<Run> place_runs(const Frame& f, const PictureBox& box, int term_cols, int r) {
    const auto to_col = [&](int c) {
        const double x = (c + 0.5) * f.cell_w;
        return box.col + std::min(box.cols - 1, static_cast<int>(x * box.cols / f.width));
    };
    std::vector<Run> runs;
    for (int c = 0; c < f.cols;) {
        if (!f.cell(r, c).text) {
            ++c;
            continue;
        }
        int e = c;
        while (e < f.cols && f.cell(r, e).text)
            ++e;
        runs.push_back({c, e - c, to_col(c)});
        c = e;
    }
    int needed = -1;
    for (const Run& run : runs)
        needed += run.len + 1;
    if (needed > term_cols) {
        for (Run& run : runs) {
            while (run.len > 0 && f.cell(r, run.first).ch == ' ') {
                ++run.first;
                --run.len;
            }
            while (run.len > 0 && f.cell(r, run.first + run.len - 1).ch == ' ')
                --run.len;
            run.at = to_col(run.first);
        }
        std::erase_if(runs, [](const Run& run) { return run.len == 0; });
    }
    for (std::size_t k = 1; k < runs.size(); ++k)
        runs[k].at = std::max(runs[k].at, runs[k - 1].at + runs[k - 1].len + 1);
    int limit = term_cols;
    for (std::size_t k = runs.size(); k-- > 0;) {
        runs[k].at = std::min(runs[k].at, limit - runs[k].len);
        limit = runs[k].at - 1;
    }
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const int floor_at = k ? runs[k - 1].at + runs[k - 1].len + 1 : 0;
        runs[k].at = std::max(runs[k].at, floor_at);
    }
    return runs;
}

// Text goes to the terminal row nearest its place in the picture. When the picture is smaller
// than the text grid, two rows can land on one terminal row: their runs share it where they
// stand apart, otherwise the later run moves down to the next row with room (up, when there is
// none below), so every line stays whole and readable while there are rows enough.
void lay_text(const Frame& f, const PictureBox& box, int term_cols, int term_rows,
              std::vector<OutCell>& cells) {
    std::vector<uint8_t> taken(cells.size(), 0);
    const auto fits = [&](const Run& run, int y) {
        for (int x = std::max(0, run.at - 1); x <= run.at + run.len && x < term_cols; ++x)
            if (taken[static_cast<std::size_t>(y * term_cols + x)]) return false;
        return true;
    };
    for (int r = 0; r < f.rows; ++r) {
        const double y_px = (r + 0.5) * f.cell_h;
        const int want =
            box.row + std::min(box.rows - 1, static_cast<int>(y_px * box.rows / f.height));
        for (const Run& run : place_runs(f, box, term_cols, r)) {
            int y = -1;
            for (int d = want; d < term_rows && y < 0; ++d)
                if (fits(run, d)) y = d;
            for (int d = want - 1; d >= 0 && y < 0; --d)
                if (fits(run, d)) y = d;
            if (y < 0) y = want; // no room anywhere: the later text covers the earlier
            for (int k = 0; k < run.len; ++k) {
                const int x = run.at + k;
                if (x < 0 || x >= term_cols) continue;
                const TextCell& t = f.cell(r, run.first + k);
                const std::size_t at = static_cast<std::size_t>(y * term_cols + x);
                OutCell& o = cells[at];
                o.kind = OutCell::text;
                o.ch = cp437_to_unicode(t.ch);
                o.a = t.fg < 16 ? t.fg : 15;
                o.b = t.bg < 16 ? t.bg : 15;
                taken[at] = 1;
            }
        }
    }
}

} // namespace

char32_t cp437_to_unicode(uint8_t ch) {
    return kCp437[ch];
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void append_int(std::string& out, int v) {
    char buf[12];
    int n = 0;
    unsigned u = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
    do {
        buf[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    if (v < 0) out += '-';
    while (n)
        out += buf[--n];
}

std::vector<uint8_t> resample_indices(const uint8_t* src, int w, int h, int ow, int oh,
                                      const std::array<uint32_t, 16>& palette, int ncolors) {
    std::vector<uint8_t> out(static_cast<std::size_t>(ow) * static_cast<std::size_t>(oh));
    if (w <= 0 || h <= 0) return out;
    auto bounds = [](int n, int on) {
        std::vector<std::pair<int, int>> b(static_cast<std::size_t>(on));
        for (int k = 0; k < on; ++k) {
            int lo = static_cast<int>(static_cast<long long>(k) * n / on);
            int hi = static_cast<int>(static_cast<long long>(k + 1) * n / on);
            if (hi <= lo) { // enlarging: the source pixel under the centre
                lo = std::min(n - 1, static_cast<int>((2LL * k + 1) * n / (2LL * on)));
                hi = lo + 1;
            }
            b[static_cast<std::size_t>(k)] = {lo, hi};
        }
        return b;
    };
    const auto bx = bounds(w, ow), by = bounds(h, oh);
    const auto at = [&](int x, int y) {
        return std::min<uint8_t>(src[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                     static_cast<std::size_t>(x)],
                                 15);
    };
    // Where a region cannot tell line from area (a two-pixel region, half each), the colour
    // that is rarer in the whole picture is taken as the detail.
    std::array<long, 16> total{};
    bool counted = false;
    const auto rarer = [&](int c, int than) {
        if (!counted) {
            // Four tallies side by side: a flat screen would otherwise make one long chain of
            // increments to a single counter.
            std::array<std::array<long, 16>, 4> part{};
            const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
            std::size_t i = 0;
            for (; i + 4 <= n; i += 4)
                for (std::size_t k = 0; k < 4; ++k)
                    ++part[k][std::min<uint8_t>(src[i + k], 15)];
            for (; i < n; ++i)
                ++part[0][std::min<uint8_t>(src[i], 15)];
            for (std::size_t k = 0; k < 16; ++k)
                total[k] = part[0][k] + part[1][k] + part[2][k] + part[3][k];
            counted = true;
        }
        return total[static_cast<std::size_t>(c)] < total[static_cast<std::size_t>(than)];
    };
    const auto better = [&](int c, int best, bool fewer, const std::array<int, 16>& count) {
        if (best < 0) return true;
        const int n = count[static_cast<std::size_t>(c)];
        const int m = count[static_cast<std::size_t>(best)];
        if (n != m) return fewer ? n < m : n > m;
        return rarer(c, best);
    };
    for (int oy = 0; oy < oh; ++oy) {
        const auto [y0, y1] = by[static_cast<std::size_t>(oy)];
        for (int ox = 0; ox < ow; ++ox) {
            const auto [x0, x1] = bx[static_cast<std::size_t>(ox)];
            const uint8_t first = at(x0, y0);
            bool flat = true; // most of a screen is flat areas: settle those first
            for (int y = y0; y < y1 && flat; ++y) {
                const uint8_t* row =
                    src + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
                for (int x = x0; x < x1; ++x)
                    if (row[x] != first) {
                        flat = false;
                        break;
                    }
            }
            uint8_t pick = first;
            if (!flat) {
                std::array<int, 16> count{};
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x)
                        ++count[at(x, y)];
                unsigned spans = 0;
                for (int y = y0; y < y1; ++y) {
                    const uint8_t c = at(x0, y);
                    int x = x0 + 1;
                    while (x < x1 && at(x, y) == c)
                        ++x;
                    if (x == x1) spans |= 1u << c;
                }
                for (int x = x0; x < x1; ++x) {
                    const uint8_t c = at(x, y0);
                    int y = y0 + 1;
                    while (y < y1 && at(x, y) == c)
                        ++y;
                    if (y == y1) spans |= 1u << c;
                }
                // A line is a colour across the whole region that covers at most half of it and
                // is rarer in the picture than the colour it crosses: a strip of background
                // between a bar and its neighbour is no line, and must not hide the bar.
                const int area = (x1 - x0) * (y1 - y0);
                int most = 0;
                for (int c = 1; c < 16; ++c)
                    if (count[static_cast<std::size_t>(c)] > count[static_cast<std::size_t>(most)])
                        most = c;
                int best = -1;
                for (int c = 0; c < 16; ++c)
                    if (((spans >> c) & 1u) && 2 * count[static_cast<std::size_t>(c)] <= area &&
                        c != most && rarer(c, most) && better(c, best, true, count))
                        best = c;
                // Areas meeting at an edge or a corner change colour at most once along any
                // row or column; a fill pattern changes more often.
                bool textured = false;
                for (int y = y0; y < y1 && !textured; ++y) {
                    int changes = 0;
                    for (int x = x0 + 1; x < x1; ++x)
                        changes += at(x, y) != at(x - 1, y);
                    textured = changes > 1;
                }
                for (int x = x0; x < x1 && !textured; ++x) {
                    int changes = 0;
                    for (int y = y0 + 1; y < y1; ++y)
                        changes += at(x, y) != at(x, y - 1);
                    textured = changes > 1;
                }
                if (best < 0 && !textured) {
                    for (int c = 0; c < 16; ++c)
                        if (count[static_cast<std::size_t>(c)] && better(c, best, false, count))
                            best = c;
                }
                if (best < 0) {
                    // Texture: the palette colour nearest to how the region looks from a
                    // distance, so a hatched bar stays a bar.
                    // Fill patterns repeat every 8 pixels from the screen's corner: over whole
                    // repeats the mix is the same everywhere, so a pattern keeps one colour
                    // however the regions cut it.
                    const int ex0 = x0 & ~7, ex1 = std::min(w, (x1 + 7) & ~7);
                    const int ey0 = y0 & ~7, ey1 = std::min(h, (y1 + 7) & ~7);
                    long sum[3] = {0, 0, 0};
                    for (int y = ey0; y < ey1; ++y)
                        for (int x = ex0; x < ex1; ++x) {
                            const uint32_t rgb = palette[at(x, y)];
                            sum[0] += red(rgb);
                            sum[1] += green(rgb);
                            sum[2] += blue(rgb);
                        }
                    const long n = static_cast<long>(ex1 - ex0) * (ey1 - ey0);
                    const uint32_t mean = static_cast<uint32_t>((sum[0] / n) << 16 |
                                                                (sum[1] / n) << 8 | (sum[2] / n));
                    int best_d = 0;
                    for (int c = 0; c < std::clamp(ncolors, 1, 16); ++c) {
                        const int d = distance2(mean, palette[static_cast<std::size_t>(c)]);
                        if (best < 0 || d < best_d) {
                            best = c;
                            best_d = d;
                        }
                    }
                }
                pick = static_cast<uint8_t>(best);
            }
            out[static_cast<std::size_t>(oy) * static_cast<std::size_t>(ow) +
                static_cast<std::size_t>(ox)] = pick;
        }
    }
    return out;
}

namespace {

// Where the terminal holds the screen's text grid a whole number of times and that is near the
// screen's shape anyway, the picture takes exactly that many cells a text cell: text, bars and
// frames drawn on the grid then land on whole terminal cells instead of straddling them.
PictureBox snap_to_text_grid(PictureBox box, const Frame& f, int tc, int tr) {
    if (f.cols <= 0 || f.rows <= 0) return box;
    const int k = std::min(tc / f.cols, tr / f.rows);
    if (k < 1) return box;
    const int cols = k * f.cols, rows = k * f.rows;
    constexpr double kNear = 0.85; // how far from the screen's shape a whole grid may stray
    if (box.cols < kNear * cols || box.rows < kNear * rows || box.cols > cols / kNear ||
        box.rows > rows / kNear)
        return box;
    return PictureBox{(tc - cols) / 2, (tr - rows) / 2, cols, rows};
}

} // namespace

std::string encode_symbols(const Frame& f, ColorDepth depth, const TermGeometry& geom) {
    const int tc = geom.cols, tr = geom.rows;
    const PictureBox box = snap_to_text_grid(fit_picture(geom, false), f, tc, tr);
    std::vector<OutCell> cells(static_cast<std::size_t>(tc) * static_cast<std::size_t>(tr));

    if (f.width > 0 && f.height > 0 && box.cols > 0 && box.rows > 0) {
        // Text is laid over as characters, so under it the picture shows only the text's
        // background; glyph pixels turned into blocks would only blur around the letters.
        std::vector<uint8_t> flat = f.pixels;
        for (int r = 0; r < f.rows; ++r) {
            for (int c = 0; c < f.cols; ++c) {
                const TextCell& t = f.cell(r, c);
                if (!t.text) continue;
                const int y1 = std::min(f.height, (r + 1) * f.cell_h);
                const int x0 = c * f.cell_w, x1 = std::min(f.width, (c + 1) * f.cell_w);
                for (int y = r * f.cell_h; y < y1; ++y)
                    std::fill(flat.begin() + y * f.width + x0, flat.begin() + y * f.width + x1,
                              t.bg);
            }
        }
        const int sw = 2 * box.cols;
        const std::vector<uint8_t> sub = resample_indices(flat.data(), f.width, f.height, sw,
                                                          2 * box.rows, f.palette, f.ncolors);
        for (int y = 0; y < box.rows; ++y) {
            for (int x = 0; x < box.cols; ++x) {
                const std::size_t i = static_cast<std::size_t>(2 * y * sw + 2 * x);
                const std::size_t w = static_cast<std::size_t>(sw);
                const std::array<uint8_t, 4> q = {sub[i], sub[i + 1], sub[i + w], sub[i + w + 1]};
                OutCell& o = cells[static_cast<std::size_t>((box.row + y) * tc + box.col + x)];
                o.kind = OutCell::picture;
                if (q[0] == q[1] && q[0] == q[2] && q[0] == q[3]) {
                    o.a = o.b = q[0];
                } else {
                    reduce_to_two(q, f.palette, o);
                }
            }
        }
        lay_text(f, box, tc, tr, cells);
    }

    Emitter e(f, depth);
    e.out.reserve(static_cast<std::size_t>(tc) * static_cast<std::size_t>(tr) * 4);
    for (int y = 0; y < tr; ++y) {
        e.out += "\x1b[";
        append_int(e.out, y + 1);
        e.out += ";1H";
        const OutCell* row = &cells[static_cast<std::size_t>(y * tc)];
        int end = tc;
        while (end > 0 && row[end - 1].kind == OutCell::blank)
            --end;
        for (int x = 0; x < end; ++x) {
            const OutCell& c = row[x];
            switch (c.kind) {
            case OutCell::blank:
                e.blank();
                break;
            case OutCell::picture:
                e.picture(c);
                break;
            case OutCell::text:
                e.text(c.ch, c.a, c.b);
                break;
            }
        }
        if (end < tc) {
            e.reset();
            e.out += "\x1b[K"; // the rest of the row in the terminal's own background
        }
    }
    e.reset();
    return std::move(e.out);
}

} // namespace pc
