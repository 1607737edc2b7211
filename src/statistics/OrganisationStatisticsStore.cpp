#include "statistics/OrganisationStatisticsStore.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <functional>

#include "core/MemberScope.h"
#include "platform/Connection.h"
#include "platform/Recordset.h"
#include "platform/SqlDialect.h"
#include "reference/OrganisationTree.h"

namespace lumetra {

namespace {

QString q(const char* name) {
    return SqlDialect::quote(QString::fromUtf8(name));
}

const QStringList kValueAttributes{QStringLiteral("政治面貌"), QStringLiteral("最后学历"), QStringLiteral("最后学位"),
                                   QStringLiteral("毕业专业"), QStringLiteral("教育类别"), QStringLiteral("民族")};

// One count column: its title and whether a member's attribute value counts in it.
struct CountColumn {
    QString title;
    std::function<bool(const QVariant&)> counts;
};

QString textOf(const QVariant& v) {
    return v.isNull() ? QString() : Recordset::valueText(v);
}

// The columns of one attribute; false when its value list cannot be read.
bool columnsOf(Connection& c, const QString& attribute, const QList<QVariant>& seenValues, QList<CountColumn>& out) {
    auto equalTo = [](const QString& text) {
        return [text](const QVariant& v) { return !v.isNull() && textOf(v) == text; };
    };
    if (attribute == QStringLiteral("性别")) {
        out << CountColumn{QStringLiteral("男性人数"), equalTo(QStringLiteral("男"))}
            << CountColumn{QStringLiteral("女性人数"), equalTo(QStringLiteral("女"))};
    } else if (attribute == QStringLiteral("当前身份")) {
        Recordset rs;
        if (!c.query(rs, QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %4")
                             .arg(q("身份编号"), q("身份名称"), q("会员身份选项表"), q("身份ID"))))
            return false;
        QHash<QString, QSet<QString>> codesOf;  // 身份名称 -> its 身份编号 values
        QStringList titles;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            const QString name = rs.text(QStringLiteral("身份名称"));
            if (name.isEmpty()) continue;
            codesOf[name].insert(rs.text(QStringLiteral("身份编号")));
            titles << name;
        }
        for (const QString& name : titles) {
            const QSet<QString> codes = codesOf.value(name);
            out << CountColumn{name, [codes](const QVariant& v) { return !v.isNull() && codes.contains(textOf(v)); }};
        }
    } else if (attribute == QStringLiteral("会员类别")) {
        Recordset rs;
        if (!c.query(rs,
                     QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(q("类别名称"), q("会员类别表"), q("类别ID"))))
            return false;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            const QString name = rs.text(QStringLiteral("类别名称"));
            if (name.isEmpty()) continue;
            // A member's categories are whole names joined by "\".
            out << CountColumn{name,
                               [name](const QVariant& v) { return textOf(v).split(QLatin1Char('\\')).contains(name); }};
        }
    } else if (kValueAttributes.contains(attribute)) {
        QStringList values;
        for (const QVariant& v : seenValues) {
            const QString text = textOf(v);
            if (!text.isEmpty() && !values.contains(text)) values << text;
        }
        std::sort(values.begin(), values.end());
        for (const QString& value : values) out << CountColumn{value, equalTo(value)};
    } else if (attribute == QStringLiteral("职工代表")) {
        out << CountColumn{QStringLiteral("职工代表数"), equalTo(QStringLiteral("是"))};
    } else if (attribute == QStringLiteral("工会干部")) {
        out << CountColumn{QStringLiteral("工会干部数"), [](const QVariant& v) { return !textOf(v).isEmpty(); }};
    }
    return true;
}

// The column of 会员信息表 an attribute reads.
QString memberColumnOf(const QString& attribute) {
    if (attribute == QStringLiteral("职工代表")) return QStringLiteral("是否职工代表");
    if (attribute == QStringLiteral("工会干部")) return QStringLiteral("工会职务");
    return attribute;
}

bool inBranch(const QString& treeCode, const QString& branch) {
    return branch.isEmpty() || treeCode == branch || treeCode.startsWith(branch + QLatin1Char('>'));
}

}  // namespace

const QStringList& organisationStatisticsAttributes() {
    static const QStringList list{QStringLiteral("性别"),     QStringLiteral("当前身份"), QStringLiteral("会员类别"),
                                  QStringLiteral("政治面貌"), QStringLiteral("最后学历"), QStringLiteral("最后学位"),
                                  QStringLiteral("毕业专业"), QStringLiteral("教育类别"), QStringLiteral("民族"),
                                  QStringLiteral("职工代表"), QStringLiteral("工会干部")};
    return list;
}

bool OrganisationStatisticsStore::build(const OrganisationStatisticsRequest& request, Recordset& table) {
    table.close();
    Recordset rs;
    QList<Organisation> organisations;
    if (!ReadOrganisations(m_connection, rs, organisations)) return false;

    QList<OrganisationNode> nodes;
    for (const Organisation& o : organisations) nodes << OrganisationNode{o.id, o.parentId, o.name};
    const QStringList paths = organisationPaths(nodes);
    QHash<QString, int> nodeOfPath;
    for (int i = paths.size() - 1; i >= 0; --i) nodeOfPath.insert(paths[i], i);
    QHash<int, int> firstOfId;
    for (int i = nodes.size() - 1; i >= 0; --i) firstOfId.insert(nodes[i].id, i);
    // Each node with its ancestors, the node first.
    QList<QList<int>> lineOf(nodes.size());
    for (int i = 0; i < nodes.size(); ++i) {
        for (int at = i; at >= 0 && !lineOf[i].contains(at);) {
            lineOf[i] << at;
            at = nodes[at].parentId == 0 ? -1 : firstOfId.value(nodes[at].parentId, -1);
        }
    }

    QStringList titles{QStringLiteral("工会机构"), QStringLiteral("总人数")};
    QList<QList<qint64>> counts(nodes.size(), QList<qint64>(1, 0));
    const QString member = q("会员信息表");
    const QString path = q("所属工会");
    const QString number = q("会员编号");
    if (!m_connection.query(rs, QStringLiteral("SELECT %1, COUNT(%2) FROM %3 GROUP BY %1").arg(path, number, member)))
        return false;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const int node = nodeOfPath.value(textOf(rs.value(0)), -1);
        if (node < 0) continue;
        for (int at : lineOf[node]) counts[at][0] += rs.value(1).toLongLong();
    }

    for (const QString& attribute : organisationStatisticsAttributes()) {
        if (!request.attributes.contains(attribute)) continue;
        const QString column = SqlDialect::quote(memberColumnOf(attribute));
        if (!m_connection.query(
                rs,
                QStringLiteral("SELECT %1, %2, COUNT(%3) FROM %4 GROUP BY %1, %2").arg(path, column, number, member)))
            return false;
        QList<QVariant> seen;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) seen << rs.value(1);
        QList<CountColumn> columns;
        if (!columnsOf(m_connection, attribute, seen, columns)) return false;
        const qsizetype first = titles.size() - 1;
        for (const CountColumn& c : columns) titles << c.title;
        for (auto& row : counts) row.resize(titles.size() - 1, 0);
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            const int node = nodeOfPath.value(textOf(rs.value(0)), -1);
            if (node < 0) continue;
            const qint64 n = rs.value(2).toLongLong();
            for (qsizetype j = 0; j < columns.size(); ++j) {
                if (!columns[j].counts(rs.value(1))) continue;
                for (int at : lineOf[node]) counts[at][first + j] += n;
            }
        }
    }

    QList<QList<QVariant>> rows;
    for (int i = 0; i < nodes.size(); ++i) {
        const QString& code = organisations[i].treeCode;
        if (!inBranch(code, request.branch)) continue;
        const int depth = qMax<int>(0, int(code.count(QLatin1Char('>'))) - 1);
        QList<QVariant> row{QString(depth, QLatin1Char('>')) + nodes[i].name};
        for (qint64 n : counts[i]) row << n;
        rows << row;
    }
    QList<FieldKind> kinds(titles.size(), FieldKind::Integer);
    kinds[0] = FieldKind::Text;
    table.reset(titles, kinds, rows);
    return true;
}

}  // namespace lumetra
