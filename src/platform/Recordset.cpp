#include "platform/Recordset.h"

#include <QHash>
#include <algorithm>

#include "platform/DateText.h"

namespace lumetra {

namespace {
enum class Tag : quint8 { Null, Int, LongLong, ULongLong, Real, Boolean, Text, Bytes, Shared };
}  // namespace

// One field of one row: numbers inline; texts and bytes as a span of the byte buffer; other
// values as an index into the shared values.
struct RecordsetCell {
    union {
        qint64 i;
        double d;
    };
    quint32 extra;  // length of a span; metatype of a null
    Tag tag;
};
static_assert(sizeof(RecordsetCell) == 16);

struct Recordset::Data {
    QStringList names;
    QList<FieldKind> kinds;
    QHash<QString, int> index;
    int stride = 0;  // cells per row
    int rows = 0;
    std::vector<RecordsetCell> cells;
    std::vector<char> bytes;
    std::vector<QVariant> shared;

    const RecordsetCell* cell(int row, int field) const {
        if (row < 0 || row >= rows || field < 0 || field >= stride) return nullptr;
        return &cells[static_cast<size_t>(row) * stride + field];
    }
    QVariant value(const RecordsetCell& c) const {
        switch (c.tag) {
            case Tag::Null:
                return c.extra ? QVariant(QMetaType(static_cast<int>(c.extra))) : QVariant();
            case Tag::Int:
                return static_cast<int>(c.i);
            case Tag::LongLong:
                return static_cast<qlonglong>(c.i);
            case Tag::ULongLong:
                return static_cast<qulonglong>(c.i);
            case Tag::Real:
                return c.d;
            case Tag::Boolean:
                return c.i != 0;
            case Tag::Text:
                return QString::fromUtf8(bytes.data() + c.i, c.extra);
            case Tag::Bytes:
                return QByteArray(bytes.data() + c.i, c.extra);
            case Tag::Shared:
                return shared[static_cast<size_t>(c.i)];
        }
        return {};
    }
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
};

namespace {
const Recordset::Data& emptyData() {
    static const Recordset::Data none;
    return none;
}
}  // namespace

RecordsetBuilder::RecordsetBuilder(int fields) : m_data(std::make_shared<Recordset::Data>()) {
    m_data->stride = fields;
}
RecordsetBuilder::~RecordsetBuilder() = default;

int RecordsetBuilder::fieldCount() const {
    return m_data->stride;
}

void RecordsetBuilder::addNull(int metaTypeId) {
    RecordsetCell c;
    c.i = 0;
    c.extra = static_cast<quint32>(metaTypeId);
    c.tag = Tag::Null;
    m_data->cells.push_back(c);
}
void RecordsetBuilder::addInteger(qint64 v, bool asInt) {
    RecordsetCell c;
    c.i = v;
    c.extra = 0;
    c.tag = asInt ? Tag::Int : Tag::LongLong;
    m_data->cells.push_back(c);
}
void RecordsetBuilder::addUnsigned(quint64 v) {
    addInteger(static_cast<qint64>(v));
    m_data->cells.back().tag = Tag::ULongLong;
}
void RecordsetBuilder::addReal(double v) {
    RecordsetCell c;
    c.d = v;
    c.extra = 0;
    c.tag = Tag::Real;
    m_data->cells.push_back(c);
}
void RecordsetBuilder::addBoolean(bool v) {
    RecordsetCell c;
    c.i = v ? 1 : 0;
    c.extra = 0;
    c.tag = Tag::Boolean;
    m_data->cells.push_back(c);
}
void RecordsetBuilder::addUtf8(const char* text, qsizetype length) {
    RecordsetCell c;
    c.i = static_cast<qint64>(m_data->bytes.size());
    c.extra = static_cast<quint32>(length);
    c.tag = Tag::Text;
    m_data->bytes.insert(m_data->bytes.end(), text, text + length);
    m_data->cells.push_back(c);
}
void RecordsetBuilder::addBytes(const char* bytes, qsizetype length) {
    addUtf8(bytes, length);
    m_data->cells.back().tag = Tag::Bytes;
}
int RecordsetBuilder::share(const QVariant& v) {
    m_data->shared.push_back(v);
    return static_cast<int>(m_data->shared.size() - 1);
}
void RecordsetBuilder::addShared(int index) {
    RecordsetCell c;
    c.i = index;
    c.extra = 0;
    c.tag = Tag::Shared;
    m_data->cells.push_back(c);
}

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
    m_data->cells.reserve(static_cast<size_t>(rows) * static_cast<size_t>(m_data->stride));
    m_data->bytes.reserve(static_cast<size_t>(textBytes));
}

int RecordsetBuilder::firstValueType(int field) const {
    const Recordset::Data& d = *m_data;
    const int rows = rowCount();
    for (int r = 0; r < rows; ++r) {
        const RecordsetCell& c = d.cells[static_cast<size_t>(r) * d.stride + field];
        if (c.tag == Tag::Null) continue;
        if (c.tag == Tag::Shared && d.shared[static_cast<size_t>(c.i)].isNull()) continue;
        return d.typeId(c);
    }
    return 0;
}

int RecordsetBuilder::rowCount() const {
    return m_data->stride > 0 ? static_cast<int>(m_data->cells.size() / m_data->stride) : m_data->rows;
}

void RecordsetBuilder::finish(Recordset& rs, QStringList names, QList<FieldKind> kinds) {
    auto data = std::move(m_data);
    m_data = std::make_shared<Recordset::Data>();
    m_data->stride = data->stride;
    if (data->stride > 0) data->rows = static_cast<int>(data->cells.size() / data->stride);
    data->cells.shrink_to_fit();
    data->bytes.shrink_to_fit();
    data->names = std::move(names);
    data->kinds = std::move(kinds);
    for (int i = 0; i < data->names.size(); ++i)
        if (!data->index.contains(data->names[i])) data->index.insert(data->names[i], i);
    rs.m_data = std::move(data);
    rs.m_open = true;
    rs.m_pos = rs.recordCount() > 0 ? 0 : -1;
}

Recordset::Recordset() = default;

void Recordset::reset(QStringList names, QList<FieldKind> kinds, QList<QList<QVariant>> rows) {
    // Rows longer than the names keep their extra cells, as they always have.
    int width = static_cast<int>(names.size());
    for (const auto& row : rows) width = std::max(width, static_cast<int>(row.size()));
    RecordsetBuilder b(width);
    for (const auto& row : rows)
        for (int f = 0; f < width; ++f) {
            if (f < row.size())
                b.addValue(row[f]);
            else
                b.addNull(0);
        }
    if (width == 0) b.m_data->rows = static_cast<int>(rows.size());
    b.finish(*this, std::move(names), std::move(kinds));
}

void Recordset::close() {
    m_open = false;
    m_data.reset();
    m_pos = -1;
}

int Recordset::recordCount() const {
    return m_data ? m_data->rows : 0;
}
int Recordset::fieldCount() const {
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

bool Recordset::isNullAt(int row, int field) const {
    const RecordsetCell* c = m_data ? m_data->cell(row, field) : nullptr;
    if (!c || c->tag == Tag::Null) return true;
    return c->tag == Tag::Shared && m_data->shared[static_cast<size_t>(c->i)].isNull();
}

QList<QList<QVariant>> Recordset::rows() const {
    QList<QList<QVariant>> out;
    if (!m_data) return out;
    out.reserve(m_data->rows);
    for (int r = 0; r < m_data->rows; ++r) {
        QList<QVariant> row;
        row.reserve(m_data->stride);
        for (int f = 0; f < m_data->stride; ++f) row << m_data->value(*m_data->cell(r, f));
        out << row;
    }
    return out;
}

QVariant Recordset::value(int field) const {
    return valueAt(m_pos, field);
}
QVariant Recordset::value(const QString& name) const {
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
    if (v.typeId() == QMetaType::Double) return static_cast<qint64>(v.toDouble());
    bool ok = false;
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    return ok ? n : static_cast<qint64>(v.toString().trimmed().toDouble());
}
double Recordset::real(const QString& name) const {
    return value(name).toString().trimmed().toDouble();
}
QDateTime Recordset::dateTime(const QString& name) const {
    return toDateTime(value(name));
}
bool Recordset::boolean(const QString& name) const {
    const QVariant v = value(name);
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    return v.toString().trimmed().toLongLong() != 0 || v.toString() == QLatin1String("true");
}
QByteArray Recordset::bytes(const QString& name) const {
    return value(name).toByteArray();
}

}  // namespace lumetra
