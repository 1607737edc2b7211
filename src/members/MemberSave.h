#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

#include "platform/LoadedRow.h"

namespace lumetra {

// The member editor's form as the save reads it: every editor column's text as its control
// holds it (当前身份 the whole item "code*name", 是否职工代表 "是" or "否", dates as typed).
struct MemberForm {
    QHash<QString, QString> texts;
    QByteArray photo;  // a chosen photo's bytes; empty leaves 照片 as it is
};

// 去向工会 and 转出时间 as loaded with the member (or as last saved in the window).
struct TransferValues {
    QString destination;
    QDateTime date;  // the stored value; null or the empty date for none
};

struct MemberSaveResult {
    enum class Kind { Saved, Refused, Failed };
    Kind kind = Kind::Failed;
    QString message;          // refusal or failure text; empty when saved
    QString column;           // the refused column, for the focus
    QString number;           // the saved member's number
    TransferValues transfer;  // the saved 去向工会 and 转出时间
    QString error;            // the engine's text of a failure
    // Failed because another workstation changed or removed the member since it was loaded.
    RowChange rowChange = RowChange::None;
    // Failed because another workstation moved the member to the recycle bin meanwhile.
    bool deletedElsewhere = false;
    bool saved() const { return kind == Kind::Saved; }
};

// Saves the member editor's form into 会员信息表: a new member under a number taken inside the
// transaction, or an update of the member shown, with the photo in the same statement and, for
// an update that changed 去向工会 or 转出时间, the member's latest transfer record; all in one
// transaction. A refusal writes nothing; a failure rolls everything back. With `loaded`, an
// update writes only while the member's row is still the one loaded there, and every successful
// save leaves there the row as stored.
class SaveMember {
public:
    explicit SaveMember(Connection& connection) : m_c(connection) {}

    // The member's row as the editor loads it, for the check of an update.
    static LoadedRow loadedRow();

    // The refusal of a form (message, column) or, when there is none, its column values.
    static bool columnValues(const MemberForm& form, QHash<QString, QVariant>& values, QString& message,
                             QString& column);

    MemberSaveResult insert(const MemberForm& form, const QString& prefix, const QString& datePart, int digits,
                            const QString& operatorName, LoadedRow* loaded = nullptr);
    MemberSaveResult update(const QString& memberNumber, const MemberForm& form, const TransferValues& loadedTransfer,
                            LoadedRow* loaded = nullptr);

    // Run inside the insert's transaction right after the number was taken (tests).
    std::function<void(const QString& number)> afterNumberTaken;

private:
    Connection& m_c;
};

// The record number with the numerically highest digits among `numbers` (its trailing digit
// run; "ZC20170001" over "ZC20169999"); empty for none.
QString latestRecordNumber(const QStringList& numbers);

}  // namespace lumetra
