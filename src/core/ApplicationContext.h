#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>

#include "core/MemberListFilter.h"
#include "platform/Connection.h"
#include "platform/Recordset.h"

namespace lumetra {

class ReportDocument;

// The one program-wide state object. Every window reads and writes it directly.
struct ApplicationContext {
    // Operator and unit
    QString currentUserName;
    QString currentUserNumber;
    QString currentDepartment;
    QString unitName;

    // Connection values (plain in memory only) and shared database objects
    QString databaseServer;
    QString databaseUser;
    QString databasePassword;
    QString reportConnectionString;  // describes the main database for prints; holds no password
    Connection* sharedConnection = nullptr;
    Recordset* sharedRecordset = nullptr;
    Connection* financeConnection = nullptr;

    // Fixed catalogues
    QStringList memberTableList;
    QString permissionCatalogue;  // the 36 right names joined by "/"

    // Receipt and print settings
    QString receiptTitle;
    QString receiptIssuer;
    QString stampImagePath;
    int receiptPrintMode = 0;
    bool receiptPreview = false;
    bool stubCopyStamp = false;
    bool accountingCopyStamp = false;
    bool receiptCopyStamp = false;

    // Hand-over values
    QString currentMemberNumber;
    QStringList tickedMemberNumbers;
    QString organisationFilter;
    int hubTabIndex = 0;
    QString hubColumnList;
    MemberListFilter hubListQuery;  // the filter of the hub's last list load (buildMemberListQuery)
    QString listReportTitle;
    int userEditorMode = 0;
    QString selectedUserNumber;
    int memberEditorMode = 0;
    int organisationEditorMode = 0;
    int selectedOrganisationId = 0;
    int optionEditorAddMode = 0;
    int feeEditAddMode = 0;
    int financeEntryMode = 0;
    QString selectedFinanceNumber;
    QString selectedFeeRecordNumber;
    QString importTargetTable;
    QString importKeyField;
    QStringList importExcludedFields;
    QString numberingPrefix;
    QString numberingDatePart;
    int numberingDigits = 0;
    QString dateLiteralQuote;

    // State of single windows
    QStringList loginUserEntries;
    QStringList ledgerTotalColumns;
    QStringList tickedFinanceNumbers;
    QStringList tickedPaymentDetailNumbers;
    // The workbook last chosen in each Excel import window (its format is read from the file).
    QString appendWorkbookConnectionText;
    QString updateWorkbookConnectionText;

    // The connection settings of the shared connection.
    ConnectionTarget connectionTarget() const;
};

ApplicationContext& appContext();
// Empties the context (program exit and tests).
void resetApplicationContext();

// The 36 right names in catalogue order; the 11 member tables.
const QStringList& permissionNames();
const QStringList& memberTableNames();

}  // namespace lumetra
