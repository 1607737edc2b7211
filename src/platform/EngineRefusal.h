#pragma once

#include <QString>
#include <functional>

namespace lumetra {

// Why the engine refused a write, in the operator's words: the columns the refusal names (read
// from either engine's error text) with the values the caller wrote there, e.g.
// "会员编号 HY2026120007 已存在" or "会员编号 不能为空". `valueOf` gives the written value of a
// column as the operator knows it (empty when the caller has none; the server's own value text
// is used then). Empty when the text names no refusal the operator could act on.
QString engineRefusalReason(const QString& engineError,
                            const std::function<QString(const QString& column)>& valueOf = {});

// Whether the engine's text tells that the connection to the server is gone: libpq's own
// connection-lost texts, the server's SQLSTATE 57P01–57P03 (shut down, terminated) or class 08.
// A connection the program closed on purpose (while a restore runs) is not one.
bool isConnectionLost(const QString& engineError);

// What the operator is told when the server connection was lost: nothing was saved, the
// database is as it was, the program reconnects before the next step.
QString connectionLostReason();

// The engine's own text as the last line of a message: "技术信息：" and the text on one line.
// Empty when there is no text.
QString technicalLine(const QString& engineError);

// The one form of a failure message: `message` (the cause in Chinese and what to do) first, then
// the reason read from the engine's text (a lost connection, a refused column and its value)
// when there is one, then technicalLine(). Never empty. The engine's text also goes to the log.
QString failureText(const QString& message, const QString& engineError,
                    const std::function<QString(const QString& column)>& valueOf = {});

// The engine's own text, for the program's log only.
void logEngineRefusal(const QString& engineError);

}  // namespace lumetra
