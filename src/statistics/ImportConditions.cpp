#include "statistics/ImportConditions.h"

#include "platform/Connection.h"
#include "platform/Recordset.h"
#include "platform/SqlDialect.h"

namespace lumetra {

ImportConditions::ImportConditions(const QString& table, const QString& field, bool integer)
    : m_table(table), m_field(field), m_integer(integer) {}

bool ImportConditions::load(Connection& c) {
    Recordset rs;
    if (!c.query(rs,
                 QStringLiteral("SELECT %1, %2 FROM %3")
                     .arg(SqlDialect::quote(m_field), SqlDialect::quote(QStringLiteral("会员编号")),
                          SqlDialect::quote(m_table)),
                 {}, m_table))
        return false;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) add(rs.value(0), Recordset::valueText(rs.value(1)));
    return true;
}

QString ImportConditions::key(const QString& text) const {
    if (!m_integer) return text;
    // Digits with an optional sign and an optional fraction of zeros ("12", "-3", "12.00").
    QStringView t = QStringView(text).trimmed();
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    if (point >= 0) {
        for (const QChar c : t.mid(point + 1))
            if (c != QLatin1Char('0')) return {};
        t = t.left(point);
    }
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    return ok ? QString::number(v) : QString();
}

ImportConditions::Match ImportConditions::find(const QString& key) const {
    Match m;
    if (key.isEmpty()) return m;
    const auto it = m_stored.constFind(key);
    if (it == m_stored.constEnd()) return m;
    m.rows = it->rows;
    m.where = it->values.value(0);
    m.member = it->member;
    return m;
}

void ImportConditions::add(const QVariant& stored, const QString& member) {
    if (stored.isNull()) return;  // no condition value equals NULL
    const QString k = key(Recordset::valueText(stored));
    if (k.isEmpty()) return;
    Entry& e = m_stored[k];
    if (!e.values.contains(stored)) e.values << stored;
    if (e.rows++ == 0) e.member = member;
}

}  // namespace lumetra
