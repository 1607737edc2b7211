/*
 * Checks the helpers behind the member editor: facts read from an identity card number, monthly
 * dues, stored values turned into field text, identity codes, photo refusal and the latest record
 * number. Most inputs are literals; the photo rows encode small real images in memory, so no files
 * are needed. Where a helper returns several facts, the rows show that one can fail while the
 * others are still read.
 */
#include <QBuffer>
#include <QImage>
#include <QtTest>

#include "members/MemberEditorFields.h"
#include "members/MemberSave.h"

using namespace lumetra;

namespace {
// Encodes a solid 12 by 16 image in the given format. The buffer writes into bytes, which is
// declared first and so outlives it.
QByteArray picture(const char* format) {
    QImage image(12, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}
}  // namespace

class MemberEditorFieldsTest : public QObject {
    Q_OBJECT
private slots:
    // In an 18-character number, characters 7 to 14 give the birth date, the 17th gives the sex
    // (odd is 男, even is 女) and the last is the check character.
    void idCardNumbers_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("birth");
        QTest::addColumn<bool>("checkOk");
        QTest::newRow("odd, 0307, right check") << "110105198503071230"
                                                << "男"
                                                << "1985年03月07日" << true;
        QTest::newRow("check X") << "11010519491231002X"
                                 << "女"
                                 << "1949年12月31日" << true;
        QTest::newRow("check x read as X") << "11010519491231002x"
                                           << "女"
                                           << "1949年12月31日" << true;
        QTest::newRow("even") << "110105199012310043"
                              << "女"
                              << "1990年12月31日" << true;
        // 30 February gives no birth text, but the 17th digit, 3, still gives the sex. The check
        // character is wrong as well: the weighted sum 185 leaves 9 over 11, which calls for 3,
        // not 5.
        QTest::newRow("no real date") << "110105198502301235"
                                      << "男"
                                      << "" << false;
        QTest::newRow("letters for the date") << "1101051985AB071235"
                                              << "男"
                                              << "" << false;
        QTest::newRow("17th no digit") << "1101051985030712A5"
                                       << ""
                                       << "1985年03月07日" << false;
        // Same as the first row but for the last character. The weighted sum of the first 17
        // digits is 199, which leaves 1 over 11 and calls for 0, not 5. Sex and birth date are
        // still read.
        QTest::newRow("bad check") << "110105198503071235"
                                   << "男"
                                   << "1985年03月07日" << false;
        // At 15 characters the positions used for 18 would point at other digits, so nothing is
        // read.
        QTest::newRow("15 characters") << "110105850307123"
                                       << ""
                                       << "" << false;
    }
    void idCardNumbers() {
        QFETCH(QString, number);
        QFETCH(QString, sex);
        QFETCH(QString, birth);
        QFETCH(bool, checkOk);
        const IdCardFacts facts = readIdCardNumber(number);
        QCOMPARE(facts.sex, sex);
        QCOMPARE(facts.birthText, birth);
        QCOMPARE(facts.checkDigitOk, checkOk);
    }

    void monthlyDues_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("dues");
        // The rate is a percentage: 3000 x 0.5 / 100 = 15.00.
        QTest::newRow("3000 x 0.5") << "3000"
                                    << "0.5"
                                    << "15.00";
        // 3333 x 0.5 / 100 = 16.665, and the half cent goes up.
        QTest::newRow("3333 x 0.5 to cents") << "3333"
                                             << "0.5"
                                             << "16.67";
        QTest::newRow("empty base") << ""
                                    << "0.5"
                                    << "0.00";
        QTest::newRow("empty rate") << "4200"
                                    << ""
                                    << "0.00";
        // A rate cut to two decimals would give 12.00 or 13.00 instead of 12.50.
        QTest::newRow("rate keeps its decimals") << "10000"
                                                 << "0.125"
                                                 << "12.50";
    }
    void monthlyDues() {
        QFETCH(QString, base);
        QFETCH(QString, rate);
        QFETCH(QString, dues);
        QCOMPARE(monthlyDuesText(base, rate), dues);
    }

    void storedValuesAsShown() {
        const EditorField* dues = memberEditorField(QStringLiteral("每月应缴会费"));
        const EditorField* rate = memberEditorField(QStringLiteral("会费计算比例"));
        const EditorField* start = memberEditorField(QStringLiteral("到当前单位时间"));
        const EditorField* birth = memberEditorField(QStringLiteral("出生日期"));
        // The lookups return pointers, so they are checked before the lines below dereference
        // them.
        QVERIFY(dues && rate && start && birth);
        // Dues are shown with two decimals, while the rate below keeps its third.
        QCOMPARE(editorText(*dues, 16.665000001), QStringLiteral("16.67"));
        QCOMPARE(editorText(*rate, 0.125), QStringLiteral("0.125"));
        // 30 December 1899 is day zero of OLE dates and is shown as no date.
        QCOMPARE(editorText(*birth, QDateTime(QDate(1899, 12, 30), QTime(0, 0))), QString());
        // Month and day have no leading zeros here, unlike the birth text read from a card number.
        QCOMPARE(editorText(*birth, QDateTime(QDate(2016, 3, 1), QTime(0, 0))), QStringLiteral("2016年3月1日"));
        // Whether 1 January 1900 means no date depends on the field: it is blank for this one and
        // a real date for 出生日期.
        QCOMPARE(editorText(*start, QDateTime(QDate(1900, 1, 1), QTime(0, 0))), QString());
        QCOMPARE(editorText(*birth, QDateTime(QDate(1900, 1, 1), QTime(0, 0))), QStringLiteral("1900年1月1日"));
        QCOMPARE(identityCodeOf(QStringLiteral("S02*在职非会员")), QStringLiteral("S02"));
        QCOMPARE(identityCodeOf(QStringLiteral("在职会员")), QString());
        QVERIFY(identityItemMatches(QStringLiteral("S1*甲"), QStringLiteral("S1")));
        // The whole code before the asterisk has to match; comparing only the beginning would take
        // S10 for S1.
        QVERIFY(!identityItemMatches(QStringLiteral("S10*乙"), QStringLiteral("S1")));
    }

    void photos_data() {
        QTest::addColumn<QByteArray>("bytes");
        // The size is passed apart from the bytes, so the limit can be tested with a tiny picture.
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("refusal");
        const QString fake = QStringLiteral("所选文件不是JPG、BMP或PNG图片！");
        QTest::newRow("png") << picture("PNG") << qint64(900) << "";
        QTest::newRow("jpg") << picture("JPG") << qint64(900) << "";
        QTest::newRow("bmp") << picture("BMP") << qint64(900) << "";
        QTest::newRow("gif-like text") << QByteArray("GIF89a not really") << qint64(17) << fake;
        // 30 bytes still hold the PNG signature and the header with the image size, so looking at
        // the first bytes alone would accept this file.
        QTest::newRow("cut png") << picture("PNG").left(30) << qint64(30) << fake;
        QTest::newRow("empty") << QByteArray() << qint64(0) << fake;
        // The limit itself is allowed and one byte more is refused. Both rows use a valid picture,
        // so only the size decides.
        QTest::newRow("exactly 1 MB") << picture("PNG") << kMaxPhotoBytes << "";
        QTest::newRow("over 1 MB") << picture("PNG") << kMaxPhotoBytes + 1 << "照片文件不能大于1MB！";
    }
    void photos() {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, size);
        QFETCH(QString, refusal);
        QCOMPARE(photoRefusal(size, bytes), refusal);
    }

    void latestTransferRecord() {
        QCOMPARE(latestRecordNumber({"ZC20160012", "ZC20170001", "ZC20169999"}), QStringLiteral("ZC20170001"));
        // As text, ZC20179999 would sort after ZC201710000, because 9 comes after 1 at the seventh
        // character. The longer number has to win.
        QCOMPARE(latestRecordNumber({"ZC20179999", "ZC201710000"}), QStringLiteral("ZC201710000"));
        QCOMPARE(latestRecordNumber({}), QString());
    }
};

QTEST_MAIN(MemberEditorFieldsTest)
#include "tst_membereditorfields.moc"
