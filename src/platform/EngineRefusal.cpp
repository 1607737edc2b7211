/*
 * Turns the error text of SQLite or PostgreSQL into a message for the operator. failureText() logs
 * the raw text, puts the caller's message first, adds a reason and ends with the engine's text on
 * one line. The reason comes from isConnectionLost() or, failing that, from engineRefusalReason(),
 * which matches patterns for duplicate keys, missing values and locks in that order. All of it
 * rests on the English wording of the engines.
 */
#include "platform/EngineRefusal.h"

#include <QRegularExpression>
#include <QStringList>
#include <QtDebug>

#include "platform/SqlDialect.h"

namespace lumetra {

namespace {

// "表.列, 表.列" (embedded) or "\"列\", \"列\"" (server) as bare column names.
QStringList columnNames(const QString& list) {
    // "member.no, member.card" gives no and card. Quotes are tried before the dot, so a dot inside
    // a quoted name is not taken for the table separator.
    QStringList out;
    for (QString c : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        c = c.trimmed();
        // A quoted name is shorter without its quotes.
        if (const QString name = SqlDialect::unquote(c); name.size() != c.size())
            c = name;
        else if (const qsizetype dot = c.lastIndexOf(QLatin1Char('.')); dot >= 0)
            c = c.mid(dot + 1);
        if (!c.isEmpty()) out << c;
    }
    return out;
}

QString valueText(const QString& column, const std::function<QString(const QString&)>& valueOf,
                  const QString& fallback) {
    // Calling an empty std::function throws, and empty is the default argument, hence the test.
    const QString v = valueOf ? valueOf(column) : QString();
    return v.isEmpty() ? fallback : v;
}

}  // namespace

QString engineRefusalReason(const QString& engineError, const std::function<QString(const QString&)>& valueOf) {
    // The lazy capture stops at the phrase EmbeddedStatement appends: "UNIQUE constraint failed:
    // member.no Unable to fetch row" yields member.no. Without such a phrase it runs to the end of
    // the text.
    static const QRegularExpression embeddedUnique(
        QStringLiteral(R"(UNIQUE constraint failed: ([^\n]+?)(?: Unable|$))"));
    static const QRegularExpression serverUnique(QStringLiteral(R"(Key \((.+)\)=\((.*)\) already exists)"));
    static const QRegularExpression embeddedNotNull(QStringLiteral(R"(NOT NULL constraint failed: ([^\s,]+))"));
    // The raw string needs its own delimiter because the pattern itself contains a parenthesis
    // followed by a quote. Doubled quotes are part of the name and are made single again below.
    static const QRegularExpression serverNotNull(QStringLiteral(R"re(null value in column "((?:[^"]|"")+)")re"));
    static const QRegularExpression busy(
        QStringLiteral(R"(database is locked|database table is locked|lock timeout|deadlock detected)"),
        QRegularExpression::CaseInsensitiveOption);

    QStringList columns;
    QString serverValues;
    if (const auto m = embeddedUnique.match(engineError); m.hasMatch()) {
        columns = columnNames(m.captured(1));
    } else if (const auto s = serverUnique.match(engineError); s.hasMatch()) {
        columns = columnNames(s.captured(1));
        serverValues = s.captured(2);
    }
    if (!columns.isEmpty()) {
        QStringList parts;
        for (const QString& c : columns) {
            // The server lists the values in the columns' order; split only where one column.
            const QString v = valueText(c, valueOf, columns.size() == 1 ? serverValues : QString());
            // With several columns and no value from valueOf, the bare column names are listed.
            parts << (v.isEmpty() ? c : c + QLatin1Char(' ') + v);
        }
        return parts.join(QStringLiteral("、")) + QStringLiteral(" 已存在");
    }
    if (const auto m = embeddedNotNull.match(engineError); m.hasMatch())
        return columnNames(m.captured(1)).value(0) + QStringLiteral(" 不能为空");
    if (const auto m = serverNotNull.match(engineError); m.hasMatch())
        return m.captured(1).replace(QStringLiteral("\"\""), QStringLiteral("\"")) + QStringLiteral(" 不能为空");
    if (busy.match(engineError).hasMatch()) return QStringLiteral("数据正被其他工作站使用，请稍后再试");
    // No pattern matched; failureText() then leaves the reason line out.
    return {};
}

bool isConnectionLost(const QString& engineError) {
    // libpq's texts when the socket went away (before, while or after a statement), the server's
    // own when it ends the session (admin shutdown, terminated backend, class 08 connection
    // exceptions).
    static const QRegularExpression lost(
        QStringLiteral(R"(server closed the connection unexpectedly|no connection to the server|)"
                       R"(connection to server was lost|could not receive data from server|)"
                       R"(could not send data to server|SSL connection has been closed unexpectedly|)"
                       R"(terminating connection due to|connection pointer is NULL|)"
                       R"(\((?:57P0[123]|08[0-9A-Z]{3})\))"),
        QRegularExpression::CaseInsensitiveOption);
    // SQLSTATE codes count only in parentheses, so the digits 08006 inside a written value are not
    // taken for a lost connection.
    return lost.match(engineError).hasMatch();
}

QString connectionLostReason() {
    return QStringLiteral(
        "与数据库服务器的连接已断开，本次操作未保存任何数据，数据库保持原样。"
        "程序将在下一步操作前重新连接，请再试一次；仍不能连接时请使用“重新连接数据库”。");
}

QString technicalLine(const QString& engineError) {
    // Line breaks and runs of blanks become single spaces, which keeps the text on the one last
    // line.
    const QString text = engineError.simplified();
    return text.isEmpty() ? QString() : QStringLiteral("技术信息：") + text;
}

void logEngineRefusal(const QString& engineError) {
    // noquote() keeps quotes and line breaks in the engine's text from being escaped in the log.
    qWarning().noquote() << "engine refused a write:" << engineError;
}

QString failureText(const QString& message, const QString& engineError,
                    const std::function<QString(const QString&)>& valueOf) {
    if (!engineError.isEmpty()) logEngineRefusal(engineError);
    QStringList lines{message.isEmpty() ? QStringLiteral("操作失败！") : message};
    // The lost connection is tested first, so its explanation wins even if the text also matches a
    // refusal pattern.
    const QString reason =
        isConnectionLost(engineError) ? connectionLostReason() : engineRefusalReason(engineError, valueOf);
    if (!reason.isEmpty()) lines << reason;
    if (const QString technical = technicalLine(engineError); !technical.isEmpty()) lines << technical;
    return lines.join(QLatin1Char('\n'));
}

}  // namespace lumetra
