#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/Connection.h"
#include "platform/Money.h"

namespace lumetra {

// An option list whose rows are just names (one text column, no key): the name is the value.
struct NamedOptionList {
    QString windowName;  // object name of the window
    QString title;
    QString table;
    QString column;
    QString groupCaption;  // caption of the group around the list
    QString editBox;       // object name of the edit box
    // Browse and edit states with a 修改 button, the last item chosen after each refill,
    // and a reconnect of the main database when the window opens.
    bool browseStates = false;
    // The database that holds the table: the main one or the finance file.
    enum class Database { Main, Finance };
    Database database = Database::Main;
    // With browse states: whether a refill chooses the last item (else none is chosen).
    bool chooseLastAfterRefill = true;
};

const NamedOptionList& archiveLocationOptions();
const NamedOptionList& evaluationItemOptions();
const NamedOptionList& inspectionCategoryOptions();

// The names in the table's own row order.
bool ReadNamedOptions(Connection& connection, const NamedOptionList& list, QStringList& names);
ExecResult AddNamedOption(Connection& connection, const NamedOptionList& list, const QString& name);
// Renames / deletes the first row that holds `name` (a delete finding none is no failure).
ExecResult RenameNamedOption(Connection& connection, const NamedOptionList& list, const QString& name,
                             const QString& newName);
ExecResult DeleteNamedOption(Connection& connection, const NamedOptionList& list, const QString& name);

// An option list whose rows carry a generated code beside the name.
struct CodedOptionList {
    enum class Extra { None, SortNumber, FeeTerms };
    QString windowName;
    QString title;
    QString table;
    QString codeColumn;
    QString nameColumn;
    QString prefix;  // the code is the prefix and `width` digits
    int width = 2;
    QString codeBox;
    QString codeLabel;
    QString nameBox;
    QString nameLabel;
    Extra extra = Extra::None;
    int firstColumnWidths[2] = {40, 100};  // grid columns 0 and 1
    QString hint;                          // shown under the edit area when not empty
    bool feeFlag = false;                  // add flag kept in feeEditAddMode, else optionEditorAddMode
};

const CodedOptionList& memberCategoryOptions();
const CodedOptionList& memberIdentityOptions();
const CodedOptionList& userPositionOptions();
const CodedOptionList& feeItemOptions();

// The periods a fee standard may refer to; the first is the initial choice.
const QStringList& feePeriodUnits();

// The grid's statement: code, name and the further fields, in code order.
QString CodedOptionQuery(const CodedOptionList& list);
// The names of a coded list in code order (and their codes, when asked for).
bool ReadCodedOptionNames(Connection& connection, Recordset& rs, const CodedOptionList& list, QStringList& names,
                          QStringList* codes = nullptr);
// The prefix followed by one more than the highest number among the codes of that form,
// padded to the width and never cut; none when the codes cannot be read.
std::optional<QString> NextOptionCode(Connection& connection, const CodedOptionList& list);

// What the edit area holds.
struct CodedOption {
    QString code;
    QString name;
    int sortNumber = 0;  // 排序号
    QString period;      // 缴费周期
    Money standard;      // 缴费标准
};
// Inserts the row (add) or updates the row of that code; a success changed exactly one row (a
// code another row holds fails). A new row without a code (none could be proposed) takes the
// next inside the save (`storedCode`), and a failed read of the codes fails it with its reason.
ExecResult SaveCodedOption(Connection& connection, const CodedOptionList& list, bool add, const CodedOption& option,
                           QString* storedCode = nullptr);
// Deletes the rows of that code; finding none is no failure.
ExecResult DeleteCodedOption(Connection& connection, const CodedOptionList& list, const QString& code);

}  // namespace lumetra
