#pragma once
// Fitting a screen of cells to a terminal: one terminal cell per screen cell, centred where the
// terminal is larger; where it is smaller, the rows (and columns) that lose least are left out,
// so every text stands whole and in order and bars and frames stay whole.
#include <vector>

#include "platform/display/cell_canvas.h"

namespace pc {

struct CellFit {
    bool fits = false;
    std::vector<int> rows, cols;      // the grid's rows and columns shown, in order
    int row = 0, col = 0;             // the terminal cell of the first shown one (0-based)
    int need_cols = 0, need_rows = 0; // when it does not fit: the fewest that show the screen
};

CellFit fit_cells(const CellGrid& grid, int term_cols, int term_rows);

} // namespace pc
