#pragma once

#include "core/ApplicationContext.h"
#include "records/RecordKindSpec.h"
#include "records/SummaryKindSpec.h"

class QWidget;

namespace lumetra {

class Connection;

// Attendance: late arrivals, early departures, absences and leave of a member (考勤记录表).
const RecordKindSpec& attendanceKind();
const SummaryKindSpec& attendanceSummary();

// Registered members with attendance rows and the sums of 次数 of the six types; in the period
// modes only the rows of the period count and list a member.
BoundQuery BuildAttendanceSummaryQuery(const Connection& connection, const SummaryQueryInput& input);
// The last statement through report/kqhzb.grf.
void PrintAttendanceSummary(QWidget* parent, Connection& connection, const BoundQuery& query);

}  // namespace lumetra
