#include "platform/xlsx/WorkbookReader.h"

#include <freexl.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <ixion/address.hpp>
#include <ixion/cell_access.hpp>
#include <ixion/model_context.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/document.hpp>
#include <orcus/spreadsheet/factory.hpp>
#include <orcus/spreadsheet/sheet.hpp>
#include <orcus/spreadsheet/styles.hpp>
#include <orcus/types.hpp>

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

// One open workbook: its sheets and their cells by 0-based position.
struct WorkbookReader::Impl {
    virtual ~Impl() = default;
    virtual QStringList sheetNames() const = 0;
    // Last used row and column (0-based), or -1 for an empty sheet; false when unreadable.
    virtual bool usedExtent(int sheet, int& lastRow, int& lastColumn) = 0;
    virtual QVariant cell(int sheet, int row, int column) = 0;
    WorkbookFormat format = WorkbookFormat::Unknown;
};

namespace {

class XlsxBook final : public WorkbookReader::Impl {
public:
    XlsxBook() : m_doc(orcus::spreadsheet::range_size_t{1048576, 16384}) { format = WorkbookFormat::Xlsx; }

    bool load(const QByteArray& bytes) {
        orcus::spreadsheet::import_factory factory(m_doc);
        orcus::orcus_xlsx reader(&factory);
        reader.read_stream(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
        const orcus::date_time_t origin = m_doc.get_origin_date();
        m_origin = QDate(origin.year, origin.month, origin.day);
        if (!m_origin.isValid()) m_origin = QDate(1899, 12, 30);
        const auto& styles = m_doc.get_styles();
        for (size_t i = 0; i < styles.get_number_format_count(); ++i)
            if (const auto* nf = styles.get_number_format(i))
                m_formatCodes.insert(
                    nf->identifier,
                    QString::fromUtf8(nf->format_string.data(), static_cast<qsizetype>(nf->format_string.size())));
        return true;
    }

    QStringList sheetNames() const override {
        QStringList names;
        for (size_t i = 0; i < m_doc.get_sheet_count(); ++i) {
            const std::string_view n = m_doc.get_sheet_name(static_cast<orcus::spreadsheet::sheet_t>(i));
            names << QString::fromUtf8(n.data(), static_cast<qsizetype>(n.size()));
        }
        return names;
    }

    bool usedExtent(int sheet, int& lastRow, int& lastColumn) override {
        const auto* sh = m_doc.get_sheet(static_cast<orcus::spreadsheet::sheet_t>(sheet));
        if (!sh) return false;
        const ixion::abs_range_t r = sh->get_data_range();
        if (!r.valid()) {
            lastRow = lastColumn = -1;
            return true;
        }
        lastRow = r.last.row;
        lastColumn = r.last.column;
        return true;
    }

    QVariant cell(int sheet, int row, int column) override {
        const ixion::abs_address_t addr(sheet, row, column);
        const ixion::cell_access ca = m_doc.get_model_context().get_cell_access(addr);
        switch (ca.get_value_type()) {
            case ixion::cell_value_t::string: {
                const std::string_view s = ca.get_string_value();
                if (s.empty()) return {};
                return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
            }
            case ixion::cell_value_t::numeric: {
                const double v = ca.get_numeric_value();
                if (isDateCell(sheet, row, column)) return fromSerial(v, m_origin);
                return v;
            }
            case ixion::cell_value_t::boolean:
                return ca.get_boolean_value();
            default:
                return {};
        }
    }

private:
    bool isDateCell(int sheet, int row, int column) const {
        const auto* sh = m_doc.get_sheet(static_cast<orcus::spreadsheet::sheet_t>(sheet));
        if (!sh) return false;
        const auto* cf = m_doc.get_styles().get_cell_format(sh->get_cell_format(row, column));
        if (!cf) return false;
        // The cell format names the format by its workbook id, not by its place in the store.
        const size_t id = cf->number_format;
        if (isBuiltInDateFormat(id)) return true;
        const auto it = m_formatCodes.constFind(id);
        return it != m_formatCodes.constEnd() && isDateFormatCode(*it);
    }

    orcus::spreadsheet::document m_doc;
    QDate m_origin;
    QHash<size_t, QString> m_formatCodes;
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

    bool usedExtent(int sheet, int& lastRow, int& lastColumn) override {
        if (!select(sheet)) return false;
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_worksheet_dimensions(m_handle, &rows, &columns) != FREEXL_OK) return false;
        lastRow = static_cast<int>(rows) - 1;
        lastColumn = static_cast<int>(columns) - 1;
        if (lastRow < 0 || lastColumn < 0) lastRow = lastColumn = -1;
        return true;
    }

    QVariant cell(int sheet, int row, int column) override {
        if (!select(sheet) || row < 0 || column < 0 || column > 0xFFFF) return {};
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

private:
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
    const QByteArray bytes = file.readAll();
    file.close();
    switch (detectFormat(bytes.left(8))) {
        case WorkbookFormat::Xlsx: {
            auto book = std::make_unique<XlsxBook>();
            try {
                book->load(bytes);
            } catch (...) {
                m_error = damagedText(path);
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
        int lastUsedRow = -1;
        int lastUsedColumn = -1;
        if (!m_impl->usedExtent(index, lastUsedRow, lastUsedColumn)) {
            m_error = QStringLiteral("工作表“%1”无法读取。").arg(sheet);
            return std::nullopt;
        }
        const int firstRow = qMax(range.firstRow, 1) - 1;
        const int firstColumn = qMax(range.firstColumn, 1) - 1;
        // Cells past the used extent are empty; reading stops there.
        const int lastColumn = range.lastColumn > 0 ? range.lastColumn - 1 : lastUsedColumn;
        const int lastRow = qMin(range.lastRow > 0 ? range.lastRow - 1 : lastUsedRow, lastUsedRow);
        WorkbookTable table;
        for (int c = firstColumn; c <= lastColumn; ++c) {
            const QVariant v = c <= lastUsedColumn ? m_impl->cell(index, firstRow, c) : QVariant();
            QString title = v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString(QStringLiteral("yyyy-MM-dd"))
                                                               : v.toString().trimmed();
            // An untitled column is named by its place in the range, as the old provider did.
            if (title.isEmpty()) title = QStringLiteral("F%1").arg(c - firstColumn + 1);
            table.titles << title;
        }
        for (int r = firstRow + 1; r <= lastRow; ++r) {
            QVariantList row;
            row.reserve(table.titles.size());
            bool any = false;
            for (int c = firstColumn; c <= lastColumn; ++c) {
                const QVariant v = c <= lastUsedColumn ? m_impl->cell(index, r, c) : QVariant();
                any = any || v.isValid();
                row << v;
            }
            if (any) table.rows << row;
        }
        m_error.clear();
        return table;
    } catch (...) {
        m_error = QStringLiteral("工作表“%1”无法读取。").arg(sheet);
        return std::nullopt;
    }
}

}  // namespace lumetra
