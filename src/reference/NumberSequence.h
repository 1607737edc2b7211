#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace lumetra {

class Connection;

// A column that holds numbers (names of the system's own); with `member` set, only that
// member's rows (会员编号) count.
struct NumberColumn {
    QString table;
    QString column;
    QString member;
};

// The numbers of one stem: the stem followed by at least `width` digits, numbered on by the
// numeric maximum of their sequences (a sequence that runs past its width keeps counting:
// 9999, 10000). Numbers are compared by their bytes whatever collation the database was made
// with, so the stem's numbers are one range of each column's index: its highest and longest
// entry is read by one statement for all the columns, and only a range holding odd numbers
// (leading zeros past the width, letters) is read whole. Reads only on the caller's
// connection, never reopening it; a failed read gives none and the reason in error().
class NumberSequence {
public:
    NumberSequence(Connection& connection, QString stem, int width, QList<NumberColumn> columns);

    // Every column that holds a member number: 会员编号 wherever it stands and the dues
    // tables' own names for it, so that a number still carried by records, payments or the
    // purged numbers is never given out again.
    static QList<NumberColumn> memberNumberColumns();

    const QString& stem() const { return m_stem; }
    // The numeric maximum of the stem's sequences (0 when there is none).
    std::optional<qint64> highest();
    // `count` consecutive numbers following the highest, from one read.
    std::optional<QStringList> next(int count = 1);
    // The number a new row gets, inside a write that holds the lock of the first column's table:
    // `proposed` while no row of that column holds it, otherwise (another workstation stored it
    // since it was shown, or none was proposed) the next one.
    std::optional<QString> take(const QString& proposed = {});
    QString error() const { return m_error; }

private:
    std::optional<qint64> failed();

    Connection& m_c;
    QString m_stem;
    int m_width;
    QList<NumberColumn> m_columns;
    QString m_error;
};

}  // namespace lumetra
