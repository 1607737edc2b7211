// libgsf's headers first: they bring GLib, whose names must not meet Qt's keywords.
#include "platform/xlsx/XlsBook.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

#include <QFile>
#include <cmath>
#include <cstring>
#include <mutex>

namespace lumetra::workbook {

namespace {

// Record types of the workbook stream.
enum : quint16 {
    kFormula = 0x0006,
    kEof = 0x000A,
    kFilePass = 0x002F,
    kDateMode = 0x0022,
    kContinue = 0x003C,
    kBoundSheet = 0x0085,
    kMulRk = 0x00BD,
    kXf = 0x00E0,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kRString = 0x00D6,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kString = 0x0207,
    kRk = 0x027E,
    kFormat = 0x041E,
    kRecalcId = 0x01C1,
    kBof = 0x0809,
};

quint16 u16(const quint8* p) {
    return quint16(p[0] | (p[1] << 8));
}
quint32 u32(const quint8* p) {
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}
double f64(const quint8* p) {
    double d;
    std::memcpy(&d, p, 8);
    return d;
}

QString oldFormatText(const QString& path) {
    return QStringLiteral(
               "%1 是 EXCEL 95 或更早版本的工作簿，无法读取。请先用电子表格程序将它另存为新版格式，再重新导入。")
        .arg(path);
}

// An RK number: a 30-bit integer or the high half of a double, perhaps in hundredths.
double rkValue(quint32 rk) {
    double d;
    if (rk & 2) {
        d = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&d, &bits, 8);
    }
    return (rk & 1) ? d / 100 : d;
}

// The bytes of a record and of the CONTINUE records after it, read across their borders. A
// text's characters may go on in the next part, which then starts with a new flags byte.
class Parts {
public:
    void add(const quint8* data, int size) { m_parts.emplace_back(data, data + size); }
    bool byte(quint8& out) {
        if (!ensure()) return false;
        out = m_parts[m_part][m_at++];
        return true;
    }
    bool u16(quint16& out) {
        quint8 a = 0, b = 0;
        if (!byte(a) || !byte(b)) return false;
        out = quint16(a | (b << 8));
        return true;
    }
    bool u32(quint32& out) {
        quint16 a = 0, b = 0;
        if (!u16(a) || !u16(b)) return false;
        out = quint32(a) | (quint32(b) << 16);
        return true;
    }
    bool skip(quint64 n) {
        while (n > 0) {
            if (!ensure()) return false;
            const quint64 piece = qMin<quint64>(n, m_parts[m_part].size() - m_at);
            m_at += size_t(piece);
            n -= piece;
        }
        return true;
    }
    // `count` characters, one or two bytes each as `wide` says, into out.
    bool chars(int count, bool wide, QString& out) {
        out.clear();
        out.reserve(count);
        while (count > 0) {
            if (m_at == m_parts[m_part].size()) {
                if (m_part + 1 >= m_parts.size()) return false;
                ++m_part;
                m_at = 0;
                quint8 flags = 0;
                if (!byte(flags)) return false;
                wide = flags & 1;
            }
            const std::vector<quint8>& p = m_parts[m_part];
            while (count > 0 && m_at + (wide ? 2 : 1) <= p.size()) {
                out += QChar(wide ? ::lumetra::workbook::u16(p.data() + m_at) : p[m_at]);
                m_at += wide ? 2 : 1;
                --count;
            }
            if (count > 0 && m_at < p.size()) return false;  // half a character
        }
        return true;
    }
    // A text with its 16-bit count and flags (rich runs and phonetic data skipped).
    bool text(QString& out, bool extended) {
        quint16 count = 0;
        quint8 flags = 0;
        if (!u16(count) || !byte(flags)) return false;
        quint16 runs = 0;
        quint32 phonetic = 0;
        if (extended && (flags & 0x08) && !u16(runs)) return false;
        if (extended && (flags & 0x04) && !u32(phonetic)) return false;
        return chars(count, flags & 1, out) && skip(quint64(runs) * 4) && skip(phonetic);
    }

private:
    bool ensure() {
        while (m_part < m_parts.size() && m_at == m_parts[m_part].size()) {
            ++m_part;
            m_at = 0;
        }
        return m_part < m_parts.size();
    }
    std::vector<std::vector<quint8>> m_parts;
    size_t m_part = 0;
    size_t m_at = 0;
};

}  // namespace

// The records of the workbook stream, one at a time.
class XlsBook::Records {
public:
    explicit Records(GsfInput* in) : m_in(in) {}
    bool seek(qint64 offset) { return gsf_input_seek(m_in, gsf_off_t(offset), G_SEEK_SET) == FALSE; }
    bool next() {
        quint8 head[4];
        if (!gsf_input_read(m_in, 4, head)) return false;
        type = u16(head);
        size = u16(head + 2);
        return size == 0 || gsf_input_read(m_in, size, m_data) != nullptr;
    }
    // The type of the record after this one, without reading it; 0 at the end.
    quint16 peek() {
        quint8 head[4];
        if (!gsf_input_read(m_in, 4, head)) return 0;
        gsf_input_seek(m_in, -4, G_SEEK_CUR);
        return u16(head);
    }
    // This record and the CONTINUE records after it.
    Parts withContinues() {
        Parts parts;
        parts.add(m_data, size);
        while (peek() == kContinue && next()) parts.add(m_data, size);
        return parts;
    }
    const quint8* data() const { return m_data; }
    quint16 type = 0;
    int size = 0;

private:
    GsfInput* m_in;
    quint8 m_data[0x10000];
};

XlsBook::~XlsBook() {
    if (m_stream) g_object_unref(m_stream);
    if (m_ole) g_object_unref(m_ole);
}

bool XlsBook::load(const QString& path, QString& error) {
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
    m_path = path;
    GError* gerror = nullptr;
    GsfInput* file = gsf_input_mmap_new(QFile::encodeName(path).constData(), &gerror);
    if (gerror) g_error_free(gerror);
    gerror = nullptr;
    if (!file) {
        error = damagedText(path);
        return false;
    }
    GsfInfile* ole = gsf_infile_msole_new(file, &gerror);
    g_object_unref(file);
    if (gerror) g_error_free(gerror);
    if (!ole) {
        error = damagedText(path);
        return false;
    }
    m_ole = ole;
    // An encrypted Office Open XML package travels in a compound file of its own.
    if (GsfInput* encrypted = gsf_infile_child_by_name(ole, "EncryptedPackage")) {
        g_object_unref(encrypted);
        error = protectedText(path);
        return false;
    }
    m_stream = gsf_infile_child_by_name(ole, "Workbook");
    if (!m_stream) {
        GsfInput* old = gsf_infile_child_by_name(ole, "Book");
        if (old) g_object_unref(old);
        error = old ? oldFormatText(path) : notWorkbookText(path);
        return false;
    }
    Records in(m_stream);
    const Read r = readGlobals(in);
    if (r == Read::Ok && !m_names.isEmpty()) {
        m_sheets.resize(size_t(m_names.size()));
        return true;
    }
    switch (r) {
        case Read::Protected:
            error = protectedText(path);
            break;
        case Read::OldFormat:
            error = oldFormatText(path);
            break;
        case Read::TooManyTexts:
            error = tooManyTextsText(path);
            break;
        default:
            error = damagedText(path);
            break;
    }
    return false;
}

XlsBook::Read XlsBook::readGlobals(Records& in) {
    if (!in.next() || in.type != kBof || in.size < 4) return Read::Damaged;
    if (u16(in.data()) != 0x0600) return Read::OldFormat;
    while (in.next()) {
        const quint8* d = in.data();
        switch (in.type) {
            case kEof:
                return Read::Ok;
            case kFilePass:
                return Read::Protected;
            case kRecalcId:
                m_calculated = true;
                break;
            case kDateMode:
                if (in.size >= 2) m_date1904 = u16(d) == 1;
                break;
            case kFormat: {
                if (in.size < 2) return Read::Damaged;
                Parts p;
                p.add(d + 2, in.size - 2);
                QString code;
                if (!p.text(code, false)) return Read::Damaged;
                m_dateFormats.emplace_back(u16(d), isDateFormatCode(code));
                m_formatById.insert(u16(d), code);
                break;
            }
            case kXf:
                if (in.size < 4) return Read::Damaged;
                m_xfFormats.push_back(u16(d + 2));
                addStyleFormat(m_formatById.value(u16(d + 2), builtInFormatCode(u16(d + 2))));
                break;
            case kBoundSheet: {
                if (in.size < 8) return Read::Damaged;
                Parts p;
                p.add(d + 6, in.size - 6);
                quint8 count = 0, flags = 0;
                QString name;
                if (!p.byte(count) || !p.byte(flags) || !p.chars(count, flags & 1, name)) return Read::Damaged;
                // Worksheets only: charts and macro sheets hold no cells to import.
                if (d[5] == 0) {
                    m_names << name;
                    m_sheetOffsets.push_back(qint64(u32(d)));
                }
                break;
            }
            case kSst: {
                if (in.size < 8) return Read::Damaged;
                const quint32 unique = u32(d + 4);
                // The count the file states is checked before any string is read.
                if (unique > quint32(kMaxTexts)) return Read::TooManyTexts;
                Parts p = in.withContinues();
                if (!p.skip(8)) return Read::Damaged;
                QString text;
                for (quint32 i = 0; i < unique; ++i) {
                    if (!p.text(text, true)) return Read::Damaged;
                    if (m_texts.add(text) < 0) return Read::TooManyTexts;
                }
                m_sharedCount = m_texts.size();
                m_hasSharedStrings = true;
                break;
            }
            default:
                break;
        }
    }
    return Read::Damaged;
}

bool XlsBook::isDateFormat(int xf) const {
    if (xf < 0 || size_t(xf) >= m_xfFormats.size()) return false;
    const int format = m_xfFormats[size_t(xf)];
    for (const auto& [id, date] : m_dateFormats)
        if (id == format) return date;
    return isBuiltInDateFormat(format);
}

bool XlsBook::readCells(int sheet, SheetCells& out, QString& error) {
    out.date1904 = m_date1904;
    Records in(m_stream);
    const Read r = in.seek(m_sheetOffsets[size_t(sheet)]) ? readSheet(in, out) : Read::Damaged;
    if (r != Read::Ok)
        error = r == Read::TooManyCells   ? tooManyCellsText(m_names[sheet])
                : r == Read::TooManyTexts ? tooManyTextsText(m_path)
                                          : unreadableSheetText(m_names[sheet]);
    return r == Read::Ok;
}

XlsBook::Read XlsBook::readSheet(Records& in, SheetCells& out) {
    if (!in.next() || in.type != kBof) return Read::Damaged;
    SheetFormats formats(*this, out);
    bool tooManyFormats = false;
    const auto add = [&](int row, int column, CellKind kind, double number, int format = 0) {
        if (qint64(out.cells.size()) >= kMaxCells) return false;
        out.cells.push_back({std::uint32_t(row), std::uint32_t(format), std::uint16_t(column), kind, number});
        return true;
    };
    const auto addNumber = [&](int row, int column, int xf, double value) {
        if (!std::isfinite(value)) return add(row, column, CellKind::Damaged, double(int(CellDamage::Number)));
        if (isDateFormat(xf)) return add(row, column, CellKind::Date, value);
        const int format = formats.of(xf);
        tooManyFormats = tooManyFormats || format < 0;
        return add(row, column, CellKind::Number, value, qMax(format, 0));
    };
    const auto addText = [&](int row, int column, const QString& text) {
        if (text.isEmpty()) return Read::Ok;
        const qint64 index = m_texts.add(text);
        if (index < 0) return Read::TooManyTexts;
        return add(row, column, CellKind::Text, double(index)) ? Read::Ok : Read::TooManyCells;
    };
    int nested = 0;  // substreams inside the sheet (charts) are passed over
    QString text;
    while (in.next()) {
        const quint8* d = in.data();
        const int size = in.size;
        if (in.type == kBof) {
            ++nested;
            continue;
        }
        if (in.type == kEof) {
            if (nested-- == 0) return Read::Ok;
            continue;
        }
        if (nested > 0) continue;
        const int row = size >= 4 ? u16(d) : 0;
        const int column = size >= 4 ? u16(d + 2) : 0;
        const int xf = size >= 6 ? u16(d + 4) : 0;
        bool ok = true;
        Read r = Read::Ok;
        switch (in.type) {
            case kNumber:
                if (size < 14) return Read::Damaged;
                ok = addNumber(row, column, xf, f64(d + 6));
                break;
            case kRk:
                if (size < 10) return Read::Damaged;
                ok = addNumber(row, column, xf, rkValue(u32(d + 6)));
                break;
            case kMulRk: {
                if (size < 6) return Read::Damaged;
                const int count = (size - 6) / 6;
                for (int i = 0; i < count && ok; ++i)
                    ok = addNumber(row, column + i, u16(d + 4 + i * 6), rkValue(u32(d + 6 + i * 6)));
                break;
            }
            case kLabelSst: {
                if (size < 10) return Read::Damaged;
                const quint32 index = u32(d + 6);
                if (!m_hasSharedStrings)
                    ok = add(row, column, CellKind::Damaged, double(int(CellDamage::NoSharedStrings)));
                else if (index >= m_sharedCount)
                    ok = add(row, column, CellKind::Damaged, double(int(CellDamage::SharedPastTable)));
                else if (m_texts.length(index) > 0)
                    ok = add(row, column, CellKind::Text, double(index));
                break;
            }
            case kLabel:
            case kRString: {
                Parts p;
                p.add(d + 6, qMax(size - 6, 0));
                if (!p.text(text, false)) return Read::Damaged;
                r = addText(row, column, text);
                break;
            }
            case kBoolErr:
                if (size < 8) return Read::Damaged;
                ok = d[7] == 0 ? add(row, column, CellKind::Bool, d[6] ? 1 : 0)
                               : add(row, column, CellKind::Error, d[6]);
                break;
            case kFormula: {
                if (size < 20) return Read::Damaged;
                const quint8* result = d + 6;
                if (!m_calculated) {
                    ok = add(row, column, CellKind::NoResult, 0);
                } else if (result[6] != 0xFF || result[7] != 0xFF) {
                    ok = addNumber(row, column, xf, f64(result));
                } else if (result[0] == 0) {
                    // A text result: in the STRING record that follows (shared formulas may put
                    // their own records between).
                    while (in.peek() != kString && in.peek() != 0 && in.peek() != kEof &&
                           (in.peek() == 0x04BC || in.peek() == 0x0221 || in.peek() == 0x0236))
                        in.next();
                    if (in.peek() != kString || !in.next()) return Read::Damaged;
                    Parts p = in.withContinues();
                    if (!p.text(text, false)) return Read::Damaged;
                    r = addText(row, column, text);
                } else if (result[0] == 1) {
                    ok = add(row, column, CellKind::Bool, result[2] ? 1 : 0);
                } else if (result[0] == 2) {
                    ok = add(row, column, CellKind::Error, result[2]);
                }  // else an empty text: an empty cell
                break;
            }
            default:
                break;
        }
        if (tooManyFormats) return Read::Damaged;
        if (!ok) return Read::TooManyCells;
        if (r != Read::Ok) return r;
    }
    return Read::Damaged;
}

}  // namespace lumetra::workbook
