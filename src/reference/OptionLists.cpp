/*
 * Describes option tables as data and reads and writes them with SQL built from those
 * descriptions. A NamedOptionList is one column of names kept in ID order; a CodedOptionList pairs
 * a code with a name and may carry extra columns. The descriptors are function-local statics, so
 * references to them stay valid while the program runs. Table and column names enter the SQL text
 * through q(), values are bound as parameters, and writes run inside a WriteUnit. A code that the
 * caller leaves empty is generated within the same write that inserts it.
 */
#include "reference/OptionLists.h"

#include "core/WriteUnit.h"
#include "platform/SqlDialect.h"
#include "reference/MemberNumbering.h"
#include "reference/NumberSequence.h"
#include "services/TextFormat.h"

namespace lumetra {

namespace {
// Names of tables and columns cannot be bound as parameters, so they are quoted into the statement
// text.
QString q(const QString& name) {
    return SqlDialect::quote(name);
}

// Rows keep the order they were added in, on both engines, also after a rename.
const QString kRowId = QStringLiteral("\"ID\"");

// The first row that holds the name.
QString firstRowOf(const NamedOptionList& list) {
    // Limits a change to one row when several hold the name: with IDs 4 and 9 it selects 4. When
    // none does, the subquery gives null and no row matches. The condition holds one placeholder,
    // for the name.
    return QStringLiteral("%1 = (SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %1 LIMIT 1)")
        .arg(kRowId, q(list.table), q(list.column));
}
}  // namespace

// The values are positional, so their order must follow the fields of NamedOptionList; the two
// lists below are built the same way.
const NamedOptionList& archiveLocationOptions() {
    static const NamedOptionList l{QStringLiteral("ArchiveLocationOptionsWindow"),
                                   QStringLiteral("档案所在选项设置"),
                                   QStringLiteral("档案所在选项表"),
                                   QStringLiteral("档案所在"),
                                   QStringLiteral("档案所在（去向）"),
                                   QStringLiteral("编辑框_档案所在"),
                                   true};
    return l;
}
const NamedOptionList& evaluationItemOptions() {
    static const NamedOptionList l{QStringLiteral("EvaluationItemOptionsWindow"),
                                   QStringLiteral("考评项目设置"),
                                   QStringLiteral("会员考评项目表"),
                                   QStringLiteral("考评项目"),
                                   QStringLiteral("考评项目"),
                                   QStringLiteral("编辑框_考评项目"),
                                   false};
    return l;
}
const NamedOptionList& inspectionCategoryOptions() {
    static const NamedOptionList l{QStringLiteral("InspectionCategoryOptionsWindow"),
                                   QStringLiteral("考察类别设置"),
                                   QStringLiteral("考察类别表"),
                                   QStringLiteral("考察类别"),
                                   QStringLiteral("考察类别"),
                                   QStringLiteral("编辑框_考察类别"),
                                   false};
    return l;
}

// The names are cleared before the query, so a failure leaves an empty list and not the previous
// content; NamedOptionsWindow relies on this because it ignores the result.
bool ReadNamedOptions(Connection& connection, const NamedOptionList& list, QStringList& names) {
    names.clear();
    Recordset rs;
    if (!connection.query(rs,
                          QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(q(list.column), q(list.table), kRowId),
                          {}, list.table))
        return false;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) names << rs.text(list.column);
    return true;
}

namespace {
// One statement of an option list, a write unit of its own.
ExecResult writeOptions(Connection& c, const QString& sql, const QVariantList& values, RowsChanged rows) {
    // requireRows is called inside the unit, so its verdict on the number of changed rows becomes
    // the unit's result: ExactlyOne for an insert or an update, Any for a delete that may find
    // nothing.
    return WriteUnit(c).run(
        [&](const WriteUnit::Held&) -> WriteResult { return requireRows(c.execute(sql, values), rows); });
}
}  // namespace

// The name is stored as given; trimming and the test for empty text are left to the caller, as in
// NamedOptionsWindow::saveOption.
ExecResult AddNamedOption(Connection& connection, const NamedOptionList& list, const QString& name) {
    return writeOptions(connection, QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(q(list.table), q(list.column)),
                        {name}, RowsChanged::ExactlyOne);
}

// The values follow the placeholders: the new name for SET, then the old name for the subquery.
// Swapped, the statement would search for the new name. ExactlyOne is asked for because a rename
// that finds no row has stored nothing.
ExecResult RenameNamedOption(Connection& connection, const NamedOptionList& list, const QString& name,
                             const QString& newName) {
    return writeOptions(
        connection,
        QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3").arg(q(list.table), q(list.column), firstRowOf(list)),
        {newName, name}, RowsChanged::ExactlyOne);
}

// Removes only the first row of the name, so a name held by two rows is still listed after one
// delete.
ExecResult DeleteNamedOption(Connection& connection, const NamedOptionList& list, const QString& name) {
    // A name removed meanwhile at another workstation leaves nothing to remove: no failure.
    return writeOptions(connection, QStringLiteral("DELETE FROM %1 WHERE %2").arg(q(list.table), firstRowOf(list)),
                        {name}, RowsChanged::Any);
}

// Also the base that the identity and position lists copy, so a change here reaches them for every
// field they do not set themselves, such as the names of the two edit boxes.
const CodedOptionList& memberCategoryOptions() {
    static const CodedOptionList l = [] {
        CodedOptionList o;
        o.windowName = QStringLiteral("MemberCategoryOptionsWindow");
        o.title = QStringLiteral("会员类别选项管理");
        o.table = QStringLiteral("会员类别表");
        o.codeColumn = QStringLiteral("类别编号");
        o.nameColumn = QStringLiteral("类别名称");
        o.prefix = QStringLiteral("HL");
        o.codeBox = QStringLiteral("编辑框_类别号");
        o.codeLabel = QStringLiteral("类别号");
        o.nameBox = QStringLiteral("编辑框_类别名");
        o.nameLabel = QStringLiteral("类别名");
        return o;
    }();
    return l;
}
const CodedOptionList& memberIdentityOptions() {
    static const CodedOptionList l = [] {
        // A copy, so the assignments below leave the category list unchanged.
        CodedOptionList o = memberCategoryOptions();
        o.windowName = QStringLiteral("MemberIdentityOptionsWindow");
        o.title = QStringLiteral("会员当前身份选项管理");
        o.table = QStringLiteral("会员身份选项表");
        o.codeColumn = QStringLiteral("身份编号");
        o.nameColumn = QStringLiteral("身份名称");
        o.prefix = QStringLiteral("S");
        o.codeLabel = QStringLiteral("编号");
        o.nameLabel = QStringLiteral("身份名");
        o.hint = QStringLiteral(
            "【提示】当前身份主要指党员发展流程中的身份名称，如入党申请人、入党积极分子、预备党员、正式党员等。"
            "其他个性化分类可以 党员类别 管理中设置");
        return o;
    }();
    return l;
}
const CodedOptionList& userPositionOptions() {
    static const CodedOptionList l = [] {
        CodedOptionList o = memberCategoryOptions();
        o.windowName = QStringLiteral("UserPositionOptionsWindow");
        o.title = QStringLiteral("用户职位选项管理");
        o.table = QStringLiteral("用户职位选项表");
        o.codeColumn = QStringLiteral("编号");
        o.nameColumn = QStringLiteral("职位名");
        o.prefix = QStringLiteral("Z");
        o.codeLabel = QStringLiteral("编号");
        o.nameLabel = QStringLiteral("职位名");
        // Through extraColumns and extraValues this one setting adds the sort number column to the
        // query, the insert and the update.
        o.extra = CodedOptionList::Extra::SortNumber;
        return o;
    }();
    return l;
}
const CodedOptionList& feeItemOptions() {
    static const CodedOptionList l = [] {
        CodedOptionList o;
        o.windowName = QStringLiteral("FeeItemOptionsWindow");
        o.title = QStringLiteral("会员缴费项目管理");
        o.table = QStringLiteral("会员缴费项目表");
        o.codeColumn = QStringLiteral("项目编号");
        o.nameColumn = QStringLiteral("项目名称");
        o.prefix = QStringLiteral("JF");
        // The least number of digits, not a limit: the seventh code is JF007, and JF999 is
        // followed by JF1000.
        o.width = 3;
        o.codeBox = QStringLiteral("编辑框_项目号");
        o.codeLabel = QStringLiteral("项目编号");
        o.nameBox = QStringLiteral("编辑框_项目名");
        o.nameLabel = QStringLiteral("项目名称");
        // Besides adding the period and standard columns, this turns on the bounds check of the
        // amount in SaveCodedOption.
        o.extra = CodedOptionList::Extra::FeeTerms;
        o.firstColumnWidths[0] = 60;
        o.feeFlag = true;
        return o;
    }();
    return l;
}

const QStringList& feePeriodUnits() {
    static const QStringList units = {QStringLiteral("月份"), QStringLiteral("季度"), QStringLiteral("半年"),
                                      QStringLiteral("周年"), QStringLiteral("周"),   QStringLiteral("日")};
    return units;
}

namespace {
// Columns and values are paired by position only, so the order here must be that of extraValues.
// If just one of them were reordered, the period would be written to the standard's column and the
// reverse. A new kind of extra needs a case in both functions.
QStringList extraColumns(const CodedOptionList& list) {
    switch (list.extra) {
        case CodedOptionList::Extra::SortNumber:
            return {QStringLiteral("排序号")};
        case CodedOptionList::Extra::FeeTerms:
            return {QStringLiteral("缴费周期"), QStringLiteral("缴费标准")};
        case CodedOptionList::Extra::None:
            break;
    }
    return {};
}
QVariantList extraValues(const CodedOptionList& list, const CodedOption& o) {
    switch (list.extra) {
        case CodedOptionList::Extra::SortNumber:
            return {o.sortNumber};
        case CodedOptionList::Extra::FeeTerms:
            return {o.period, o.standard.bound()};
        case CodedOptionList::Extra::None:
            break;
    }
    return {};
}
}  // namespace

// The rows come in the text order of their codes, so beyond the set width the order is no longer
// numeric: JF1000 is listed before JF999.
QString CodedOptionQuery(const CodedOptionList& list) {
    QStringList columns{q(list.codeColumn), q(list.nameColumn)};
    for (const QString& c : extraColumns(list)) columns << q(c);
    return QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
        .arg(columns.join(QStringLiteral(", ")), q(list.table), q(list.codeColumn));
}

// Pass null for codes when only the names are wanted. When given, codes runs parallel to names, so
// the same index belongs to the same row. After a failed query both lists are empty.
bool ReadCodedOptionNames(Connection& connection, Recordset& rs, const CodedOptionList& list, QStringList& names,
                          QStringList* codes) {
    names.clear();
    if (codes) codes->clear();
    const bool ok = connection.query(rs, CodedOptionQuery(list));
    if (ok)
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            names << rs.text(list.nameColumn);
            if (codes) *codes << rs.text(list.codeColumn);
        }
    // Closed after success and failure alike; the caller takes the results from the lists, not
    // from rs.
    rs.close();
    return ok;
}

namespace {
// Counts on from the highest code in the table, over all its rows since no member is set. Gaps
// stay open, but a deleted highest code is given out again: with JF001 to JF005, removing JF003
// leaves JF006 as the next code, while removing JF005 makes JF005 the next one.
NumberSequence optionCodes(Connection& connection, const CodedOptionList& list) {
    return NumberSequence(connection, list.prefix, list.width, {{list.table, list.codeColumn, QString()}});
}
}  // namespace

// Only a preview: nothing is reserved, and another workstation may store the same code before the
// save. A failed read gives nullopt, so it cannot be mistaken for a code.
std::optional<QString> NextOptionCode(Connection& connection, const CodedOptionList& list) {
    const std::optional<QStringList> next = optionCodes(connection, list).next();
    if (!next) return std::nullopt;
    return next->first();
}

// When adding, an empty option.code asks for a generated code and any other is stored as given.
// When updating, option.code finds the row and is itself never changed. storedCode is written only
// after a successful insert, so the caller must not read it after a failure or an update.
ExecResult SaveCodedOption(Connection& connection, const CodedOptionList& list, bool add, const CodedOption& option,
                           QString* storedCode) {
    // Refused before a write unit is started. Lists without fee terms never store the standard, so
    // it is not tested for them.
    if (list.extra == CodedOptionList::Extra::FeeTerms && !option.standard.inBounds())
        return {false, 0, moneyBoundsError()};
    const QStringList extras = extraColumns(list);
    // Name first, then the extras: both statements rely on this order. The insert puts the code in
    // front of these values, the update puts it behind them.
    QVariantList values{option.name};
    values << extraValues(list, option);
    QString sql;
    if (add) {
        QStringList columns{q(list.codeColumn), q(list.nameColumn)};
        for (const QString& c : extras) columns << q(c);
        // One placeholder is made per column, so fee items with code, name, period and standard
        // get VALUES (?, ?, ?, ?).
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(q(list.table), columns.join(QStringLiteral(", ")),
                       QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
        QString code;
        // The table's write lock keeps the codes' read and the insert together.
        const WriteResult r =
            WriteUnit(connection).tables({list.table}).run([&](const WriteUnit::Held&) -> WriteResult {
                // Set inside the body, so a repeated run would start from the caller's code again
                // and not from one generated before.
                code = option.code;
                if (code.isEmpty()) {
                    NumberSequence codes = optionCodes(connection, list);
                    // Without a proposal take() goes straight to the number after the highest. It
                    // needs the table lock held here: without it two workstations could read the
                    // same highest code and both insert its successor.
                    const std::optional<QString> free = codes.take();
                    // Returning the failure from the body skips the insert and hands the reason
                    // for the failed read to the caller.
                    if (!free) return ExecResult{false, 0, codes.error()};
                    code = *free;
                }
                return requireRows(connection.execute(sql, QVariantList{code} + values));
            });
        if (r && storedCode) *storedCode = code;
        return r;
    } else {
        QStringList sets{q(list.nameColumn) + QStringLiteral(" = ?")};
        for (const QString& c : extras) sets << q(c) + QStringLiteral(" = ?");
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                  .arg(q(list.table), sets.join(QStringLiteral(", ")), q(list.codeColumn));
        // The code comes last because its placeholder stands in the WHERE clause. For user
        // positions the values are name, sort number, code.
        values << option.code;
    }
    return writeOptions(connection, sql, values, RowsChanged::ExactlyOne);
}

// Unlike DeleteNamedOption this has no first-row condition: every row with the code is removed.
ExecResult DeleteCodedOption(Connection& connection, const CodedOptionList& list, const QString& code) {
    // A code removed meanwhile at another workstation leaves nothing to remove: no failure.
    return writeOptions(connection,
                        QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(q(list.table), q(list.codeColumn)), {code},
                        RowsChanged::Any);
}

}  // namespace lumetra
