#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/FieldKind.h"
#include "platform/Recordset.h"
#include "platform/report/ReportTemplate.h"

namespace lumetra {

// Page number and count are known only once every page is laid out: until then template texts
// carry these marks in their place. Data values never carry them.
constexpr char16_t kReportPageMark = 0xE000;
constexpr char16_t kReportPagesMark = 0xE001;

// A number printed by a display format: the decimals are the 0s and #s after its point, a comma
// anywhere groups the thousands ("#,##0.00").
QString reportNumberText(double value, const QString& format);

// Replaces each {name} that resolve gives a value for; other names stay as written.
template <typename Resolve>
QString substituteReportNames(const QString& text, Resolve&& resolve) {
    if (!text.contains(QLatin1Char('{'))) return text;
    QString out;
    int i = 0;
    while (i < text.size()) {
        const int open = text.indexOf(QLatin1Char('{'), i);
        const int close = open < 0 ? -1 : text.indexOf(QLatin1Char('}'), open);
        if (close < 0) {
            out += text.mid(i);
            break;
        }
        out += text.mid(i, open - i);
        const std::optional<QString> value = resolve(text.mid(open + 1, close - open - 1));
        out += value ? *value : text.mid(open, close - open + 1);
        i = close + 1;
    }
    return out;
}

// What a band's texts may name: the fields of one record, summaries over a run of records,
// the caption of the copy being printed.
struct ReportScope {
    int row = -1;
    int from = 0, to = 0;
    bool summaries = false;
    bool data = false;  // a record or group band: every name must be a field or parameter
    QString copy;
};

// The values of the names a report's texts hold: {name}, {name:format}, the summaries {sum:field},
// {sum:field:format}, {count}, {count:field}, {avg:...}, {min:...}, {max:...}, {page}, {pages}
// and {copy}. Money sums are taken on whole cents.
class ReportNames {
public:
    ReportNames(const ReportTemplate& t, const Recordset& rows, const QHash<QString, QString>& params)
        : m_t(t), m_rows(rows), m_params(params) {}

    // The first field the template names that the rows lack, as the message that stops the
    // print with the file and line; empty when every name is there.
    QString check();
    // A picture field given apart from the rows, by the value of keyField (which the rows must hold).
    void provide(const QString& pictureField, const QString& keyField) { m_provided.insert(pictureField, keyField); }

    QString text(const QString& text, const ReportScope& s) {
        return substituteReportNames(text, [&](const QString& n) { return resolve(n, s); });
    }
    // The same for rich text: values are escaped as HTML.
    QString html(const QString& html, const ReportScope& s);

    // A field of the rows: its place, and its kind and display format (the template's field
    // list overrides the rows' kind).
    struct FieldRef {
        int index = -1;
        FieldKind kind = FieldKind::Text;
        QString format;
    };
    const FieldRef& fieldRef(const QString& name);
    QString valueText(const FieldRef& f, int row) const;

private:
    struct Token {
        enum class Summary { None, Sum, Count, Average, Min, Max };
        Summary summary = Summary::None;
        QString field;
        QString format;
        bool hasFormat = false;
    };

    const Token& token(const QString& name);
    std::optional<QString> resolve(const QString& name, const ReportScope& s);
    QString summary(const Token& t, int from, int to);
    static Token parseToken(const QString& name);

    const ReportTemplate& m_t;
    const Recordset& m_rows;
    const QHash<QString, QString>& m_params;
    QHash<QString, QString> m_provided;  // picture field -> key field
    QHash<QString, FieldRef> m_fields;
    QHash<QString, Token> m_tokens;
};

}  // namespace lumetra
