#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "platform/xlsx/WorkbookReader.h"

namespace lumetra {

class Connection;

// What one import run writes: workbook column titles[i] feeds target field fields[i].
struct ImportRunSpec {
    QString sheet;        // as the refusals name it
    int firstColumn = 1;  // the sheet column of the range's first (A = 1)
    QString table;
    QStringList fields;
    QStringList titles;
    bool autoNumber = false;     // the first value is a new number, its cells never read
    bool memberNumbers = false;  // that number is a member number (else the table's record number)
    // Insert-or-update: a row whose condition value the condition field holds is updated.
    bool insertOrUpdate = false;
    QString conditionField;
    QString conditionTitle;
    bool conditionInteger = false;  // compared as whole numbers, not as texts
};

struct ImportRunResult {
    enum class Outcome { Done, Refused, Failed, Cancelled };
    Outcome outcome = Outcome::Refused;
    QString message;  // why nothing was written; empty when done
    QStringList log;  // one line per inserted row or updated field, in row order (the last ones)
    int inserted = 0;
    int updated = 0;
    QStringList memberNumbers;  // 会员编号 of the rows written; empty when over a thousand (any members)
};

// Runs an import in named steps (ImportRowReader reads and checks the rows, ImportConditions
// resolves their conditions, ImportNumbering numbers the new ones, ImportBatchWriter writes them
// and logs them), a step of rows at a time, all in one transaction: every row is written, or
// none (a row that cannot be converted, a refusal of the engine, a cancel). `progress` (rows
// written, rows) is called after each step; false cancels.
class ExcelImportStore {
public:
    explicit ExcelImportStore(Connection& connection) : m_c(connection) {}
    ImportRunResult run(const ImportRunSpec& spec, const WorkbookTable& rows,
                        const std::function<bool(int, int)>& progress = {});

private:
    Connection& m_c;
};

}  // namespace lumetra
