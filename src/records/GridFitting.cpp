/*
 * Watches a grid for resize events and fits its columns to the new width, skipping a grid that has
 * no columns yet.
 */
#include "records/GridFitting.h"

#include <QEvent>

#include "platform/ui/DataGrid.h"
#include "services/GridFill.h"

namespace lumetra {

namespace {
class ColumnFitter : public QObject {
public:
    // The grid is the parent and deletes the filter with itself, so the reference stays valid and
    // callers keep no pointer.
    explicit ColumnFitter(DataGrid& grid) : QObject(&grid), m_grid(grid) { grid.installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_grid && event->type() == QEvent::Resize && m_grid.colCount() > 0) FitGridColumns(m_grid);
        // Never consumes the event, so the grid still handles its own resize.
        return false;
    }

private:
    DataGrid& m_grid;
};
}  // namespace

void KeepGridColumnsFitted(DataGrid& grid) {
    new ColumnFitter(grid);
}

}  // namespace lumetra
