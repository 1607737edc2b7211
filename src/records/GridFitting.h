#pragma once

namespace lumetra {

class DataGrid;

// Shares the grid's width among its columns again whenever the grid is resized (a grid filled
// before its window is shown has no width yet).
void KeepGridColumnsFitted(DataGrid& grid);

}  // namespace lumetra
