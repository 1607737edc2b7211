#pragma once

#include "core/ApplicationContext.h"
#include "records/RecordKindSpec.h"
#include "records/SummaryKindSpec.h"

class QWidget;

namespace lumetra {

class Connection;
class Recordset;
class Report;

// Condolence visits paid to a member (会员慰问记录表).
const RecordKindSpec& condolenceKind();
const SummaryKindSpec& condolenceSummary();

// One row per visit with the visited member's particulars, members of every state; 慰问日期 as
// yyyy-mm-dd text, the period on the visit's day.
BoundQuery QueryCondolenceSummary(const Connection& connection, const SummaryQueryInput& input);

// Fills a loaded report/hzmxb.grf: its title and one centred column per field of rows, in
// order (the long texts wider and wrapping); the rows become the report's detail rows.
void BuildCondolenceSummaryReport(Report& report, const Recordset& rows);
// Runs the statement and previews it through report/hzmxb.grf.
void PrintCondolenceSummary(QWidget* parent, Connection& connection, const BoundQuery& query);

}  // namespace lumetra
