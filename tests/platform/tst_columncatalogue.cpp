// The creation scripts and the code-side catalogue are written by hand, side by side.
// Statement builders trust the catalogue, so every table, column, order and kind must match.

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>
#include <algorithm>
#include <optional>

#include "platform/ColumnCatalogue.h"
#include "platform/FieldKind.h"

#ifndef LUMETRA_SOURCE_DIR
#error "LUMETRA_SOURCE_DIR must name the source folder"
#endif

using namespace lumetra;

namespace {

// The order of the values matters: statementOrder() compares them with >= and <=. CreateTable,
// CreateIndex and Insert must stay next to each other in this sequence, with CreateDatabase and
// Use below them and Unknown above.
enum class StatementKind { CreateDatabase, Use, CreateTable, CreateIndex, Insert, Unknown };

// The type is the first run of characters without a space after the name, brackets included.
// Whatever follows it in the definition is dropped, so defaults and constraints are not compared
// with the catalogue.
struct ScriptColumn {
    QString name;
    QString type;
};

// Columns keep the script's order, because they are later compared with the catalogue position by
// position.
struct ScriptTable {
    QString name;
    QList<ScriptColumn> columns;
};

// A statement that names columns of one table: an index or an insert.
struct ColumnUse {
    // Used for the name of the data row, so a failure tells which statement it came from.
    QString label;
    QString table;
    QStringList columns;
    // An index leaves it at -1, which makes statementColumns() skip the comparison of counts.
    int valueCount = -1;  // inserts only
};

// The result of one parse. The list of kinds has one entry for each statement ended by GO,
// unrecognised and empty ones included, so positions in it follow the script. Problems are
// gathered instead of stopping the parse, so one run can report several.
struct Script {
    QList<StatementKind> kinds;
    QList<ScriptTable> tables;
    QList<ColumnUse> uses;
    QStringList problems;
};

// Splits at top-level commas, outside quotes and parentheses.
QStringList splitList(const QString& text) {
    // For example, length("a"), "b" gives two parts, and 1, 'x,y', f(2,3) gives three: the commas
    // inside the quotes and the parentheses are kept as text.
    QStringList parts;
    QString current;
    int depth = 0;
    // Null means outside quotes. Otherwise it holds the character that opened them, so an
    // apostrophe within a double-quoted name does not end the name.
    QChar quote;
    for (const QChar c : text) {
        if (!quote.isNull()) {
            // A doubled quote needs no special case: in 'it''s, x' the second apostrophe closes
            // the text and the third opens it again, so the comma still counts as quoted.
            if (c == quote) quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (c == u',' && depth == 0) {
            // An empty part between two commas is kept, so that a stray comma in a list of names
            // or definitions fails its pattern and is reported.
            parts << current.trimmed();
            current.clear();
            // Skips the append below, so the comma belongs to neither part.
            continue;
        }
        current += c;
    }
    // A blank tail is dropped, unlike a blank part in the middle. Empty text therefore gives an
    // empty list, not a list with one empty part.
    if (!current.trimmed().isEmpty()) parts << current.trimmed();
    return parts;
}

// Each part that fits neither form adds a problem and is left out of the result, so the returned
// list can be shorter than the one in the script. The list "a", length("b"), c gives a and b, and
// one problem for c.
QStringList quotedNames(const QString& list, QStringList* problems, const QString& where) {
    // A name, or the length of one (an index key).
    static const QRegularExpression quoted(QStringLiteral(R"re(^"([^"]+)"$|^length\("([^"]+)"\)$)re"));
    QStringList names;
    for (const QString& part : splitList(list)) {
        const auto m = quoted.match(part);
        // The first group is empty exactly when the length(...) form matched, since a quoted name
        // must have at least one character.
        if (m.hasMatch())
            names << (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1));
        else
            *problems << QStringLiteral("%1: name not double-quoted: %2").arg(where, part);
    }
    return names;
}

// Reads a script the way the runner does: statements end at lines that hold only GO,
// lines beginning with -- are comments.
Script parseScript(const QString& path) {
    Script script;
    QFile file(path);
    // An unreadable file does not stop the run here. It yields a script with one problem and no
    // statements, which scriptsParse() then reports.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        script.problems << QStringLiteral("cannot read %1").arg(path);
        return script;
    }
    QStringList statements;
    QString current;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QString trimmed = line.trimmed();
        // The line is trimmed first, so an indented GO still ends a statement, but the comparison
        // is case-sensitive. Two GO lines with nothing between them yield an empty statement,
        // which is reported below.
        if (trimmed == u"GO") {
            statements << current.trimmed();
            current.clear();
        } else if (!trimmed.startsWith(u"--")) {
            // The line break is put back, so a statement written over several lines keeps them.
            // The table, insert and column patterns therefore let the dot match line breaks.
            current += line + u'\n';
        }
    }
    // Text after the last GO is reported here but never becomes a statement, so it adds no kind,
    // table or column use.
    if (!current.trimmed().isEmpty()) script.problems << QStringLiteral("statement without GO at the end");

    // The patterns are anchored at both ends, so a statement with anything extra before or after
    // the expected form ends up as Unknown. The words in square brackets are matched literally, as
    // they stand in the script.
    static const QRegularExpression createDatabase(
        QStringLiteral(R"re(^CREATE DATABASE "\[DataName\]" \[DatabaseOptions\]$)re"));
    static const QRegularExpression useDatabase(QStringLiteral(R"re(^USE "\[DataName\]"$)re"));
    // The middle group is greedy and runs to the last closing parenthesis, so parentheses within a
    // column definition stay inside it.
    static const QRegularExpression createTable(
        QStringLiteral(R"re(^CREATE TABLE "([^"]+)" \((.*)\)(?: \[RowRoom\])?$)re"),
        QRegularExpression::DotMatchesEverythingOption);
    // Without the option that lets the dot match line breaks, the column list of an index has to
    // stand on one line.
    static const QRegularExpression createIndex(
        QStringLiteral("^CREATE (?:UNIQUE )?INDEX \"[^\"]+\" ON \"([^\"]+)\" \\((.*)\\)$"));
    // The column list ends at the first closing parenthesis, the value list at the last one, so
    // values may contain function calls.
    static const QRegularExpression insert(QStringLiteral(R"re(^INSERT INTO "([^"]+)" \(([^)]*)\) VALUES \((.*)\)$)re"),
                                           QRegularExpression::DotMatchesEverythingOption);
    // From "ID" [IDENTITY] PRIMARY KEY this takes ID and [IDENTITY]. A table-level constraint does
    // not begin with a quoted name, so it is reported as not being a column definition.
    static const QRegularExpression columnDefinition(QStringLiteral(R"re(^"([^"]+)"\s+(\S+)(?:\s+(.*))?$)re"),
                                                     QRegularExpression::DotMatchesEverythingOption);

    for (const QString& statement : std::as_const(statements)) {
        // Shortened and with its line breaks collapsed, so a problem message stays on one line.
        const QString head = statement.left(40).simplified();
        if (statement.isEmpty()) {
            script.kinds << StatementKind::Unknown;
            script.problems << QStringLiteral("empty statement");
        } else if (createDatabase.match(statement).hasMatch()) {
            script.kinds << StatementKind::CreateDatabase;
        } else if (useDatabase.match(statement).hasMatch()) {
            script.kinds << StatementKind::Use;
        } else if (const auto m = createTable.match(statement); m.hasMatch()) {
            script.kinds << StatementKind::CreateTable;
            ScriptTable table{m.captured(1), {}};
            for (const QString& definition : splitList(m.captured(2))) {
                const auto c = columnDefinition.match(definition);
                if (c.hasMatch())
                    table.columns << ScriptColumn{c.captured(1), c.captured(2)};
                else
                    script.problems << QStringLiteral("%1: not a column definition: %2").arg(table.name, definition);
            }
            // Stored even when some definitions were rejected. The table is then lacking those
            // columns, and the comparison with the catalogue fails besides the reported problem.
            script.tables << table;
        } else if (const auto m = createIndex.match(statement); m.hasMatch()) {
            script.kinds << StatementKind::CreateIndex;
            script.uses << ColumnUse{QStringLiteral("index on ") + m.captured(1), m.captured(1),
                                     quotedNames(m.captured(2), &script.problems, head)};
        } else if (const auto m = insert.match(statement); m.hasMatch()) {
            // The values are counted by splitting at top-level commas, so a comma in a quoted text
            // or a function call does not raise the count.
            script.kinds << StatementKind::Insert;
            script.uses << ColumnUse{QStringLiteral("insert into ") + m.captured(1), m.captured(1),
                                     quotedNames(m.captured(2), &script.problems, head),
                                     int(splitList(m.captured(3)).size())};
        } else {
            script.kinds << StatementKind::Unknown;
            script.problems << QStringLiteral("unrecognised statement: %1").arg(head);
        }
    }
    return script;
}

// The type spellings of the scripts and the kinds they stand for.
std::optional<FieldKind> kindOfType(const QString& type) {
    // [IDENTITY] is an integer here as well. That the column is numbered by the engine is not part
    // of the kind, so scriptColumns() marks it separately. The spellings are matched exactly, case
    // included.
    static const QHash<QString, FieldKind> kinds = {
        {QStringLiteral("TEXT"), FieldKind::Text},           {QStringLiteral("INTEGER"), FieldKind::Integer},
        {QStringLiteral("[IDENTITY]"), FieldKind::Integer},  {QStringLiteral("[REAL]"), FieldKind::Real},
        {QStringLiteral("[DATETIME]"), FieldKind::DateTime}, {QStringLiteral("[BYTES]"), FieldKind::Bytes},
    };
    const auto it = kinds.constFind(type);
    if (it == kinds.constEnd()) return std::nullopt;
    return *it;
}

// Keeps the catalogue's order, since tableList() compares the two lists position by position.
QStringList catalogueNames(const QList<CatalogueTable>& tables) {
    QStringList names;
    for (const CatalogueTable& t : tables) names << QString::fromUtf8(t.name);
    return names;
}

// Each column as name:kind, an identity column marked as such.
QStringList catalogueColumns(const CatalogueTable& table) {
    QStringList out;
    const QString tableName = QString::fromUtf8(table.name);
    for (int i = 0; i < table.columnCount; ++i) {
        const QString name = QString::fromUtf8(table.columns[i].name);
        out << name + u':' + fieldKindName(table.columns[i].kind) +
                   (ColumnCatalogue::isEngineNumbered(tableName, name) ? QStringLiteral(" identity") : QString());
    }
    return out;
}

// Spells each column just as catalogueColumns() does, so the two lists can be compared directly. A
// type without a known kind is written out in place of the kind instead of ending the test early.
QStringList scriptColumns(const ScriptTable& table) {
    QStringList out;
    for (const ScriptColumn& c : table.columns) {
        const auto kind = kindOfType(c.type);
        out << c.name + u':' + (kind ? fieldKindName(*kind) : QStringLiteral("unknown type ") + c.type) +
                   (c.type == QStringLiteral("[IDENTITY]") ? QStringLiteral(" identity") : QString());
    }
    return out;
}

// Any name other than "main" selects the finance tables, so a misspelt name would not be noticed
// here.
const QList<CatalogueTable>& catalogueOf(const QString& database) {
    return database == u"main" ? ColumnCatalogue::mainTables() : ColumnCatalogue::financeTables();
}

}  // namespace

// Both scripts are parsed once in initTestCase(), which Qt Test runs before the data functions.
// That order matters because statementColumns_data() builds its rows from the parsed scripts.
class TestColumnCatalogue : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void scriptsParse_data();
    void scriptsParse();
    void statementOrder_data();
    void statementOrder();
    void tableList_data();
    void tableList();
    void tableColumns_data();
    void tableColumns();
    void statementColumns_data();
    void statementColumns();

private:
    // Looking up another key with value() gives an empty Script, without an error.
    QHash<QString, Script> m_scripts;  // "main", "finance"
};

void TestColumnCatalogue::initTestCase() {
    const QString dir = QString::fromUtf8(LUMETRA_SOURCE_DIR) + QStringLiteral("/installed/");
    m_scripts.insert(QStringLiteral("main"), parseScript(dir + QStringLiteral("sqldb.db")));
    m_scripts.insert(QStringLiteral("finance"), parseScript(dir + QStringLiteral("cwdb.sql")));
}

void TestColumnCatalogue::scriptsParse_data() {
    QTest::addColumn<QString>("database");
    QTest::newRow("main") << QStringLiteral("main");
    QTest::newRow("finance") << QStringLiteral("finance");
}

// The one place where parse problems become failures. The other tests work on whatever was parsed,
// and a statement that was not understood simply has no row in statementColumns().
void TestColumnCatalogue::scriptsParse() {
    QFETCH(QString, database);
    QCOMPARE(m_scripts.value(database).problems, QStringList());
}

void TestColumnCatalogue::statementOrder_data() {
    QTest::addColumn<QString>("database");
    QTest::addColumn<bool>("createsDatabase");
    QTest::newRow("main: CREATE DATABASE and USE first") << QStringLiteral("main") << true;
    QTest::newRow("finance: runs on the new file directly") << QStringLiteral("finance") << false;
}

void TestColumnCatalogue::statementOrder() {
    QFETCH(QString, database);
    QFETCH(bool, createsDatabase);
    // A copy, because the two leading statements are removed from it below.
    QList<StatementKind> kinds = m_scripts.value(database).kinds;
    QVERIFY(!kinds.isEmpty());
    if (createsDatabase) {
        // More than two, so that something is left for first() after the removal.
        QVERIFY(kinds.size() > 2);
        QCOMPARE(kinds.at(0), StatementKind::CreateDatabase);
        QCOMPARE(kinds.at(1), StatementKind::Use);
        kinds.remove(0, 2);
    }
    QCOMPARE(kinds.first(), StatementKind::CreateTable);
    // Tables, then indexes, then rows; nothing else.
    for (int i = 1; i < kinds.size(); ++i) {
        // CreateDatabase and Use lie below this range and Unknown above it, so none of them may
        // appear from here on. The number in the message counts from the first CREATE TABLE as 0;
        // in the main script it is two less than the position in the file.
        QVERIFY2(kinds.at(i) >= StatementKind::CreateTable && kinds.at(i) <= StatementKind::Insert,
                 qPrintable(QStringLiteral("statement %1 is of an unexpected kind").arg(i)));
        // Equal neighbours are fine, a step back is not: table, table, index, insert passes, while
        // table, index, table fails at the third.
        QVERIFY2(kinds.at(i) >= kinds.at(i - 1), qPrintable(QStringLiteral("statement %1 is out of order").arg(i)));
    }
}

void TestColumnCatalogue::tableList_data() {
    QTest::addColumn<QString>("database");
    QTest::addColumn<int>("tableCount");
    // The 34 tables of the register, the log of purged member numbers and the schema version.
    QTest::newRow("main") << QStringLiteral("main") << 36;
    QTest::newRow("finance") << QStringLiteral("finance") << 3;
}

void TestColumnCatalogue::tableList() {
    QFETCH(QString, database);
    QFETCH(int, tableCount);
    QStringList scriptNames;
    for (const ScriptTable& t : m_scripts.value(database).tables) scriptNames << t.name;
    // Compares names and order together.
    QCOMPARE(scriptNames, catalogueNames(catalogueOf(database)));
    // The expected count is written out separately, so a table removed from both the script and
    // the catalogue is still noticed.
    QCOMPARE(scriptNames.size(), tableCount);
    // A set drops repeated names, so a smaller size means that a table is created twice.
    QCOMPARE(QSet<QString>(scriptNames.begin(), scriptNames.end()).size(), tableCount);
}

// The rows come from the catalogue, one for each table. A table found only in the script gets no
// row here; tableList() catches that case.
void TestColumnCatalogue::tableColumns_data() {
    QTest::addColumn<QString>("database");
    QTest::addColumn<int>("index");
    for (const QString& database : {QStringLiteral("main"), QStringLiteral("finance")}) {
        const QList<CatalogueTable>& tables = catalogueOf(database);
        for (int i = 0; i < tables.size(); ++i)
            QTest::newRow(qPrintable(database + u'/' + QString::fromUtf8(tables.at(i).name))) << database << i;
    }
}

void TestColumnCatalogue::tableColumns() {
    QFETCH(QString, database);
    QFETCH(int, index);
    const CatalogueTable& catalogued = catalogueOf(database).at(index);
    const QString name = QString::fromUtf8(catalogued.name);
    const QList<ScriptTable>& tables = m_scripts[database].tables;
    // Looked up by name and not by index, so one misplaced table does not make the columns of all
    // later ones fail too.
    const auto it = std::find_if(tables.begin(), tables.end(), [&](const ScriptTable& t) { return t.name == name; });
    QVERIFY2(it != tables.end(), qPrintable(QStringLiteral("the script does not create %1").arg(name)));
    // Name, kind, identity mark and position all have to agree.
    QCOMPARE(scriptColumns(*it), catalogueColumns(catalogued));
}

void TestColumnCatalogue::statementColumns_data() {
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<int>("valueCount");
    for (const QString& database : {QStringLiteral("main"), QStringLiteral("finance")}) {
        // The running number keeps row names apart when one table has several indexes or inserts.
        int n = 0;
        for (const ColumnUse& use : m_scripts.value(database).uses)
            QTest::newRow(qPrintable(QStringLiteral("%1 #%2 %3").arg(database).arg(++n).arg(use.label)))
                << database << use.table << use.columns << use.valueCount;
    }
}

void TestColumnCatalogue::statementColumns() {
    QFETCH(QString, database);
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    QFETCH(int, valueCount);
    const QList<CatalogueTable>& tables = catalogueOf(database);
    const auto it = std::find_if(tables.begin(), tables.end(),
                                 [&](const CatalogueTable& t) { return QString::fromUtf8(t.name) == table; });
    // Must come before the first use of the iterator: QVERIFY2 returns from the test when the
    // table is not found.
    QVERIFY2(it != tables.end(), qPrintable(QStringLiteral("%1 is not a catalogued table").arg(table)));
    QStringList known;
    for (int i = 0; i < it->columnCount; ++i) known << QString::fromUtf8(it->columns[i].name);
    // With an empty list the loop below would check nothing and pass.
    QVERIFY(!columns.isEmpty());
    // Only membership counts, as an index or insert may name its columns in another order than the
    // table.
    for (const QString& column : std::as_const(columns))
        QVERIFY2(known.contains(column), qPrintable(QStringLiteral("%1 has no column %2").arg(table, column)));
    if (valueCount >= 0) QCOMPARE(valueCount, columns.size());
}

// No widgets are used, so a core application is enough and no display is needed.
QTEST_GUILESS_MAIN(TestColumnCatalogue)
#include "tst_columncatalogue.moc"
