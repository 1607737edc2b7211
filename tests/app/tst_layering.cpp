#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>
#include <algorithm>

// The source tree keeps its layers: a folder includes only the folders below it, window files
// hold no SQL, store files and the widget-free libraries include no widget, and nothing writes
// outside a write unit but the whole-database work.
namespace {

// The folders each folder of src/ may include besides itself. Only app/ sees everything; no
// subsystem includes shell/ (the main window). A folder missing here is itself a finding.
const QHash<QString, QStringList>& allowedIncludes() {
    static const QHash<QString, QStringList> table = [] {
        const QStringList platform{"platform"};
        const QStringList platformUi = platform + QStringList{"platform/ui"};
        const QStringList base = QStringList{"core", "core/ui", "services"} + platformUi;
        const QStringList reference = QStringList{"reference"} + base;
        const QStringList members = QStringList{"members"} + reference;
        return QHash<QString, QStringList>{
            {"platform", {}},         {"platform/ui", platform},
            {"core", platform},       {"core/ui", QStringList{"core"} + platformUi},
            {"services", platformUi}, {"reference", base},
            {"admin", reference},     {"shell", reference},
            {"members", reference},   {"records", members},
            {"dues", members},        {"finance", members},
            {"statistics", members},
        };
    }();
    return table;
}

// Store files by name: the …Store convention, and the data files named before it.
bool isStoreFile(const QString& baseName) {
    static const QSet<QString> older{"OptionLists",      "OperatorAccounts", "DatabaseMaintenance",
                                     "RestoredRows",     "ServerBackup",     "MemberTable",
                                     "MemberListQuery",  "UnitName",         "MemberNumbering",
                                     "FinanceDatabase",  "FinanceLedger",    "FinanceMonthlyReport",
                                     "FinanceStatistics"};
    return baseName.endsWith(QLatin1String("Store")) || older.contains(baseName);
}

bool isWindowFile(const QString& baseName) {
    return baseName.endsWith(QLatin1String("Window")) || baseName.endsWith(QLatin1String("Panel"));
}

// The folder of a path under src/: its first part, or "platform/ui" and "core/ui".
QString folderOf(const QString& relativePath) {
    const QStringList parts = relativePath.split(QLatin1Char('/'));
    if (parts.size() > 2 && parts[1] == QLatin1String("ui")) return parts[0] + QStringLiteral("/ui");
    return parts[0];
}

// Class headers of Qt's widget modules (<QWidget>, <QDialog>, <QChartView> …).
const QSet<QString>& widgetHeaders() {
    static const QSet<QString> headers = [] {
        QSet<QString> out;
        const QString root = QLibraryInfo::path(QLibraryInfo::HeadersPath);
        for (const char* module : {"QtWidgets", "QtPrintSupport", "QtCharts", "QtOpenGLWidgets"}) {
            const QString dir = root + QLatin1Char('/') + QLatin1String(module);
            for (const QString& name : QDir(dir).entryList(QDir::Files))
                if (!name.contains(QLatin1Char('.'))) {
                    out << name;
                    out << QLatin1String(module) + QLatin1Char('/') + name;
                }
        }
        return out;
    }();
    return headers;
}

bool isWidgetInclude(const QString& target, bool angled) {
    if (angled) return widgetHeaders().contains(target);
    const QString folder = folderOf(target);
    return folder == QLatin1String("platform/ui") || folder == QLatin1String("core/ui") ||
           QFileInfo(target).completeBaseName().endsWith(QLatin1String("Window"));
}

// The text with comments blanked out, string literals kept, lines kept in place.
QString withoutComments(const QString& text) {
    QString out = text;
    enum { Code, Line, Block, String, Char } state = Code;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        const QChar next = i + 1 < out.size() ? out[i + 1] : QChar();
        switch (state) {
            case Code:
                if (c == QLatin1Char('/') && next == QLatin1Char('/'))
                    state = Line;
                else if (c == QLatin1Char('/') && next == QLatin1Char('*'))
                    state = Block;
                else if (c == QLatin1Char('"'))
                    state = String;
                else if (c == QLatin1Char('\''))
                    state = Char;
                if (state == Line || state == Block) out[i] = QLatin1Char(' ');
                break;
            case Line:
                if (c == QLatin1Char('\n'))
                    state = Code;
                else
                    out[i] = QLatin1Char(' ');
                break;
            case Block:
                if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                    out[i] = out[i + 1] = QLatin1Char(' ');
                    ++i;
                    state = Code;
                } else if (c != QLatin1Char('\n')) {
                    out[i] = QLatin1Char(' ');
                }
                break;
            case String:
            case Char:
                if (c == QLatin1Char('\\'))
                    ++i;
                else if (c == QLatin1Char(state == String ? '"' : '\''))
                    state = Code;
                break;
        }
    }
    return out;
}

// SQL text: a string literal (adjacent literals joined) holding a statement's shape.
const QRegularExpression& sqlShape() {
    static const QRegularExpression re(
        QStringLiteral("\\bSELECT\\b.*\\bFROM\\b|\\bINSERT\\s+INTO\\b|\\bUPDATE\\b.*\\bSET\\b|\\bDELETE\\s+FROM\\b|"
                       "\\b(CREATE|DROP|ALTER)\\s+(TABLE|VIEW|INDEX)\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return re;
}

// Line numbers of string literals (joined with the literals right after them) that look like SQL.
QList<int> sqlLines(const QString& code) {
    static const QRegularExpression literals(
        QStringLiteral("\"(?:[^\"\\\\\\n]|\\\\.)*\"(?:\\s*\"(?:[^\"\\\\\\n]|\\\\.)*\")*"));
    QList<int> lines;
    for (auto it = literals.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (sqlShape().match(m.captured()).hasMatch())
            lines << int(code.left(m.capturedStart()).count(QLatin1Char('\n'))) + 1;
    }
    return lines;
}

// The files that write outside a write unit: the connection and its bulk statements (the unit's
// writes run through them), the unit itself, and the whole-database work that keeps its own
// transaction (creation, schema upgrade, backup and restore).
bool writesOnItsOwn(const QString& relativePath) {
    static const QSet<QString> files{
        "platform/Connection.cpp",      "platform/BulkStatements.cpp", "core/WriteUnit.cpp",
        "platform/DatabaseCreator.cpp", "platform/SchemaVersion.cpp",  "admin/DatabaseMaintenance.cpp",
        "admin/RestoredRows.cpp",       "admin/ServerBackup.cpp",      "admin/BackupInspection.cpp",
    };
    return files.contains(relativePath);
}

// Offsets of the writing calls (a statement run, a table locked, a transaction begun) that lie
// outside every body given the unit's hold: a function or lambda that takes a WriteUnit::Held,
// which only WriteUnit::run hands out.
QList<qsizetype> writesOutsideAUnit(const QString& code) {
    static const QRegularExpression writing(QStringLiteral(
        "(?:\\.|->)\\s*(?:execute|executeEach|copyRows|insertEach|lockTable|beginTransaction|beginLockedTransaction)"
        "\\s*\\(|\\bTransactionGuard\\s+\\w+\\s*[({]"));
    static const QRegularExpression held(QStringLiteral("\\bWriteUnit::Held\\b"));
    QList<std::pair<qsizetype, qsizetype>> bodies;
    for (auto it = held.globalMatch(code); it.hasNext();) {
        // The body after the parameter list that names the hold (a declaration has none).
        const qsizetype close = code.indexOf(QLatin1Char(')'), it.next().capturedEnd());
        if (close < 0) continue;
        qsizetype open = close;
        while (open < code.size() && code[open] != QLatin1Char('{') && code[open] != QLatin1Char(';')) ++open;
        if (open >= code.size() || code[open] != QLatin1Char('{')) continue;
        int depth = 0;
        qsizetype end = open;
        for (; end < code.size(); ++end) {
            if (code[end] == QLatin1Char('{')) ++depth;
            if (code[end] == QLatin1Char('}') && --depth == 0) break;
        }
        bodies << std::pair{open, end};
    }
    QList<qsizetype> out;
    for (auto it = writing.globalMatch(code); it.hasNext();) {
        const qsizetype at = it.next().capturedStart();
        if (std::none_of(bodies.cbegin(), bodies.cend(), [at](const auto& b) { return at > b.first && at < b.second; }))
            out << at;
    }
    return out;
}

// Every breach under a src/ tree, one "path:line: rule: detail" per line of text.
QStringList breaches(const QString& srcRoot) {
    QStringList found;
    static const QRegularExpression include(QStringLiteral("^[ \\t]*#[ \\t]*include[ \\t]*([<\"])([^>\"]+)[>\"]"),
                                            QRegularExpression::MultilineOption);
    const QDir root(srcRoot);
    QDirIterator it(srcRoot, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext()) files << root.relativeFilePath(it.next());
    files.sort();
    for (const QString& path : files) {
        QFile f(root.filePath(path));
        if (!f.open(QIODevice::ReadOnly)) {
            found << path + QStringLiteral(":0: unreadable");
            continue;
        }
        const QString code = withoutComments(QString::fromUtf8(f.readAll()));
        const QString folder = folderOf(path);
        const QString base = QFileInfo(path).completeBaseName();
        const auto where = [&](qsizetype offset) {
            return path + QLatin1Char(':') + QString::number(code.left(offset).count(QLatin1Char('\n')) + 1);
        };
        const bool app = folder == QLatin1String("app");
        if (!app && !allowedIncludes().contains(folder)) {
            found << path + QStringLiteral(":0: folder not in the layering table: ") + folder;
            continue;
        }
        const bool widgetFree = folder == QLatin1String("platform") || folder == QLatin1String("core");
        for (auto m = include.globalMatch(code); m.hasNext();) {
            const QRegularExpressionMatch inc = m.next();
            const bool angled = inc.captured(1) == QLatin1String("<");
            const QString target = inc.captured(2);
            if (!angled && target.contains(QLatin1Char('/')) && !app) {
                const QString to = folderOf(target);
                if (to == QLatin1String("shell") && target.endsWith(QLatin1String("/MainWindow.h")) &&
                    folder != QLatin1String("shell"))
                    found << where(inc.capturedStart()) + QStringLiteral(": main window included: ") + target;
                else if (to != folder && !allowedIncludes().value(folder).contains(to))
                    found << where(inc.capturedStart()) + QStringLiteral(": upward or sideways include: ") + target;
            }
            if ((widgetFree || isStoreFile(base)) && isWidgetInclude(target, angled))
                found << where(inc.capturedStart()) +
                             (widgetFree ? QStringLiteral(": widget in a widget-free library: ")
                                         : QStringLiteral(": widget in a store: ")) +
                             target;
        }
        if (path.endsWith(QLatin1String(".cpp")) && !writesOnItsOwn(path))
            for (qsizetype at : writesOutsideAUnit(code))
                found << where(at) + QStringLiteral(": write outside a write unit");
        if (isWindowFile(base))
            for (int line : sqlLines(code))
                found << path + QLatin1Char(':') + QString::number(line) + QStringLiteral(": SQL in a window file");
    }
    return found;
}

}  // namespace

class LayeringTest : public QObject {
    Q_OBJECT
private slots:
    void widgetHeadersFound() {
        QVERIFY(widgetHeaders().contains(QStringLiteral("QWidget")));
        QVERIFY(widgetHeaders().contains(QStringLiteral("QDialog")));
        QVERIFY(!widgetHeaders().contains(QStringLiteral("QString")));
    }

    // The checker on a small tree of its own: each rule is caught, and allowed code passes.
    void fixtureBreachesFound() {
        const QStringList expected{
            "core/Holder.h:4: upward or sideways include: platform/ui/Prompter.h",
            "core/Holder.h:4: widget in a widget-free library: platform/ui/Prompter.h",
            "dues/DuesWindow.cpp:4: upward or sideways include: records/RecordStore.h",
            "dues/DuesWindow.cpp:7: SQL in a window file",
            "dues/DuesWindow.cpp:11: SQL in a window file",
            "members/GuestWindow.cpp:4: main window included: shell/MainWindow.h",
            "members/MemberTable.cpp:4: widget in a store: QTableWidget",
            "members/PaymentStore.h:2: widget in a store: QtWidgets/QComboBox",
            "members/PaymentStore.h:5: widget in a store: platform/ui/DataGrid.h",
            "platform/Clock.h:2: widget in a widget-free library: QDialog",
            "platform/Clock.h:5: upward or sideways include: members/MemberTable.h",
            "records/NoteStore.cpp:20: write outside a write unit",
            "records/NoteStore.cpp:23: write outside a write unit",
            "records/NoteStore.cpp:24: write outside a write unit",
            "records/NoteStore.cpp:25: write outside a write unit",
            "records/NoteStore.cpp:28: write outside a write unit",
            "visitors/Guest.cpp:0: folder not in the layering table: visitors",
        };
        const QStringList found = breaches(QStringLiteral(LUMETRA_SOURCE_DIR "/tests/data/layering/src"));
        if (found != expected) qWarning().noquote() << found.join(QLatin1Char('\n'));
        QCOMPARE(found, expected);
    }

    void sourceTreeKeepsItsLayers() {
        const QStringList found = breaches(QStringLiteral(LUMETRA_SOURCE_DIR "/src"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(LayeringTest)
#include "tst_layering.moc"
