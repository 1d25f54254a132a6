#include "platform/display/cell_fit.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/display/cp437.h"

namespace pc {
namespace {

// One direction of the grid (its rows, or its columns) as lines to keep or leave out.
struct Axis {
    int n;                              // lines in the grid
    std::function<bool(int, int)> same; // the two lines show alike
    std::function<bool(int)> empty;     // the line shows only the screen's background
    std::function<bool(int)> spare;     // the line may go although it shows something
};

// Leaves out one line of the longest run of lines that show alike among the lines `lo` to `hi`
// (runs near the ends before those near the middle); false when there is none.
bool drop_repeat(std::vector<int>& shown, const Axis& a, int lo, int hi) {
    const int count = static_cast<int>(shown.size());
    const auto at = [&](int i) { return shown[static_cast<std::size_t>(i)]; };
    int best_start = -1, best_len = 1;
    double best_edge = -1.0;
    for (int i = 0; i < count;) {
        if (at(i) < lo || at(i) > hi) {
            ++i;
            continue;
        }
        int j = i + 1;
        while (j < count && at(j) <= hi && a.same(at(i), at(j)))
            ++j;
        const int len = j - i;
        const double edge = std::abs((at(i) + at(j - 1)) / 2.0 - (a.n - 1) / 2.0);
        if (len > best_len || (len == best_len && len > 1 && edge > best_edge + 1e-9)) {
            best_start = i;
            best_len = len;
            best_edge = edge;
        }
        i = j;
    }
    if (best_start < 0) return false;
    // From the middle of the run, so what borders it stays in place.
    shown.erase(shown.begin() + best_start + best_len / 2);
    return true;
}

// The lines shown when `room` lines are there, in order, or as few as can be. What goes first:
// lines repeating their neighbour inside the screen, then the background around it (from the
// side with more, down to one line each side), that last line of background, then lines that
// lose only a little (spread evenly). Where the lines fit with room to spare, one more
// repeating line goes if that centres them evenly.
std::vector<int> choose(const Axis& a, int room) {
    std::vector<int> shown;
    for (int i = 0; i < a.n; ++i)
        shown.push_back(i);
    int first = 0, last = a.n - 1;
    while (first < a.n && a.empty(first))
        ++first;
    while (last >= first && a.empty(last))
        --last;
    if (first > last) return shown; // nothing but background
    const auto count = [&] { return static_cast<int>(shown.size()); };
    const auto even_out = [&] {
        if (count() < room && (room - count()) % 2 == 1) drop_repeat(shown, a, first, last);
    };
    if (a.n <= room) { // the whole screen, centred
        even_out();
        return shown;
    }
    while (count() > room && drop_repeat(shown, a, first, last)) {
    }
    const auto before = [&] {
        return static_cast<int>(
            std::count_if(shown.begin(), shown.end(), [&](int i) { return i < first; }));
    };
    const auto after = [&] {
        return static_cast<int>(
            std::count_if(shown.begin(), shown.end(), [&](int i) { return i > last; }));
    };
    while (count() > room && (before() > 1 || after() > 1)) {
        if (before() >= after())
            shown.erase(shown.begin());
        else
            shown.pop_back();
    }
    if (count() > room && before() > 0) shown.erase(shown.begin());
    if (count() > room && after() > 0) shown.pop_back();
    if (count() > room) {
        std::vector<int> candidates;
        for (int i : shown)
            if (a.spare(i)) candidates.push_back(i);
        const int k = std::min(count() - room, static_cast<int>(candidates.size()));
        const int nc = static_cast<int>(candidates.size());
        std::vector<int> drop;
        for (int i = 0; i < k; ++i)
            drop.push_back(candidates[static_cast<std::size_t>((2 * i + 1) * nc / (2 * k))]);
        std::erase_if(shown,
                      [&](int i) { return std::find(drop.begin(), drop.end(), i) != drop.end(); });
    }
    even_out();
    return shown;
}

bool blank_cell(const SymbolCell& x, uint8_t background) {
    return (x.kind == SymbolCell::blank ||
            (x.kind == SymbolCell::text && cp437_blank(x.ch) && x.fg == background)) &&
           x.bg == background;
}

// A row that holds no text, no bar and no line running along it loses no more than the
// breadth of the lines crossing it and a tick mark.
bool row_spare(const CellGrid& g, int r) {
    for (int c = 0; c < g.cols; ++c) {
        const SymbolCell& x = g.at(r, c);
        if (x.kind == SymbolCell::text || x.kind == SymbolCell::bar) return false;
        if (x.kind != SymbolCell::line) continue;
        if (c + 1 < g.cols && (x.arms & kRight) && g.at(r, c + 1).kind == SymbolCell::line &&
            (g.at(r, c + 1).arms & kLeft))
            return false;
        // A line ending here would leave the line above or below it open.
        if ((x.arms & (kUp | kDown)) != 0 && (x.arms & (kUp | kDown)) != (kUp | kDown))
            return false;
    }
    return true;
}

// The fit of `g` to a terminal of tc x tr cells; with `hold`, the rows and columns held for
// text count as holding text.
CellFit fit_grid(const CellGrid& g, int tc, int tr, bool hold) {
    CellFit fit;
    const auto held = [hold](const std::vector<bool>& v, int i) {
        return hold && static_cast<std::size_t>(i) < v.size() && v[static_cast<std::size_t>(i)];
    };
    const auto cells_of_row = [&](int r) { return g.cells.begin() + r * g.cols; };
    Axis rows{g.rows,
              [&](int a, int b) {
                  return !held(g.held_rows, a) && !held(g.held_rows, b) &&
                         std::equal(cells_of_row(a), cells_of_row(a) + g.cols, cells_of_row(b));
              },
              [&](int r) {
                  return !held(g.held_rows, r) &&
                         std::all_of(
                             cells_of_row(r), cells_of_row(r) + g.cols,
                             [&](const SymbolCell& x) { return blank_cell(x, kScreenBackground); });
              },
              [&](int r) { return !held(g.held_rows, r) && row_spare(g, r); }};
    // Columns go only where they repeat their neighbour and hold no text, so every text stays
    // whole.
    Axis cols{g.cols,
              [&](int a, int b) {
                  if (held(g.held_cols, a) || held(g.held_cols, b)) return false;
                  for (int r = 0; r < g.rows; ++r) {
                      const SymbolCell& x = g.at(r, a);
                      if (x.kind == SymbolCell::text || !(x == g.at(r, b))) return false;
                  }
                  return true;
              },
              [&](int c) {
                  if (held(g.held_cols, c)) return false;
                  for (int r = 0; r < g.rows; ++r)
                      if (!blank_cell(g.at(r, c), kScreenBackground)) return false;
                  return true;
              },
              [](int) { return false; }};
    fit.rows = choose(rows, std::max(0, tr));
    fit.cols = choose(cols, std::max(0, tc));
    const int nr = static_cast<int>(fit.rows.size()), nc = static_cast<int>(fit.cols.size());
    fit.fits = nr <= tr && nc <= tc && nr > 0 && nc > 0;
    // The smallest terminal that shows the screen: as few rows and columns as can be.
    fit.need_rows = fit.fits ? nr : std::max(static_cast<int>(choose(rows, 0).size()), 1);
    fit.need_cols = fit.fits ? nc : std::max(static_cast<int>(choose(cols, 0).size()), 1);
    fit.row = std::max(0, (tr - nr) / 2);
    fit.col = std::max(0, (tc - nc) / 2);
    return fit;
}

} // namespace

// Where the rows and columns held for other screens' texts leave too little room, the screen
// is still shown as it would be on its own: a screen that cannot stand with the others is no
// reason to hide this one.
CellFit fit_cells(const CellGrid& g, int tc, int tr) {
    const bool holds =
        std::find(g.held_rows.begin(), g.held_rows.end(), true) != g.held_rows.end() ||
        std::find(g.held_cols.begin(), g.held_cols.end(), true) != g.held_cols.end();
    CellFit fit = fit_grid(g, tc, tr, holds);
    if (fit.fits || !holds) return fit;
    return fit_grid(g, tc, tr, false);
}

} // namespace pc
