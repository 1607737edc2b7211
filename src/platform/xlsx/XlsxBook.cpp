#include "platform/xlsx/XlsxBook.h"

#include <expat.h>

#include <QDir>
#include <QUrl>
#include <QXmlStreamReader>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/xlsx/XlsxText.h"

namespace lumetra::workbook {

namespace {

using Token = QXmlStreamReader::TokenType;

bool is(QStringView name, const char* what) {
    return name == QLatin1String(what);
}

enum class CellType { Number, Shared, Inline, Text, Bool, Error, IsoDate };

CellType cellType(const char* t) {
    if (!*t || !std::strcmp(t, "n")) return CellType::Number;
    if (!std::strcmp(t, "s")) return CellType::Shared;
    if (!std::strcmp(t, "inlineStr")) return CellType::Inline;
    if (!std::strcmp(t, "str")) return CellType::Text;
    if (!std::strcmp(t, "b")) return CellType::Bool;
    if (!std::strcmp(t, "d")) return CellType::IsoDate;
    return CellType::Error;
}

// A name without its prefix ("x:c" is "c"): the parts' elements are those of one namespace,
// which writers bind to the default or to a prefix of their own; resolving namespaces would cost
// the parse a fifth of its time.
// Both are called for every element and attribute, so they are written out here rather than
// left to the C library's calls.
const char* localName(const char* name) {
    const char* local = name;
    for (const char* c = name; *c; ++c)
        if (*c == ':') local = c + 1;
    return local;
}
bool is(const char* name, const char* what) {
    while (*what && *name == *what) {
        ++name;
        ++what;
    }
    return *name == *what;
}

// Texts longer than this (in UTF-8) are no cell's: no spreadsheet program writes them.
constexpr size_t kMaxTextBytes = size_t(ZipPartStream::kMaxTokenBytes);

}  // namespace

XlsxBook::Read XlsxBook::finished(const ZipPartStream& stream, Read parsed) {
    switch (stream.failure()) {
        case ZipPartStream::Failure::TooLarge:
            return Read::TooLarge;
        case ZipPartStream::Failure::Damaged:
            return Read::Damaged;
        case ZipPartStream::Failure::None:
            break;
    }
    return parsed;
}

// A part read through Qt's XML reader, its elements counted: past kMaxDepth levels the read stops.
class XlsxBook::PartXml {
public:
    explicit PartXml(QIODevice* device) : m_xml(device) {}
    bool atEnd() const { return m_xml.atEnd(); }
    Token next() {
        const Token t = m_xml.readNext();
        if (t == Token::StartElement && ++m_depth > kMaxDepth) {
            m_tooDeep = true;
            m_xml.raiseError();
        } else if (t == Token::EndElement) {
            --m_depth;
        }
        return t;
    }
    QStringView name() const { return m_xml.name(); }
    QXmlStreamAttributes attributes() const { return m_xml.attributes(); }
    Read result() const { return m_tooDeep ? Read::TooDeep : m_xml.hasError() ? Read::Damaged : Read::Ok; }

private:
    QXmlStreamReader m_xml;
    int m_depth = 0;
    bool m_tooDeep = false;
};

template <typename Parse>
XlsxBook::Read XlsxBook::streamPart(const QString& part, Parse&& parse) const {
    ZipPackage::Status status = ZipPackage::Status::Damaged;
    const auto stream = m_zip.stream(part, kMaxPartBytes, &status);
    if (!stream) return status == ZipPackage::Status::TooLarge ? Read::TooLarge : Read::Damaged;
    PartXml xml(stream.get());
    parse(xml);
    return finished(*stream, xml.result());
}

// Streams a large part through expat, which hands character data over in pieces as it comes:
// only a tag or comment it has not finished is held, and one held past the token limit refuses
// the part. `handler` has start(name, attributes), end(name) and text(bytes, size) with local
// names, a parser to stop and the result.
template <typename Handler>
XlsxBook::Read XlsxBook::expatPart(const QString& part, Handler& handler) const {
    ZipPackage::Status status = ZipPackage::Status::Damaged;
    const auto stream = m_zip.stream(part, kMaxPartBytes, &status, ZipPartStream::Tokens::AsIs);
    if (!stream) return status == ZipPackage::Status::TooLarge ? Read::TooLarge : Read::Damaged;
    const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr),
                                                                              &XML_ParserFree);
    if (!parser) return Read::Damaged;
    handler.parser = parser.get();
    // Elements are counted before the handler sees them: past kMaxDepth levels the parse stops.
    struct Counted {
        Handler& handler;
        int depth = 0;
        bool tooDeep = false;
    } counted{handler};
    XML_SetUserData(parser.get(), &counted);
    XML_SetElementHandler(
        parser.get(),
        [](void* u, const XML_Char* name, const XML_Char** attributes) {
            auto& c = *static_cast<Counted*>(u);
            if (++c.depth > kMaxDepth) {
                c.tooDeep = true;
                XML_StopParser(c.handler.parser, XML_FALSE);
                return;
            }
            c.handler.start(localName(name), attributes);
        },
        [](void* u, const XML_Char* name) {
            auto& c = *static_cast<Counted*>(u);
            --c.depth;
            c.handler.end(localName(name));
        });
    XML_SetCharacterDataHandler(parser.get(), [](void* u, const XML_Char* text, int size) {
        static_cast<Counted*>(u)->handler.text(text, size);
    });
    std::vector<char> buffer(1 << 16);
    bool parsed = true;
    qint64 fed = 0;
    for (;;) {
        const qint64 n = stream->read(buffer.data(), qint64(buffer.size()));
        if (n < 0) break;
        fed += n;
        parsed = XML_Parse(parser.get(), buffer.data(), int(n), n == 0) == XML_STATUS_OK;
        if (!parsed || n == 0) break;
        // Outside its handlers the parser stands just past its last event: what lies beyond is held.
        if (fed - qint64(XML_GetCurrentByteIndex(parser.get())) > ZipPartStream::kMaxTokenBytes) return Read::Damaged;
    }
    if (counted.tooDeep) return Read::TooDeep;
    return finished(*stream, handler.result != Read::Ok ? handler.result : parsed ? Read::Ok : Read::Damaged);
}

XlsxBook::Read XlsxBook::readRelationships(const QString& part, QHash<QString, QString>& byId, QStringList& types,
                                           QStringList& targets) const {
    const int slash = int(part.lastIndexOf(QLatin1Char('/')));
    const QString folder = part.left(slash + 1);
    const QString relsName = folder + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
    if (!m_zip.contains(relsName)) return Read::Ok;
    return streamPart(relsName, [&](PartXml& xml) {
        while (!xml.atEnd()) {
            if (xml.next() != Token::StartElement || !is(xml.name(), "Relationship")) continue;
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
    r = streamPart(part, [&](PartXml& xml) {
        while (!xml.atEnd()) {
            if (xml.next() != Token::StartElement) continue;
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
    // The text of each <si>: its <t> runs joined, phonetic guides (<rPh>) left out.
    struct Strings {
        XlsxBook& book;
        XML_Parser parser = nullptr;
        Read result = Read::Ok;
        bool inItem = false;
        bool collecting = false;
        int phonetic = 0;  // depth inside <rPh>
        std::string bytes{};
        std::string decoded{};  // the text with its escapes decoded
        void fail(Read r) {
            result = r;
            XML_StopParser(parser, XML_FALSE);
        }
        void start(const char* name, const char** attributes) {
            if (phonetic > 0) {
                ++phonetic;
            } else if (inItem) {
                if (is(name, "rPh")) phonetic = 1;
                collecting = is(name, "t");
            } else if (is(name, "si")) {
                inItem = true;
                bytes.clear();
            } else if (is(name, "sst")) {
                // A count the file states is checked before any string is read.
                for (const char** a = attributes; *a; a += 2) {
                    qint64 count = 0;
                    if (!is(a[0], "uniqueCount") || !wholeNumber(trimmed(a[1]), count)) continue;
                    if (count > kMaxTexts) fail(Read::TooManyTexts);
                    book.m_texts.reserve(count);
                }
            }
        }
        void end(const char* name) {
            if (phonetic > 0) {
                --phonetic;
            } else if (collecting) {
                collecting = false;
            } else if (inItem && is(name, "si")) {
                inItem = false;
                if (book.m_texts.addUtf8(unescaped(bytes, decoded)) < 0) fail(Read::TooManyTexts);
            }
        }
        void text(const char* data, int size) {
            if (!collecting || phonetic > 0) return;
            bytes.append(data, size_t(size));
            if (bytes.size() > kMaxTextBytes) fail(Read::Damaged);
        }
    } strings{*this};
    const Read r = expatPart(part, strings);
    m_sharedCount = m_texts.size();
    m_hasSharedStrings = true;
    return r;
}

XlsxBook::Read XlsxBook::readStyles(const QString& part) {
    return streamPart(part, [&](PartXml& xml) {
        QHash<int, QString> codes;
        bool inCellFormats = false;
        while (!xml.atEnd()) {
            const auto token = xml.next();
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
                const auto code = codes.constFind(id);
                m_dateStyles.push_back(code != codes.cend() ? isDateFormatCode(*code) : isBuiltInDateFormat(id));
                addStyleFormat(code != codes.cend() ? *code : builtInFormatCode(id));
            }
        }
    });
}

bool XlsxBook::readCells(int sheet, SheetCells& out, QString& error) {
    out.date1904 = m_date1904;
    const Read r = m_sheetParts[sheet].isEmpty() ? Read::Damaged : readSheet(m_sheetParts[sheet], out);
    if (r != Read::Ok) error = message(r, m_names[sheet]);
    return r == Read::Ok;
}

XlsxBook::Read XlsxBook::readSheet(const QString& part, SheetCells& out) {
    struct Sheet {
        XlsxBook& book;
        SheetCells& out;
        SheetFormats formats{book, out};
        XML_Parser parser = nullptr;
        Read result = Read::Ok;
        int row = -1;
        int column = -1;
        // The cell being read.
        bool inCell = false;
        CompactCell cell{};
        CellType type = CellType::Number;
        int style = 0;
        bool hasValue = false;
        bool hasFormula = false;
        bool inInline = false;
        int phonetic = 0;                   // depth inside <rPh>
        std::string* collecting = nullptr;  // the text the character data goes to
        std::string value{};                // of <v>
        std::string inlineText{};           // of <is>
        std::string decoded{};              // a text with its escapes decoded

        void fail(Read r) {
            result = r;
            XML_StopParser(parser, XML_FALSE);
        }
        void start(const char* name, const char** attributes) {
            if (!inCell) {
                if (is(name, "row")) {
                    int r = 0;
                    bool ok = false;
                    for (const char** a = attributes; *a; a += 2)
                        if (is(a[0], "r")) ok = wholeNumber(trimmed(a[1]), r);
                    row = ok && r >= 1 && r <= 1048576 ? r - 1 : row + 1;
                    column = -1;
                } else if (is(name, "c")) {
                    startCell(attributes);
                }
            } else if (phonetic > 0) {
                ++phonetic;
            } else if (is(name, "v")) {
                hasValue = true;
                collecting = &value;
            } else if (is(name, "is")) {
                inInline = true;
            } else if (inInline && is(name, "rPh")) {
                phonetic = 1;
            } else if (inInline && is(name, "t")) {
                collecting = &inlineText;
            } else {
                hasFormula = hasFormula || is(name, "f");
            }
        }
        void startCell(const char** attributes) {
            int r = row < 0 ? 0 : row;
            int c = column + 1;
            type = CellType::Number;
            style = 0;
            for (const char** a = attributes; *a; a += 2) {
                if (is(a[0], "r")) {
                    if (!parseCellReference(a[1], r, c)) return fail(Read::Damaged);
                } else if (is(a[0], "t")) {
                    type = cellType(a[1]);
                } else if (is(a[0], "s")) {
                    if (!wholeNumber(trimmed(a[1]), style)) style = 0;
                }
            }
            if (c > 16383 || r > 1048575) return fail(Read::Damaged);
            row = r;
            column = c;
            cell = CompactCell{std::uint32_t(r), 0, std::uint16_t(c), CellKind::Number, 0};
            inCell = true;
            hasValue = hasFormula = inInline = false;
            phonetic = 0;
            collecting = nullptr;
            value.clear();
            inlineText.clear();
        }
        void end(const char* name) {
            if (!inCell) return;
            if (phonetic > 0) {
                --phonetic;
            } else if (is(name, "c")) {
                inCell = false;
                endCell();
            } else if (is(name, "is")) {
                inInline = false;
            } else {
                collecting = nullptr;
            }
        }
        void text(const char* data, int size) {
            if (!collecting || phonetic > 0) return;
            collecting->append(data, size_t(size));
            if (collecting->size() > kMaxTextBytes) fail(Read::Damaged);
        }
        // A text of the book's store; false (the read failed) when the store is full.
        bool addText(const std::string& bytes) {
            const qint64 index = book.m_texts.addUtf8(unescaped(bytes, decoded));
            if (index < 0) {
                fail(Read::TooManyTexts);
                return false;
            }
            cell.kind = CellKind::Text;
            cell.number = double(index);
            return true;
        }
        // A value the file holds but that cannot be read: refused when read, never an empty cell.
        void damaged(CellDamage what) {
            cell.kind = CellKind::Damaged;
            cell.number = double(int(what));
        }
        bool isDateStyle() const {
            return style >= 0 && size_t(style) < book.m_dateStyles.size() && book.m_dateStyles[size_t(style)];
        }
        void endCell() {
            const std::string_view v = trimmed(value);
            bool present = true;
            // A formula's stored result is its value; a text result may be empty, any other must be there.
            if (hasFormula && v.empty() && type != CellType::Text && type != CellType::Inline &&
                type != CellType::Error) {
                cell.kind = CellKind::NoResult;
            } else {
                switch (type) {
                    case CellType::Inline:
                        present = !inlineText.empty();
                        if (present && !addText(inlineText)) return;
                        break;
                    case CellType::Shared: {
                        qint64 index = -1;
                        if (v.empty()) {
                            present = false;
                        } else if (!book.m_hasSharedStrings) {
                            damaged(CellDamage::NoSharedStrings);
                        } else if (!wholeNumber(v, index) || index < 0 || index >= book.m_sharedCount) {
                            damaged(CellDamage::SharedPastTable);
                        } else {
                            present = book.m_texts.length(index) > 0;
                            cell.kind = CellKind::Text;
                            cell.number = double(index);
                        }
                        break;
                    }
                    case CellType::Text:
                        present = !value.empty();
                        if (present && !addText(value)) return;
                        break;
                    case CellType::Bool:
                        present = !v.empty();
                        cell.kind = CellKind::Bool;
                        cell.number = v == "1" || v == "true" ? 1 : 0;
                        if (present && cell.number == 0 && v != "0" && v != "false") damaged(CellDamage::Bool);
                        break;
                    case CellType::IsoDate: {
                        const QDateTime dt =
                            QDateTime::fromString(QString::fromLatin1(v.data(), qsizetype(v.size())), Qt::ISODate);
                        present = !v.empty();
                        cell.kind = CellKind::Date;
                        cell.number = WorkbookReader::dateTimeSerial(QDateTime(dt.date(), dt.time()), book.m_date1904);
                        if (present && !dt.isValid()) damaged(CellDamage::Date);
                        break;
                    }
                    case CellType::Error:
                        cell.kind = CellKind::Error;
                        cell.number = errorValueCode(v);
                        break;
                    case CellType::Number: {
                        double d = 0;
                        if (!v.empty() && (!wholeNumber(v, d) || !std::isfinite(d))) {
                            damaged(CellDamage::Number);
                        } else if (!v.empty() && isDateStyle()) {
                            cell.kind = CellKind::Date;
                            cell.number = d;
                        } else if (!v.empty()) {
                            const int format = formats.of(style);
                            if (format < 0) return fail(Read::Damaged);
                            cell.number = d;
                            cell.format = std::uint32_t(format);
                        } else if (!inlineText.empty()) {
                            if (!addText(inlineText)) return;
                        } else {
                            present = false;
                        }
                        break;
                    }
                }
            }
            if (!present) return;
            if (qint64(out.cells.size()) >= kMaxCells) return fail(Read::TooManyCells);
            out.cells.push_back(cell);
        }
    } sheet{*this, out};
    // Room for as many cells and inline texts as the part could hold, so that they are never moved
    // as they grow (which would hold them twice); the room never written to costs no memory.
    constexpr qint64 kShortestCellBytes = 15;        // <c><v>1</v></c>
    constexpr qint64 kShortestInlineTextBytes = 38;  // <c t="inlineStr"><is><t>a</t></is></c>
    const qint64 bytes = m_zip.statedSize(part);
    out.cells.reserve(size_t(qBound<qint64>(0, bytes / kShortestCellBytes, kMaxCells)));
    m_texts.reserve(m_texts.size() + bytes / kShortestInlineTextBytes);
    return expatPart(part, sheet);
}

QString XlsxBook::message(Read r, const QString& sheet) const {
    switch (r) {
        case Read::TooLarge:
            return partTooLargeText(m_path);
        case Read::TooManyTexts:
            return tooManyTextsText(m_path);
        case Read::TooManyCells:
            return tooManyCellsText(sheet);
        case Read::TooDeep:
            return tooDeepText(m_path);
        case Read::Ok:
        case Read::Damaged:
            break;
    }
    return sheet.isEmpty() ? damagedText(m_path) : unreadableSheetText(sheet);
}

}  // namespace lumetra::workbook
