#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

#include "core/WriteUnit.h"
#include "platform/Connection.h"

namespace lumetra {

// One row of 会员信息表, read or written by column name. Dates are QDateTime values (the
// stored empty date 1899-12-30 included), photos bytes.
struct MemberRecord {
    QHash<QString, QVariant> values;
    QString identityName;  // 身份名称 of the row's 当前身份; empty when the code names no identity

    QVariant value(const QString& column) const { return values.value(column); }
    QString text(const QString& column) const { return values.value(column).toString(); }

    QString number() const;            // 会员编号
    QString registerState() const;     // 在册状态: "在册", "转出" or "亡故"
    bool isDeleted() const;            // 删除状态 is "已删除"
    QString organisationPath() const;  // 所属工会
    QString identityCode() const;      // 当前身份
};

// How restoring members to the register ended.
struct RestoreOutcome {
    enum Result { Restored, Refused, Failed };
    Result result = Failed;
    QString missingRight;  // Refused: the right a ticked member's state asks for
    QString error;         // Failed: what went wrong
};

// Access to 会员信息表 on one connection. Every value is bound; column names come from the
// catalogue. Writes on a list of members run in one transaction and succeed only when every
// member's row was written (one row each); otherwise nothing changes.
class MemberTable {
public:
    explicit MemberTable(Connection& connection) : m_c(connection) {}

    // The whole row of the member with that number, with its identity name.
    std::optional<MemberRecord> read(const QString& memberNumber) const;
    bool exists(const QString& memberNumber) const;
    // The member has a row and is not in the recycle bin (as the member lists show him); false
    // also when the read fails.
    bool isListed(const QString& memberNumber) const;
    // 身份名称 of an identity code of 会员身份选项表; empty for an unknown code.
    QString identityName(const QString& identityCode) const;

    // Inserts one row from column -> value, inside the caller's write unit. Refused (false,
    // nothing written) when a name is no column of the table, names 会员ID (the engine numbers
    // rows) or 会员编号 is empty.
    bool insert(const WriteUnit::Held& held, const QHash<QString, QVariant>& values, QString* error = nullptr);
    // The same as a write unit of its own.
    bool insert(const QHash<QString, QVariant>& values, QString* error = nullptr);
    // Sets the given columns of the member's row, inside the caller's write unit; succeeds only
    // when exactly that one row was written. Refused like insert for a name that is no column,
    // and for 会员ID and 会员编号.
    bool update(const WriteUnit::Held& held, const QString& memberNumber, const QHash<QString, QVariant>& values,
                QString* error = nullptr);

    // Sets the same columns of every member's row, in one transaction: each row must be written
    // (one row each), otherwise nothing changes. Refused like update for a name that is no
    // column. `progress` hears how many members are done, now and then and at the end.
    bool setColumns(const QStringList& memberNumbers, const QHash<QString, QVariant>& values,
                    const std::function<void(int done, int total)>& progress = {}, QString* error = nullptr);

    // 删除状态 := "已删除". This and every other write of these rows but undelete refuses a member
    // already in the recycle bin.
    bool softDelete(const QStringList& memberNumbers, QString* error = nullptr);
    // 在册状态 := "在册" for every member, in one transaction. Each member's own state, read
    // inside it, decides the right asked (`holds`) and what is emptied: a deceased member needs
    // 亡故管理 and loses 亡故原因, a transferred one needs 转出登记 and loses 去向工会; 亡故时间
    // and 转出时间 stay. One refusal or failure changes nobody.
    RestoreOutcome restoreToRegister(const QStringList& memberNumbers,
                                     const std::function<bool(const QString& right)>& holds);
    // Out of the recycle bin: 删除状态 := "".
    bool undelete(const QStringList& memberNumbers, QString* error = nullptr);

private:
    enum class InRecycleBin { Refused, BroughtBack };
    bool updateEach(const QStringList& memberNumbers, const QString& assignments, const QVariantList& values,
                    QString* error, const std::function<void(int, int)>& progress = {},
                    InRecycleBin inBin = InRecycleBin::Refused);

    Connection& m_c;
};

}  // namespace lumetra
