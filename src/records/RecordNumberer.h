#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

#include "records/RecordKindSpec.h"
#include "reference/NumberSequence.h"

namespace lumetra {

class Connection;

// The fixed part of a number of that form: the letters and the year, or the member number
// and the letters.
QString RecordNumberStem(const RecordNumbering& form, const QString& member, const QDate& today);

// Next record numbers of a kind's table. Each form takes one more than the numeric maximum of
// the numbers that are its stem followed by at least its width of digits, so a kind's two forms
// never disturb each other and a sequence goes on past its width (9999, 10000). The year is
// today's (Clock).
class RecordNumberer {
public:
    RecordNumberer(Connection& connection, QString table) : m_connection(connection), m_table(std::move(table)) {}

    // None when the read fails (error() tells why).
    std::optional<QString> next(const RecordNumbering& form, const QString& member) const;
    // One number per member, in order, from one query: a yearly form counts on from the
    // table's highest, a per-member form from each member's own highest.
    std::optional<QStringList> nextForMembers(const RecordNumbering& form, const QStringList& members) const;

    QString error() const { return m_error; }
    // The form's numbers (of that member's rows for a per-member form).
    NumberSequence sequence(const RecordNumbering& form, const QString& member) const;

private:
    Connection& m_connection;
    QString m_table;
    mutable QString m_error;
};

}  // namespace lumetra
