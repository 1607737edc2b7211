#pragma once

#include <QHash>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

#include "platform/DateText.h"
#include "platform/FieldKind.h"
#include "platform/Recordset.h"

namespace lumetra {

// Kinds from the catalogue (the table hint first), and dates turned into date-times once per
// distinct stored text.
class RowReader {
public:
    RowReader(const QStringList& names, const QString& tableHint);
    RecordsetBuilder& builder() { return m_builder; }
    bool isDate(int field) const { return m_isDate[static_cast<size_t>(field)]; }

    // A stored date text: a local date-time costs a time-zone lookup, and lists repeat few dates.
    void addDateText(const char* utf8, qsizetype length) {
        // The stored form looked up by its digits, cheaper to hash than its text.
        const qint64 digits = storedFormDigits(utf8, length);
        if (digits >= 0) {
            auto it = m_storedDates.constFind(digits);
            if (it == m_storedDates.constEnd()) it = m_storedDates.insert(digits, shareDate(utf8, length));
            m_builder.addShared(*it);
            return;
        }
        const QByteArray key = QByteArray::fromRawData(utf8, length);
        auto it = m_dates.constFind(key);
        if (it == m_dates.constEnd()) it = m_dates.insert(QByteArray(utf8, length), shareDate(utf8, length));
        m_builder.addShared(*it);
    }
    int shareDate(const char* utf8, qsizetype length) {
        const QString text = QString::fromUtf8(utf8, length);
        const QDateTime dt = toDateTime(text);
        return m_builder.share(dt.isValid() ? QVariant(dt) : QVariant(text));
    }
    // "YYYY-MM-DD HH:MM:SS" or "YYYY-MM-DD" as its digits and length, one number for each such
    // text; -1 for any other text.
    static qint64 storedFormDigits(const char* p, qsizetype length) {
        if (length != 19 && length != 10) return -1;
        qint64 n = 0;
        for (qsizetype i = 0; i < length; ++i) {
            const char c = p[i];
            const char separator = i == 4 || i == 7 ? '-' : i == 10 ? ' ' : i == 13 || i == 16 ? ':' : 0;
            if (separator) {
                if (c != separator) return -1;
            } else if (c >= '0' && c <= '9') {
                n = n * 10 + (c - '0');
            } else {
                return -1;
            }
        }
        return n | (static_cast<qint64>(length) << 56);
    }
    // Any other value of a date field that is not NULL.
    void addDateValue(const QVariant& v) {
        const QDateTime dt = toDateTime(v);
        m_builder.addValue(dt.isValid() ? QVariant(dt) : v);
    }

    // Fields outside the catalogue take the kind of their first value, or, without rows, of
    // the type the engine gives the column.
    void finish(Recordset& rs, QStringList names, const std::function<int(int)>& declaredType);

private:
    RecordsetBuilder m_builder;
    QList<std::optional<FieldKind>> m_known;
    std::vector<bool> m_isDate;
    QHash<QByteArray, int> m_dates;
    QHash<qint64, int> m_storedDates;
};

}  // namespace lumetra
