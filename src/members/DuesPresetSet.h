#pragma once

#include <QString>

namespace lumetra {

// Dues presets are kept per operator: a run of the preset window replaces the rows of its
// operator (会费预交信息表.操作员) and those written before presets named one, so two
// workstations never replace or read each other's set.

// The condition that keeps the rows of an operator's set, on the preset table's columns as
// `alias` (empty: unqualified) names them; it binds the operator's name once.
QString duesPresetSetCondition(const QString& alias = {});

}  // namespace lumetra
