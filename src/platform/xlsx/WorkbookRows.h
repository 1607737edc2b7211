#pragma once

#include <QList>
#include <QVariant>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace lumetra {

namespace workbook {
struct CompactCell;
struct SheetCells;
class TextStore;
}  // namespace workbook

// The data rows of a range, kept as the reader holds them: each cell present is one entry of the
// sheet's compact cells and each text is kept once in the book's texts, both shared with the
// reader, so that the rows cost a few bytes each beyond them; a row's values are built when asked
// for. Rows given as lists of values (tables made by hand) are kept as given. Copies share the
// rows until one of them changes.
class WorkbookRows {
public:
    WorkbookRows();
    WorkbookRows(std::initializer_list<QVariantList> rows);
    // Row i holds the cells spans[i] (begin, end) of `sheet` that lie in the `width` columns from
    // `firstColumn` (0-based), placed from 0.
    WorkbookRows(std::shared_ptr<const workbook::SheetCells> sheet, std::shared_ptr<const workbook::TextStore> texts,
                 std::vector<std::pair<quint32, quint32>> spans, int firstColumn, int width);

    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    // The values of a row: one for each column of the range, an invalid QVariant for an empty cell.
    QVariantList at(qsizetype row) const;
    QVariantList operator[](qsizetype row) const { return at(row); }
    QVariantList first() const { return at(0); }
    QVariantList last() const { return at(size() - 1); }
    // The values of a row; an empty list past the last row.
    QVariantList value(qsizetype row) const { return row >= 0 && row < size() ? at(row) : QVariantList(); }
    // One value of a row, without building the row; invalid past the row's end.
    QVariant value(qsizetype row, int column) const;

    // The number format of a number cell, its code as the workbook holds it ("General",
    // "0000", "\"HY\"00000"; see shownNumberText); "General" for any other cell, and for a cell of a
    // row given as a list unless the list came with its formats.
    QString numberFormat(qsizetype row, int column) const;

    void append(const QVariantList& row);
    // A row given with the number format of each of its cells (an empty code: General).
    void append(const QVariantList& row, const QStringList& numberFormats);
    WorkbookRows& operator<<(const QVariantList& row) {
        append(row);
        return *this;
    }
    // The rows in a new order: row i becomes the row that was order[i]; `order` holds each row once.
    void reorder(const QList<qsizetype>& order);
    QList<QVariantList> toList() const;
    friend bool operator==(const WorkbookRows& a, const QList<QVariantList>& b) { return a.toList() == b; }

    class const_iterator {
    public:
        const_iterator(const WorkbookRows* rows, qsizetype row) : m_rows(rows), m_row(row) {}
        QVariantList operator*() const { return m_rows->at(m_row); }
        const_iterator& operator++() {
            ++m_row;
            return *this;
        }
        bool operator==(const const_iterator& o) const = default;

    private:
        const WorkbookRows* m_rows;
        qsizetype m_row;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    struct Data;
    qsizetype stored(qsizetype row) const;
    // The sheet's cell of a stored row read from the sheet in the range's column; null when none.
    const workbook::CompactCell* cellAt(qsizetype stored, int column) const;
    Data& changed();
    std::shared_ptr<Data> d;
};

}  // namespace lumetra
