/*
 * Turns the member editor's texts into column values and writes them to the database as one unit
 * of work. Both ways of saving begin with columnValues, which refuses a form before any write
 * starts, and then run their statements inside WriteUnit::run, where MemberTable writes the
 * member's row. The row as stored is read back in the same unit into a local copy, which reaches
 * the caller's LoadedRow only after the unit has succeeded. An update also compares the transfer
 * values with those the caller loaded, and carries a difference over to the member's latest
 * transfer record.
 */
#include "members/MemberSave.h"

#include "core/WriteUnit.h"
#include "members/MemberEditorFields.h"
#include "members/MemberTable.h"
#include "platform/Clock.h"
#include "platform/Connection.h"
#include "platform/DateText.h"
#include "platform/EngineRefusal.h"
#include "platform/Money.h"
#include "platform/Recordset.h"
#include "platform/SqlDialect.h"
#include "reference/MemberNumbering.h"
#include "services/TextFormat.h"

namespace lumetra {

namespace {

const QString kPhoto = QStringLiteral("照片");
const QString kDestination = QStringLiteral("去向工会");
const QString kTransferDate = QStringLiteral("转出时间");

MemberSaveResult refused(const QString& message, const QString& column = {}) {
    MemberSaveResult r;
    r.kind = MemberSaveResult::Kind::Refused;
    r.message = message;
    r.column = column;
    return r;
}

// `values` are the columns written, so that a refusal can name the value the engine refused.
MemberSaveResult failed(const QString& error, const QHash<QString, QVariant>& values = {}) {
    MemberSaveResult r;
    r.kind = MemberSaveResult::Kind::Failed;
    // The callback looks up a refused column among the values written; a column not in the map
    // yields an invalid variant.
    r.message = failureText(QStringLiteral("数据保存失败！"), error,
                            [&values](const QString& column) { return Recordset::valueText(values.value(column)); });
    r.error = error;
    return r;
}

// Compares by calendar day: 2017-03-01 00:00 and 2017-03-01 08:30 are the same date. Two dates
// that are both none are equal, whether null or the empty date.
bool sameDate(const QDateTime& loaded, const QDateTime& saved) {
    const bool loadedEmpty = isEmptyDate(loaded), savedEmpty = isEmptyDate(saved);
    if (loadedEmpty || savedEmpty) return loadedEmpty == savedEmpty;
    return loaded.date() == saved.date();
}

// Scans back from the end over ASCII digits, so "ZC20170001" gives 20170001 and "A12B3" gives 3.
// No trailing digits, or a run too long for 64 bits, gives 0, since toLongLong returns 0 when it
// cannot convert.
qint64 trailingNumber(const QString& number) {
    qsizetype start = number.size();
    while (start > 0 && number[start - 1] >= QLatin1Char('0') && number[start - 1] <= QLatin1Char('9')) --start;
    return number.mid(start).toLongLong();
}

}  // namespace

QString latestRecordNumber(const QStringList& numbers) {
    QString best;
    // Below any value trailingNumber can give, so a record number without digits, which counts as
    // 0, is still chosen when it is the only one.
    qint64 bestValue = -1;
    for (const QString& n : numbers) {
        const qint64 v = trailingNumber(n);
        // On equal digits the greater text wins, "B05" over "A5", so the result does not depend on
        // the order of the rows.
        if (v > bestValue || (v == bestValue && n > best)) {
            bestValue = v;
            best = n;
        }
    }
    return best;
}

// The key is the single column 会员编号, which is why the saves pass a list of one number to
// readAfterWrite.
LoadedRow SaveMember::loadedRow() {
    return LoadedRow(QStringLiteral("会员信息表"), {QStringLiteral("会员编号")});
}

bool SaveMember::columnValues(const MemberForm& form, QHash<QString, QVariant>& values, QString& message,
                              QString& column) {
    const QString name = form.texts.value(QStringLiteral("姓名"));
    const QString identity = form.texts.value(QStringLiteral("当前身份"));
    // Trimming serves the test only; the text is stored as typed, spaces included. When both are
    // blank, 姓名 gets the focus.
    if (name.trimmed().isEmpty() || identity.trimmed().isEmpty()) {
        message = QStringLiteral("姓名 和 当前身份 必须填写才能保存！");
        column = name.trimmed().isEmpty() ? QStringLiteral("姓名") : QStringLiteral("当前身份");
        return false;
    }
    // Identities whose text holds "非" are non-members and need no date of joining.
    if (!identity.contains(QStringLiteral("非")) && form.texts.value(QStringLiteral("入会时间")).trimmed().isEmpty()) {
        message = QStringLiteral("当前所编辑处理的人员为会员身份，需填写入会时间！");
        column = QStringLiteral("入会时间");
        return false;
    }
    // A refusal further down leaves the map partly filled, so callers may use it only when the
    // result is true.
    values.clear();
    for (const EditorField& f : memberEditorFields()) {
        const QString text = form.texts.value(f.column);
        switch (f.control) {
            case EditorControl::Date: {
                const TypedDate d = readTypedDate(text);
                if (d.state == TypedDate::State::Invalid) {
                    message = invalidDateMessage(f.label);
                    column = f.column;
                    return false;
                }
                values.insert(f.column, d.storedValue());
                break;
            }
            case EditorControl::Integer:
                // Text that is blank or no whole number is stored as 0 and does not refuse the
                // form.
                values.insert(f.column, text.trimmed().toLongLong());
                break;
            case EditorControl::Money: {
                const TypedMoney amount = readMoneyField(f.label, text);
                if (!amount.ok()) {
                    message = amount.refusal;
                    column = f.column;
                    return false;
                }
                values.insert(f.column, amount.value.bound());
                break;
            }
            case EditorControl::Rate:
                values.insert(f.column, PlainNumber(text));
                break;
            case EditorControl::Check:
                // Any text but an exact "是", a missing one included, becomes "否", so the column
                // receives one of two values.
                values.insert(f.column, text == QStringLiteral("是") ? QStringLiteral("是") : QStringLiteral("否"));
                break;
            default:
                // The box holds "code*name" while the table holds the code, on which
                // MemberTable::read joins the identity options.
                values.insert(f.column, f.column == QStringLiteral("当前身份") ? identityCodeOf(text) : text);
        }
    }
    // Without the key the statement does not mention 照片, so an update keeps the stored photo.
    if (!form.photo.isEmpty()) values.insert(kPhoto, form.photo);
    return true;
}

MemberSaveResult SaveMember::insert(const MemberForm& form, const QString& prefix, const QString& datePart, int digits,
                                    const QString& operatorName, LoadedRow* loaded) {
    QHash<QString, QVariant> values;
    QString message, column;
    if (!columnValues(form, values, message, column)) return refused(message, column);
    // Taken under the table's write lock: another workstation may have saved a member since
    // 新增, and none can store one between this number and the insert.
    QString number;
    LoadedRow stored;
    QString error;
    const WriteResult written =
        WriteUnit(m_c).tables({QStringLiteral("会员信息表")}).run([&](const WriteUnit::Held& held) -> WriteResult {
            // Built inside the unit, so that the number is worked out while the table's lock is
            // held.
            NumberSequence numbers = MemberNumbers(m_c, prefix, datePart, digits);
            const std::optional<QString> taken = numbers.take();
            // `error` stays empty here, so the text reaches the caller through written.error.
            if (!taken) return ExecResult{false, 0, numbers.error()};
            number = *taken;
            if (afterNumberTaken) afterNumberTaken(number);
            // These columns are set after columnValues, so they win over anything the form gave
            // under the same names.
            values.insert(QStringLiteral("会员编号"), number);
            values.insert(QStringLiteral("登记时间"), QDateTime(Clock::today(), QTime(0, 0)));
            values.insert(QStringLiteral("在册状态"), QStringLiteral("在册"));
            values.insert(QStringLiteral("管理人"), operatorName);
            values.insert(QStringLiteral("删除状态"), QString());
            if (!MemberTable(m_c).insert(held, values, &error)) return ExecResult{false, 0, error};
            return LoadedRow::readAfterWrite(m_c, loaded, {number}, stored);
        });
    // Tested first because this failure came from the member's row, and with `values` the message
    // can name the value refused.
    if (!error.isEmpty()) return failed(error, values);
    if (!written) return failed(written.error);
    // Handed over only now, so a failed save leaves the caller's row as it was.
    if (loaded) *loaded = stored;
    MemberSaveResult r;
    r.kind = MemberSaveResult::Kind::Saved;
    r.number = number;
    // The caller passes these back as loadedTransfer on the next update, which then compares with
    // what is stored.
    r.transfer = {values.value(kDestination).toString(), values.value(kTransferDate).toDateTime()};
    return r;
}

MemberSaveResult SaveMember::update(const QString& memberNumber, const MemberForm& form,
                                    const TransferValues& loadedTransfer, LoadedRow* loaded) {
    QHash<QString, QVariant> values;
    QString message, column;
    if (!columnValues(form, values, message, column)) return refused(message, column);
    const TransferValues saved{values.value(kDestination).toString(), values.value(kTransferDate).toDateTime()};
    LoadedRow stored;
    QString error;
    // Another workstation's change since the editor loaded the member is not undone.
    const WriteResult written =
        WriteUnit(m_c)
            .members({memberNumber}, MemberHold::Change)
            .unchanged(loaded)
            .run([&](const WriteUnit::Held& held) -> WriteResult {
                // The member's row goes first; if the transfer record fails after it, the unit
                // fails and this write is undone too.
                if (!MemberTable(m_c).update(held, memberNumber, values, &error)) return ExecResult{false, 0, error};
                // A change in either value rewrites both in the record; when neither changed, the
                // record is not touched, even if it differs from the member's row.
                if (saved.destination != loadedTransfer.destination || !sameDate(loadedTransfer.date, saved.date)) {
                    const QString table = SqlDialect::quote(QStringLiteral("会员转出记录表"));
                    const QString number = SqlDialect::quote(QStringLiteral("会员编号"));
                    const QString record = SqlDialect::quote(QStringLiteral("记录编号"));
                    Recordset rs;
                    if (!m_c.query(rs, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(record, table, number),
                                   {memberNumber}, QStringLiteral("会员转出记录表")))
                        return ExecResult{false, 0, m_c.lastError()};
                    QStringList records;
                    // All the member's numbers are read and compared in code, because the latest
                    // is chosen by its digits and not by text order.
                    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) records << rs.text(QStringLiteral("记录编号"));
                    const QString latest = latestRecordNumber(records);
                    // A member without a transfer record is saved all the same; no record is
                    // created here.
                    if (!latest.isEmpty()) {
                        // The bound values follow the marks: date, destination, member, record.
                        // Writing no row counts as a failure and ends the unit.
                        const ExecResult w = requireRows(
                            m_c.execute(QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ? WHERE %4 = ? AND %5 = ?")
                                            .arg(table, SqlDialect::quote(kTransferDate),
                                                 SqlDialect::quote(QStringLiteral("接收组织名称")), number, record),
                                        {saved.date, saved.destination, memberNumber, latest}),
                            RowsChanged::AtLeastOne);
                        if (!w) return w;
                    }
                }
                return LoadedRow::readAfterWrite(m_c, loaded, {memberNumber}, stored);
            });
    if (!error.isEmpty()) return failed(error, values);
    if (!written.deleted.isEmpty()) {
        // In the recycle bin since the editor loaded it: nothing to reload into the editor.
        MemberSaveResult r = failed(written.error);
        r.message = written.failureMessage(QString());
        r.deletedElsewhere = true;
        return r;
    }
    if (!written) {
        // `error` is empty here, so the unit itself failed or the transfer record did; rowChange
        // tells the editor whether the row was changed or removed elsewhere.
        MemberSaveResult r = failed(written.error);
        // A member purged meanwhile is a row removed since the editor loaded it.
        r.rowChange = written.vanished.isEmpty() ? written.rowChange : RowChange::Removed;
        return r;
    }
    if (loaded) *loaded = stored;
    MemberSaveResult r;
    r.kind = MemberSaveResult::Kind::Saved;
    r.number = memberNumber;
    r.transfer = saved;
    return r;
}

}  // namespace lumetra
