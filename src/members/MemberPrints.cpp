/*
 * Builds and previews the member badges and the personal information sheet, and registers the hub
 * buttons that open them, the roster field picker and the column configuration window. Each build
 * function loads its template first, then supplies data, and returns false when the template or
 * the main query fails; the Print functions around them take the connection and current state from
 * the application context and hand the report to the preview. Badges repeat the hub's last list
 * through the shared query builder, so filters, order and data scope match what the grid showed.
 * Their photos are fetched later, on demand, through a small cache that the report keeps alive.
 */
#include "members/MemberPrints.h"

#include <QHash>
#include <QPointer>
#include <QTabBar>
#include <memory>

#include "core/ApplicationContext.h"
#include "members/MemberColumnWindows.h"
#include "members/MemberHubWindow.h"
#include "members/MemberListQuery.h"
#include "members/MemberTable.h"
#include "platform/Clock.h"
#include "platform/Connection.h"
#include "platform/DateText.h"
#include "platform/Money.h"
#include "platform/NumberText.h"
#include "platform/Recordset.h"
#include "platform/report/Report.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/ReportOutput.h"

namespace lumetra {

namespace {

// Chooses how shownText turns a stored value into the text printed on the sheet.
enum class Shown { Text, Date, Money, Number };

// Pairs a template parameter with the member column that fills it; the two names can differ, as
// with 出生时间 and 出生日期. A null column marks the résumé, which comes from another table.
struct SheetParameter {
    const char* parameter;
    const char* column;
    Shown shown;
};

// The sheet's parameters in the order they are set; 个人简历 is the résumé text.
const SheetParameter kSheet[] = {
    {"姓名", "姓名", Shown::Text},
    {"会员证号", "会员证号", Shown::Text},
    {"曾用名", "曾用名", Shown::Text},
    {"性别", "性别", Shown::Text},
    {"出生时间", "出生日期", Shown::Date},
    {"民族", "民族", Shown::Text},
    {"出生地", "出生地", Shown::Text},
    {"籍贯", "籍贯", Shown::Text},
    {"政治面貌", "政治面貌", Shown::Text},
    {"加入组织时间", "加入组织时间", Shown::Date},
    {"参加工作时间", "参加工作时间", Shown::Date},
    {"加入工会组织时间", "入会时间", Shown::Date},
    {"工作单位", "工作单位", Shown::Text},
    {"身份证号", "身份证号", Shown::Text},
    {"技术职称", "技术职称", Shown::Text},
    {"移动电话", "移动电话", Shown::Text},
    {"单位电话", "单位电话", Shown::Text},
    {"住宅电话", "住宅电话", Shown::Text},
    {"健康状况", "健康状况", Shown::Text},
    {"最后学历", "最后学历", Shown::Text},
    {"最后学位", "最后学位", Shown::Text},
    {"毕业时间", "毕业时间", Shown::Date},
    {"毕业专业", "毕业专业", Shown::Text},
    {"毕业学校", "毕业学校", Shown::Text},
    {"党内职务", "党内职务", Shown::Text},
    {"党内职务级别", "党内职务级别", Shown::Text},
    {"党内任职时间", "党内任职时间", Shown::Date},
    {"行政职务", "行政职务", Shown::Text},
    {"行政职务级别", "行政职务级别", Shown::Text},
    {"行政任职时间", "行政任职时间", Shown::Date},
    {"工会职务", "工会职务", Shown::Text},
    {"工会职务级别", "工会职务级别", Shown::Text},
    {"工会任职时间", "任工会职务时间", Shown::Date},
    {"拟任工会职务", "拟任工会职务", Shown::Text},
    {"拟任工会职务级别", "拟任工会职务级别", Shown::Text},
    {"个人简历", nullptr, Shown::Text},
    {"现居住地", "现居住地", Shown::Text},
    {"邮政编码", "邮政编码", Shown::Text},
    {"家庭年总收入", "家庭年总收入", Shown::Money},
    {"家庭年人均收入", "家庭年人均收入", Shown::Number},
    {"经济状况", "经济状况", Shown::Text},
    {"致困原因", "致困原因", Shown::Text},
};

// A null text value prints as nothing, while a null Number is converted to 0 before it is
// formatted.
QString shownText(const QVariant& v, Shown shown) {
    switch (shown) {
        case Shown::Date:
            // The empty date (1899 or earlier, or "100…") shows as nothing.
            return LongDateText(v);
        case Shown::Money:
            return Money::fromValue(v).text();
        case Shown::Number:
            return NumberText(v.toDouble());
        case Shown::Text:
            break;
    }
    return v.isNull() ? QString() : v.toString();
}

}  // namespace

namespace {
// The photos of the badge rows, read for the member asked and the next ones in print order
// (one statement a page), keeping only those.
class BadgePhotos {
public:
    // Copies the member numbers in print order and remembers the row of each, so a photo asked for
    // by number can be traced to its place and the ones after it. The connection is kept by
    // reference and must outlive this object.
    BadgePhotos(Connection& connection, const Recordset& rows) : m_connection(connection) {
        const int field = rows.fieldIndex(QStringLiteral("会员编号"));
        for (int r = 0; r < rows.recordCount(); ++r) {
            m_numbers << rows.valueAt(r, field).toString();
            m_place.insert(m_numbers.last(), r);
        }
    }
    // A number not held triggers a read starting at its own row. With 40 badges printed in order,
    // rows 0, 16 and 32 cause the three reads; going back to row 5 then reads rows 5 to 20. A
    // number that still has no photo after the read gives empty bytes.
    QByteArray of(const QString& number) {
        if (!m_held.contains(number)) read(m_place.value(number, -1), number);
        return m_held.value(number);
    }

private:
    // Upper limit both for the photos held in memory and for the marks in one IN list.
    static constexpr int kAtOnce = 16;
    void read(int from, const QString& number) {
        // Emptied before the new rows arrive, so two batches are never held together.
        m_held.clear();
        // A number that is not among the rows is read alone. Near the end mid() returns just what
        // is left, 8 numbers from row 32 of 40, and the list is never empty, so IN always has at
        // least one mark.
        const QStringList numbers = from < 0 ? QStringList{number} : m_numbers.mid(from, kAtOnce);
        QVariantList params;
        for (const QString& n : numbers) params << n;
        // Three numbers give "?, ?, ?, ", and cutting the last two characters leaves "?, ?, ?".
        const QString marks = QStringLiteral("?, ").repeated(int(numbers.size())).chopped(2);
        // A failed read prints no photos rather than no badges.
        m_connection.queryBytes(
            QStringLiteral("SELECT \"会员编号\", \"照片\" FROM \"会员信息表\" WHERE \"会员编号\" IN (%1)").arg(marks),
            params, [this](const QString& number, const QByteArray& photo) { m_held.insert(number, photo); });
    }

    Connection& m_connection;
    QStringList m_numbers;
    QHash<QString, int> m_place;
    QHash<QString, QByteArray> m_held;
};
}  // namespace

// Sharing the grid's query builder keeps badges and list in step. 管理人 is switched off because the
// badge has no use for it, whatever the operator may see.
BoundQuery memberBadgeQuery(const MemberListFilter& filter, const SqlDialect& dialect, const QDate& today) {
    return buildMemberListQuery(filter, dialect, today,
                                {QStringLiteral("会员编号"), QStringLiteral("姓名"), QStringLiteral("所属工会")},
                                false);
}

bool buildMemberBadges(Report& report, Connection& connection, const MemberListFilter& filter, const QDate& today) {
    if (!report.load(QStringLiteral("hyz.grf"))) return false;
    if (filter.isEmpty()) {
        // No list was loaded: no badges.
        Recordset none;
        // The empty set still declares the four fields, 照片 as bytes, so the template finds the
        // names it binds to.
        none.reset(
            {QStringLiteral("会员编号"), QStringLiteral("姓名"), QStringLiteral("所属工会"), QStringLiteral("照片")},
            {FieldKind::Text, FieldKind::Text, FieldKind::Text, FieldKind::Bytes}, {});
        report.setRecordset(none);
        return true;
    }
    const BoundQuery q = memberBadgeQuery(filter, connection.dialect(), today);
    // Has to run before the photo cache is made, because the cache takes its member numbers from
    // the report's rows.
    if (!report.setQuery(connection, q.sql, q.params)) return false;
    // Photos are read when their page is painted, a page's worth at a time, so a print of many
    // badges never holds them all.
    auto photos = std::make_shared<BadgePhotos>(connection, report.rows());
    // The callback owns a share of the cache, which therefore lives on after this function
    // returns, for as long as the report keeps the callback.
    report.setPictureSource(QStringLiteral("照片"), QStringLiteral("会员编号"),
                            [photos](const QVariant& number) { return photos->of(number.toString()); });
    return true;
}

// Uses the filter the hub stored in the context, not one built afresh, so the badges follow the
// list as it was loaded. Without a shared connection the report goes to the preview unfilled.
void PrintMemberBadges(QWidget* parent) {
    ApplicationContext& ctx = appContext();
    Report report;
    if (ctx.sharedConnection) buildMemberBadges(report, *ctx.sharedConnection, ctx.hubListQuery, Clock::today());
    ReportOutput::preview(report, parent);
}

// Gives one line per résumé entry: start, 至, end, unit and content, the last two each after a
// full-width comma. An empty result means either no entries or a failed query; a caller that must
// tell them apart passes `error`, which is written only on failure.
QString memberResumeText(Connection& connection, const QString& memberNumber, QString* error) {
    Recordset rows;
    // The record number settles the order of entries that begin on the same day, so repeated
    // prints agree.
    if (!connection.query(
            rows,
            QStringLiteral("SELECT \"起始日期\", \"截止日期\", \"所在单位\", \"经历内容\" FROM \"会员简历表\" "
                           "WHERE \"会员编号\" = ? ORDER BY \"起始日期\", \"记录编号\""),
            {memberNumber})) {
        if (error) *error = connection.lastError();
        return {};
    }
    QStringList lines;
    for (int r = 0; r < rows.recordCount(); ++r)
        lines << LongDateText(rows.valueAt(r, 0)) + QStringLiteral("至") + LongDateText(rows.valueAt(r, 1)) +
                     QStringLiteral("，") + rows.valueAt(r, 2).toString() + QStringLiteral("，") +
                     rows.valueAt(r, 3).toString();
    // Entries are separated by CR LF because the whole résumé goes into a single sheet parameter.
    return lines.join(QStringLiteral("\r\n"));
}

// The member's own data fills parameters and boxes, while the family members form the detail rows.
// The result reports the template and the family query; a member who cannot be read leaves the
// fields without data but does not stop the build.
bool buildPersonalInfoSheet(Report& report, Connection& connection, const QString& memberNumber,
                            const QString& unitName) {
    if (!report.load(QStringLiteral("hyxxb.grf"))) return false;
    // One read supplies all the parameters below and the photo.
    const std::optional<MemberRecord> member = MemberTable(connection).read(memberNumber);
    const QString resume = memberResumeText(connection, memberNumber);
    for (const SheetParameter& p : kSheet) {
        const QString name = QString::fromUtf8(p.parameter);
        if (!p.column) {
            report.setParameter(name, resume);
            continue;
        }
        // Every parameter is set even when there is no member record, an empty value passing
        // through the same formatting as a stored one.
        const QVariant v = member ? member->value(QString::fromUtf8(p.column)) : QVariant();
        report.setParameter(name, shownText(v, p.shown));
    }
    // Straight from the bytes: a member without a photo shows none.
    report.setBoxPictureBytes(QStringLiteral("照片"),
                              member ? member->value(QStringLiteral("照片")).toByteArray() : QByteArray());
    report.setBoxText(QStringLiteral("页脚落款单位"), unitName + QStringLiteral(" 制表"));
    // Family members appear in the order of their record numbers. A member with none still gets a
    // sheet, since an empty result is not a failure.
    return report.setQuery(
        connection,
        QStringLiteral("SELECT \"称谓\", \"姓名\", \"出生时间\", \"民族\", \"政治面貌\", \"文化程度\", "
                       "\"工作单位及职务\" FROM \"家庭成员表\" WHERE \"会员编号\" = ? "
                       "ORDER BY \"记录编号\""),
        {memberNumber});
}

// Asks the database again just before printing, since the member selected in the window may have
// been removed from another workstation meanwhile. The operator has already been told when this
// returns false, so callers simply stop.
bool MemberPrintable(QWidget* parent, Connection& connection, const QString& memberNumber) {
    if (MemberTable(connection).isListed(memberNumber)) return true;
    prompter().information(parent, QStringLiteral("该会员已在其他工作站被删除，未打印！"));
    return false;
}

// The check comes before the report is built, so a removed member opens no preview. Without a
// shared connection both the check and the filling are skipped.
void PrintPersonalInfoSheet(const QString& memberNumber, QWidget* parent) {
    ApplicationContext& ctx = appContext();
    if (ctx.sharedConnection && !MemberPrintable(parent, *ctx.sharedConnection, memberNumber)) return;
    Report report;
    if (ctx.sharedConnection) buildPersonalInfoSheet(report, *ctx.sharedConnection, memberNumber, ctx.unitName);
    ReportOutput::preview(report, parent);
}

// Each key is the name of a hub control and must match it exactly for the button to find its
// action. None of these openers uses the second argument.
void registerMemberPrintHubOpeners(HubOpenerTable& openers) {
    openers.set(QStringLiteral("打印会员证牌"), [](QWidget* parent, bool) { PrintMemberBadges(parent); });
    // The member number is read when the button is pressed, not at registration, so the sheet is
    // for whoever is current at that moment.
    openers.set(QStringLiteral("超级按钮_人个信息表"),
                [](QWidget* parent, bool) { PrintPersonalInfoSheet(appContext().currentMemberNumber, parent); });
    openers.set(QStringLiteral("打印会员名册"), [](QWidget* parent, bool) {
        RosterFieldPickerWindow window(parent);
        Desktop::runModal(window);
    });
    // The configuration window knows the hub only through two callbacks. The guarded pointer is
    // null when the parent is not a hub and becomes null if the hub is destroyed, so both
    // callbacks test it before use.
    openers.set(QStringLiteral("超级按钮_表项配置"), [](QWidget* parent, bool) {
        QPointer<MemberHubWindow> hub = qobject_cast<MemberHubWindow*>(parent);
        // Reads the captions from the live tab bar at each call, so tabs rebuilt in the meantime
        // are seen. With no hub or no bar the list is empty.
        const auto tabs = [hub] {
            QStringList captions;
            if (auto* bar = hub ? hub->findChild<QTabBar*>(QStringLiteral("高级选择夹_会员信息管理")) : nullptr)
                for (int i = 0; i < bar->count(); ++i) captions << bar->tabText(i);
            return captions;
        };
        HubColumnConfigWindow window(
            tabs,
            [hub] {
                if (hub) hub->RefreshMemberHub();
            },
            parent);
        // The window is a local object, so it has to be run modally here; it is destroyed as soon
        // as the opener returns.
        Desktop::runModal(window);
    });
}

}  // namespace lumetra
