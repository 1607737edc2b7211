/*
 * Settles the kind of every field of a query in two stages. The constructor asks the catalogue;
 * finish() fills the gaps from the cells collected in between, or from the engine's declared type
 * when no row came, and then hands everything to the recordset.
 */
#include "platform/RowReader.h"

#include "platform/ColumnCatalogue.h"

namespace lumetra {

namespace {
FieldKind kindFromValue(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return FieldKind::Integer;
        case QMetaType::Double:
        case QMetaType::Float:
            return FieldKind::Real;
        case QMetaType::QDateTime:
        case QMetaType::QDate:
            return FieldKind::DateTime;
        case QMetaType::QByteArray:
            return FieldKind::Bytes;
        case QMetaType::Bool:
            return FieldKind::Boolean;
        default:
            return FieldKind::Text;
    }
}
}  // namespace

RowReader::RowReader(const QStringList& names, const QString& tableHint) : m_builder(static_cast<int>(names.size())) {
    for (const QString& name : names) {
        std::optional<FieldKind> k = ColumnCatalogue::kindOf(tableHint, name);
        // A name unknown under the hinted table is tried again by itself, so a field joined from
        // another table can still get its kind.
        if (!k && !tableHint.isEmpty()) k = ColumnCatalogue::kindOf(name);
        m_known << k;
        m_isDate.push_back(k == FieldKind::DateTime);
    }
}

void RowReader::finish(Recordset& rs, QStringList names, const std::function<int(int)>& declaredType) {
    QList<FieldKind> kinds;
    const bool empty = m_builder.rowCount() == 0;
    for (int i = 0; i < m_known.size(); ++i) {
        if (m_known[i]) {
            kinds << *m_known[i];
            continue;
        }
        // With rows present but all NULL in this field, the type is 0 and the field becomes Text;
        // declaredType is not asked.
        const int type = empty ? declaredType(i) : m_builder.firstValueType(i);
        kinds << (type ? kindFromValue(QVariant(QMetaType(type))) : FieldKind::Text);
    }
    m_builder.finish(rs, std::move(names), std::move(kinds));
}

}  // namespace lumetra
