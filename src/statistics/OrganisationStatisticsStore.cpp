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
// `seenValues`: the distinct non-empty texts the attribute's column holds.
bool columnsOf(Connection& c, Recordset& rs, const QString& attribute, const QSet<QString>& seenValues,
               QList<CountColumn>& out) {
    auto equalTo = [](const QString& text) {
        return [text](const QVariant& v) { return !v.isNull() && textOf(v) == text; };
    };
    if (attribute == QStringLiteral("性别")) {
        out << CountColumn{QStringLiteral("男性人数"), equalTo(QStringLiteral("男"))}
            << CountColumn{QStringLiteral("女性人数"), equalTo(QStringLiteral("女"))};
    } else if (attribute == QStringLiteral("当前身份")) {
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
        QStringList values(seenValues.begin(), seenValues.end());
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

    // One grouped read of the member rows for the total and every ticked attribute; the counts of
    // each group are then added to its node's line under every column its values count in.
    QStringList ticked;
    for (const QString& attribute : organisationStatisticsAttributes())
        if (request.attributes.contains(attribute)) ticked << attribute;
    QStringList selected{q("所属工会")};
    for (const QString& attribute : ticked) selected << SqlDialect::quote(memberColumnOf(attribute));
    // The embedded engine would group through the index on 所属工会, visiting the rows in its order;
    // one scan and a sort of the grouped columns is several times faster there.
    QStringList grouped = selected;
    if (m_connection.engine() == Engine::Embedded)
        for (QString& column : grouped) column.prepend(QLatin1Char('+'));
    if (!m_connection.query(rs, QStringLiteral("SELECT %1, COUNT(%2) FROM %3 GROUP BY %4")
                                    .arg(selected.join(QStringLiteral(", ")), q("会员编号"), q("会员信息表"),
                                         grouped.join(QStringLiteral(", ")))))
        return false;
    const int countField = int(ticked.size()) + 1;

    QStringList titles{QStringLiteral("工会机构"), QStringLiteral("总人数")};
    // Per ticked attribute: where its columns start among the counts, and the columns themselves.
    QList<qsizetype> firstOf;
    QList<QList<CountColumn>> columnsOfAttribute;
    for (qsizetype a = 0; a < ticked.size(); ++a) {
        QSet<QString> seen;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            const QString text = textOf(rs.value(int(a) + 1));
            if (!text.isEmpty()) seen.insert(text);
        }
        QList<CountColumn> columns;
        Recordset options;
        if (!columnsOf(m_connection, options, ticked[a], seen, columns)) return false;
        firstOf << titles.size() - 1;
        for (const CountColumn& c : columns) titles << c.title;
        columnsOfAttribute << columns;
    }
    QList<QList<qint64>> counts(nodes.size(), QList<qint64>(titles.size() - 1, 0));
    // The columns a value counts in, worked out once per distinct value of each attribute.
    QList<QHash<QString, QList<qsizetype>>> matchesOf(ticked.size());
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const int node = nodeOfPath.value(textOf(rs.value(0)), -1);
        if (node < 0) continue;
        const qint64 n = rs.value(countField).toLongLong();
        for (int at : lineOf[node]) counts[at][0] += n;
        for (qsizetype a = 0; a < ticked.size(); ++a) {
            const QVariant value = rs.value(int(a) + 1);
            const QString key = value.isNull() ? QString() : QLatin1Char('=') + textOf(value);
            auto it = matchesOf[a].constFind(key);
            if (it == matchesOf[a].constEnd()) {
                QList<qsizetype> matches;
                for (qsizetype j = 0; j < columnsOfAttribute[a].size(); ++j)
                    if (columnsOfAttribute[a][j].counts(value)) matches << firstOf[a] + j;
                it = matchesOf[a].insert(key, matches);
            }
            for (const qsizetype column : *it)
                for (int at : lineOf[node]) counts[at][column] += n;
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
