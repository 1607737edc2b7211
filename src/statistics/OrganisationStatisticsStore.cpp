/*
 * Counts members per organisation for the ticked attributes and returns the result as a table. It
 * resolves organisation paths to nodes and their ancestors, then makes one pass over the member
 * rows, tallying per distinct path and distinct attribute value. Only then are the count columns
 * worked out, so a column's condition is tested once per distinct value and not once per member.
 * The tallies are added to each node and its ancestors, and the branch filter comes last, choosing
 * which rows are output without changing their numbers.
 */
#include "statistics/OrganisationStatisticsStore.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/MemberScope.h"
#include "members/RecycleBin.h"
#include "platform/Connection.h"
#include "platform/Recordset.h"
#include "platform/SqlDialect.h"
#include "reference/OrganisationTree.h"

namespace lumetra {

namespace {

QString q(const char* name) {
    return SqlDialect::quote(QString::fromUtf8(name));
}

// These attributes take their columns from the values members hold, not from an option table, so a
// value nobody holds gets no column.
const QStringList kValueAttributes{QStringLiteral("政治面貌"), QStringLiteral("最后学历"), QStringLiteral("最后学位"),
                                   QStringLiteral("毕业专业"), QStringLiteral("教育类别"), QStringLiteral("民族")};

// One count column: its title and whether a member's attribute value counts in it.
struct CountColumn {
    QString title;
    // Must judge a value by its text alone: values whose text has the same bytes share one entry,
    // and the answer for that entry is used for all of them.
    std::function<bool(const QVariant&)> counts;
};

// Hashes a member's text by its bytes, looked up by a view of them.
struct ByteHash {
    using is_transparent = void;
    // A std::string and a view of the same bytes hash alike, which lets the map be searched by a
    // view without building a string for each member.
    size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>{}(bytes); }
};

// Null and empty both come out as an empty string, so callers that treat them differently must
// test for null themselves.
QString textOf(const QVariant& v) {
    return v.isNull() ? QString() : Recordset::valueText(v);
}

// The columns of one attribute; false when its value list cannot be read.
// `seenValues`: the distinct non-empty texts the attribute's column holds.
bool columnsOf(Connection& c, Recordset& rs, const QString& attribute, const QSet<QString>& seenValues,
               QList<CountColumn>& out) {
    // The text is captured by value because the condition is kept in a column after this call has
    // returned. The null test keeps a null from equalling an empty text.
    auto equalTo = [](const QString& text) {
        return [text](const QVariant& v) { return !v.isNull() && textOf(v) == text; };
    };
    // A member with any other value counts in 总人数 only, so the two columns need not add up to the
    // total.
    if (attribute == QStringLiteral("性别")) {
        out << CountColumn{QStringLiteral("男性人数"), equalTo(QStringLiteral("男"))}
            << CountColumn{QStringLiteral("女性人数"), equalTo(QStringLiteral("女"))};
    } else if (attribute == QStringLiteral("当前身份")) {
        if (!c.query(rs, QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %4")
                             .arg(q("身份编号"), q("身份名称"), q("会员身份选项表"), q("身份ID"))))
            return false;
        // All codes are gathered before a condition is made, since a name can recur: if codes 1
        // and 5 are both named X, the condition for X needs both when it copies the set.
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
        // Each named category gets a column even when no member has it. A member with "A\B" counts
        // in both A and B, so these columns can add up to more than the total.
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            const QString name = rs.text(QStringLiteral("类别名称"));
            if (name.isEmpty()) continue;
            // A member's categories are whole names joined by "\".
            out << CountColumn{name,
                               [name](const QVariant& v) { return textOf(v).split(QLatin1Char('\\')).contains(name); }};
        }
    } else if (kValueAttributes.contains(attribute)) {
        // A QSet has no dependable order; sorting gives the columns the same order on each build
        // of the same data.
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
    // Two attributes are titled differently from the column they read; the others are column names
    // themselves.
    if (attribute == QStringLiteral("职工代表")) return QStringLiteral("是否职工代表");
    if (attribute == QStringLiteral("工会干部")) return QStringLiteral("工会职务");
    return attribute;
}

// The appended ">" compares whole segments: branch "0>1" keeps "0>1" and "0>1>4" but not "0>12".
bool inBranch(const QString& treeCode, const QString& branch) {
    return branch.isEmpty() || treeCode == branch || treeCode.startsWith(branch + QLatin1Char('>'));
}

}  // namespace

const QStringList& organisationStatisticsAttributes() {
    // This order sets both the window's check boxes and the count columns. A new entry also needs
    // its case in columnsOf, and one in memberColumnOf when its column is named otherwise.
    static const QStringList list{QStringLiteral("性别"),     QStringLiteral("当前身份"), QStringLiteral("会员类别"),
                                  QStringLiteral("政治面貌"), QStringLiteral("最后学历"), QStringLiteral("最后学位"),
                                  QStringLiteral("毕业专业"), QStringLiteral("教育类别"), QStringLiteral("民族"),
                                  QStringLiteral("职工代表"), QStringLiteral("工会干部")};
    return list;
}

bool OrganisationStatisticsStore::build(const OrganisationStatisticsRequest& request, Recordset& table) {
    // Closed before the first read, so each early return below leaves the caller a closed table.
    table.close();
    Recordset rs;
    QList<Organisation> organisations;
    if (!ReadOrganisations(m_connection, rs, organisations)) return false;

    QList<OrganisationNode> nodes;
    for (const Organisation& o : organisations) nodes << OrganisationNode{o.id, o.parentId, o.name};
    const QStringList paths = organisationPaths(nodes);
    QHash<QString, int> nodeOfPath;
    // Walking backwards makes the first node win among equal paths: for paths A, B, A the entry
    // for A ends as 0. The id map below works the same way.
    for (int i = paths.size() - 1; i >= 0; --i) nodeOfPath.insert(paths[i], i);
    QHash<int, int> firstOfId;
    for (int i = nodes.size() - 1; i >= 0; --i) firstOfId.insert(nodes[i].id, i);
    // Each node with its ancestors, the node first.
    QList<QList<int>> lineOf(nodes.size());
    for (int i = 0; i < nodes.size(); ++i) {
        // Stops at a top node (parent 0), at a parent id that names no node, and at a node already
        // in the line, so a loop of parents ends and no ancestor is counted twice.
        for (int at = i; at >= 0 && !lineOf[i].contains(at);) {
            lineOf[i] << at;
            at = nodes[at].parentId == 0 ? -1 : firstOfId.value(nodes[at].parentId, -1);
        }
    }

    // One plain read of the needed columns of every member outside the recycle bin, counted here:
    // per 所属工会 and per distinct value of each ticked attribute, each value keyed by its bytes.
    QStringList ticked;
    // Going through the fixed list and not the request gives a steady column order and drops
    // repeated or unknown names.
    for (const QString& attribute : organisationStatisticsAttributes())
        if (request.attributes.contains(attribute)) ticked << attribute;
    // Field 0 is the path and field a belongs to ticked[a - 1]; the per-field lists below use the
    // same offset.
    QStringList selected{q("所属工会")};
    for (const QString& attribute : ticked) selected << SqlDialect::quote(memberColumnOf(attribute));
    const BoundQuery listed = notInRecycleBinCondition(q("删除状态"));
    if (!m_connection.query(rs,
                            QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                .arg(selected.join(QStringLiteral(", ")), q("会员信息表"), listed.sql),
                            listed.params))
        return false;

    // Distinct values of one field in order of discovery, with a value of each for the columns'
    // conditions (which read a value's text only, so its bytes tell it apart).
    struct DistinctValues {
        std::unordered_map<std::string, int, ByteHash, std::equal_to<>> index;
        QList<QVariant> values;
        int nullIndex = -1;
        // Gives each distinct value a dense index. A null view means either a database null, which
        // gets one entry of its own apart from the empty text, or a value that must first be
        // converted to text.
        int indexOf(const Recordset& rs, int row, int field) {
            QByteArrayView bytes = rs.utf8At(row, field);
            // Declared outside the branch because `bytes` may end up viewing it until the lookup
            // is done.
            QByteArray converted;
            if (bytes.isNull()) {
                if (rs.isNullAt(row, field)) {
                    if (nullIndex < 0) {
                        nullIndex = int(values.size());
                        values << QVariant();
                    }
                    return nullIndex;
                }
                converted = textOf(rs.valueAt(row, field)).toUtf8();
                bytes = converted;
            }
            const std::string_view key(bytes.data(), size_t(bytes.size()));
            if (const auto it = index.find(key); it != index.end()) return it->second;
            // Taken from `values`, not from `index`, because the null entry occupies a place only
            // in the former.
            const int at = int(values.size());
            index.emplace(std::string(key), at);
            values << rs.valueAt(row, field);
            return at;
        }
    };
    QList<DistinctValues> distinct(ticked.size() + 1);
    // Per distinct 所属工会: its members, then per attribute the count of each distinct value.
    QList<QList<QList<qint64>>> countsOfPath;
    const int rowCount = rs.recordCount();
    for (int row = 0; row < rowCount; ++row) {
        const int path = distinct[0].indexOf(rs, row, 0);
        if (path >= countsOfPath.size()) countsOfPath.resize(path + 1, QList<QList<qint64>>(ticked.size() + 1));
        // Taken after the resize, which may move the lists.
        QList<QList<qint64>>& counts = countsOfPath[path];
        if (counts[0].isEmpty()) counts[0] << 0;
        ++counts[0][0];
        for (int a = 1; a <= ticked.size(); ++a) {
            const int value = distinct[a].indexOf(rs, row, a);
            // A path may first meet a value other paths found earlier: value 5 on an empty list
            // grows it to 6, with zeros before it. Lists can so be shorter than
            // distinct[a].values, and the summing loop goes by each list's own size.
            if (value >= counts[a].size()) counts[a].resize(value + 1, 0);
            ++counts[a][value];
        }
    }

    QStringList titles{QStringLiteral("工会机构"), QStringLiteral("总人数")};
    // Per ticked attribute: the count columns each of its distinct values counts in.
    QList<QList<QList<qsizetype>>> matchesOf(ticked.size() + 1);
    for (int a = 1; a <= ticked.size(); ++a) {
        // Null and empty values are left out, so no column goes untitled; those members still
        // count in the total.
        QSet<QString> seen;
        for (const QVariant& value : distinct[a].values) {
            const QString text = textOf(value);
            if (!text.isEmpty()) seen.insert(text);
        }
        QList<CountColumn> columns;
        Recordset options;
        if (!columnsOf(m_connection, options, ticked[a - 1], seen, columns)) return false;
        // Count columns skip the name column, so they are one less than the titles. With two
        // titles the first attribute starts at 1; after 性别 adds two, the next starts at 3.
        const qsizetype first = titles.size() - 1;
        for (const CountColumn& c : columns) titles << c.title;
        for (const QVariant& value : distinct[a].values) {
            QList<qsizetype> matches;
            for (qsizetype j = 0; j < columns.size(); ++j)
                if (columns[j].counts(value)) matches << first + j;
            matchesOf[a] << matches;
        }
    }
    QList<QList<qint64>> counts(nodes.size(), QList<qint64>(titles.size() - 1, 0));
    for (int path = 0; path < countsOfPath.size(); ++path) {
        // Checked before anything is added, so a path without a node does not reach the total
        // either.
        const int node = nodeOfPath.value(textOf(distinct[0].values[path]), -1);
        if (node < 0) continue;
        const QList<QList<qint64>>& pathCounts = countsOfPath[path];
        // With 3 members in a child and 2 in its parent, the child shows 3 and the parent 5.
        for (int at : lineOf[node]) counts[at][0] += pathCounts[0].value(0);
        for (int a = 1; a <= ticked.size(); ++a)
            for (qsizetype value = 0; value < pathCounts[a].size(); ++value)
                for (const qsizetype column : matchesOf[a][value])
                    for (int at : lineOf[node]) counts[at][column] += pathCounts[a][value];
    }

    QList<QList<QVariant>> rows;
    for (int i = 0; i < nodes.size(); ++i) {
        const QString& code = organisations[i].treeCode;
        if (!inBranch(code, request.branch)) continue;
        // Code "0>3" has one ">" and gets no prefix, "0>3>8" gets one; a code without any is held
        // at 0. The depth is that in the whole tree, also when only a branch is shown.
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
