#include "platform/display/cell_fit.h"

#include <algorithm>
#include <functional>

namespace pc {
namespace {

// Which of `n` lines (rows or columns) to leave out so that `keep` remain, or fewer when no
// more can go. `same(a, b)`: lines a and b show alike; `spare(i)`: line i may go although it
// shows something (a last resort, taken evenly spread). Runs of alike lines give up a line
// first, the longest run first, runs near the edges before those near the middle.
std::vector<int> choose(int n, int keep, const std::function<bool(int, int)>& same,
                        const std::function<bool(int)>& spare) {
    std::vector<int> shown(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        shown[static_cast<std::size_t>(i)] = i;
    const auto count = [&] { return static_cast<int>(shown.size()); };
    while (count() > keep) {
        int best_start = -1, best_len = 1;
        double best_edge = -1.0;
        for (int i = 0; i < count();) {
            int j = i + 1;
            while (j < count() &&
                   same(shown[static_cast<std::size_t>(i)], shown[static_cast<std::size_t>(j)]))
                ++j;
            const int len = j - i;
            const double middle =
                (shown[static_cast<std::size_t>(i)] + shown[static_cast<std::size_t>(j - 1)]) / 2.0;
            const double edge = std::abs(middle - (n - 1) / 2.0);
            if (len > best_len || (len == best_len && len > 1 && edge > best_edge + 1e-9)) {
                best_start = i;
                best_len = len;
                best_edge = edge;
            }
            i = j;
        }
        if (best_start < 0) break;
        // From the middle of the run, so what borders it stays in place.
        shown.erase(shown.begin() + best_start + best_len / 2);
    }
    if (count() > keep) {
        std::vector<int> candidates;
        for (int i : shown)
            if (spare(i)) candidates.push_back(i);
        const int k = std::min(count() - keep, static_cast<int>(candidates.size()));
        std::vector<int> drop;
        for (int i = 0; i < k; ++i)
            drop.push_back(candidates[static_cast<std::size_t>(
                (2 * i + 1) * static_cast<int>(candidates.size()) / (2 * k))]);
        std::erase_if(shown,
                      [&](int i) { return std::find(drop.begin(), drop.end(), i) != drop.end(); });
    }
    return shown;
}

bool row_has_text(const CellGrid& g, int r) {
    for (int c = 0; c < g.cols; ++c)
        if (g.at(r, c).kind == SymbolCell::text) return true;
    return false;
}

// A row that holds no text, no bar and no line running along it loses no more than the
// breadth of the lines crossing it and a tick mark.
bool row_spare(const CellGrid& g, int r) {
    for (int c = 0; c < g.cols; ++c) {
        const SymbolCell& x = g.at(r, c);
        if (x.kind == SymbolCell::text || x.kind == SymbolCell::bar) return false;
        if (x.kind == SymbolCell::line && c + 1 < g.cols && (x.arms & kRight) &&
            g.at(r, c + 1).kind == SymbolCell::line && (g.at(r, c + 1).arms & kLeft))
            return false;
        // A line ending here would leave the line above or below it open.
        if (x.kind == SymbolCell::line && ((x.arms & (kUp | kDown)) != 0) &&
            (x.arms & (kUp | kDown)) != (kUp | kDown))
            return false;
    }
    return true;
}

} // namespace

CellFit fit_cells(const CellGrid& g, int tc, int tr) {
    CellFit fit;
    const auto same_row = [&](int a, int b) {
        return std::equal(g.cells.begin() + a * g.cols, g.cells.begin() + (a + 1) * g.cols,
                          g.cells.begin() + b * g.cols);
    };
    const auto same_col = [&](int a, int b) {
        for (int r = 0; r < g.rows; ++r) {
            const SymbolCell& x = g.at(r, a);
            if (x.kind == SymbolCell::text || !(x == g.at(r, b))) return false;
        }
        return true;
    };
    const auto never = [](int) { return false; };
    const auto spare = [&](int r) { return !row_has_text(g, r) && row_spare(g, r); };
    fit.rows = choose(g.rows, std::max(0, tr), same_row, spare);
    fit.cols = choose(g.cols, std::max(0, tc), same_col, never);
    const int nr = static_cast<int>(fit.rows.size()), nc = static_cast<int>(fit.cols.size());
    fit.fits = nr <= tr && nc <= tc && nr > 0 && nc > 0;
    fit.need_rows = std::max(nr, 1);
    fit.need_cols = std::max(nc, 1);
    fit.row = std::max(0, (tr - nr) / 2);
    fit.col = std::max(0, (tc - nc) / 2);
    return fit;
}

} // namespace pc
