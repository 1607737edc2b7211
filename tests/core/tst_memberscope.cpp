/*
 * Checks how a flat list of organisation nodes becomes full path names, and which of those paths a
 * department stands for. Both tests build the same small tree afresh, so a department in the scope
 * rows is spelled exactly as the path test expects it.
 */
#include <QtTest>

#include "core/MemberScope.h"

using namespace lumetra;

Q_DECLARE_METATYPE(QList<lumetra::OrganisationNode>)

namespace {

// 总工会 > 机关分会 > 办公室; 总工会 > 机关分会二 (its path begins with 机关分会's);
// 教育分会 is an orphan whose parent row is gone; 甲 and 乙 name each other as parent.
QList<OrganisationNode> tree() {
    // Each node is id, parent id, name. Parent 0 marks a root, 9 matches no id here, and 6 and 7
    // point at each other.
    return {{1, 0, QStringLiteral("总工会")},     {2, 1, QStringLiteral("机关分会")}, {3, 2, QStringLiteral("办公室")},
            {4, 1, QStringLiteral("机关分会二")}, {5, 9, QStringLiteral("教育分会")}, {6, 7, QStringLiteral("甲")},
            {7, 6, QStringLiteral("乙")},         {8, 0, QStringLiteral("Abc")}};
}

}  // namespace

class MemberScopeTest : public QObject {
    Q_OBJECT

private slots:
    void paths() {
        // Paths come back in node order, names joined from the root down without a separator. In
        // the cycle the climb stops before a node repeats, so 甲 gives 乙甲.
        QCOMPARE(organisationPaths(tree()), (QStringList{"总工会", "总工会机关分会", "总工会机关分会办公室",
                                                         "总工会机关分会二", "教育分会", "乙甲", "甲乙", "Abc"}));
    }

    void scope_data() {
        QTest::addColumn<QString>("department");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("top node: the whole tree below it")
            << "总工会" << QStringList{"总工会", "总工会机关分会", "总工会机关分会办公室", "总工会机关分会二"};
        QTest::newRow("a branch leaves out the sibling whose path begins with its own")
            << "总工会机关分会" << QStringList{"总工会机关分会", "总工会机关分会办公室"};
        QTest::newRow("the sibling") << "总工会机关分会二" << QStringList{"总工会机关分会二"};
        QTest::newRow("a leaf") << "总工会机关分会办公室" << QStringList{"总工会机关分会办公室"};
        QTest::newRow("an orphan by its own name") << "教育分会" << QStringList{"教育分会"};
        QTest::newRow("a cycle ends") << "乙甲" << QStringList{"乙甲", "甲乙"};
        QTest::newRow("a prefix of a path names no node") << "总工会机关" << QStringList();
        QTest::newRow("case counts") << "abc" << QStringList();
        QTest::newRow("empty department") << "" << QStringList();
    }
    void scope() {
        QFETCH(QString, department);
        QFETCH(QStringList, expected);
        QCOMPARE(scopePathsOf(tree(), department), expected);
    }
};

QTEST_MAIN(MemberScopeTest)
#include "tst_memberscope.moc"
