// Approval documents of posts: the stored path made from a chosen file, and uploads and opens
// kept inside the program folder's data/rzfj.

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/ProgramFolder.h"
#include "platform/ui/Desktop.h"
#include "records/PostAttachments.h"

using namespace lumetra;

namespace {
// Opening with WriteOnly truncates an existing file. The buffered bytes reach the disk when f is
// destroyed on return, so the caller can read or copy the file straight away.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
// The marker text keeps a file that cannot be opened apart from an empty one, so a comparison with
// the expected bytes fails visibly.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
}  // namespace

class PostAttachmentsTest : public QObject {
    Q_OBJECT
    QTemporaryDir home;
    // Source files live here, apart from the program folder, so whatever turns up in data/rzfj was
    // put there by an upload.
    QTemporaryDir outside;
    QStringList opened;

private slots:
    // data/rzfj has to be made here because an upload does not create it; uploadAndOpen checks
    // that with a bare folder.
    void initTestCase() {
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("data/rzfj")));
        ProgramFolder::setPath(home.path());
        // The hook stands in for the desktop: it records the path and reports success, so no
        // viewer starts. It captures this, which is why cleanupTestCase takes it away while the
        // object still exists.
        Desktop::setOpenHook([this](const QString& path) {
            opened << path;
            return true;
        });
    }
    void cleanupTestCase() { Desktop::setOpenHook({}); }
    // Qt Test calls init before each test function and each data row, so a check on opened sees
    // only the paths of its own run.
    void init() { opened.clear(); }

    void storedPath_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("stored");
        QTest::newRow("the usual case") << "D:\\批文\\任命.pdf"
                                        << "ZW20160003"
                                        << "组字12号"
                                        << "\\data\\rzfj\\ZW20160003组字12号.pdf";
        // Left as it is, the slash would make "ZW20160003a" a subfolder; as an underscore it stays
        // part of one file name.
        QTest::newRow("separator in the document number") << "/home/u/任命.pdf"
                                                          << "ZW20160003"
                                                          << "a/b"
                                                          << "\\data\\rzfj\\ZW20160003a_b.pdf";
        QTest::newRow("dots alone") << "/home/u/任命.doc"
                                    << ""
                                    << ".."
                                    << "\\data\\rzfj\\__.doc";
        QTest::newRow("no suffix") << "/home/u/任命"
                                   << "ZW20160003"
                                   << "1号"
                                   << "\\data\\rzfj\\ZW201600031号";
        // The suffix comes from the file name alone. Taking everything after the last dot of the
        // whole path would give "b/file" here.
        QTest::newRow("a dot in a folder only") << "/home/u/a.b/file"
                                                << "ZW20160003"
                                                << "1号"
                                                << "\\data\\rzfj\\ZW201600031号";
        QTest::newRow("reserved characters and control characters") << "/tmp/x.p:df"
                                                                    << "ZW20160003"
                                                                    << "文*号?\"<>|\\\t"
                                                                    << "\\data\\rzfj\\ZW20160003文_号_______.p_df";
        // With both numbers still empty only the suffix is left, and ".pdf" must still pass as a
        // file name in the checks below.
        QTest::newRow("before 新增") << "/tmp/任命.pdf"
                                     << ""
                                     << ""
                                     << "\\data\\rzfj\\.pdf";
    }
    void storedPath() {
        QFETCH(QString, chosen);
        QFETCH(QString, record);
        QFETCH(QString, document);
        QFETCH(QString, stored);
        QCOMPARE(AttachmentPath(chosen, record, document), stored);
        // Whatever was typed, the path names a file directly inside data/rzfj.
        const QString file = AttachmentLocation(stored);
        QVERIFY(!file.isEmpty());
        // The file need not exist, since absolutePath only cuts off the name. The folder side is
        // made canonical because a temporary directory may itself be reached through a link.
        QCOMPARE(QFileInfo(file).absolutePath(),
                 QFileInfo(home.filePath(QStringLiteral("data/rzfj"))).canonicalFilePath());
    }

    // Paths outside data/rzfj name no attachment file.
    void outsidePaths_data() {
        QTest::addColumn<QString>("stored");
        // Each path also serves as its row name. The list covers an empty path, the folder itself,
        // climbing out with "..", a subfolder, the parent folder, an absolute path and a colon in
        // the name.
        for (const char* p : {"", "\\data\\rzfj\\", "\\data\\rzfj\\..", "\\data\\rzfj\\..\\..\\x.pdf",
                              "\\data\\rzfj\\sub\\x.pdf", "\\data\\x.pdf", "/etc/passwd", "\\data\\rzfj\\a:b"})
            QTest::newRow(p) << QString::fromLatin1(p);
    }
    void outsidePaths() {
        QFETCH(QString, stored);
        QCOMPARE(AttachmentLocation(stored), QString());
        const QString source = outside.filePath(QStringLiteral("s.pdf"));
        // The source really exists, so a refused upload can only be due to the stored path.
        QVERIFY(writeFile(source, "doc"));
        QVERIFY(!UploadAttachment(source, stored));
        QVERIFY(!OpenAttachment(stored));
        QCOMPARE(opened, QStringList());
    }

    // A second upload to the same name replaces the file; a missing source, an empty box or a
    // missing folder fail and change nothing; opening needs the file to exist.
    void uploadAndOpen() {
        const QString stored = QStringLiteral("\\data\\rzfj\\ZW20160001组字1号.pdf");
        const QString target = home.filePath(QStringLiteral("data/rzfj/ZW20160001组字1号.pdf"));
        // The path is valid but nothing has been uploaded yet. The single entry expected in opened
        // at the end also shows that this attempt never reached the hook.
        QVERIFY(!OpenAttachment(stored));
        const QString first = outside.filePath(QStringLiteral("first.pdf"));
        const QString second = outside.filePath(QStringLiteral("second.pdf"));
        QVERIFY(writeFile(first, "first"));
        QVERIFY(writeFile(second, "second, longer"));
        QVERIFY(UploadAttachment(first, stored));
        QCOMPARE(readFile(target), QByteArray("first"));
        QVERIFY(UploadAttachment(second, stored));
        QCOMPARE(readFile(target), QByteArray("second, longer"));
        // Three sources that cannot be copied: a file that does not exist, an empty path and a
        // directory. The earlier copy must survive all of them, so it may not be removed before
        // the new source is known to be readable.
        QVERIFY(!UploadAttachment(outside.filePath(QStringLiteral("none.pdf")), stored));
        QVERIFY(!UploadAttachment(QString(), stored));
        QVERIFY(!UploadAttachment(outside.path(), stored));
        QCOMPARE(readFile(target), QByteArray("second, longer"));
        // Hidden files are listed too, so a leftover temporary file would show up. The exact list
        // also relies on linkInTheFolder running later, since Qt Test runs the functions in
        // declaration order and link.pdf would count here.
        QCOMPARE(QDir(home.filePath(QStringLiteral("data/rzfj"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("ZW20160001组字1号.pdf")});
        // Forward slashes are accepted as well as backslashes, and the hook receives the canonical
        // path of the file.
        QVERIFY(OpenAttachment(QStringLiteral("/data/rzfj/ZW20160001组字1号.pdf")));
        QCOMPARE(opened, QStringList{QFileInfo(target).canonicalFilePath()});

        QTemporaryDir bare;
        ProgramFolder::setPath(bare.path());
        QVERIFY(!UploadAttachment(first, stored));
        QVERIFY(!QDir(bare.filePath(QStringLiteral("data"))).exists());
        // The program folder is shared by the whole run, so it must point back to home before the
        // next test.
        ProgramFolder::setPath(home.path());
    }

    // A link planted in the folder does not lead the copy outside.
    void linkInTheFolder() {
        const QString victim = outside.filePath(QStringLiteral("victim.txt"));
        QVERIFY(writeFile(victim, "keep"));
        QVERIFY(QFile::link(victim, home.filePath(QStringLiteral("data/rzfj/link.pdf"))));
        const QString source = outside.filePath(QStringLiteral("s2.pdf"));
        QVERIFY(writeFile(source, "other"));
        // By its name link.pdf is an ordinary file directly inside data/rzfj, so it takes
        // resolving the link to see that the target lies elsewhere. Writing through it would
        // replace "keep" with "other".
        QVERIFY(!UploadAttachment(source, QStringLiteral("\\data\\rzfj\\link.pdf")));
        QVERIFY(!OpenAttachment(QStringLiteral("\\data\\rzfj\\link.pdf")));
        QCOMPARE(readFile(victim), QByteArray("keep"));
    }
};

QTEST_MAIN(PostAttachmentsTest)
#include "tst_postattachments.moc"
