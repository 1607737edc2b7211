/*
 * Tells which bound values count as NULL and adds up changed rows under the caller's rule for each
 * row.
 */
#include "platform/StatementValues.h"

#include <QDateTime>

namespace lumetra {

bool isNullValue(const QVariant& v) {
    if (v.isNull()) return true;
    // QVariant::isNull does not look inside the value in Qt 6, so a null string or date in a
    // variant is found only by asking the value itself.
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

bool addRowsAffected(ExecResult& r, int n, RowsChanged each) {
    if (!changedAsAsked(n, each)) {
        r.error = QStringLiteral("%1 rows affected where %2 expected")
                      .arg(n)
                      .arg(each == RowsChanged::ExactlyOne ? QStringLiteral("one was") : QStringLiteral("some were"));
        return false;
    }
    r.rowsAffected += n;
    return true;
}

}  // namespace lumetra
