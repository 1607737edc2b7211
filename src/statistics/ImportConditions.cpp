/*
 * Matches condition values through a hash keyed by their normalised text. load() fills it from the
 * table by way of add(), and find() and see() look up the same entries, so a key passed to them
 * must come from key(). An entry can hold stored rows, a sighting in the sheet, or both.
 */
#include "statistics/ImportConditions.h"

#include "platform/Connection.h"
#include "platform/Recordset.h"
#include "platform/SqlDialect.h"
#include "statistics/ExcelImport.h"

namespace lumetra {

ImportConditions::ImportConditions(const QString& table, const QString& field, bool integer)
    : m_table(table), m_field(field), m_integer(integer) {}

bool ImportConditions::load(Connection& c, QString& refusal) {
    refusal.clear();
    Recordset rs;
    if (!c.query(rs,
                 QStringLiteral("SELECT %1, %2 FROM %3")
                     .arg(SqlDialect::quote(m_field), SqlDialect::quote(QStringLiteral("会员编号")),
                          SqlDialect::quote(m_table)),
                 {}, m_table))
        return false;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const QVariant stored = rs.value(0);
        const QString member = Recordset::valueText(rs.value(1));
        // NULL and blank values are skipped, as they give no key in either mode; what is left over
        // is text that is not a whole number.
        if (add(stored, member) || stored.isNull() || removeImportBlanks(Recordset::valueText(stored)).isEmpty())
            continue;
        refusal = QStringLiteral("%1中“%2”的值“%3”（会员编号 %4）不是整数，不能按整数型比较，请将字段类型选为文本型！")
                      .arg(m_table, m_field, Recordset::valueText(stored), member);
        return false;
    }
    return true;
}

QString ImportConditions::key(const QString& text) const {
    const QString t = removeImportBlanks(text);
    if (!m_integer) return t;
    // Digits with an optional sign and an optional fraction of zeros ("12", "-3", "0012", "12.00").
    qsizetype i = 0;
    // Works on characters, so long numbers cannot overflow. "-0012.00" gives "-12", "12." gives
    // "12", and "1.5" or "." gives an empty key.
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) negative = t[i++] == QLatin1Char('-');
    const qsizetype first = i;
    QString digits;
    digits.reserve(t.size());
    for (; i < t.size() && t[i] != QLatin1Char('.'); ++i) {
        const int d = t[i].digitValue();
        if (d < 0) return {};
        // A zero is kept only once another digit precedes it, which drops leading zeros but keeps
        // those in "100".
        if (d > 0 || !digits.isEmpty()) digits += QChar(char16_t(u'0' + d));
    }
    if (i == first) return {};  // no digit before the point
    if (i < t.size())
        for (const QChar c : QStringView(t).mid(i + 1))
            if (c.digitValue() != 0) return {};
    // Only zeros were read; returning before the sign is applied makes "-0" and "0" one key.
    if (digits.isEmpty()) return QStringLiteral("0");
    return negative ? QLatin1Char('-') + digits : digits;
}

ImportConditions::Match ImportConditions::find(const QString& key) const {
    Match m;
    if (key.isEmpty()) return m;
    const auto it = m_stored.constFind(key);
    if (it == m_stored.constEnd()) return m;
    // An entry made by see() alone has no rows and no values, so a match is told by rows being
    // above 0, not by the entry's presence.
    m.rows = it->rows;
    m.where = it->values.value(0);
    m.member = it->member;
    return m;
}

bool ImportConditions::add(const QVariant& stored, const QString& member) {
    if (stored.isNull()) return false;  // no condition value equals NULL
    const QString k = key(Recordset::valueText(stored));
    if (k.isEmpty()) return false;
    Entry& e = m_stored[k];
    // Different spellings can share a key: as integers, "12" and "0012" give one entry with two
    // values and rows = 2.
    if (!e.values.contains(stored)) e.values << stored;
    if (e.rows++ == 0) e.member = member;
    return true;
}

ImportConditions::Seen ImportConditions::see(const QString& key, int sheetRow, const QString& member) {
    Entry& e = m_stored[key];
    // Row 0 stands for not seen yet, so sheet rows must be numbered from 1. If row 5 gave the key
    // first, a call for row 9 returns row 5.
    if (e.seen.sheetRow == 0) e.seen = {sheetRow, member};
    return e.seen;
}

}  // namespace lumetra
