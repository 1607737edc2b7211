#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "platform/Connection.h"

namespace lumetra {

// The recycle bin of the member register: the members whose 删除状态 is "已删除".
class DeletedMembersStore {
public:
    explicit DeletedMembersStore(Connection& connection) : m_c(connection) {}

    // The fields the bin searches by; every one a column of 会员信息表.
    static const QStringList& searchFields();
    // The tables whose rows of a member a purge deletes with it: the fourteen record tables and
    // the dues preset. Payments and fees are the union's accounts and stay.
    static const QStringList& purgedTables();

    // The listed columns of every deleted member, by 会员编号; with a field, only those whose
    // field holds the keyword (already escaped for LIKE). A field not offered is refused.
    bool list(Recordset& rs, const QString& field = {}, const QString& escapedKeyword = {});

    // Deletes the deleted members and their rows of purgedTables() in one transaction and logs
    // each number in 已删除会员编号表. A member that is gone or no longer deleted fails it all.
    // After the commit the attachment files the deleted post rows name directly in data/rzfj
    // leave it, unless another post row still names the file.
    ExecResult purge(const QStringList& memberNumbers, const QString& operatorName, const QDateTime& at);

private:
    void removeAttachments(const QStringList& relativePaths);

    Connection& m_c;
};

// The file in data/rzfj that an attachment path names ("\data\rzfj\RZ0001批字3号.pdf"): only
// its last part counts; empty when that is no plain file name.
QString AttachmentFile(const QString& relativePath);
// The same when the path names the file directly in data/rzfj ("\data\rzfj\x.pdf",
// "data/rzfj/x.pdf"); empty for any other path.
QString AttachmentFileInFolder(const QString& relativePath);

}  // namespace lumetra
