/*
 * Shows a table whose titles are grid row 0 and whose data rows start at 1, with the data held in
 * memory or fetched from a function on demand. The model keeps values, column kinds, locks and
 * colours; the view translates grid rows to model rows, and the delegate draws the cells. Typed
 * edits arrive through setData(), ticks by mouse or Space through toggleByOperator(). While the
 * program resizes, fills or moves the cursor, m_silent holds back the cursor signals, and
 * reportRow() afterwards announces the row if it changed.
 */
#include "platform/ui/DataGrid.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QBrush>
#include <QHash>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <algorithm>
#include <optional>
#include <vector>

#include "platform/NumberText.h"

namespace lumetra {

using CellKind = DataGrid::CellKind;

// Grid row r > 0 is model row r - 1; grid row 0 is the header.
class DataGridModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    int gridRows() const { return m_rows; }
    int gridCols() const { return m_cols; }
    bool inRange(int row, int col) const { return row >= 0 && row < m_rows && col >= 0 && col < m_cols; }
    // The title row is in range but is no data cell, so the cursor cannot be placed on it.
    bool isDataCell(int row, int col) const { return row >= 1 && inRange(row, col); }

    // Looks in three places: titles and held cells in m_cells, then values written over a source,
    // then the source itself. The check of m_setColumns spares columns that were never written to
    // the hash lookup. A cell out of range gives an empty value.
    QVariant cell(int row, int col) const {
        if (!inRange(row, col)) return {};
        if (!m_source || row == 0) return m_cells[pos(row, col)];
        if (m_setColumns[static_cast<size_t>(col)]) {
            const auto it = m_set.constFind(setKey(row, col));
            if (it != m_set.constEnd()) return *it;
        }
        return m_source(row, col);
    }
    // With a source, a data cell has no slot in m_cells, so the value goes into m_set and hides
    // what the source returns for that cell from then on. Writes out of range are ignored.
    void setCell(int row, int col, const QVariant& value) {
        if (!inRange(row, col)) return;
        if (m_source && row > 0) {
            m_set.insert(setKey(row, col), value);
            m_setColumns[static_cast<size_t>(col)] = 1;
        } else {
            m_cells[pos(row, col)] = value;
        }
        // Views learn of title changes through the header signal, as row 0 has no model index;
        // grid row 5 is announced as model row 4.
        if (row == 0) {
            emit headerDataChanged(Qt::Horizontal, col, col);
        } else {
            const QModelIndex i = index(row - 1, col);
            emit dataChanged(i, i);
        }
    }

    // The text form used for display, for editing and for DataGrid::text(). Floating-point values
    // go through NumberText so that they read the same in all three; a cell never filled gives an
    // empty text.
    static QString cellText(const QVariant& v) {
        switch (v.typeId()) {
            case QMetaType::UnknownType:
                return {};
            case QMetaType::QString:
                return v.toString();
            case QMetaType::Double:
            case QMetaType::Float:
                return NumberText(v.toDouble());
            default:
                return v.toString();
        }
    }

    CellKind kind(int col) const { return col >= 0 && col < m_cols ? m_kinds[col] : CellKind::Text; }
    bool columnReadOnly(int col) const { return col >= 0 && col < m_cols && m_colReadOnly[col]; }
    bool editable(int col) const { return !m_readOnly && !columnReadOnly(col); }
    bool wholeReadOnly() const { return m_readOnly; }
    QRgb rowRgba(int row) const { return row >= 0 && row < m_rows ? m_rowColors[row] : 0; }
    // The tint covers grid rows first to last, both included. The default range 0 to -1 holds no
    // row, so an untouched column has no colour.
    QRgb textRgba(int row, int col) const {
        if (col < 0 || col >= m_cols) return 0;
        const ColumnTint& t = m_colText[col];
        return row >= t.first && row <= t.last ? t.rgba : 0;
    }
    void setColumnTextRgba(int col, QRgb rgba, int first, int last) {
        if (col < 0 || col >= m_cols) return;
        m_colText[col] = {rgba, first, last};
        // The whole column is announced, not just the new range, because rows of the former range
        // may have lost their colour.
        if (rowCount() > 0) emit dataChanged(index(0, col), index(rowCount() - 1, col), {Qt::ForegroundRole});
    }

    void setKind(int col, CellKind k) {
        if (col < 0 || col >= m_cols) return;
        m_kinds[col] = k;
        columnChanged(col);
    }
    void setColumnReadOnly(int col, bool ro) {
        if (col < 0 || col >= m_cols) return;
        m_colReadOnly[col] = ro;
        columnChanged(col);
    }
    void setWholeReadOnly(bool ro) {
        m_readOnly = ro;
        if (rowCount() > 0 && m_cols > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, m_cols - 1));
    }
    void setRowRgba(int row, QRgb rgba) {
        // Row 0 is refused: the title row is drawn by the header and takes no row colour.
        if (row < 1 || row >= m_rows) return;
        m_rowColors[row] = rgba;
        if (m_cols > 0) emit dataChanged(index(row - 1, 0), index(row - 1, m_cols - 1), {Qt::BackgroundRole});
    }
    void setAlternateRgba(QRgb odd, QRgb even) {
        // Counted in grid rows, so the first data row is odd: of four data rows, 1 and 3 get the
        // first colour, 2 and 4 the second. Colours set before on single rows are overwritten.
        for (int r = 1; r < m_rows; ++r) m_rowColors[r] = (r % 2) ? odd : even;
        if (rowCount() > 0 && m_cols > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, m_cols - 1), {Qt::BackgroundRole});
    }

    // Every cell made and kept, as a filled grid holds them.
    void materialize() {
        if (!m_source) return;
        // Collected in a vector of its own, because cell() still reads the titles from m_cells and
        // the data from the source and m_set during the loop. The source is dropped after the
        // swap; from then on m_cells has a slot for each cell.
        std::vector<QVariant> cells(static_cast<size_t>(m_rows) * m_cols);
        for (int r = 0; r < m_rows; ++r)
            for (int c = 0; c < m_cols; ++c) cells[static_cast<size_t>(r) * m_cols + c] = cell(r, c);
        m_cells.swap(cells);
        dropSource();
    }

    // Grid rows include the title row, model rows do not: going from 1 to 4 grid rows inserts
    // model rows 0 to 2. Cells are stored row by row, so resizing the vector adds or cuts rows at
    // the end and leaves the others in place. A source is turned into held cells first, as new
    // rows are not known to it.
    void resizeRows(int n) {
        materialize();
        n = std::max(0, n);
        const int oldData = rowCount(), newData = std::max(0, n - 1);
        // Going between 0 and 1 grid rows changes no model row, but the titles appear or vanish,
        // so the header has to be told separately.
        const bool titleToggles = (m_rows == 0) != (n == 0);
        if (newData > oldData) beginInsertRows({}, oldData, newData - 1);
        if (newData < oldData) beginRemoveRows({}, newData, oldData - 1);
        m_rows = n;
        m_cells.resize(static_cast<size_t>(n) * m_cols);
        m_rowColors.resize(n, 0);
        if (newData > oldData) endInsertRows();
        if (newData < oldData) endRemoveRows();
        if (titleToggles && m_cols > 0) emit headerDataChanged(Qt::Horizontal, 0, m_cols - 1);
    }

    // A new width moves the cells of every row but the first: with 3 columns cell (2, 1) is at 7,
    // with 4 columns at 9. They are therefore moved one by one into a new vector. pos() computes
    // with m_cols, which must keep the old width until the moving is done.
    void resizeCols(int n) {
        materialize();
        n = std::max(0, n);
        if (n == m_cols) return;
        if (n > m_cols)
            beginInsertColumns({}, m_cols, n - 1);
        else
            beginRemoveColumns({}, n, m_cols - 1);
        std::vector<QVariant> cells(static_cast<size_t>(m_rows) * n);
        const int keep = std::min(m_cols, n);
        for (int r = 0; r < m_rows; ++r)
            for (int c = 0; c < keep; ++c) cells[static_cast<size_t>(r) * n + c] = std::move(m_cells[pos(r, c)]);
        m_cells.swap(cells);
        m_kinds.resize(n, CellKind::Text);
        m_colReadOnly.resize(n, 0);
        m_colText.resize(n);
        const int old = m_cols;
        m_cols = n;
        if (n > old)
            endInsertColumns();
        else
            endRemoveColumns();
    }

    // Fills the grid on demand: the source is asked when a cell is read, so the cost of filling
    // does not grow with the cells' contents. A negative row count counts as 0 and leaves the
    // title row alone. Kinds, column locks and colours go back to their defaults and have to be
    // set again after a fill; the lock of the whole grid stays.
    void fill(const QStringList& titles, int dataRows, DataGrid::CellSource source) {
        beginResetModel();
        dropSource();
        m_cols = static_cast<int>(titles.size());
        m_rows = std::max(dataRows, 0) + 1;
        // Only the title row is held; the data cells come from the source.
        m_cells.assign(titles.begin(), titles.end());
        m_source = std::move(source);
        m_setColumns.assign(m_cols, 0);
        resetColumnsAndRows();
        endResetModel();
    }

    // Takes the values out of the caller's rows by moving them. A row shorter than the titles
    // leaves its last cells empty, and values beyond the last title are dropped.
    void fill(const QStringList& titles, QList<QList<QVariant>>&& rows) {
        beginResetModel();
        dropSource();
        m_cols = static_cast<int>(titles.size());
        m_rows = static_cast<int>(rows.size()) + 1;
        m_cells.assign(static_cast<size_t>(m_rows) * m_cols, QVariant());
        for (int c = 0; c < m_cols; ++c) m_cells[c] = titles[c];
        for (int r = 1; r < m_rows; ++r) {
            QList<QVariant>& src = rows[r - 1];
            const int n = std::min(m_cols, static_cast<int>(src.size()));
            for (int c = 0; c < n; ++c) m_cells[pos(r, c)] = std::move(src[c]);
        }
        resetColumnsAndRows();
        endResetModel();
    }

    // A table has no children, so a valid parent gives 0. The title row is not counted; a grid of
    // 0 rows and one with titles alone both have no model rows.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : std::max(0, m_rows - 1);
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_cols; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const int row = index.row() + 1, col = index.column();
        switch (role) {
            case Qt::DisplayRole:
                // A tick column shows no text, so its 0 or 1 does not appear beside the box.
                if (kind(col) == CellKind::Check) return {};
                return cellText(cell(row, col));
            case Qt::EditRole:
                return cellText(cell(row, col));
            case Qt::CheckStateRole:
                // An invalid state for other columns is also what tells the delegate to draw text
                // instead of a box.
                if (kind(col) != CellKind::Check) return {};
                return cell(row, col).toInt() != 0 ? Qt::Checked : Qt::Unchecked;
            case Qt::BackgroundRole:
                if (const QRgb c = rowRgba(row)) return QBrush(QColor::fromRgba(c));
                return {};
            case Qt::ForegroundRole:
                if (const QRgb c = textRgba(row, col)) return QBrush(QColor::fromRgba(c));
                return {};
            default:
                return {};
        }
    }

    // Receives what the operator typed. In a Number column " 12.5 " is stored as the number 12.5,
    // while "abc" is kept as text and not refused. Tick columns are turned away here, as they
    // change through toggleByOperator().
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!index.isValid() || role != Qt::EditRole) return false;
        const int row = index.row() + 1, col = index.column();
        if (!editable(col) || kind(col) == CellKind::Check) return false;
        QVariant stored = value.toString();
        if (kind(col) == CellKind::Number) {
            bool ok = false;
            const double n = value.toString().trimmed().toDouble(&ok);
            if (ok) stored = n;
        }
        setCell(row, col, stored);
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // A tick column is never editable in the view's sense, otherwise a double click or a key
        // would open a text editor over the box.
        if (editable(index.column()) && kind(index.column()) != CellKind::Check) f |= Qt::ItemIsEditable;
        return f;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole) return {};
        if (orientation == Qt::Vertical) return section + 1;
        return cellText(cell(0, section));
    }

private:
    size_t pos(int row, int col) const { return static_cast<size_t>(row) * m_cols + col; }
    // The row takes the upper 32 bits and the column the lower 32, so no two cells share a key:
    // row 2, column 3 gives 2 * 2^32 + 3 = 8589934595.
    static quint64 setKey(int row, int col) { return (static_cast<quint64>(row) << 32) | static_cast<quint32>(col); }
    // The three belong together: values in m_set are consulted only while there is a source, and
    // keys left behind would show up under the next one.
    void dropSource() {
        m_source = nullptr;
        m_set.clear();
        m_setColumns.clear();
    }
    void resetColumnsAndRows() {
        m_kinds.assign(m_cols, CellKind::Text);
        m_colReadOnly.assign(m_cols, 0);
        m_colText.assign(m_cols, ColumnTint());
        m_rowColors.assign(m_rows, 0);
    }
    // Kind and lock affect display, ticks and editing, so the change is announced without naming
    // roles, which stands for all of them.
    void columnChanged(int col) {
        if (rowCount() > 0) emit dataChanged(index(0, col), index(rowCount() - 1, col));
    }

    int m_rows = 0;
    int m_cols = 0;
    std::vector<QVariant> m_cells;   // row-major, title row first; only the titles with a source
    DataGrid::CellSource m_source;   // the data cells of a grid filled on demand
    QHash<quint64, QVariant> m_set;  // data cells set since, with a source
    std::vector<char> m_setColumns;  // columns holding such cells
    std::vector<CellKind> m_kinds;
    std::vector<char> m_colReadOnly;
    std::vector<QRgb> m_rowColors;  // per grid row; 0 = none
    struct ColumnTint {
        QRgb rgba = 0;  // 0 = none
        int first = 0;
        int last = -1;
    };
    std::vector<ColumnTint> m_colText;  // text colour of a column over a range of rows
    bool m_readOnly = false;
};

namespace {

// Tick boxes drawn in the middle of their cell, without text.
class CheckCellDelegate : public QStyledItemDelegate {
public:
    explicit CheckCellDelegate(DataGrid* grid) : QStyledItemDelegate(grid), m_grid(*grid) {}

    // The font is chosen for the text of each cell. The metrics must be replaced with it, or the
    // text would be measured and cut by the widths of the old font.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->font = m_grid.cellFont().forText(option->text);
        option->fontMetrics = QFontMetrics(option->font);
    }

    // Text cells try the quick way first. When it declines, the base class gets the untouched
    // option, since it calls initStyleOption() itself.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QVariant state = index.data(Qt::CheckStateRole);
        if (!state.isValid()) {
            QStyleOptionViewItem item(option);
            initStyleOption(&item, index);
            if (!paintPlainText(painter, item)) QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The style first draws the cell without tick box and text, which keeps row colour,
        // selection and focus as in other cells; the box is then drawn on top.
        QStyleOptionViewItem base(option);
        initStyleOption(&base, index);
        base.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        base.text.clear();
        QStyle* style = base.widget ? base.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &base, painter, base.widget);

        QStyleOptionViewItem box(option);
        const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &box, base.widget);
        const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &box, base.widget);
        // In a cell 30 wide starting at x = 0 the centre is 14, so a box 13 wide starts at 14 - 6
        // = 8.
        box.rect = QRect(option.rect.center().x() - w / 2, option.rect.center().y() - h / 2, w, h);
        box.state = (option.state & QStyle::State_Enabled) |
                    (state.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, base.widget);
    }

private:
    // A cell of one line of text, drawn as the style draws it (its background through the
    // style, the text cut and placed as the style does) with the text laid out once, or twice
    // when cut: the style lays it out five times over, which is most of a grid's drawing.
    // False for any other cell (selected, focused, edited, several lines, icons, right to
    // left) or style, which the style draws itself.
    static bool paintPlainText(QPainter* painter, const QStyleOptionViewItem& item) {
        constexpr QStyle::State kDrawnByStyle = QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_Editing;
        constexpr auto kFeatures = QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasCheckIndicator |
                                   QStyleOptionViewItem::HasDecoration;
        if (item.text.isEmpty() || (item.state & kDrawnByStyle) || (item.features & kFeatures) ||
            item.direction != Qt::LeftToRight || item.displayAlignment != (Qt::AlignLeft | Qt::AlignVCenter))
            return false;
        // Only for the common styles that draw item text this way; a style sheet's style has
        // rules of its own.
        QStyle* style = item.widget ? item.widget->style() : QApplication::style();
        if (style != QApplication::style() ||
            (style->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0 &&
             style->name().compare(QLatin1String("windows"), Qt::CaseInsensitive) != 0))
            return false;
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, item.widget) + 1;
        const QRect textRect = item.rect.adjusted(margin, 0, -margin, 0);
        QTextOption textOption;
        textOption.setWrapMode(QTextOption::ManualWrap);
        textOption.setTextDirection(item.direction);
        textOption.setAlignment(QStyle::visualAlignment(item.direction, item.displayAlignment));
        // Lays out one line and reports through fits whether it is narrow enough. With ManualWrap
        // a line ends only at a break in the text itself, so a second line means a text of several
        // lines, for which it returns false.
        const auto layOut = [&textOption, &item, &textRect](QTextLayout& layout, bool& fits) {
            layout.setTextOption(textOption);
            layout.beginLayout();
            QTextLine line = layout.createLine();
            bool oneLine = line.isValid();
            if (oneLine) {
                line.setLineWidth(textRect.width());
                line.setPosition(QPointF(0, 0));
                fits = line.naturalTextWidth() <= textRect.width();
                oneLine = !layout.createLine().isValid();
            }
            layout.endLayout();
            return oneLine;
        };
        QTextLayout layout(item.text, item.font);
        bool fits = false;
        // Nothing has been painted up to here or in the check of the cut text below, so returning
        // false lets the style draw the cell from the start.
        if (!layOut(layout, fits)) return false;
        // A text too long for its cell is cut as the style cuts it, and placed where the whole
        // text would be.
        const QRect placed = QStyle::alignedRect(Qt::LeftToRight, item.displayAlignment,
                                                 layout.boundingRect().size().toSize(), textRect);
        std::optional<QTextLayout> cut;
        if (!fits) {
            // The elided text is laid out again, and it replaces only what is drawn; the vertical
            // place still comes from the whole text.
            cut.emplace(QFontMetrics(item.font).elidedText(item.text, item.textElideMode, textRect.width()), item.font);
            if (!layOut(*cut, fits)) return false;
        }

        // The item's panel, all the style draws of an item that is not selected, focused or
        // ticked, before its text.
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &item, painter, item.widget);

        // Picks the text colour by state as the style does: disabled, active window or inactive
        // window. The disabled grey set in the constructor takes effect here.
        QPalette::ColorGroup group = item.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(item.state & QStyle::State_Active)) group = QPalette::Inactive;
        painter->save();
        // Keeps glyphs that reach past their line out of the neighbouring cells; save() and
        // restore() undo the clip and the pen for the next cell.
        painter->setClipRect(item.rect);
        painter->setPen(item.palette.color(group, QPalette::Text));
        (cut ? *cut : layout).draw(painter, QPointF(textRect.x(), placed.top()));
        painter->restore();
        return true;
    }

    const DataGrid& m_grid;  // whose cell fonts the texts are drawn in
};

}  // namespace

// The grid is the parent of both model and delegate, so they are deleted with it; a view does not
// take ownership of a delegate by itself.
DataGrid::DataGrid(QWidget* parent) : QTableView(parent), m_model(new DataGridModel(this)), m_cellFont(font()) {
    setModel(m_model);
    setItemDelegate(new CheckCellDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    // Widths are set by rule (30 for the tick column); the style's minimum would override them.
    horizontalHeader()->setMinimumSectionSize(0);
    // The style's grey for disabled text all but vanishes on the grey of alternate rows.
    QPalette shades = palette();
    shades.setColor(QPalette::Disabled, QPalette::Text, QColor(0x6D, 0x6D, 0x6D));
    setPalette(shades);
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& i) { emit cellDoubleClicked(i.row() + 1, i.column()); });
}

DataGrid::~DataGrid() = default;

int DataGrid::rowCount() const {
    return m_model->gridRows();
}
int DataGrid::colCount() const {
    return m_model->gridCols();
}

// Removing rows can move the current cell, and the view then calls currentChanged() in the middle
// of the change. m_silent suppresses that, and the block ends before reportRow(), so receivers run
// on a finished grid with the former value of m_silent restored.
void DataGrid::setRowCount(int rows) {
    {
        const QScopedValueRollback silent(m_silent, true);
        m_model->resizeRows(rows);
    }
    reportRow();
}

void DataGrid::setColCount(int cols) {
    {
        const QScopedValueRollback silent(m_silent, true);
        m_model->resizeCols(cols);
    }
    reportRow();
}

QString DataGrid::text(int row, int col) const {
    return DataGridModel::cellText(m_model->cell(row, col));
}
void DataGrid::setText(int row, int col, const QString& text) {
    m_model->setCell(row, col, text);
}
QVariant DataGrid::value(int row, int col) const {
    return m_model->cell(row, col);
}
void DataGrid::setValue(int row, int col, const QVariant& value) {
    m_model->setCell(row, col, value);
}
// Goes by the number in the cell: an empty cell or a text that is no number counts as unticked,
// any whole number but 0 as ticked.
bool DataGrid::isChecked(int row, int col) const {
    return m_model->cell(row, col).toInt() != 0;
}
void DataGrid::setChecked(int row, int col, bool checked) {
    m_model->setCell(row, col, checked ? 1 : 0);
}

void DataGrid::setColumnKind(int col, CellKind kind) {
    m_model->setKind(col, kind);
}
DataGrid::CellKind DataGrid::columnKind(int col) const {
    return m_model->kind(col);
}
void DataGrid::setColumnReadOnly(int col, bool readOnly) {
    m_model->setColumnReadOnly(col, readOnly);
}
bool DataGrid::isColumnReadOnly(int col) const {
    return m_model->columnReadOnly(col);
}
void DataGrid::setReadOnly(bool whole) {
    m_model->setWholeReadOnly(whole);
}
bool DataGrid::isReadOnly() const {
    return m_model->wholeReadOnly();
}

// An invalid colour is stored as 0 and so removes the row's colour; rowColor() turns 0 back into
// an invalid colour.
void DataGrid::setRowColor(int row, const QColor& color) {
    m_model->setRowRgba(row, color.isValid() ? color.rgba() : 0);
}
void DataGrid::setColumnTextColor(int col, const QColor& color, int firstRow, int lastRow) {
    m_model->setColumnTextRgba(col, color.isValid() ? color.rgba() : 0, firstRow, lastRow);
}

QColor DataGrid::textColor(int row, int col) const {
    const QRgb c = m_model->textRgba(row, col);
    return c ? QColor::fromRgba(c) : QColor();
}

QColor DataGrid::rowColor(int row) const {
    const QRgb c = m_model->rowRgba(row);
    return c ? QColor::fromRgba(c) : QColor();
}
void DataGrid::setAlternateRowColors(const QColor& odd, const QColor& even) {
    m_model->setAlternateRgba(odd.isValid() ? odd.rgba() : 0, even.isValid() ? even.rgba() : 0);
}

// 0 means no current cell, which cannot be mistaken for a data row as those start at 1. Columns
// start at 0, so cursorCol() uses -1 for the same.
int DataGrid::cursorRow() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() + 1 : 0;
}
int DataGrid::cursorCol() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : -1;
}

void DataGrid::setCursorCell(int row, int col) {
    {
        const QScopedValueRollback silent(m_silent, true);
        if (m_model->isDataCell(row, col)) {
            setCurrentIndex(m_model->index(row - 1, col));
        } else {
            // The title row or a place outside the grid takes the cursor away; the selection is
            // cleared separately, since it does not follow the current cell here.
            selectionModel()->clearCurrentIndex();
            clearSelection();
        }
    }
    reportRow();
}

void DataGrid::setContents(const QStringList& titles, QList<QList<QVariant>> rows) {
    {
        const QScopedValueRollback silent(m_silent, true);
        m_model->fill(titles, std::move(rows));
    }
    // A model reset clears the current cell without a call of currentChanged(), so the loss of the
    // row has to be reported here.
    reportRow();
}

void DataGrid::setContents(const QStringList& titles, int dataRows, CellSource source) {
    {
        const QScopedValueRollback silent(m_silent, true);
        m_model->fill(titles, dataRows, std::move(source));
    }
    reportRow();
}

// For a move by the operator cursorMoved() comes first and the row report second; a move within
// one row emits only the first.
void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (m_silent) return;  // the program's call reports the row when it is done
    if (current.isValid()) emit cursorMoved(current.row() + 1, current.column());
    reportRow();
}

// Compares with the row last reported: moving from row 3 to 5 and back within one silent call
// reports nothing. The new row is stored before the signal, so a receiver that calls back into the
// grid does not cause the same report twice.
void DataGrid::reportRow() {
    const int row = cursorRow();
    if (row == m_reportedRow) return;
    m_reportedRow = row;
    emit currentRowChanged(row);
}

void DataGrid::mousePressEvent(QMouseEvent* event) {
    m_pressed = indexAt(event->position().toPoint());
    // Has to be noted before the base class handles the press, because that makes the pressed cell
    // current and the comparison would then hold for any cell.
    m_pressedCurrent = m_pressed.isValid() && m_pressed == currentIndex();
    QTableView::mousePressEvent(event);
}

void DataGrid::keyPressEvent(QKeyEvent* event) {
    const QModelIndex at = currentIndex();
    // Space toggles only an editable tick cell and is then used up; in other cells it goes on to
    // the view, where it can start an edit.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && at.isValid() &&
        m_model->kind(at.column()) == CellKind::Check && m_model->editable(at.column())) {
        toggleByOperator(at);
        return;
    }
    QTableView::keyPressEvent(event);
}

void DataGrid::changeEvent(QEvent* event) {
    // The cell font is derived from the widget's font, so it is made anew when that changes; the
    // delegate reads it at the next drawing.
    if (event->type() == QEvent::FontChange) m_cellFont = CellFont(font());
    QTableView::changeEvent(event);
}

// The one path for ticks by mouse or keyboard. It emits cellCheckChanged(), which setChecked()
// called by the program does not.
void DataGrid::toggleByOperator(const QModelIndex& at) {
    const int row = at.row() + 1;
    const bool checked = !isChecked(row, at.column());
    setChecked(row, at.column(), checked);
    emit cellCheckChanged(row, at.column(), checked);
}

void DataGrid::mouseReleaseEvent(QMouseEvent* event) {
    const QModelIndex at = indexAt(event->position().toPoint());
    QTableView::mouseReleaseEvent(event);
    // A click anywhere in a tick-box cell toggles it; a drag from another cell does not.
    if (event->button() == Qt::LeftButton && at.isValid() && at == m_pressed &&
        m_model->kind(at.column()) == CellKind::Check && m_model->editable(at.column()))
        toggleByOperator(at);
    // Clicking the cell the cursor already stands on (placed there by the program) is the
    // operator choosing it: the view itself reports no move.
    if (event->button() == Qt::LeftButton && m_pressedCurrent && at == m_pressed)
        emit cursorMoved(at.row() + 1, at.column());
    // Forgets the press, so that a later release without a press of its own cannot toggle a cell
    // or report a move.
    m_pressed = QPersistentModelIndex();
    m_pressedCurrent = false;
    // Sent for any button and after the toggle, so a receiver sees the new tick. A release outside
    // the cells gives row 0 and column -1.
    emit mouseReleased(at.isValid() ? at.row() + 1 : 0, at.isValid() ? at.column() : -1, event->button());
}

}  // namespace lumetra
