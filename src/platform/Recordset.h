#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include "platform/FieldKind.h"

namespace lumetra {

// The rows of one query, fetched whole, with typed fields and a cursor.
// Empty dates come back as the stored 1899-12-30; callers decide how to show them.
class Recordset {
public:
    Recordset() = default;

    // Fields and rows as read by Connection::query.
    void reset(QStringList names, QList<FieldKind> kinds, QList<QList<QVariant>> rows);
    void close();

    bool isOpen() const { return m_open; }
    int recordCount() const { return static_cast<int>(m_rows.size()); }
    int fieldCount() const { return static_cast<int>(m_names.size()); }
    QString fieldName(int index) const { return m_names.value(index); }
    FieldKind fieldKind(int index) const { return m_kinds.value(index, FieldKind::Text); }
    int fieldIndex(const QString& name) const;  // -1 when absent
    const QStringList& fieldNames() const { return m_names; }

    void moveFirst() { m_pos = 0; }
    void moveLast() { m_pos = recordCount() - 1; }
    void moveNext() { ++m_pos; }
    bool eof() const { return m_pos < 0 || m_pos >= recordCount(); }
    int position() const { return m_pos; }
    void setPosition(int row) { m_pos = row; }

    // Values of the current row; a missing field or row reads as empty / 0.
    QVariant value(const QString& name) const;
    QVariant value(int field) const;
    QVariant valueAt(int row, int field) const;
    bool isNull(const QString& name) const;
    QString text(const QString& name) const;
    qint64 integer(const QString& name) const;
    double real(const QString& name) const;
    QDateTime dateTime(const QString& name) const;
    bool boolean(const QString& name) const;
    QByteArray bytes(const QString& name) const;

    const QList<QList<QVariant>>& rows() const { return m_rows; }

    // Plain text of a value as the system writes it into boxes: dates in canonical form,
    // reals in their shortest decimal text.
    static QString valueText(const QVariant& v);

private:
    bool m_open = false;
    QStringList m_names;
    QList<FieldKind> m_kinds;
    QHash<QString, int> m_index;
    QList<QList<QVariant>> m_rows;
    int m_pos = -1;
};

}  // namespace lumetra
