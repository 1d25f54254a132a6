#include "platform/display/frame.h"

#include <algorithm>

namespace pc {

Frame make_frame(int16_t mode, int width, int height, int cols, int rows, int ncolors,
                 bool text_only) {
    Frame f;
    f.mode = mode;
    f.width = width;
    f.height = height;
    f.cols = cols;
    f.rows = rows;
    f.cell_w = cols > 0 ? width / cols : 8;
    f.cell_h = rows > 0 ? (height + rows - 1) / rows : 16;
    f.ncolors = ncolors;
    f.text_only = text_only;
    if (!text_only)
        f.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    f.cells.assign(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows), TextCell{});
    f.held_rows.assign(static_cast<std::size_t>(std::max(rows, 0)), false);
    f.held_cols.assign(static_cast<std::size_t>(std::max(cols, 0)), false);
    return f;
}

} // namespace pc
