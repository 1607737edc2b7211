/*
 * Exercises the platform helpers that need no window: INI files, enciphered settings, password
 * hashes, the installation key, script splitting, dates and the local time zone. Qt Test runs the
 * private slots; a slot with a partner ending in _data runs once per row of the table that partner
 * fills, and takes its values by column name with QFETCH. Tests that touch files work in their own
 * QTemporaryDir. The program folder, the remembered installation key and TZ belong to the whole
 * process, so the tests that change them put them back before checking results: a failing QCOMPARE
 * or QVERIFY leaves the slot at once.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/Cipher.h"
#include "platform/DatabaseCreator.h"
#include "platform/DateText.h"
#include "platform/IniFile.h"
#include "platform/InstallSettings.h"
#include "platform/ProgramFolder.h"

using namespace lumetra;

namespace {
// Writes without text mode, so the "\r\n" in a test's bytes reaches the disk unchanged. Opening
// for writing empties an existing file but creates no folder, so the parent must exist. The file
// is closed when f goes out of scope, before the caller reads it.
bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
}  // namespace

class PlatformBasicsTest : public QObject {
    Q_OBJECT
private slots:
    void iniReadsMissingAsEmpty() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.ini"));
        // No file exists yet for these two reads. That is no error: text comes back empty and a
        // number as 0.
        QCOMPARE(IniFile::read(path, QStringLiteral("数据库信息"), QStringLiteral("服务器地址")), QString());
        QCOMPARE(IniFile::readInt(path, QStringLiteral("printmode"), QStringLiteral("modevalue")), 0);
        QVERIFY(
            IniFile::write(path, QStringLiteral("票据基础"), QStringLiteral("票据标题"), QStringLiteral("会费收据")));
        // The same section with another key, then the same key in another section: a value is
        // found only when both names match.
        QCOMPARE(IniFile::read(path, QStringLiteral("票据基础"), QStringLiteral("票据落款")), QString());
        QCOMPARE(IniFile::read(path, QStringLiteral("其他"), QStringLiteral("票据标题")), QString());
        QCOMPARE(IniFile::read(path, QStringLiteral("票据基础"), QStringLiteral("票据标题")),
                 QStringLiteral("会费收据"));
    }

    // Changes a file that already holds a comment, a blank line and two sections, by adding one
    // key and replacing another, then looks for what must have survived.
    void iniWriteKeepsOtherLinesAndCreatesNoFolder() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sysdata.ini"));
        QVERIFY(writeBytes(path,
                           "; comment\r\n[表单项目]\r\n在职会员=会员编号,姓名\r\n\r\n[printmode]\r\nmodevalue=7\r\n"));
        // Opened only after both writes below, so it reads the final content and no handle is open
        // while IniFile writes.
        QFile f(path);
        QVERIFY(
            IniFile::write(path, QStringLiteral("表单项目"), QStringLiteral("亡故会员"), QStringLiteral("会员编号")));
        // Replaces the 7 of the seed; the number read back below must be 2.
        QVERIFY(IniFile::write(path, QStringLiteral("printmode"), QStringLiteral("modevalue"), QStringLiteral("2")));
        QCOMPARE(IniFile::read(path, QStringLiteral("表单项目"), QStringLiteral("在职会员")),
                 QStringLiteral("会员编号,姓名"));
        QCOMPARE(IniFile::read(path, QStringLiteral("表单项目"), QStringLiteral("亡故会员")),
                 QStringLiteral("会员编号"));
        QCOMPARE(IniFile::readInt(path, QStringLiteral("printmode"), QStringLiteral("modevalue")), 2);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Compares raw bytes, so the comment must still be the first line and still end in CR LF.
        QVERIFY(f.readAll().startsWith("; comment\r\n"));
        f.close();
        // A missing parent folder makes the write return false, and the check after it shows that
        // the folder was not created on the way.
        QVERIFY(!IniFile::write(dir.filePath(QStringLiteral("missing/x.ini")), QStringLiteral("a"), QStringLiteral("b"),
                                QStringLiteral("c")));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("missing"))));
    }

    // Several entries in one write: old keys replaced, new keys and a new section added, the
    // file's other lines kept.
    void iniWritesEntriesTogether() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sysdata.ini"));
        QVERIFY(writeBytes(path, "[票据基础]\r\n票据标题=旧标题\r\n票据落款=旧落款\r\n"));
        const QString section = QStringLiteral("票据基础");
        QVERIFY(IniFile::write(path, {{section, QStringLiteral("票据标题"), QStringLiteral("会费收据")},
                                      {section, QStringLiteral("图章路径"), QStringLiteral("stamp.png")},
                                      {QStringLiteral("previewmode"), QStringLiteral("isview"), QStringLiteral("1")}}));
        QCOMPARE(IniFile::read(path, section, QStringLiteral("票据标题")), QStringLiteral("会费收据"));
        // The one old key that was not among the entries written, so its value must be untouched.
        QCOMPARE(IniFile::read(path, section, QStringLiteral("票据落款")), QStringLiteral("旧落款"));
        QCOMPARE(IniFile::read(path, section, QStringLiteral("图章路径")), QStringLiteral("stamp.png"));
        QCOMPARE(IniFile::readInt(path, QStringLiteral("previewmode"), QStringLiteral("isview")), 1);
    }

    // A stored word such as "true" reads as 0, just like a missing key. A caller of readInt
    // therefore cannot tell a stored 0, a missing entry and a non-number apart.
    void iniNonNumericIsZero() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.ini"));
        IniFile::write(path, QStringLiteral("previewmode"), QStringLiteral("isview"), QStringLiteral("true"));
        QCOMPARE(IniFile::readInt(path, QStringLiteral("previewmode"), QStringLiteral("isview")), 0);
    }

    void settingsCipherRoundTrip_data() {
        QTest::addColumn<QString>("plain");
        QTest::newRow("empty") << QString();
        QTest::newRow("address") << QStringLiteral("db.example:5432");
        QTest::newRow("chinese") << QStringLiteral("张三");
    }
    void settingsCipherRoundTrip() {
        QFETCH(QString, plain);
        const QString key = QStringLiteral("Ab3dEf6hJk9m");
        const QString c = SettingsCipher::encipher(plain, key);
        // An empty text may encipher to itself; any other text has to change.
        QVERIFY(c != plain || plain.isEmpty());
        QCOMPARE(SettingsCipher::decipher(c, key), plain);
        // A wrong key gives an empty text and not scrambled characters, so decipher must notice
        // the mismatch. For the "empty" row this comparison holds in any case.
        QCOMPARE(SettingsCipher::decipher(c, QStringLiteral("otherkey0000")), QString());
    }

    // Texts that encipher did not produce: a plain setting, valid Base64 that decodes to just
    // three bytes, and characters outside the Base64 alphabet. All must read as empty, the same
    // answer as for a wrong key.
    void foreignCipherTextReadsEmpty_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain text") << QStringLiteral("PC01\\SQLEXPRESS");
        QTest::newRow("short base64") << QStringLiteral("AAAA");
        QTest::newRow("garbage") << QStringLiteral("%%%$$$");
    }
    void foreignCipherTextReadsEmpty() {
        QFETCH(QString, stored);
        QCOMPARE(SettingsCipher::decipher(stored, QStringLiteral("Ab3dEf6hJk9m")), QString());
    }

    void passwordHashVerifies() {
        const QString h = PasswordHash::hash(QStringLiteral("秘密pass"));
        // The hash names its algorithm at the start, which sets it apart from a password stored as
        // plain text.
        QVERIFY(h.startsWith(QLatin1String("$argon2id$")));
        QVERIFY(PasswordHash::verify(h, QStringLiteral("秘密pass")));
        // One letter differs in case, which must be enough to fail.
        QVERIFY(!PasswordHash::verify(h, QStringLiteral("秘密Pass")));
        QVERIFY(!PasswordHash::verify(QStringLiteral("admin"), QStringLiteral("admin")));  // never plain
        // An empty stored value does not match an empty password, so a missing hash lets nobody
        // in.
        QVERIFY(!PasswordHash::verify(QString(), QString()));
    }

    void installationKeyShape() {
        const QString k = generateInstallationKey();
        QCOMPARE(k.size(), 12);
        // Two calls in a row must differ, so the key can be neither a constant nor the output of a
        // generator seeded alike for each call.
        QVERIFY(k != generateInstallationKey());
    }

    // The key is made only when the file holds none, read once, and a damaged one is reported and
    // kept as it is (a new key would make every stored setting unreadable).
    void installationKeyKeptOrReported_data() {
        QTest::addColumn<QByteArray>("file");   // content of ini/install.ini; "-" for none, "/" for a folder
        QTest::addColumn<QString>("settings");  // a settings file written under a key before, or ""
        QTest::addColumn<QString>("key");       // "*" for a new key
        QTest::addColumn<QString>("problem");   // the start of the report
        // The right section with another entry but no key line, as if that one line had been lost.
        const QByteArray installed("[安装]\r\n初始管理员密码=admin\r\n");
        // The key is absent here, not the file: empty bytes still make the test write a file of
        // length zero. With no enciphered setting around, a new key may be made.
        QTest::newRow("absent") << QByteArray() << ""
                                << "*"
                                << "";
        QTest::newRow("other settings only") << QByteArray("[安装]\r\n客服联系方式=123\r\n") << ""
                                             << "*"
                                             << "";
        // The settings file is enciphered under this same key, so the stored key must be returned
        // unchanged and nothing reported.
        QTest::newRow("stored") << QByteArray("[安装]\r\n安装密钥=Ab3dEf7hJk9m\r\n") << "ini/sysdata.ini"
                                << "Ab3dEf7hJk9m"
                                << "";
        QTest::newRow("cut short") << QByteArray("[安装]\r\n安装密钥=Ab3dEf7\r\n") << ""
                                   << ""
                                   << "安装密钥已损坏";
        // One character short of twelve. The next row has the full twelve but ends in "?", so both
        // length and characters are checked.
        QTest::newRow("eleven characters") << QByteArray("[安装]\r\n安装密钥=Ab3dEf7hJk9\r\n") << ""
                                           << ""
                                           << "安装密钥已损坏";
        QTest::newRow("not a key") << QByteArray("[安装]\r\n安装密钥=Ab3dEf7hJk9?\r\n") << ""
                                   << ""
                                   << "安装密钥已损坏";
        // The key is missing as in the first rows, but a value enciphered under it exists. A new
        // key could not read that value, so the loss is reported and no key returned.
        QTest::newRow("line lost, connection stored") << installed << "ini/sysdata.ini"
                                                      << ""
                                                      << "安装密钥已丢失";
        // Here the enciphered value sits in main.ini in the program folder itself, so the search
        // for such values has to cover more than ini/sysdata.ini.
        QTest::newRow("garbage over the file, login stored")
            << QByteArray("\xff\xfe\x00\x13\x88=\x01\r\n") << "main.ini"
            << ""
            << "安装密钥已丢失";
        QTest::newRow("file removed") << QByteArray("-") << "ini/sysdata.ini"
                                      << ""
                                      << "安装设置文件 ";
        // A folder takes the place of install.ini, so a new key cannot be saved. The key must then
        // come back empty, since one that is not stored would be gone at the next start.
        QTest::newRow("cannot be stored") << QByteArray("/") << ""
                                          << ""
                                          << "安装密钥无法保存";
    }
    void installationKeyKeptOrReported() {
        QFETCH(QByteArray, file);
        QFETCH(QString, settings);
        QFETCH(QString, key);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        const QString before = ProgramFolder::path();
        // InstallSettings finds its file through the program folder, so this must come before any
        // call to it.
        ProgramFolder::setPath(dir.path());
        const QString path = dir.filePath(QStringLiteral("ini/install.ini"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("ini")));
        if (file == "/") {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("ini/install.ini")));
        } else if (file != "-") {
            QVERIFY(writeBytes(path, file));
        }
        // A value enciphered under the key the file held.
        if (!settings.isEmpty())
            QVERIFY(writeBytes(
                dir.filePath(settings),
                "[数据库信息]\r\n服务器地址=" +
                    SettingsCipher::encipher(QStringLiteral("db01"), QStringLiteral("Ab3dEf7hJk9m")).toLatin1() +
                    "\r\n"));
        // Taken before the key is asked for, to prove later that a damaged value was left alone.
        // It is empty where there is no file or no key line.
        const QString original = IniFile::read(path, QStringLiteral("安装"), QStringLiteral("安装密钥"));
        // The key is remembered for the process; without this the row would get the key of the row
        // before it.
        InstallSettings::forgetInstallationKey();
        const QString got = InstallSettings::installationKey();
        const QString stored = IniFile::read(path, QStringLiteral("安装"), QStringLiteral("安装密钥"));
        // Must be noted before the write below, which would itself create the file in the row that
        // starts without one.
        const bool written = QFileInfo(path).isFile();
        // Read once: a later change of the file is not seen.
        IniFile::write(path, QStringLiteral("安装"), QStringLiteral("安装密钥"), QStringLiteral("Zz9yXx8wVv7u"));
        const QString again = InstallSettings::installationKey();
        const QString reported = InstallSettings::installationKeyProblem();
        // Drops this row's key and restores the folder before the checks, so a failing row leaves
        // neither behind for later tests.
        InstallSettings::forgetInstallationKey();
        ProgramFolder::setPath(before);
        // A new key cannot be foreseen, so its length is checked and that the file holds the very
        // key returned.
        if (key == QStringLiteral("*")) {
            QCOMPARE(got.size(), 12);
            QCOMPARE(stored, got);
            // Neither group nor others may read the file that holds the key. The permissions are
            // looked at after the test's own write, so a later IniFile::write must keep them as
            // well.
            QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                     QFileDevice::Permissions());
        } else {
            QCOMPARE(got, key);
        }
        // Holds for failures too: once the key was found damaged or lost, the answer stays empty
        // although the file may by now hold a well-formed key.
        QCOMPARE(again, got);
        if (problem.isEmpty()) {
            QCOMPARE(reported, QString());
        } else {
            QVERIFY2(reported.startsWith(problem), qPrintable(reported));
            QCOMPARE(stored, original);          // kept
            if (file == "-") QVERIFY(!written);  // no new file under a new key
        }
        if (!key.isEmpty())
            QCOMPARE(SettingsCipher::decipher(SettingsCipher::encipher(QStringLiteral("x"), got), got),
                     QStringLiteral("x"));
    }

    // A database is created only with the initial admin password of the file; when the file
    // lost it, the operator is told where.
    void initialAdminPasswordReported_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("reported");
        QTest::newRow("installed") << QByteArray("[安装]\r\n初始管理员密码=admin\r\n") << false;
        QTest::newRow("garbage bytes over it") << QByteArray("[安装]\r\n\xff\xfe\x00\x13\x88=\x01\r\n") << true;
        // The section still has another entry, yet the password line is gone. This and the empty
        // value of the next row are reported alike.
        QTest::newRow("line lost") << QByteArray("[安装]\r\n财务数据库密码=plemrodax\r\n") << true;
        QTest::newRow("empty value") << QByteArray("[安装]\r\n初始管理员密码=\r\n") << true;
    }
    void initialAdminPasswordReported() {
        QFETCH(QByteArray, file);
        QFETCH(bool, reported);
        QTemporaryDir dir;
        const QString before = ProgramFolder::path();
        ProgramFolder::setPath(dir.path());
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("ini")));
        const QString path = dir.filePath(QStringLiteral("ini/install.ini"));
        QVERIFY(writeBytes(path, file));
        // The message quotes the full path of the file, which is why the expected text below is
        // built from the same path.
        const QString problem = InstallSettings::initialAdminPasswordProblem();
        ProgramFolder::setPath(before);
        if (reported)
            QCOMPARE(problem, QStringLiteral("%1 中的“初始管理员密码”为空或已损坏，无法建立数据库。"
                                             "请从备份或安装程序中恢复该文件，或联系客服。")
                                  .arg(path));
        else
            QCOMPARE(problem, QString());
    }

    // Only a line consisting of GO separates statements. The letters inside CATEGORY and the
    // quoted 'GO' must not split, while "GO" before CR LF and "  GO  " with spaces must. The last
    // two GO lines follow each other with nothing between, and that empty piece is dropped,
    // leaving three.
    void scriptSplitsAtGoLinesOnly() {
        const QString script = QStringLiteral(
            "CREATE TABLE \"a\" (\"CATEGORY\" TEXT)\nGO\r\nINSERT INTO \"a\" VALUES ('GO')\n  GO  \nGO\nSELECT 1\n");
        const QStringList pieces = DatabaseCreator::splitScript(script);
        QCOMPARE(pieces.size(), 3);
        QCOMPARE(pieces[0], QStringLiteral("CREATE TABLE \"a\" (\"CATEGORY\" TEXT)"));
        QCOMPARE(pieces[1], QStringLiteral("INSERT INTO \"a\" VALUES ('GO')"));
        QCOMPARE(pieces[2], QStringLiteral("SELECT 1"));
    }

    void dateTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("canonical");
        QTest::newRow("canonical") << "2016-03-05 08:05:00"
                                   << "2016-03-05 08:05:00";
        // A date without a time stands for midnight, and month and day get their leading zeros.
        QTest::newRow("unpadded") << "2016-3-5"
                                  << "2016-03-05 00:00:00";
        QTest::newRow("unpadded time") << "2016-3-5 8:5:0"
                                       << "2016-03-05 08:05:00";
        QTest::newRow("long text") << "2016年3月5日"
                                   << "2016-03-05 00:00:00";
        QTest::newRow("long text time") << "2016年3月5日8时5分7秒"
                                        << "2016-03-05 08:05:07";
        QTest::newRow("iso") << "2016-03-05T08:05:00"
                             << "2016-03-05 08:05:00";
        // Four digits are taken as they stand, so 0999 stays 999, while the two digits 95 in the
        // next row become 1995.
        QTest::newRow("a year before 1000") << "0999-01-02 03:04:05"
                                            << "0999-01-02 03:04:05";
        QTest::newRow("two-digit year") << "95-11-29 8:5:0"
                                        << "1995-11-29 08:05:00";
        // 30 February is refused, not carried over into March.
        QTest::newRow("bad day") << "2016-2-30"
                                 << "";
        QTest::newRow("words") << "yesterday"
                               << "";
    }
    void dateTexts() {
        QFETCH(QString, text);
        QFETCH(QString, canonical);
        // Parses and formats in one step; a text that cannot be parsed passes through as an
        // invalid date and comes out empty.
        QCOMPARE(canonicalDateTimeText(parseDateTimeText(text)), canonical);
    }

    // The zone is pinned only where none is named, and local times stay what they were.
    void pinnedTimeZone_data() {
        QTest::addColumn<bool>("set");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("unset") << false << QByteArray() << QByteArray(":/etc/localtime");
        QTest::newRow("a zone named") << true << QByteArray("Asia/Shanghai") << QByteArray("Asia/Shanghai");
        // Empty is not the same as unset: to the C library an empty TZ means UTC, so it counts as
        // a choice and must stay.
        QTest::newRow("set but empty") << true << QByteArray("") << QByteArray("");
    }
    void pinnedTimeZone() {
        QFETCH(bool, set);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        // Remembered apart from the value, so that a variable that was unset is removed again and
        // not left set to an empty text.
        const bool wasSet = qEnvironmentVariableIsSet("TZ");
        const QByteArray was = qgetenv("TZ");
        if (set)
            qputenv("TZ", before);
        else
            qunsetenv("TZ");
        // One date in summer and one in winter, so a zone with daylight saving is checked at both
        // of its offsets.
        const QDateTime summer(QDate(2016, 7, 1), QTime(0, 0)), winter(QDate(2016, 1, 1), QTime(12, 0));
        // Converted before the pin; the same local times are built afresh after it and must give
        // the same instants.
        const qint64 summerUtc = summer.toMSecsSinceEpoch(), winterUtc = winter.toMSecsSinceEpoch();
        pinLocalTimeZone();
        const bool nowSet = qEnvironmentVariableIsSet("TZ");
        const QByteArray now = qgetenv("TZ");
        const qint64 summerAfter = QDateTime(QDate(2016, 7, 1), QTime(0, 0)).toMSecsSinceEpoch();
        const qint64 winterAfter = QDateTime(QDate(2016, 1, 1), QTime(12, 0)).toMSecsSinceEpoch();
        // TZ is put back before the checks, so a failing row cannot change the zone for later
        // tests.
        if (wasSet)
            qputenv("TZ", was);
        else
            qunsetenv("TZ");
        QVERIFY(nowSet);
        QCOMPARE(now, after);
        QCOMPARE(summerAfter, summerUtc);
        QCOMPARE(winterAfter, winterUtc);
    }

    // The border lies between 31 December 1899, still empty, and 1 January 1900, a real date.
    // Texts and date values are both accepted, and a text of the year 100 counts as empty as well.
    void emptyDates_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("empty");
        QTest::newRow("null") << QVariant() << true;
        QTest::newRow("1899-12-30") << QVariant(QStringLiteral("1899-12-30 00:00:00")) << true;
        QTest::newRow("100 text") << QVariant(QStringLiteral("100-1-1")) << true;
        QTest::newRow("1900-01-01") << QVariant(QStringLiteral("1900-01-01 00:00:00")) << false;
        QTest::newRow("date value") << QVariant(QDateTime(QDate(1899, 12, 31), QTime(0, 0))) << true;
        QTest::newRow("real date") << QVariant(QDateTime(QDate(2020, 1, 2), QTime(0, 0))) << false;
    }
    void emptyDates() {
        QFETCH(QVariant, value);
        QFETCH(bool, empty);
        QCOMPARE(isEmptyDate(value), empty);
    }
};

// Makes a main with a QCoreApplication, so these tests run without a display. The moc file is
// included below because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(PlatformBasicsTest)
#include "tst_platformbasics.moc"
