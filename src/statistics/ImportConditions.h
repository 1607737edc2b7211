#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

namespace lumetra {

class Connection;

// The step of an insert-or-update run that finds the stored rows a workbook row's condition
// value names: the condition field's stored values read once, by their key, the values the
// run's new rows bring, and the sheet rows that gave each value.
class ImportConditions {
public:
    struct Match {
        int rows = 0;    // stored rows holding the value
        QVariant where;  // the stored value of the first of them
        QString member;  // its 会员编号
    };
    // The first sheet row of the run that gave a value, with the 会员编号 it gave.
    struct Seen {
        int sheetRow = 0;
        QString member;
    };

    ImportConditions(const QString& table, const QString& field, bool integer);
    // Reads the stored values of the condition field (inside the run's transaction). False with
    // an empty `refusal` when the read failed; compared as whole numbers, false with the refusal
    // when a stored value is no whole number: no value of the sheet could ever find its row.
    bool load(Connection& connection, QString& refusal);
    // The key a condition value is compared by, given as a new row would store it (a workbook
    // row's) or as stored, without its blanks: compared as whole numbers, its digits (no floating
    // point, full-width ones read as digits, leading zeros and a fraction of zeros dropped); else
    // the text. Empty when it finds nothing: an empty text is no key, nor, compared as whole
    // numbers, a text that is no whole number.
    QString key(const QString& text) const;
    Match find(const QString& key) const;
    // A stored value (and its row's 会员编号), as load adds it; also a new row's value, which
    // later rows of the run find. False when the value gives no key.
    bool add(const QVariant& stored, const QString& member);
    // The sheet row that gave `key` first in the run; this row and its 会员编号 when it is the first.
    Seen see(const QString& key, int sheetRow, const QString& member);

private:
    struct Entry {
        QVariantList values;
        int rows = 0;
        QString member;
        Seen seen;
    };
    QString m_table;
    QString m_field;
    bool m_integer;
    QHash<QString, Entry> m_stored;
};

}  // namespace lumetra
