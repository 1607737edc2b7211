#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

namespace lumetra {

class Connection;

// The step of an insert-or-update run that finds the stored rows a workbook row's condition
// value names: the condition field's stored values read once, by their key, and the values
// the run's new rows bring.
class ImportConditions {
public:
    struct Match {
        int rows = 0;    // stored rows holding the value
        QVariant where;  // the stored value of the first of them
        QString member;  // its 会员编号
    };

    ImportConditions(const QString& table, const QString& field, bool integer);
    // Reads the stored values of the condition field (inside the run's transaction).
    bool load(Connection& connection);
    // The key a condition value is compared by, given as a new row would store it (a workbook
    // row's) or as stored: a whole-number comparison takes its exact digits (64 bits, no
    // floating point), a text comparison the text itself. Empty when it finds nothing: an empty
    // text is no key, nor, compared as whole numbers, a text that is no whole number.
    QString key(const QString& text) const;
    Match find(const QString& key) const;
    // A stored value (and its row's 会员编号), as load adds it; also a new row's value, which
    // later rows of the run find.
    void add(const QVariant& stored, const QString& member);

private:
    struct Entry {
        QVariantList values;
        int rows = 0;
        QString member;
    };
    QString m_table;
    QString m_field;
    bool m_integer;
    QHash<QString, Entry> m_stored;
};

}  // namespace lumetra
