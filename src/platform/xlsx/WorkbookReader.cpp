#include "platform/xlsx/WorkbookReader.h"

#include <freexl.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>
#include <algorithm>
#include <vector>

#include "platform/xlsx/ZipArchive.h"

namespace lumetra {

namespace {

const QByteArray kZipMagic("PK\x03\x04", 4);
const QByteArray kOleMagic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

QString notWorkbookText(const QString& path) {
    return QStringLiteral("%1 不是 EXCEL 工作簿。").arg(path);
}
QString damagedText(const QString& path) {
    return QStringLiteral("%1 已损坏或不完整，无法读取。").arg(path);
}
QString protectedText(const QString& path) {
    return QStringLiteral("%1 设有密码保护，无法读取。").arg(path);
}

// An OLE2 file holding an encrypted Office package names the stream "EncryptedPackage".
bool holdsEncryptedPackage(const QByteArray& bytes) {
    static const QByteArray name = [] {
        QByteArray n;
        for (const char c : QByteArrayLiteral("EncryptedPackage")) {
            n.append(c);
            n.append('\0');
        }
        return n;
    }();
    return bytes.contains(name);
}

// A serial day number as a wall-clock date and time: days and seconds are added apart, so that
// the zone's offset in the origin's year (local mean time in 1899) does not shift the result.
QDateTime fromSerial(double serial, const QDate& origin) {
    const qint64 seconds = qRound64(serial * 86400.0);
    const qint64 days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    return QDateTime(origin.addDays(days), QTime(0, 0).addSecs(static_cast<int>(seconds - days * 86400)));
}

// Whether an Excel number format shows a date or time: quoted text, escapes and bracketed
// colours/locales are dropped before looking for date letters.
bool isDateFormatCode(QString code) {
    static const QRegularExpression noise(QStringLiteral(R"("[^"]*"|\\.|\[(?![hms]+\])[^\]]*\]|_.|\*.)"),
                                          QRegularExpression::CaseInsensitiveOption);
    code = code.section(QLatin1Char(';'), 0, 0);
    code.remove(noise);
    code.remove(QStringLiteral("general"), Qt::CaseInsensitive);
    for (const QChar c : code) {
        switch (c.toLower().unicode()) {
            case 'y':
            case 'm':
            case 'd':
            case 'h':
            case 's':
                return true;
            default:
                break;
        }
    }
    return false;
}

bool isBuiltInDateFormat(size_t id) {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

}  // namespace

// The cells present in a sheet, sorted by row and then column (0-based), empty ones left out.
struct SheetCell {
    int row = 0;
    int column = 0;
    QVariant value;
};
struct SheetCells {
    std::vector<SheetCell> cells;
    int lastRow = -1;  // -1: an empty sheet
    int lastColumn = -1;
};

// One open workbook: its sheets and the cells present in them.
struct WorkbookReader::Impl {
    virtual ~Impl() = default;
    virtual QStringList sheetNames() const = 0;
    // The cells of a sheet; nothing with the reason when it cannot be read or is too large.
    virtual std::optional<SheetCells> sheetCells(int sheet, QString& error) = 0;
    WorkbookFormat format = WorkbookFormat::Unknown;
};

namespace {

// Limits that keep a hostile or broken file from taking the machine: a package part is never
// unpacked past kMaxPartBytes, and a sheet holds at most kMaxCells cells.
constexpr qint64 kMaxFileBytes = 256LL * 1024 * 1024;
constexpr qint64 kMaxPartBytes = 512LL * 1024 * 1024;
constexpr qsizetype kMaxCells = 5'000'000;
constexpr qint64 kMaxRangeValues = 20'000'000;

QString tooLargeText(const QString& path) {
    return QStringLiteral("%1 过大（解压后超过 %2 MB），无法读取。").arg(path).arg(kMaxPartBytes / (1024 * 1024));
}
QString tooManyCellsText(const QString& sheet) {
    return QStringLiteral("工作表“%1”的单元格超过 %2 个，无法读取。").arg(sheet).arg(kMaxCells);
}
QString unreadableSheetText(const QString& sheet) {
    return QStringLiteral("工作表“%1”无法读取。").arg(sheet);
}

void finishCells(SheetCells& s) {
    std::stable_sort(s.cells.begin(), s.cells.end(), [](const SheetCell& a, const SheetCell& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    // A cell written twice keeps its last value.
    std::vector<SheetCell> unique;
    unique.reserve(s.cells.size());
    for (SheetCell& c : s.cells) {
        if (!unique.empty() && unique.back().row == c.row && unique.back().column == c.column)
            unique.back() = std::move(c);
        else
            unique.push_back(std::move(c));
    }
    s.cells = std::move(unique);
    s.lastRow = s.lastColumn = -1;
    for (const SheetCell& c : s.cells) {
        s.lastRow = qMax(s.lastRow, c.row);
        s.lastColumn = qMax(s.lastColumn, c.column);
    }
}

// "B12" as 0-based row 11, column 1; false for anything else.
bool parseCellReference(QStringView ref, int& row, int& column) {
    int c = 0;
    qsizetype i = 0;
    while (i < ref.size() && ref[i] >= QLatin1Char('A') && ref[i] <= QLatin1Char('Z') && i < 3)
        c = c * 26 + (ref[i++].unicode() - 'A' + 1);
    if (c == 0 || c > 16384 || i == ref.size()) return false;
    qint64 r = 0;
    for (; i < ref.size(); ++i) {
        if (!ref[i].isDigit() || r > 1048576) return false;
        r = r * 10 + ref[i].digitValue();
    }
    if (r < 1 || r > 1048576) return false;
    row = static_cast<int>(r - 1);
    column = c - 1;
    return true;
}

// The text of a string item (<si> or <is>): its <t> runs joined, phonetic guides left out.
QString readStringItem(QXmlStreamReader& xml) {
    QString text;
    int depth = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == QLatin1String("rPh")) {
                xml.skipCurrentElement();
            } else if (xml.name() == QLatin1String("t")) {
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
            } else {
                ++depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == 0) break;
            --depth;
        }
    }
    return text;
}

// A part's relationships: id -> part name, resolved against the part's folder.
QHash<QString, QString> readRelationships(const ZipArchive& zip, const QString& part, QStringList* types = nullptr,
                                          QStringList* targets = nullptr) {
    QHash<QString, QString> byId;
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    const QString folder = part.left(slash + 1);
    const QString relsName = folder + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
    const auto bytes = zip.read(relsName, kMaxPartBytes);
    if (!bytes) return byId;
    QXmlStreamReader xml(*bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("Relationship")) continue;
        const auto a = xml.attributes();
        if (a.value(QLatin1String("TargetMode")) == QLatin1String("External")) continue;
        QString target = QUrl::fromPercentEncoding(a.value(QLatin1String("Target")).toUtf8());
        // Targets are relative to the part's folder or, starting with "/", to the package root.
        target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : folder + target;
        target = QDir::cleanPath(target);
        if (target.startsWith(QLatin1String("../")) || target.startsWith(QLatin1Char('/'))) continue;
        byId.insert(a.value(QLatin1String("Id")).toString(), target);
        if (types) *types << a.value(QLatin1String("Type")).toString();
        if (targets) *targets << target;
    }
    return byId;
}

// Office Open XML workbooks read straight from the package: relationships with relative or
// absolute targets, shared or inline strings, with or without a shared-strings part. Cells are
// kept only where present, so a far cell costs one entry, not the rectangle up to it.
class XlsxBook final : public WorkbookReader::Impl {
public:
    XlsxBook() { format = WorkbookFormat::Xlsx; }

    // False with the reason (the path is put in by the caller).
    bool load(QByteArray bytes, ZipArchive::Status& status) {
        m_bytes = std::move(bytes);
        status = m_zip.open(m_bytes);
        if (status != ZipArchive::Status::Ok) return false;
        status = ZipArchive::Status::Damaged;
        QStringList types, targets;
        readRelationships(m_zip, QString(), &types, &targets);
        QString workbook = QStringLiteral("xl/workbook.xml");
        for (int i = 0; i < types.size(); ++i)
            if (types[i].endsWith(QLatin1String("/officeDocument"))) workbook = targets[i];
        const auto wb = readPart(workbook, status);
        if (!wb) return false;
        types.clear();
        targets.clear();
        const QHash<QString, QString> rels = readRelationships(m_zip, workbook, &types, &targets);
        QXmlStreamReader xml(*wb);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            const auto a = xml.attributes();
            if (xml.name() == QLatin1String("workbookPr")) {
                const auto v = a.value(QLatin1String("date1904"));
                m_date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (xml.name() == QLatin1String("sheet")) {
                QString id;
                for (const QXmlStreamAttribute& attr : a)
                    if (attr.name() == QLatin1String("id") && !attr.namespaceUri().isEmpty())
                        id = attr.value().toString();
                m_names << a.value(QLatin1String("name")).toString();
                m_sheetParts << rels.value(id);
            }
        }
        if (xml.hasError() || m_names.isEmpty()) return false;
        for (int i = 0; i < types.size(); ++i) {
            if (types[i].endsWith(QLatin1String("/sharedStrings")) && !readSharedStrings(targets[i], status))
                return false;
            if (types[i].endsWith(QLatin1String("/styles")) && !readStyles(targets[i], status)) return false;
        }
        m_sheets.resize(m_names.size());
        status = ZipArchive::Status::Ok;
        return true;
    }

    QStringList sheetNames() const override { return m_names; }

    std::optional<SheetCells> sheetCells(int sheet, QString& error) override {
        if (sheet < 0 || sheet >= m_names.size()) return std::nullopt;
        if (m_sheets[sheet]) return m_sheets[sheet];
        ZipArchive::Status status = ZipArchive::Status::Damaged;
        const auto bytes = m_sheetParts[sheet].isEmpty() ? std::nullopt : readPart(m_sheetParts[sheet], status);
        if (!bytes) {
            error = status == ZipArchive::Status::TooLarge ? tooManyCellsText(m_names[sheet])
                                                           : unreadableSheetText(m_names[sheet]);
            return std::nullopt;
        }
        SheetCells cells;
        if (!parseSheet(*bytes, cells, m_names[sheet], error)) return std::nullopt;
        finishCells(cells);
        m_sheets[sheet] = std::move(cells);
        return m_sheets[sheet];
    }

private:
    std::optional<QByteArray> readPart(const QString& name, ZipArchive::Status& status) const {
        return m_zip.read(name, kMaxPartBytes, &status);
    }

    bool readSharedStrings(const QString& part, ZipArchive::Status& status) {
        const auto bytes = readPart(part, status);
        if (!bytes) return false;
        QXmlStreamReader xml(*bytes);
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si"))
                m_strings << readStringItem(xml);
        status = ZipArchive::Status::Damaged;
        return !xml.hasError();
    }

    bool readStyles(const QString& part, ZipArchive::Status& status) {
        const auto bytes = readPart(part, status);
        if (!bytes) return false;
        QXmlStreamReader xml(*bytes);
        QHash<int, QString> codes;
        bool inCellFormats = false;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("cellXfs")) inCellFormats = false;
            if (token != QXmlStreamReader::StartElement) continue;
            const auto a = xml.attributes();
            if (xml.name() == QLatin1String("numFmt")) {
                codes.insert(a.value(QLatin1String("numFmtId")).toInt(),
                             a.value(QLatin1String("formatCode")).toString());
            } else if (xml.name() == QLatin1String("cellXfs")) {
                inCellFormats = true;
            } else if (inCellFormats && xml.name() == QLatin1String("xf")) {
                // The cell format names its number format by the workbook's id.
                const int id = a.value(QLatin1String("numFmtId")).toInt();
                const auto it = codes.constFind(id);
                m_dateStyles << (isBuiltInDateFormat(static_cast<size_t>(id)) ||
                                 (it != codes.constEnd() && isDateFormatCode(*it)));
            }
        }
        status = ZipArchive::Status::Damaged;
        return !xml.hasError();
    }

    bool isDateStyle(int style) const { return style >= 0 && style < m_dateStyles.size() && m_dateStyles[style]; }

    bool parseSheet(const QByteArray& bytes, SheetCells& out, const QString& name, QString& error) const {
        const QDate origin = m_date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
        QXmlStreamReader xml(bytes);
        int row = -1;
        int column = -1;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            if (xml.name() == QLatin1String("row")) {
                bool ok = false;
                const int r = xml.attributes().value(QLatin1String("r")).toInt(&ok);
                row = ok && r >= 1 && r <= 1048576 ? r - 1 : row + 1;
                column = -1;
                continue;
            }
            if (xml.name() != QLatin1String("c")) continue;
            const auto a = xml.attributes();
            const QString type = a.value(QLatin1String("t")).toString();
            const int style = a.value(QLatin1String("s")).toInt();
            int r = row < 0 ? 0 : row;
            int c = column + 1;
            if (a.hasAttribute(QLatin1String("r")) && !parseCellReference(a.value(QLatin1String("r")), r, c)) {
                error = unreadableSheetText(name);
                return false;
            }
            if (c > 16383 || r > 1048575) {
                error = unreadableSheetText(name);
                return false;
            }
            row = r;
            column = c;
            QString value;
            QString inlineText;
            bool hasInline = false;
            while (!xml.atEnd()) {
                const auto token = xml.readNext();
                if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("c")) break;
                if (token != QXmlStreamReader::StartElement) continue;
                if (xml.name() == QLatin1String("v")) {
                    value = xml.readElementText();
                } else if (xml.name() == QLatin1String("is")) {
                    inlineText = readStringItem(xml);
                    hasInline = true;
                } else {
                    xml.skipCurrentElement();
                }
            }
            QVariant v;
            if (type == QLatin1String("inlineStr")) {
                if (!inlineText.isEmpty()) v = inlineText;
            } else if (type == QLatin1String("s")) {
                bool ok = false;
                const int index = value.toInt(&ok);
                if (ok && index >= 0 && index < m_strings.size() && !m_strings[index].isEmpty()) v = m_strings[index];
            } else if (type == QLatin1String("str")) {
                if (!value.isEmpty()) v = value;
            } else if (type == QLatin1String("b")) {
                if (!value.isEmpty()) v = value.trimmed() == QLatin1String("1");
            } else if (type == QLatin1String("d")) {
                const QDateTime dt = QDateTime::fromString(value.trimmed(), Qt::ISODate);
                if (dt.isValid()) v = QDateTime(dt.date(), dt.time());
            } else if (type != QLatin1String("e")) {
                bool ok = false;
                const double d = value.trimmed().toDouble(&ok);
                if (ok)
                    v = isDateStyle(style) ? QVariant(fromSerial(d, origin)) : QVariant(d);
                else if (hasInline && !inlineText.isEmpty())
                    v = inlineText;
            }
            if (!v.isValid()) continue;
            if (qsizetype(out.cells.size()) >= kMaxCells) {
                error = tooManyCellsText(name);
                return false;
            }
            out.cells.push_back({r, c, std::move(v)});
        }
        if (xml.hasError()) {
            error = unreadableSheetText(name);
            return false;
        }
        return true;
    }

    QByteArray m_bytes;
    ZipArchive m_zip;
    QStringList m_names;
    QStringList m_sheetParts;
    QStringList m_strings;
    QList<bool> m_dateStyles;
    bool m_date1904 = false;
    std::vector<std::optional<SheetCells>> m_sheets;
};

class XlsBook final : public WorkbookReader::Impl {
public:
    XlsBook() { format = WorkbookFormat::Xls; }
    ~XlsBook() override {
        if (m_handle) freexl_close(m_handle);
    }

    // 0 on success, else the FreeXL code; password holds whether the workbook is protected.
    int load(const QString& path, bool& password) {
        password = false;
        const int rc = freexl_open(QFile::encodeName(path).constData(), &m_handle);
        if (rc != FREEXL_OK) return rc;
        unsigned int info = 0;
        if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
            password = true;
            return FREEXL_OK;
        }
        unsigned int count = 0;
        if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) return FREEXL_INVALID_HANDLE;
        for (unsigned int i = 0; i < count && i < 0xFFFF; ++i) {
            const char* name = nullptr;
            if (freexl_get_worksheet_name(m_handle, static_cast<unsigned short>(i), &name) != FREEXL_OK || !name)
                return FREEXL_BIFF_ILLEGAL_SHEET_INDEX;
            m_names << QString::fromUtf8(name);
        }
        return FREEXL_OK;
    }

    QStringList sheetNames() const override { return m_names; }

    std::optional<SheetCells> sheetCells(int sheet, QString& error) override {
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (!select(sheet) || freexl_worksheet_dimensions(m_handle, &rows, &columns) != FREEXL_OK) {
            error = unreadableSheetText(m_names.value(sheet));
            return std::nullopt;
        }
        SheetCells out;
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned int c = 0; c < columns; ++c) {
                QVariant v = cell(static_cast<int>(r), static_cast<int>(c));
                if (!v.isValid()) continue;
                if (qsizetype(out.cells.size()) >= kMaxCells) {
                    error = tooManyCellsText(m_names.value(sheet));
                    return std::nullopt;
                }
                out.cells.push_back({static_cast<int>(r), static_cast<int>(c), std::move(v)});
            }
        finishCells(out);
        return out;
    }

private:
    // A cell of the active sheet.
    QVariant cell(int row, int column) {
        if (row < 0 || column < 0 || column > 0xFFFF) return {};
        FreeXL_CellValue v;
        if (freexl_get_cell_value(m_handle, static_cast<unsigned int>(row), static_cast<unsigned short>(column), &v) !=
            FREEXL_OK)
            return {};
        switch (v.type) {
            case FREEXL_CELL_INT:
                return static_cast<double>(v.value.int_value);
            case FREEXL_CELL_DOUBLE:
                return v.value.double_value;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT: {
                const QString s = QString::fromUtf8(v.value.text_value);
                return s.isEmpty() ? QVariant() : QVariant(s);
            }
            case FREEXL_CELL_DATE:
                return QDateTime(
                    QDate::fromString(QString::fromLatin1(v.value.text_value), QStringLiteral("yyyy-MM-dd")),
                    QTime(0, 0));
            case FREEXL_CELL_DATETIME:
                return QDateTime::fromString(QString::fromLatin1(v.value.text_value),
                                             QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            case FREEXL_CELL_TIME:
                // A time without a day stands on Excel's day 0.
                return QDateTime(QDate(1899, 12, 30), QTime::fromString(QString::fromLatin1(v.value.text_value),
                                                                        QStringLiteral("HH:mm:ss")));
            default:
                return {};
        }
    }

    bool select(int sheet) {
        if (sheet == m_active) return true;
        if (sheet < 0 || sheet >= m_names.size()) return false;
        if (freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(sheet)) != FREEXL_OK) return false;
        m_active = sheet;
        return true;
    }

    const void* m_handle = nullptr;
    QStringList m_names;
    int m_active = -1;
};

}  // namespace

WorkbookReader::WorkbookReader() = default;
WorkbookReader::~WorkbookReader() = default;

WorkbookFormat WorkbookReader::detectFormat(const QByteArray& head) {
    if (head.startsWith(kZipMagic)) return WorkbookFormat::Xlsx;
    if (head.startsWith(kOleMagic)) return WorkbookFormat::Xls;
    return WorkbookFormat::Unknown;
}

int WorkbookReader::columnNumber(const QString& letters) {
    if (letters.isEmpty() || letters.size() > 3) return 0;
    int n = 0;
    for (const QChar c : letters) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z')) return 0;
        n = n * 26 + (c.unicode() - 'A' + 1);
    }
    return n;
}

QString WorkbookReader::columnLetters(int number) {
    QString s;
    while (number > 0) {
        const int d = (number - 1) % 26;
        s.prepend(QChar('A' + d));
        number = (number - 1) / 26;
    }
    return s;
}

bool WorkbookReader::open(const QString& path) {
    close();
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("找不到文件：%1").arg(path);
        return false;
    }
    if (file.size() > kMaxFileBytes) {
        m_error = QStringLiteral("%1 过大（超过 %2 MB），无法读取。").arg(path).arg(kMaxFileBytes / (1024 * 1024));
        return false;
    }
    QByteArray bytes = file.readAll();
    file.close();
    switch (detectFormat(bytes.left(8))) {
        case WorkbookFormat::Xlsx: {
            auto book = std::make_unique<XlsxBook>();
            ZipArchive::Status status = ZipArchive::Status::Damaged;
            if (!book->load(std::move(bytes), status)) {
                m_error = status == ZipArchive::Status::TooLarge ? tooLargeText(path) : damagedText(path);
                return false;
            }
            m_impl = std::move(book);
            return true;
        }
        case WorkbookFormat::Xls: {
            if (holdsEncryptedPackage(bytes)) {
                m_error = protectedText(path);
                return false;
            }
            auto book = std::make_unique<XlsBook>();
            bool password = false;
            const int rc = book->load(path, password);
            if (password) {
                m_error = protectedText(path);
                return false;
            }
            if (rc != FREEXL_OK) {
                m_error = rc == FREEXL_INVALID_CFBF_HEADER || rc == FREEXL_BIFF_WORKBOOK_NOT_FOUND
                              ? notWorkbookText(path)
                              : damagedText(path);
                return false;
            }
            m_impl = std::move(book);
            return true;
        }
        case WorkbookFormat::Unknown:
            break;
    }
    m_error = notWorkbookText(path);
    return false;
}

void WorkbookReader::close() {
    m_impl.reset();
    m_error.clear();
}

bool WorkbookReader::isOpen() const {
    return m_impl != nullptr;
}
WorkbookFormat WorkbookReader::format() const {
    return m_impl ? m_impl->format : WorkbookFormat::Unknown;
}
QString WorkbookReader::errorText() const {
    return m_error;
}
QStringList WorkbookReader::sheetNames() const {
    return m_impl ? m_impl->sheetNames() : QStringList();
}

std::optional<WorkbookTable> WorkbookReader::readRange(const QString& sheet, const WorkbookRange& range) {
    if (!m_impl) {
        m_error = QStringLiteral("工作簿未打开。");
        return std::nullopt;
    }
    const QStringList names = m_impl->sheetNames();
    int index = -1;
    for (int i = 0; i < names.size() && index < 0; ++i)
        if (names[i].compare(sheet, Qt::CaseInsensitive) == 0) index = i;
    if (index < 0) {
        m_error = QStringLiteral("工作簿中没有名为“%1”的工作表。").arg(sheet);
        return std::nullopt;
    }
    try {
        const auto cells = m_impl->sheetCells(index, m_error);
        if (!cells) {
            if (m_error.isEmpty()) m_error = unreadableSheetText(sheet);
            return std::nullopt;
        }
        const int firstRow = qMax(range.firstRow, 1) - 1;
        const int firstColumn = qMax(range.firstColumn, 1) - 1;
        // The range ends at the last cell present unless it is given; a given end column is kept
        // (the titles name every column asked for), up to the sheet's last possible column.
        const int lastColumn = qMin(range.lastColumn > 0 ? range.lastColumn - 1 : cells->lastColumn, 16383);
        const int lastRow = qMin(range.lastRow > 0 ? range.lastRow - 1 : cells->lastRow, cells->lastRow);
        const int width = qMax(lastColumn - firstColumn + 1, 0);
        const auto inColumns = [&](const SheetCell& c) { return c.column >= firstColumn && c.column <= lastColumn; };
        const auto begin = std::lower_bound(cells->cells.begin(), cells->cells.end(), firstRow,
                                            [](const SheetCell& c, int row) { return c.row < row; });
        WorkbookTable table;
        QVariantList titleCells(width);
        auto it = begin;
        for (; it != cells->cells.end() && it->row == firstRow; ++it)
            if (inColumns(*it)) titleCells[it->column - firstColumn] = it->value;
        qint64 rowCount = 0;
        for (auto r = it, counted = cells->cells.end(); r != cells->cells.end() && r->row <= lastRow; ++r)
            if (inColumns(*r) && (counted == cells->cells.end() || counted->row != r->row)) {
                counted = r;
                ++rowCount;
            }
        if (rowCount * width > kMaxRangeValues) {
            m_error = QStringLiteral("工作表“%1”的读取范围过大（%2 行 × %3 列），无法读取。")
                          .arg(sheet)
                          .arg(rowCount)
                          .arg(width);
            return std::nullopt;
        }
        for (int c = 0; c < width; ++c) {
            const QVariant& v = titleCells[c];
            QString title = v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString(QStringLiteral("yyyy-MM-dd"))
                                                               : v.toString().trimmed();
            // An untitled column is named by its place in the range, as the old provider did.
            if (title.isEmpty()) title = QStringLiteral("F%1").arg(c + 1);
            table.titles << title;
        }
        // Rows without a cell in the range are left out.
        int current = -1;
        for (; it != cells->cells.end() && it->row <= lastRow; ++it) {
            if (!inColumns(*it)) continue;
            if (it->row != current) {
                table.rows << QVariantList(width);
                table.rowNumbers << it->row + 1;
                current = it->row;
            }
            table.rows.last()[it->column - firstColumn] = it->value;
        }
        m_error.clear();
        return table;
    } catch (...) {
        m_error = unreadableSheetText(sheet);
        return std::nullopt;
    }
}

}  // namespace lumetra
