#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "core/ApplicationContext.h"
#include "records/SummaryQuery.h"
#include "services/GridFill.h"

class QWidget;

namespace lumetra {

class Connection;

// Everything the summary window of one record kind needs.
struct SummaryKindSpec {
    QString windowName;
    QString title;
    QStringList keywordColumns;  // 组合框_查询字段, first shown at first
    QStringList dateColumns;     // 组合框_日期类别
    QString dateColumn;          // shown at first
    QStringList totals;          // total column titles of the grid
    GridTotals totalsPrecision = GridTotals::Cents;
    bool rerunOnResize = false;
    // Result fields the statement gives as day text (yyyy-mm-dd), kept as that text.
    QStringList dayTextFields;
    std::function<BoundQuery(const Connection& connection, const SummaryQueryInput& input)> build;
    // In place of build: a statement with positional columns, whose names and totals it gives.
    std::function<PositionalSummary(Connection& connection, const SummaryQueryInput& input)> buildPositional;
    // Prints the statement last run.
    std::function<void(QWidget* parent, Connection& connection, const BoundQuery& query)> print;
};

// The identity items of 组合框_显示条件; the first means every identity.
const QStringList& summaryIdentityItems();

}  // namespace lumetra
