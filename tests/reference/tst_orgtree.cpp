/*
 * Checks how FillOrgTreeFromRows turns a flat list of organisations into a QTreeWidget. Each case
 * writes its rows as one short string, rowsFrom builds the Organisation list from it, and dump
 * turns the filled tree back into text. A single string comparison thus covers nesting, order and
 * the value stored in each item. The first test uses the default item values, the second asks for
 * row IDs; neither needs a database.
 */
#include <QTreeWidget>
#include <QtTest>

#include "reference/OrganisationTree.h"

using namespace lumetra;

namespace {
// Rows written as "本ID 父ID 机构名称 TreeCode" separated by ";".
QList<Organisation> rowsFrom(const QString& table) {
    QList<Organisation> rows;
    // Row IDs count from 1 in written order and have nothing to do with 本ID: in "10 0 总工会 0>10; 40
    // 10 一分会 0>10>40" the second row has 本ID 40 and row ID 2.
    int rowId = 0;
    for (const QString& line : table.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Skipping empty parts swallows the blank after each ";". A name therefore cannot contain
        // a space here.
        const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        Organisation o;
        o.rowId = ++rowId;
        o.id = f.value(0).toInt();
        o.parentId = f.value(1).toInt();
        o.name = f.value(2);
        o.treeCode = f.value(3);
        rows << o;
    }
    return rows;
}

// The tree as "text=value[children]" items joined by ", ".
QString dump(const QTreeWidgetItem* item) {
    QString s = item->text(0) + QLatin1Char('=') + item->data(0, Qt::UserRole).toString();
    // A leaf is written without brackets, so "[" in an expected text means there are children.
    if (item->childCount() == 0) return s;
    QStringList children;
    for (int i = 0; i < item->childCount(); ++i) children << dump(item->child(i));
    return s + QLatin1Char('[') + children.join(QStringLiteral(", ")) + QLatin1Char(']');
}
QString dump(const QTreeWidget& tree) {
    QStringList top;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) top << dump(tree.topLevelItem(i));
    return top.join(QStringLiteral(", "));
}
}  // namespace

class OrgTreeTest : public QObject {
    Q_OBJECT
private slots:
    void fill_data() {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("tree");
        QTest::newRow("empty table") << ""
                                     << ""
                                     << "";
        // The root item has the value 0 and stands beside the top organisations, not above them.
        QTest::newRow("empty table with root") << ""
                                               << "所有机构"
                                               << "所有机构=0";
        QTest::newRow("parent and children") << "1 0 总工会 0>1; 4 1 一分会 0>1>4; 7 4 班组 0>1>4>7; 5 1 二分会 0>1>5"
                                             << ""
                                             << "总工会=1[一分会=4[班组=7], 二分会=5]";
        QTest::newRow("root sits beside the top level") << "1 0 总工会 0>1; 4 1 一分会 0>1>4; 9 0 离退休 0>9"
                                                        << "所有机构"
                                                        << "所有机构=0, 总工会=1[一分会=4], 离退休=9";
        // The codes sort as text: 0>1, 0>10, 0>10>3, 0>2. So 甲 with ID 10 comes before 乙 with ID
        // 2.
        QTest::newRow("rows taken in text order of TreeCode") << "2 0 乙 0>2; 3 10 丙 0>10>3; 10 0 甲 0>10; 1 0 丁 0>1"
                                                              << ""
                                                              << "丁=1, 甲=10[丙=3], 乙=2";
        // Parent 6 has no row, so the item cannot be nested and is kept at the top level instead
        // of being dropped.
        QTest::newRow("orphan shows at the top level after the others")
            << "8 6 孤儿 0>6>8; 1 0 总工会 0>1; 2 1 分会 0>1>2"
            << ""
            << "总工会=1[分会=2], 孤儿=8";
        QTest::newRow("first row with a parent and an empty tree goes on top") << "3 1 分会 0>1>3"
                                                                               << ""
                                                                               << "分会=3";
        QTest::newRow("with root the first orphan is still an orphan") << "3 1 分会 0>1>3"
                                                                       << "无"
                                                                       << "无=0, 分会=3";
        // Two rows share ID 2, and the child is added under both, so three rows give four items.
        QTest::newRow("several parents with one value") << "2 0 甲 0>2; 2 0 乙 0>2; 5 2 丙 0>2>5"
                                                        << ""
                                                        << "甲=2[丙=5], 乙=2[丙=5]";
        // 乙 has code 0>1 and is placed before its parent 甲 with code 0>3. The parent is not in the
        // tree at that moment, so 乙 goes on top, and 丙 still finds 乙.
        QTest::newRow("moved child sorting before its parent shows on top") << "3 0 甲 0>3; 1 3 乙 0>1; 2 1 丙 0>1>2"
                                                                            << ""
                                                                            << "乙=1[丙=2], 甲=3";
    }
    void fill() {
        QFETCH(QString, rows);
        QFETCH(QString, root);
        QFETCH(QString, tree);
        QTreeWidget widget;
        // An old item is put in first: the expected texts leave it out, so filling must clear the
        // tree.
        widget.addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("旧项目")}));
        FillOrgTreeFromRows(widget, rowsFrom(rows), root);
        QCOMPARE(dump(widget), tree);
        // For an empty tree both sides are null, so this holds there too.
        QCOMPARE(widget.currentItem(), widget.topLevelItem(0));
    }

    // Items valued by the row's ID: parents are still found by 本ID, the root keeps 0.
    void fillByRowId_data() {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("tree");
        QTest::newRow("nested") << "10 0 总工会 0>10; 40 10 一分会 0>10>40; 70 40 班组 0>10>40>70; 50 10 二分会 0>10>50"
                                << "无=0, 总工会=1[一分会=2[班组=3], 二分会=4]";
        // 父ID 2 names no node even though a row has ID 2.
        QTest::newRow("a parent is no row ID") << "10 0 总工会 0>10; 20 0 离退休 0>20; 30 2 孤儿 0>2>30"
                                               << "无=0, 总工会=1, 离退休=2, 孤儿=3";
    }
    void fillByRowId() {
        QFETCH(QString, rows);
        QFETCH(QString, tree);
        QTreeWidget widget;
        // Looking parents up by item value would fail in the second case: 孤儿 has parent 2, and 离退休
        // carries the value 2 as its row ID, yet 孤儿 must stay on top.
        FillOrgTreeFromRows(widget, rowsFrom(rows), QStringLiteral("无"), OrgItemValue::RowId);
        QCOMPARE(dump(widget), tree);
    }
};

QTEST_MAIN(OrgTreeTest)
#include "tst_orgtree.moc"
