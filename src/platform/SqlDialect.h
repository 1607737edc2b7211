#pragma once

#include <QString>

namespace lumetra {

enum class Engine { Embedded, Server };

// The few constructs that differ between the embedded engine and the server.
class SqlDialect {
public:
    explicit SqlDialect(Engine engine) : m_engine(engine) {}

    Engine engine() const { return m_engine; }

    // "select ... " + limitClause(n) at the end of a statement (both engines use LIMIT).
    QString limitClause(int n) const;
    // A quoted identifier; embedded double quotes are doubled.
    static QString quote(const QString& identifier);
    // The name a quoted identifier stands for (its doubled quotes single); other text as it is.
    static QString unquote(const QString& identifier);
    // The statement with its "?" marks numbered "$1", "$2"… as the server takes them, outside
    // quoted texts and names (the same marks the server's Qt driver numbers).
    static QString numberedParameters(const QString& sql);
    // An amount expression as whole cents, a 64-bit integer; an empty amount counts as 0.
    static QString centsOf(const QString& amount);
    // The sum of an amount expression taken on whole cents in 64-bit integers (NULL over no
    // rows), so the sum of stored doubles is exact.
    static QString centsSum(const QString& amount);
    // That sum in yuan: the exact cents divided by 100, the nearest real to the decimal amount.
    static QString amountSum(const QString& amount);
    // ORDER BY keys putting numbers of one prefix in the order of their numeric suffix
    // (ZZ201699 before ZZ2016100), not of their text.
    static QString sequenceOrder(const QString& numberColumn, bool descending = false);
    // A text expression compared and ordered by its bytes (numbers of one stem are then one range
    // of an index on it), whatever the database's collation.
    QString inByteOrder(const QString& expr) const;
    // Case-insensitive (ASCII) LIKE with '\' as the escape character: "col LIKE ? ESCAPE '\'".
    QString likeOperator() const;
    QString likeEscapeClause() const;
    // Whole years between a date expression and a bound "today" parameter.
    QString yearsBetween(const QString& fromExpr, const QString& toExpr) const;
    // Date-time expression as text "YYYY-MM-DD".
    QString dateText(const QString& expr) const;
    QString nullReplace(const QString& expr, const QString& fallback) const;
    // Type spellings of the creation script.
    QString realType() const;
    QString bytesType() const;
    QString identityType() const;
    QString dateTimeType() const;
    // The engine's hidden row address, for tables without a key ("the first row that holds ...").
    QString rowIdentity() const;

private:
    Engine m_engine;
};

}  // namespace lumetra
