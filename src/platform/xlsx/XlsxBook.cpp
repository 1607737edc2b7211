#include "platform/xlsx/XlsxBook.h"

#include <QDir>
#include <QUrl>
#include <QXmlStreamReader>

namespace lumetra::workbook {

namespace {

using Token = QXmlStreamReader::TokenType;

bool is(QStringView name, const char* what) {
    return name == QLatin1String(what);
}

// Skips the rest of the element just started.
void skipElement(QXmlStreamReader& xml) {
    for (int depth = 1; depth > 0 && !xml.atEnd();) {
        const Token t = xml.readNext();
        if (t == Token::StartElement)
            ++depth;
        else if (t == Token::EndElement)
            --depth;
    }
}

// Appends the character data of the element just started up to its end.
void appendElementText(QXmlStreamReader& xml, QString& out) {
    for (int depth = 1; depth > 0 && !xml.atEnd();) {
        const Token t = xml.readNext();
        if (t == Token::Characters)
            out += xml.text();
        else if (t == Token::StartElement)
            ++depth;
        else if (t == Token::EndElement)
            --depth;
    }
}

// The text of a string item (<si> or <is>) just started: its <t> runs joined, phonetic guides
// left out.
void readStringItem(QXmlStreamReader& xml, QString& out) {
    out.clear();
    for (int depth = 1; depth > 0 && !xml.atEnd();) {
        const Token t = xml.readNext();
        if (t == Token::StartElement) {
            if (is(xml.name(), "rPh"))
                skipElement(xml);
            else if (is(xml.name(), "t"))
                appendElementText(xml, out);
            else
                ++depth;
        } else if (t == Token::EndElement) {
            --depth;
        }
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

enum class CellType { Number, Shared, Inline, Text, Bool, Error, IsoDate };

CellType cellType(QStringView t) {
    if (t.isEmpty() || t == QLatin1String("n")) return CellType::Number;
    if (t == QLatin1String("s")) return CellType::Shared;
    if (t == QLatin1String("inlineStr")) return CellType::Inline;
    if (t == QLatin1String("str")) return CellType::Text;
    if (t == QLatin1String("b")) return CellType::Bool;
    if (t == QLatin1String("d")) return CellType::IsoDate;
    return CellType::Error;
}

}  // namespace

template <typename Parse>
XlsxBook::Read XlsxBook::streamPart(const QString& part, Parse&& parse) const {
    ZipPackage::Status status = ZipPackage::Status::Damaged;
    const auto stream = m_zip.stream(part, kMaxPartBytes, &status);
    if (!stream) return status == ZipPackage::Status::TooLarge ? Read::TooLarge : Read::Damaged;
    QXmlStreamReader xml(stream.get());
    const Read r = parse(xml);
    if (stream->failure() == ZipPartStream::Failure::TooLarge) return Read::TooLarge;
    if (stream->failure() == ZipPartStream::Failure::Damaged) return Read::Damaged;
    if (r != Read::Ok) return r;
    return xml.hasError() ? Read::Damaged : Read::Ok;
}

XlsxBook::Read XlsxBook::readRelationships(const QString& part, QHash<QString, QString>& byId, QStringList& types,
                                           QStringList& targets) const {
    const int slash = int(part.lastIndexOf(QLatin1Char('/')));
    const QString folder = part.left(slash + 1);
    const QString relsName = folder + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
    if (!m_zip.contains(relsName)) return Read::Ok;
    return streamPart(relsName, [&](QXmlStreamReader& xml) {
        while (!xml.atEnd()) {
            if (xml.readNext() != Token::StartElement || !is(xml.name(), "Relationship")) continue;
            const auto a = xml.attributes();
            if (a.value(QLatin1String("TargetMode")) == QLatin1String("External")) continue;
            QString target = QUrl::fromPercentEncoding(a.value(QLatin1String("Target")).toUtf8());
            // Targets are relative to the part's folder or, starting with "/", to the package root.
            target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : folder + target;
            target = QDir::cleanPath(target);
            if (target.startsWith(QLatin1String("../")) || target.startsWith(QLatin1Char('/'))) continue;
            byId.insert(a.value(QLatin1String("Id")).toString(), target);
            types << a.value(QLatin1String("Type")).toString();
            targets << target;
        }
        return Read::Ok;
    });
}

bool XlsxBook::load(const QString& path, QString& error) {
    m_path = path;
    switch (m_zip.open(path)) {
        case ZipPackage::Status::Ok:
            break;
        case ZipPackage::Status::NotZip:
        case ZipPackage::Status::Damaged:
        case ZipPackage::Status::TooLarge:
            error = damagedText(path);
            return false;
        case ZipPackage::Status::Missing:
            error = QStringLiteral("找不到文件：%1").arg(path);
            return false;
    }
    QHash<QString, QString> rootIds;
    QStringList types, targets;
    Read r = readRelationships(QString(), rootIds, types, targets);
    QString workbook = QStringLiteral("xl/workbook.xml");
    for (int i = 0; i < types.size(); ++i)
        if (types[i].endsWith(QLatin1String("/officeDocument"))) workbook = targets[i];
    if (r == Read::Ok) r = readWorkbook(workbook);
    if (r == Read::Ok && m_names.isEmpty()) r = Read::Damaged;
    if (r != Read::Ok) {
        error = message(r, QString());
        return false;
    }
    m_sheets.resize(size_t(m_names.size()));
    return true;
}

XlsxBook::Read XlsxBook::readWorkbook(const QString& part) {
    QHash<QString, QString> rels;
    QStringList types, targets;
    Read r = readRelationships(part, rels, types, targets);
    if (r != Read::Ok) return r;
    QStringList ids;
    r = streamPart(part, [&](QXmlStreamReader& xml) {
        while (!xml.atEnd()) {
            if (xml.readNext() != Token::StartElement) continue;
            const auto a = xml.attributes();
            if (is(xml.name(), "workbookPr")) {
                const auto v = a.value(QLatin1String("date1904"));
                m_date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (is(xml.name(), "sheet")) {
                QString id;
                for (const QXmlStreamAttribute& attr : a)
                    if (attr.name() == QLatin1String("id") && !attr.namespaceUri().isEmpty())
                        id = attr.value().toString();
                m_names << a.value(QLatin1String("name")).toString();
                m_sheetParts << rels.value(id);
            }
        }
        return Read::Ok;
    });
    if (r != Read::Ok) return r;
    for (int i = 0; i < types.size() && r == Read::Ok; ++i) {
        if (types[i].endsWith(QLatin1String("/sharedStrings")))
            r = readSharedStrings(targets[i]);
        else if (types[i].endsWith(QLatin1String("/styles")))
            r = readStyles(targets[i]);
    }
    return r;
}

XlsxBook::Read XlsxBook::readSharedStrings(const QString& part) {
    const Read r = streamPart(part, [&](QXmlStreamReader& xml) {
        while (!xml.atEnd()) {
            if (xml.readNext() != Token::StartElement) continue;
            if (is(xml.name(), "sst")) {
                // A count the file states is checked before any string is read.
                if (xml.attributes().value(QLatin1String("uniqueCount")).toLongLong() > kMaxTexts)
                    return Read::TooManyTexts;
            } else if (is(xml.name(), "si")) {
                readStringItem(xml, m_buffer);
                if (m_texts.add(m_buffer) < 0) return Read::TooManyTexts;
            }
        }
        return Read::Ok;
    });
    m_sharedCount = m_texts.size();
    m_buffer = QString();
    return r;
}

XlsxBook::Read XlsxBook::readStyles(const QString& part) {
    return streamPart(part, [&](QXmlStreamReader& xml) {
        QHash<int, QString> codes;
        bool inCellFormats = false;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == Token::EndElement && is(xml.name(), "cellXfs")) inCellFormats = false;
            if (token != Token::StartElement) continue;
            const auto a = xml.attributes();
            if (is(xml.name(), "numFmt")) {
                codes.insert(a.value(QLatin1String("numFmtId")).toInt(),
                             a.value(QLatin1String("formatCode")).toString());
            } else if (is(xml.name(), "cellXfs")) {
                inCellFormats = true;
            } else if (inCellFormats && is(xml.name(), "xf")) {
                const int id = a.value(QLatin1String("numFmtId")).toInt();
                m_dateStyles.push_back(codes.contains(id) ? isDateFormatCode(codes.value(id))
                                                          : isBuiltInDateFormat(id));
            }
        }
        return Read::Ok;
    });
}

const SheetCells* XlsxBook::sheetCells(int sheet, QString& error) {
    if (sheet < 0 || sheet >= m_names.size()) return nullptr;
    if (m_sheets[size_t(sheet)]) return &*m_sheets[size_t(sheet)];
    SheetCells cells;
    cells.date1904 = m_date1904;
    const Read r = m_sheetParts[sheet].isEmpty()
                       ? Read::Damaged
                       : streamPart(m_sheetParts[sheet], [&](QXmlStreamReader& xml) { return parseSheet(xml, cells); });
    m_buffer = QString();
    if (r != Read::Ok) {
        error = message(r, m_names[sheet]);
        return nullptr;
    }
    finishCells(cells);
    m_sheets[size_t(sheet)] = std::move(cells);
    return &*m_sheets[size_t(sheet)];
}

XlsxBook::Read XlsxBook::parseSheet(QXmlStreamReader& xml, SheetCells& out) {
    const auto isDateStyle = [this](int style) {
        return style >= 0 && size_t(style) < m_dateStyles.size() && m_dateStyles[size_t(style)];
    };
    int row = -1;
    int column = -1;
    while (!xml.atEnd()) {
        if (xml.readNext() != Token::StartElement) continue;
        const QStringView element = xml.name();
        if (is(element, "row")) {
            bool ok = false;
            const int r = xml.attributes().value(QLatin1String("r")).toInt(&ok);
            row = ok && r >= 1 && r <= 1048576 ? r - 1 : row + 1;
            column = -1;
            continue;
        }
        if (!is(element, "c")) continue;
        int r = row < 0 ? 0 : row;
        int c = column + 1;
        CellType type = CellType::Number;
        int style = 0;
        {
            const QXmlStreamAttributes a = xml.attributes();
            for (const QXmlStreamAttribute& attr : a) {
                const QStringView n = attr.name();
                if (n == QLatin1String("r")) {
                    if (!parseCellReference(attr.value(), r, c)) return Read::Damaged;
                } else if (n == QLatin1String("t")) {
                    type = cellType(attr.value());
                } else if (n == QLatin1String("s")) {
                    style = attr.value().toInt();
                }
            }
        }
        if (c > 16383 || r > 1048575) return Read::Damaged;
        row = r;
        column = c;
        bool hasValue = false;
        bool hasFormula = false;
        qint64 inlineText = -1;
        m_buffer.clear();
        for (int depth = 1; depth > 0 && !xml.atEnd();) {
            const Token t = xml.readNext();
            if (t == Token::EndElement) {
                --depth;
            } else if (t == Token::StartElement) {
                if (is(xml.name(), "v")) {
                    hasValue = true;
                    appendElementText(xml, m_buffer);
                } else if (is(xml.name(), "is")) {
                    QString text;
                    readStringItem(xml, text);
                    if (!text.isEmpty()) {
                        inlineText = m_texts.add(text);
                        if (inlineText < 0) return Read::TooManyTexts;
                    }
                } else {
                    hasFormula = hasFormula || is(xml.name(), "f");
                    skipElement(xml);
                }
            }
        }
        const QStringView value = QStringView(m_buffer).trimmed();
        CompactCell cell;
        cell.row = std::uint32_t(r);
        cell.column = std::uint16_t(c);
        bool present = true;
        // A formula's stored result is its value; a text result may be empty, any other must be there.
        if (hasFormula && value.isEmpty() && type != CellType::Text && type != CellType::Inline &&
            type != CellType::Error) {
            cell.kind = CellKind::NoResult;
        } else {
            switch (type) {
                case CellType::Inline:
                    present = inlineText >= 0;
                    cell.kind = CellKind::Text;
                    cell.number = double(inlineText);
                    break;
                case CellType::Shared: {
                    bool ok = false;
                    const qint64 index = value.toLongLong(&ok);
                    present = ok && index >= 0 && index < m_sharedCount && m_texts.length(index) > 0;
                    cell.kind = CellKind::Text;
                    cell.number = double(index);
                    break;
                }
                case CellType::Text: {
                    present = !m_buffer.isEmpty();
                    if (present) {
                        const qint64 index = m_texts.add(m_buffer);
                        if (index < 0) return Read::TooManyTexts;
                        cell.kind = CellKind::Text;
                        cell.number = double(index);
                    }
                    break;
                }
                case CellType::Bool:
                    present = hasValue && !value.isEmpty();
                    cell.kind = CellKind::Bool;
                    cell.number = value == QLatin1String("1") ? 1 : 0;
                    break;
                case CellType::IsoDate: {
                    const QDateTime dt = QDateTime::fromString(value.toString(), Qt::ISODate);
                    present = dt.isValid();
                    cell.kind = CellKind::Date;
                    cell.number = WorkbookReader::dateTimeSerial(QDateTime(dt.date(), dt.time()), m_date1904);
                    break;
                }
                case CellType::Error:
                    present = false;
                    break;
                case CellType::Number: {
                    bool ok = false;
                    const double d = value.toDouble(&ok);
                    if (ok) {
                        cell.kind = isDateStyle(style) ? CellKind::Date : CellKind::Number;
                        cell.number = d;
                    } else if (inlineText >= 0) {
                        cell.kind = CellKind::Text;
                        cell.number = double(inlineText);
                    } else {
                        present = false;
                    }
                    break;
                }
            }
        }
        if (!present) continue;
        if (qint64(out.cells.size()) >= kMaxCells) return Read::TooManyCells;
        out.cells.push_back(cell);
    }
    return Read::Ok;
}

QString XlsxBook::message(Read r, const QString& sheet) const {
    switch (r) {
        case Read::TooLarge:
            return partTooLargeText(m_path);
        case Read::TooManyTexts:
            return tooManyTextsText(m_path);
        case Read::TooManyCells:
            return tooManyCellsText(sheet);
        case Read::Ok:
        case Read::Damaged:
            break;
    }
    return sheet.isEmpty() ? damagedText(m_path) : unreadableSheetText(sheet);
}

}  // namespace lumetra::workbook
