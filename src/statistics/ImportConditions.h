#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

namespace lumetra {

class Connection;

// The step of an insert-or-update run that finds the stored rows a workbook row's condition
// value names: the condition field's stored values read once, by their key, then kept up to
// date with what each written row leaves in the field.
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
    // The key a workbook text or a stored value is compared by; empty when it finds nothing.
    QString key(const QString& text) const;
    Match find(const QString& key) const;
    // A stored value (and its row's 会员编号), as load adds it.
    void add(const QVariant& stored, const QString& member);
    // What an update leaves in the field: its value in place of the one it matched by `key`.
    // (A new row's value is added like a stored one.)
    void replace(const QString& key, const QVariant& written, const QString& member);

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
