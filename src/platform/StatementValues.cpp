#include "platform/StatementValues.h"

#include <QDateTime>

namespace lumetra {

bool isNullValue(const QVariant& v) {
    if (v.isNull()) return true;
    switch (v.typeId()) {
        case QMetaType::QString:
            return v.toString().isNull();
        case QMetaType::QByteArray:
            return v.toByteArray().isNull();
        case QMetaType::QDateTime:
            return v.toDateTime().isNull();
        case QMetaType::QDate:
            return v.toDate().isNull();
        case QMetaType::QTime:
            return v.toTime().isNull();
        default:
            return false;
    }
}

bool addRowsAffected(ExecResult& r, int n, bool requireOne) {
    if (requireOne && n != 1) {
        r.error = QStringLiteral("%1 rows affected where one was expected").arg(n);
        return false;
    }
    r.rowsAffected += n;
    return true;
}

}  // namespace lumetra
