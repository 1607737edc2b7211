/*
 * Serves rows as lists of values, making each value from the sheet's compact cells only when
 * asked. Rows read from a sheet are spans of its shared cells, and rows given as lists follow them
 * in one numbering; an optional order maps what the caller sees to that numbering. Changes go
 * through changed(), which copies the data first when another holder shares it.
 */
#include "platform/xlsx/WorkbookRows.h"

#include <algorithm>

#include "platform/xlsx/WorkbookBook.h"

namespace lumetra {

using namespace workbook;

struct WorkbookRows::Data {
    std::shared_ptr<const SheetCells> sheet;
    std::shared_ptr<const TextStore> texts;
    // Each pair is a begin and an end index into sheet->cells, the end not included.
    std::vector<std::pair<quint32, quint32>> spans;  // the rows read, in sheet order
    int firstColumn = 0;
    int width = 0;
    QList<QVariantList> given;        // the rows given as lists, after those read
    // May be shorter than given; a row past its end has no formats.
    QList<QStringList> givenFormats;  // the number formats given with them, where given
    std::vector<qsizetype> order;     // the stored row of each row; empty: as stored
};

WorkbookRows::WorkbookRows() : d(std::make_shared<Data>()) {}

WorkbookRows::WorkbookRows(std::initializer_list<QVariantList> rows) : WorkbookRows() {
    d->given = rows;
}

WorkbookRows::WorkbookRows(std::shared_ptr<const SheetCells> sheet, std::shared_ptr<const TextStore> texts,
                           std::vector<std::pair<quint32, quint32>> spans, int firstColumn, int width)
    : WorkbookRows() {
    d->sheet = std::move(sheet);
    d->texts = std::move(texts);
    d->spans = std::move(spans);
    d->firstColumn = firstColumn;
    d->width = width;
}

qsizetype WorkbookRows::size() const {
    return qsizetype(d->spans.size()) + d->given.size();
}

// Turns a visible row into a stored one: with order {2, 0, 1}, row 0 is stored row 2. The row must
// be below size(), as nothing checks it here.
qsizetype WorkbookRows::stored(qsizetype row) const {
    return d->order.empty() ? row : d->order[size_t(row)];
}

QVariantList WorkbookRows::at(qsizetype row) const {
    const qsizetype s = stored(row);
    // Given rows start after the spans: with 3 spans, stored row 4 is given[1]. They come back at
    // their own length, not at width.
    if (s >= qsizetype(d->spans.size())) return d->given[s - qsizetype(d->spans.size())];
    QVariantList values(d->width);
    const auto [begin, end] = d->spans[size_t(s)];
    for (quint32 i = begin; i < end; ++i) {
        const CompactCell& c = d->sheet->cells[i];
        const int column = int(c.column) - d->firstColumn;
        if (column >= 0 && column < d->width) values[column] = cellValue(c, *d->texts, d->sheet->date1904);
    }
    return values;
}

// Takes a stored row, which must be one of the spans, and relies on its cells being sorted by
// column. Null means no cell there; otherwise the pointer lives as long as the shared sheet.
const CompactCell* WorkbookRows::cellAt(qsizetype s, int column) const {
    if (column < 0 || column >= d->width) return nullptr;
    const auto [begin, end] = d->spans[size_t(s)];
    const auto first = d->sheet->cells.begin() + begin, last = d->sheet->cells.begin() + end;
    const auto it = std::lower_bound(first, last, column + d->firstColumn,
                                     [](const CompactCell& c, int col) { return int(c.column) < col; });
    return it != last && int(it->column) == column + d->firstColumn ? &*it : nullptr;
}

QVariant WorkbookRows::value(qsizetype row, int column) const {
    const qsizetype s = stored(row);
    // value() gives an invalid QVariant for a column past the end of a short list.
    if (s >= qsizetype(d->spans.size())) return d->given[s - qsizetype(d->spans.size())].value(column);
    const CompactCell* c = cellAt(s, column);
    return c ? cellValue(*c, *d->texts, d->sheet->date1904) : QVariant();
}

QString WorkbookRows::numberFormat(qsizetype row, int column) const {
    // There is no sheet when all rows were given as lists.
    const QString general = d->sheet ? d->sheet->formats.first() : QStringLiteral("General");
    const qsizetype s = stored(row);
    if (s >= qsizetype(d->spans.size())) {
        const qsizetype g = s - qsizetype(d->spans.size());
        const QString given = g < d->givenFormats.size() ? d->givenFormats[g].value(column) : QString();
        // A given format counts only beside a double; texts, dates and truth values show the
        // general one.
        return given.isEmpty() || d->given[g].value(column).typeId() != QMetaType::Double ? general : given;
    }
    const CompactCell* c = cellAt(s, column);
    return c && c->kind == CellKind::Number ? d->sheet->formats[c->format] : general;
}

// Call this before any write to the data. The copy takes the spans and lists but still shares the
// sheet and texts.
WorkbookRows::Data& WorkbookRows::changed() {
    if (d.use_count() > 1) d = std::make_shared<Data>(*d);
    return *d;
}

void WorkbookRows::append(const QVariantList& row) {
    append(row, {});
}

void WorkbookRows::append(const QVariantList& row, const QStringList& numberFormats) {
    Data& data = changed();
    // Must run before the row is added: size() is then the stored place the new row will take. An
    // empty order needs no entry.
    if (!data.order.empty()) data.order.push_back(size());
    // Earlier rows without formats get empty lists first, so that both lists keep the same index.
    if (!numberFormats.isEmpty()) {
        while (data.givenFormats.size() < data.given.size()) data.givenFormats << QStringList();
        data.givenFormats << numberFormats;
    }
    data.given << row;
}

// Takes current row numbers, one for each row, as size() does not look at the order. They are
// resolved through the old order, so reorderings add up: {2, 0, 1} followed by {1, 0, 2} gives {0,
// 2, 1}.
void WorkbookRows::reorder(const QList<qsizetype>& order) {
    Data& data = changed();
    std::vector<qsizetype> stored(size_t(order.size()));
    for (qsizetype i = 0; i < order.size(); ++i) stored[size_t(i)] = this->stored(order[i]);
    data.order = std::move(stored);
}

// Makes every value at once, so a large range costs far more memory here than in its compact form.
QList<QVariantList> WorkbookRows::toList() const {
    QList<QVariantList> out;
    out.reserve(size());
    for (qsizetype r = 0; r < size(); ++r) out << at(r);
    return out;
}

}  // namespace lumetra
