#include "platform/Recordset.h"

#include "platform/DateText.h"

namespace lumetra {

void Recordset::reset(QStringList names, QList<FieldKind> kinds, QList<QList<QVariant>> rows) {
    m_names = std::move(names);
    m_kinds = std::move(kinds);
    m_rows = std::move(rows);
    m_index.clear();
    for (int i = 0; i < m_names.size(); ++i)
        if (!m_index.contains(m_names[i])) m_index.insert(m_names[i], i);
    m_open = true;
    m_pos = m_rows.isEmpty() ? -1 : 0;
}

void Recordset::close() {
    m_open = false;
    m_names.clear();
    m_kinds.clear();
    m_rows.clear();
    m_index.clear();
    m_pos = -1;
}

int Recordset::fieldIndex(const QString& name) const {
    return m_index.value(name, -1);
}

QVariant Recordset::valueAt(int row, int field) const {
    if (row < 0 || row >= m_rows.size()) return {};
    const auto& r = m_rows[row];
    if (field < 0 || field >= r.size()) return {};
    return r[field];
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
