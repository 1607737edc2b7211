#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include "core/MemberScope.h"

namespace lumetra {

class Connection;
class Recordset;
class SqlDialect;

// The fields a custom export offers for a table: its columns less 照片, 删除状态, 会员编号 and 会员ID.
QStringList customExportFields(const QString& table);
// The keyword fields of 会员信息表 the export offers (the names it lacks left out).
QStringList customExportKeywordFields();

struct CustomExportRequest {
    QString table;       // one of the member tables
    QStringList fields;  // chosen, in export order
    bool keyword = false;
    QString keywordField;
    QString keywordText;
    MemberScope scope;
};

// The export statement: 会员编号 of the table, the member's 姓名 as 会员姓名, then each chosen field
// of the table (or, for one it lacks, of 会员信息表), the table left-joined with 会员信息表, inside
// the operator's scope, in 会员编号 order. False with `error` when a field is in neither table.
bool buildCustomExportQuery(const CustomExportRequest& request, const SqlDialect& dialect, QString& sql,
                            QVariantList& params, QString& error);

class CustomExportStore {
public:
    explicit CustomExportStore(Connection& connection) : m_c(connection) {}
    bool read(const CustomExportRequest& request, Recordset& rows, QString& error);

private:
    Connection& m_c;
};

}  // namespace lumetra
