// Scaling an indexed picture for sixel images, keeping one-pixel lines.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/display/terminal_encoders.h"

namespace pc {
namespace {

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

} // namespace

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

} // namespace pc
