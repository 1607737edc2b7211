#pragma once

#include <QHash>
#include <QString>

namespace lumetra {

class Connection;

// The record number form of a member table: per member (会员编号 + letters + width digits) or
// yearly (letters + the year + 4 digits). False for 会员信息表 and the other tables.
bool importRecordNumbering(const QString& table, bool& perMember, QString& letters, int& width);

// The numbering step of an import run: the numbers of new rows, member numbers or the table's
// record numbers. The first number of each stem is read inside the run's transaction, the
// others are counted on from it, so the rows of one run follow each other.
class ImportNumbering {
public:
    ImportNumbering(Connection& connection, const QString& table, bool memberNumbers);
    // Whether new rows get numbers at all: member numbers, or a table with a record form.
    bool numbers() const { return m_memberNumbers || m_recordNumbers; }
    // Whether a record number is made from the row's 会员编号.
    bool perMember() const { return m_recordNumbers && m_perMember; }
    // The next number (for `member` when numbers go per member); false when it could not be read.
    bool next(const QString& member, QString& number);

private:
    Connection& m_c;
    QString m_table;
    bool m_memberNumbers;
    bool m_recordNumbers = false;
    bool m_perMember = false;
    QString m_letters;
    int m_width = 4;
    QString m_memberStem;
    qint64 m_memberLast = -1;
    QHash<QString, qint64> m_recordLast;
};

}  // namespace lumetra
