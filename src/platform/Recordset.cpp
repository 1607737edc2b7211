/*
 * Stores the rows of a query result compactly and serves them as QVariants, typed values or raw
 * UTF-8. A RecordsetBuilder appends cells field by field, row after row, and finish() hands the
 * filled Data to a Recordset placed on its first row. Numbers sit in the cells themselves, texts
 * and bytes in large chunks, and other values in a list that cells refer to by index. Changing
 * names or values works on the Data in place when one Recordset holds it, and on a copy when
 * several do.
 */
#include "platform/Recordset.h"

#include <QHash>
#include <algorithm>
#include <cstring>

#include "platform/DateText.h"

namespace lumetra {

namespace {
// Tells which union member of a cell counts and how value() rebuilds the QVariant from it.
enum class Tag : quint8 { Null, Int, LongLong, ULongLong, Real, Boolean, Text, Bytes, Shared };
}  // namespace

// One field of one row: numbers inline; texts and bytes as a span of the byte buffer; other
// values as an index into the shared values.
struct RecordsetCell {
    // Offset 5 in chunk 2 is stored as 2 * 4294967296 + 5 = 8589934597.
    union {
        qint64 i;  // a span: its chunk in the high 32 bits, its offset in the low 32
        double d;
    };
    quint32 extra;  // length of a span; metatype of a null
    Tag tag;
};
// The union takes 8 bytes, extra 4 and the tag 1, padded to 16. A larger member would grow every
// cell; a full block of 10 fields now takes 1024 * 10 * 16 = 163,840 bytes.
static_assert(sizeof(RecordsetCell) == 16);

namespace {
// Rows are kept in blocks of this many, texts in chunks of at least this many bytes: a long
// list grows without copying what it holds, and holds no more than its last block spare.
constexpr int kBlockShift = 10;
// A power of two, so that a shift gives a row's block and a mask its place in the block.
constexpr int kBlockRows = 1 << kBlockShift;
constexpr qsizetype kChunkBytes = 256 * 1024;

// size is the part in use, capacity the part allocated. A full chunk is followed by another
// instead of being enlarged.
struct ByteChunk {
    std::unique_ptr<char[]> data;
    qsizetype size = 0;
    qsizetype capacity = 0;
};
}  // namespace

// Field f of row r is cell r * stride + f, counted through all blocks. Cells name their chunk by
// index and offset, not by pointer, so they stay valid when a chunk is reallocated or the whole
// Data is copied.
struct Recordset::Data {
    QStringList names;
    QList<FieldKind> kinds;
    QHash<QString, int> index;
    // May exceed the number of names, when reset() is given rows longer than its names.
    int stride = 0;  // cells per row
    // Set by finish() from the cell count; while rows are being added,
    // RecordsetBuilder::rowCount() derives it instead.
    int rows = 0;
    std::vector<std::unique_ptr<RecordsetCell[]>> blocks;  // kBlockRows rows each (the last may hold fewer)
    qsizetype lastBlockCells = 0;                          // room of the last block, in cells
    size_t cellCount = 0;
    size_t blockEnd = 0;  // cells up to the end of the last block
    qsizetype firstChunkBytes = kChunkBytes;
    std::vector<ByteChunk> chunks;
    // Several cells may refer to the same entry, so an entry must not be changed for the sake of
    // one cell.
    std::vector<QVariant> shared;

    // Without bounds checks. With a stride of 3, field 1 of row 2500 is in block 2500 >> 10 = 2,
    // at row 2500 & 1023 = 452 of it, which is cell 452 * 3 + 1 = 1357.
    const RecordsetCell& at(size_t row, int field) const {
        return blocks[row >> kBlockShift][(row & (kBlockRows - 1)) * stride + field];
    }
    // The checked way in: a position outside the rows or the stride gives nullptr, which the
    // Recordset readers turn into a null value.
    const RecordsetCell* cell(int row, int field) const {
        if (row < 0 || row >= rows || field < 0 || field >= stride) return nullptr;
        return &at(static_cast<size_t>(row), field);
    }
    const char* span(const RecordsetCell& c) const {
        return chunks[static_cast<size_t>(c.i >> 32)].data.get() + (c.i & 0xFFFFFFFF);
    }
    QVariant value(const RecordsetCell& c) const {
        switch (c.tag) {
            case Tag::Null:
                // A null that was stored with a type comes back as a null of that type, one stored
                // with 0 as an invalid QVariant.
                return c.extra ? QVariant(QMetaType(static_cast<int>(c.extra))) : QVariant();
            case Tag::Int:
                return static_cast<int>(c.i);
            case Tag::LongLong:
                return static_cast<qlonglong>(c.i);
            case Tag::ULongLong:
                // addUnsigned() stored the same 64 bits as a signed number; the cast back restores
                // values above the signed range.
                return static_cast<qulonglong>(c.i);
            case Tag::Real:
                return c.d;
            case Tag::Boolean:
                return c.i != 0;
            case Tag::Text:
                return QString::fromUtf8(span(c), c.extra);
            case Tag::Bytes:
                return QByteArray(span(c), c.extra);
            case Tag::Shared:
                return shared[static_cast<size_t>(c.i)];
        }
        return {};
    }
    // The type value() would give, found without building the value; both forms of null, a Null
    // cell and a null shared value, give 0.
    int typeId(const RecordsetCell& c) const {
        switch (c.tag) {
            case Tag::Null:
                return 0;
            case Tag::Int:
                return QMetaType::Int;
            case Tag::LongLong:
                return QMetaType::LongLong;
            case Tag::ULongLong:
                return QMetaType::ULongLong;
            case Tag::Real:
                return QMetaType::Double;
            case Tag::Boolean:
                return QMetaType::Bool;
            case Tag::Text:
                return QMetaType::QString;
            case Tag::Bytes:
                return QMetaType::QByteArray;
            case Tag::Shared:
                return shared[static_cast<size_t>(c.i)].isNull() ? 0 : shared[static_cast<size_t>(c.i)].typeId();
        }
        return 0;
    }

    // Room for the next cell.
    RecordsetCell& append() {
        // Needs a stride above 0. The new cells are uninitialised, so the caller must set the
        // value, extra and tag of the cell it receives.
        if (cellCount == blockEnd) {
            blocks.push_back(std::make_unique_for_overwrite<RecordsetCell[]>(blockCells()));
            lastBlockCells = static_cast<qsizetype>(blockCells());
            blockEnd += blockCells();
        }
        // blockEnd - blockCells() is the number of the last block's first cell. With a stride of 3
        // a block has 3072 cells, so cell 3072 opens the second block at 3072 - (6144 - 3072) = 0.
        return blocks.back()[cellCount++ - (blockEnd - blockCells())];
    }
    size_t blockCells() const { return static_cast<size_t>(kBlockRows) * static_cast<size_t>(stride); }
    // Copies a span into the chunks; its place as a cell's i.
    qint64 store(const char* from, qsizetype length) {
        // A span lies within one chunk, so that span() can return a plain pointer. When the rest
        // of the last chunk is too short, that rest stays unused.
        if (chunks.empty() || chunks.back().capacity - chunks.back().size < length) {
            ByteChunk c;
            // A span longer than the usual chunk gets a chunk of its own length: 300,000 bytes do
            // not fit into 262,144.
            c.capacity = std::max(chunks.empty() ? firstChunkBytes : kChunkBytes, length);
            c.data = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(c.capacity));
            chunks.push_back(std::move(c));
        }
        ByteChunk& c = chunks.back();
        const qint64 place = (static_cast<qint64>(chunks.size() - 1) << 32) | c.size;
        // memcpy() must not be given a null pointer even for no bytes, and an empty span may come
        // with one.
        if (length > 0) std::memcpy(c.data.get() + c.size, from, static_cast<size_t>(length));
        c.size += length;
        return place;
    }
    // A cell whose text or bytes are copied into the chunks.
    void appendSpan(const char* from, qsizetype length, Tag tag) {
        // The bytes are stored before the cell is appended, so a failed allocation here leaves no
        // counted cell without contents.
        const qint64 place = store(from, length);
        RecordsetCell& c = append();
        c.i = place;
        c.extra = static_cast<quint32>(length);
        c.tag = tag;
    }
    // A copy of every cell, text and shared value.
    std::shared_ptr<Data> copy() const;
    // Each name to its first field.
    void indexNames() {
        // For the names id, name, id the index holds id as 0 and name as 1; the second id can be
        // reached by its number only.
        index.clear();
        for (int i = 0; i < names.size(); ++i)
            if (!index.contains(names[i])) index.insert(names[i], i);
    }
    // The last block and chunk cut to what they hold.
    void trim() {
        // With 1030 rows of 3 fields, 3090 cells are in use and the last block starts at cell
        // 3072, so it shrinks from 3072 cells to 18. blockEnd keeps its value, and append() would
        // therefore write past the cut block: nothing may be added after trim().
        if (!blocks.empty()) {
            const qsizetype used = static_cast<qsizetype>(cellCount - (blockEnd - blockCells()));
            if (used < lastBlockCells) {
                auto cut = std::make_unique_for_overwrite<RecordsetCell[]>(static_cast<size_t>(used));
                std::copy_n(blocks.back().get(), used, cut.get());
                blocks.back() = std::move(cut);
                lastBlockCells = used;
            }
        }
        if (!chunks.empty() && chunks.back().size < chunks.back().capacity) {
            ByteChunk& c = chunks.back();
            auto cut = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(std::max(c.size, qsizetype(1))));
            std::copy_n(c.data.get(), c.size, cut.get());
            c.data = std::move(cut);
            c.capacity = c.size;
        }
    }
    // Counts the room allocated, not the part in use. The kinds, the name index and whatever the
    // shared QVariants hold on the heap are left out.
    qsizetype storageBytes() const {
        qsizetype n = sizeof(Data);
        for (size_t b = 0; b < blocks.size(); ++b)
            n += (b + 1 < blocks.size() ? static_cast<qsizetype>(kBlockRows) * stride : lastBlockCells) *
                 static_cast<qsizetype>(sizeof(RecordsetCell));
        n += static_cast<qsizetype>(blocks.capacity() * sizeof(blocks[0]));
        for (const ByteChunk& c : chunks) n += c.capacity;
        n += static_cast<qsizetype>(chunks.capacity() * sizeof(ByteChunk));
        n += static_cast<qsizetype>(shared.capacity() * sizeof(QVariant));
        // QString keeps two bytes per UTF-16 unit.
        for (const QString& name : names) n += name.capacity() * 2;
        return n;
    }
};

namespace {
// Lets fieldNames() return a reference even when a Recordset has no data.
const Recordset::Data& emptyData() {
    static const Recordset::Data none;
    return none;
}
}  // namespace

// The number of fields is fixed here, and nothing marks the end of a row: the caller must add
// exactly one cell for each field, in order, or later values shift into other columns.
RecordsetBuilder::RecordsetBuilder(int fields) : m_data(std::make_shared<Recordset::Data>()) {
    m_data->stride = fields;
}
RecordsetBuilder::~RecordsetBuilder() = default;

int RecordsetBuilder::fieldCount() const {
    return m_data->stride;
}

void RecordsetBuilder::addNull(int metaTypeId) {
    RecordsetCell& c = m_data->append();
    c.i = 0;
    c.extra = static_cast<quint32>(metaTypeId);
    c.tag = Tag::Null;
}
// `asInt` decides whether the value reads back as int or as a 64-bit integer; with it the value
// must fit an int, since value() narrows it.
void RecordsetBuilder::addInteger(qint64 v, bool asInt) {
    RecordsetCell& c = m_data->append();
    c.i = v;
    c.extra = 0;
    c.tag = asInt ? Tag::Int : Tag::LongLong;
}
void RecordsetBuilder::addUnsigned(quint64 v) {
    RecordsetCell& c = m_data->append();
    c.i = static_cast<qint64>(v);
    c.extra = 0;
    c.tag = Tag::ULongLong;
}
void RecordsetBuilder::addReal(double v) {
    RecordsetCell& c = m_data->append();
    c.d = v;
    c.extra = 0;
    c.tag = Tag::Real;
}
void RecordsetBuilder::addBoolean(bool v) {
    RecordsetCell& c = m_data->append();
    c.i = v ? 1 : 0;
    c.extra = 0;
    c.tag = Tag::Boolean;
}
// The length is in bytes, not characters. The text is copied at once, so the caller may reuse its
// buffer.
void RecordsetBuilder::addUtf8(const char* text, qsizetype length) {
    m_data->appendSpan(text, length, Tag::Text);
}
void RecordsetBuilder::addBytes(const char* bytes, qsizetype length) {
    m_data->appendSpan(bytes, length, Tag::Bytes);
}
// The returned index can be given to addShared() as often as the value occurs, so that repeated
// values cost one QVariant.
int RecordsetBuilder::share(const QVariant& v) {
    m_data->shared.push_back(v);
    return static_cast<int>(m_data->shared.size() - 1);
}
void RecordsetBuilder::addShared(int index) {
    RecordsetCell& c = m_data->append();
    c.i = index;
    c.extra = 0;
    c.tag = Tag::Shared;
}

// A null leaves the switch by `break` and is handled at the end: a null int becomes a Null cell
// that remembers its type, while a null text is shared, because a Text cell would read back as
// empty instead of null.
void RecordsetBuilder::addValue(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::UnknownType:
            addNull(0);
            return;
        case QMetaType::Int:
            if (v.isNull()) break;
            addInteger(v.toInt(), true);
            return;
        case QMetaType::LongLong:
            if (v.isNull()) break;
            addInteger(v.toLongLong());
            return;
        case QMetaType::ULongLong:
            if (v.isNull()) break;
            addUnsigned(v.toULongLong());
            return;
        case QMetaType::Double:
            if (v.isNull()) break;
            addReal(v.toDouble());
            return;
        case QMetaType::Bool:
            if (v.isNull()) break;
            addBoolean(v.toBool());
            return;
        case QMetaType::QString: {
            if (v.isNull()) break;
            const QString s = v.toString();
            // In Qt 6 a QVariant that holds a null QString is not itself null, so the text has to
            // be asked separately.
            if (s.isNull()) break;
            const QByteArray u = s.toUtf8();
            addUtf8(u.constData(), u.size());
            return;
        }
        default:
            break;
    }
    if (v.isNull() && v.typeId() != QMetaType::QString) {
        addNull(v.typeId());
        return;
    }
    // Null texts and every other type keep their exact value.
    addShared(share(v));
}

void RecordsetBuilder::reserve(qsizetype rows, qsizetype textBytes) {
    // Works only before the first text or bytes are added, since the size is used when the first
    // chunk is made.
    Q_UNUSED(rows);  // rows go into blocks of their own
    // The texts in one chunk, when they are known (the first one made as large).
    if (m_data->chunks.empty() && textBytes > 0) m_data->firstChunkBytes = textBytes;
}

// Gives the type of the topmost value that is not null, whatever types follow below it, and 0 when
// there is none. The field must be less than fieldCount().
int RecordsetBuilder::firstValueType(int field) const {
    const Recordset::Data& d = *m_data;
    const int rows = rowCount();
    for (int r = 0; r < rows; ++r) {
        const RecordsetCell& c = d.at(static_cast<size_t>(r), field);
        if (c.tag == Tag::Null) continue;
        if (c.tag == Tag::Shared && d.shared[static_cast<size_t>(c.i)].isNull()) continue;
        return d.typeId(c);
    }
    return 0;
}

int RecordsetBuilder::rowCount() const {
    // An unfinished row does not count: 7 cells at a stride of 3 are 2 rows. Without fields there
    // are no cells to count, so the number set by reset() is used.
    return m_data->stride > 0 ? static_cast<int>(m_data->cellCount / m_data->stride) : m_data->rows;
}

void RecordsetBuilder::finish(Recordset& rs, QStringList names, QList<FieldKind> kinds) {
    auto data = std::move(m_data);
    // The builder goes on with empty data of the same stride, so it can build another result while
    // the finished one belongs to the Recordset.
    m_data = std::make_shared<Recordset::Data>();
    m_data->stride = data->stride;
    if (data->stride > 0) data->rows = static_cast<int>(data->cellCount / data->stride);
    data->trim();
    data->names = std::move(names);
    data->kinds = std::move(kinds);
    data->indexNames();
    rs.m_data = std::move(data);
    rs.m_open = true;
    // -1 stands for no current row, and reading a field then gives an invalid value.
    rs.m_pos = rs.recordCount() > 0 ? 0 : -1;
}

Recordset::Recordset() = default;

void Recordset::reset(QStringList names, QList<FieldKind> kinds, QList<QList<QVariant>> rows) {
    // Rows longer than the names keep their extra cells, as they always have.
    int width = static_cast<int>(names.size());
    // With 2 names and rows of 3 and 1 values the width is 3, and the second row is filled up with
    // 2 untyped nulls. fieldCount() remains 2, but valueAt() reaches the third cell.
    for (const auto& row : rows) width = std::max(width, static_cast<int>(row.size()));
    RecordsetBuilder b(width);
    for (const auto& row : rows)
        for (int f = 0; f < width; ++f) {
            if (f < row.size())
                b.addValue(row[f]);
            else
                b.addNull(0);
        }
    // Rows without cells cannot be counted by finish(), so their number is passed on here.
    if (width == 0) b.m_data->rows = static_cast<int>(rows.size());
    b.finish(*this, std::move(names), std::move(kinds));
}

void Recordset::close() {
    m_open = false;
    // Drops this Recordset's hold only; copies that share the data keep it.
    m_data.reset();
    m_pos = -1;
}

int Recordset::recordCount() const {
    return m_data ? m_data->rows : 0;
}
int Recordset::fieldCount() const {
    // Counts the names, not the cells of a row, which may be more.
    return m_data ? static_cast<int>(m_data->names.size()) : 0;
}
FieldKind Recordset::fieldKind(int index) const {
    return m_data ? m_data->kinds.value(index, FieldKind::Text) : FieldKind::Text;
}
const QStringList& Recordset::fieldNames() const {
    return (m_data ? *m_data : emptyData()).names;
}

int Recordset::fieldIndex(const QString& name) const {
    return m_data ? m_data->index.value(name, -1) : -1;
}

QVariant Recordset::valueAt(int row, int field) const {
    const RecordsetCell* c = m_data ? m_data->cell(row, field) : nullptr;
    return c ? m_data->value(*c) : QVariant();
}

// Answers from the cell alone, without building a QVariant as value() does.
bool Recordset::isNullAt(int row, int field) const {
    const RecordsetCell* c = m_data ? m_data->cell(row, field) : nullptr;
    if (!c || c->tag == Tag::Null) return true;
    return c->tag == Tag::Shared && m_data->shared[static_cast<size_t>(c->i)].isNull();
}

QByteArrayView Recordset::utf8At(int row, int field) const {
    const RecordsetCell* c = m_data ? m_data->cell(row, field) : nullptr;
    // Other types give a null view, and so does a null text, which is kept as a shared value. The
    // view points into the stored chunk and must not outlive the data.
    if (!c || c->tag != Tag::Text) return {};
    // An empty text gives a view that is empty but not null, so a caller can tell it from a cell
    // without text.
    if (c->extra == 0) return QByteArrayView("", 0);
    return {m_data->span(*c), static_cast<qsizetype>(c->extra)};
}

qsizetype Recordset::storageBytes() const {
    return m_data ? m_data->storageBytes() : 0;
}

QList<QList<QVariant>> Recordset::rows() const {
    QList<QList<QVariant>> out;
    if (!m_data) return out;
    out.reserve(m_data->rows);
    for (int r = 0; r < m_data->rows; ++r) {
        QList<QVariant> row;
        row.reserve(m_data->stride);
        // Runs over the stride, so cells beyond the named fields are included.
        for (int f = 0; f < m_data->stride; ++f) row << m_data->value(*m_data->cell(r, f));
        out << row;
    }
    return out;
}

std::shared_ptr<Recordset::Data> Recordset::Data::copy() const {
    const Data& from = *this;
    auto d = std::make_shared<Data>();
    d->names = from.names;
    d->kinds = from.kinds;
    d->index = from.index;
    d->stride = from.stride;
    d->rows = from.rows;
    d->cellCount = from.cellCount;
    d->blockEnd = from.blockEnd;
    d->lastBlockCells = from.lastBlockCells;
    d->firstChunkBytes = from.firstChunkBytes;
    d->shared = from.shared;
    for (size_t b = 0; b < from.blocks.size(); ++b) {
        // trim() may have cut the last block, so only lastBlockCells of it can be read.
        const size_t cells = b + 1 < from.blocks.size() ? from.blockCells() : static_cast<size_t>(from.lastBlockCells);
        d->blocks.push_back(std::make_unique_for_overwrite<RecordsetCell[]>(cells));
        std::copy_n(from.blocks[b].get(), cells, d->blocks.back().get());
    }
    for (const ByteChunk& c : from.chunks) {
        ByteChunk copy;
        copy.capacity = c.capacity;
        copy.size = c.size;
        copy.data = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(std::max(c.capacity, qsizetype(1))));
        std::copy_n(c.data.get(), c.size, copy.data.get());
        d->chunks.push_back(std::move(copy));
    }
    return d;
}

namespace {
// The rows as the caller may change them: its own when no copy shares them, else a copy.
std::shared_ptr<Recordset::Data> ownData(const std::shared_ptr<const Recordset::Data>& shared) {
    // The caller's own pointer is the one counted: taken by value, the parameter would raise the
    // count to 2 and force a copy each time. Casting const away is allowed because finish() and
    // copy() create the Data as non-const.
    if (shared.use_count() == 1) return std::const_pointer_cast<Recordset::Data>(shared);
    return shared->copy();
}
}  // namespace

void Recordset::renameFields(const QStringList& names) {
    if (!m_data) return;
    std::shared_ptr<Data> d = ownData(m_data);
    // Surplus names are ignored, and fields without a new name keep their old one.
    for (qsizetype i = 0; i < std::min(names.size(), d->names.size()); ++i) d->names[i] = names[i];
    d->indexNames();
    m_data = std::move(d);
}

// Nulls stay as they are and are not passed to `convert`. Converted cells become shared values
// whatever type `convert` returns, so utf8At() no longer finds text in them.
void Recordset::convertFields(const QList<int>& fields, FieldKind kind,
                              const std::function<QVariant(const QVariant&)>& convert) {
    if (!m_data || fields.isEmpty()) return;
    std::shared_ptr<Data> d = ownData(m_data);
    for (const int field : fields) {
        if (field < 0 || field >= d->stride) continue;
        // Cells beyond the named fields may have no kind.
        if (field < d->kinds.size()) d->kinds[field] = kind;
        // Old shared index → the converted value's index, for this field alone.
        QHash<qint64, qint64> converted;
        for (size_t row = 0; row < static_cast<size_t>(d->rows); ++row) {
            RecordsetCell& c = d->blocks[row >> kBlockShift][(row & (kBlockRows - 1)) * d->stride + field];
            if (c.tag == Tag::Null || (c.tag == Tag::Shared && d->shared[static_cast<size_t>(c.i)].isNull())) continue;
            qint64 index;
            if (c.tag == Tag::Shared) {
                // A value shared by many rows is converted once for each field; numbers and texts
                // held by the cells are converted one by one.
                auto it = converted.constFind(c.i);
                if (it == converted.constEnd()) {
                    d->shared.push_back(convert(d->shared[static_cast<size_t>(c.i)]));
                    // The old entry stays in the list, because cells of other fields may refer to
                    // it.
                    it = converted.insert(c.i, static_cast<qint64>(d->shared.size() - 1));
                }
                index = *it;
            } else {
                d->shared.push_back(convert(d->value(c)));
                index = static_cast<qint64>(d->shared.size() - 1);
            }
            c.i = index;
            c.extra = 0;
            c.tag = Tag::Shared;
        }
    }
    m_data = std::move(d);
}

QVariant Recordset::value(int field) const {
    return valueAt(m_pos, field);
}
QVariant Recordset::value(const QString& name) const {
    // An unknown name gives index -1 and so an invalid value: it reads as null, as empty text and
    // as 0.
    return valueAt(m_pos, fieldIndex(name));
}
bool Recordset::isNull(const QString& name) const {
    return value(name).isNull();
}

QString Recordset::valueText(const QVariant& v) {
    if (v.isNull()) return {};
    switch (v.typeId()) {
        case QMetaType::QDateTime:
            return canonicalDateTimeText(v.toDateTime());
        case QMetaType::QDate:
            return canonicalDateTimeText(v.toDate().startOfDay());
        case QMetaType::Double:
        case QMetaType::Float:
            // Fifteen significant digits hide the rounding of binary fractions: 0.1 + 0.2 gives
            // 0.3.
            return QString::number(v.toDouble(), 'g', 15);
        default:
            return v.toString();
    }
}

QString Recordset::text(const QString& name) const {
    return valueText(value(name));
}
qint64 Recordset::integer(const QString& name) const {
    const QVariant v = value(name);
    // The cast drops the decimals, so -2.9 gives -2.
    if (v.typeId() == QMetaType::Double) return static_cast<qint64>(v.toDouble());
    bool ok = false;
    // Tried as an integer first, because a double is not exact above 53 bits. Only when that fails
    // is the text read as a real: 12.7 gives 12, and text that is no number gives 0.
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    return ok ? n : static_cast<qint64>(v.toString().trimmed().toDouble());
}
double Recordset::real(const QString& name) const {
    return value(name).toString().trimmed().toDouble();
}

Money Recordset::money(const QString& name) const {
    return Money::fromValue(value(name));
}
QDateTime Recordset::dateTime(const QString& name) const {
    return toDateTime(value(name));
}
bool Recordset::boolean(const QString& name) const {
    const QVariant v = value(name);
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    // Text is true only as a whole number other than 0 or as exactly "true" in lower case; 0.5 and
    // "TRUE" are false.
    return v.toString().trimmed().toLongLong() != 0 || v.toString() == QLatin1String("true");
}
QByteArray Recordset::bytes(const QString& name) const {
    return value(name).toByteArray();
}

}  // namespace lumetra
