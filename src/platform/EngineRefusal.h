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

// The engine's own text, for the program's log only.
void logEngineRefusal(const QString& engineError);

// A failure message with the reason, when there is one, on a line of its own; the engine's own
// text goes to the log.
QString withEngineRefusal(const QString& message, const QString& engineError,
                          const std::function<QString(const QString& column)>& valueOf = {});

}  // namespace lumetra
