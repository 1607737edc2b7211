#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

#include "platform/FieldKind.h"
#include "platform/Money.h"

namespace lumetra {

class RecordsetBuilder;

// The rows of one query, fetched whole, with typed fields and a cursor.
// Empty dates come back as the stored 1899-12-30; callers decide how to show them.
//
// Rows are held compactly: one 16-byte cell per field (numbers inline, texts as UTF-8 in large
// chunks, dates and other values shared), and a QVariant is made only when a value is read.
// Copies share the rows (they never change once read); each copy has its own cursor.
class Recordset {
public:
    Recordset();

    // Fields and rows as read by Connection::query.
    void reset(QStringList names, QList<FieldKind> kinds, QList<QList<QVariant>> rows);
    void close();

    bool isOpen() const { return m_open; }
    int recordCount() const;
    int fieldCount() const;
    QString fieldName(int index) const { return fieldNames().value(index); }
    FieldKind fieldKind(int index) const;
    int fieldIndex(const QString& name) const;  // -1 when absent
    const QStringList& fieldNames() const;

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
    Money money(const QString& name) const;  // to the cent; NULL reads 0
    QDateTime dateTime(const QString& name) const;
    bool boolean(const QString& name) const;
    QByteArray bytes(const QString& name) const;

    // Whether a cell is NULL (or absent), without making its value.
    bool isNullAt(int row, int field) const;
    // The UTF-8 bytes of a text cell as held, without making its value; a null view for a cell
    // of any other kind.
    QByteArrayView utf8At(int row, int field) const;
    // Every row as values (a copy).
    QList<QList<QVariant>> rows() const;
    // Gives the fields the names, in order (fields beyond them keep theirs); the rows stay as
    // they are. Copies made before keep the names they had.
    void renameFields(const QStringList& names);
    // Gives `fields` the kind `kind` and each of their values that is not NULL the value
    // `convert` makes of it, once per distinct shared value (a date read once is converted
    // once). Copies made before keep the rows they had.
    void convertFields(const QList<int>& fields, FieldKind kind,
                       const std::function<QVariant(const QVariant&)>& convert);
    // The bytes the rows hold (cells, texts, shared values' slots), shared by every copy.
    qsizetype storageBytes() const;

    // Plain text of a value as the system writes it into boxes: dates in canonical form,
    // reals in their shortest decimal text.
    static QString valueText(const QVariant& v);

    struct Data;

private:
    friend class RecordsetBuilder;
    bool m_open = false;
    std::shared_ptr<const Data> m_data;
    int m_pos = -1;
};

// Collects the cells of a recordset row by row, field by field, in its compact form.
class RecordsetBuilder {
public:
    explicit RecordsetBuilder(int fields);
    ~RecordsetBuilder();
    RecordsetBuilder(const RecordsetBuilder&) = delete;
    RecordsetBuilder& operator=(const RecordsetBuilder&) = delete;

    int fieldCount() const;
    void addNull(int metaTypeId);                   // reads back as a null QVariant of that type (0: invalid)
    void addInteger(qint64 v, bool asInt = false);  // LongLong, or Int
    void addUnsigned(quint64 v);                    // ULongLong
    void addReal(double v);
    void addBoolean(bool v);
    void addUtf8(const char* text, qsizetype length);  // reads back as QString
    void addBytes(const char* bytes, qsizetype length);
    // A value shared by every cell that adds it (a date read once per distinct text).
    int share(const QVariant& v);
    void addShared(int index);
    void addValue(const QVariant& v);
    // Room for that many rows and bytes of texts, when the reader knows them up front.
    void reserve(qsizetype rows, qsizetype textBytes);
    // The metatype of field's first non-null cell, or 0.
    int firstValueType(int field) const;
    int rowCount() const;
    void finish(Recordset& rs, QStringList names, QList<FieldKind> kinds);

private:
    friend class Recordset;
    std::shared_ptr<Recordset::Data> m_data;
};

}  // namespace lumetra
