/*
 * Reads the parts of a ZIP file through libzip, as a limited stream or as whole bytes. A name is
 * first turned into an index, then the size the part states is held against the limit, and only
 * then is a stream opened. Reading a part whole goes through that same stream, so both ways obey
 * the same limits. The stream counts the inflated bytes itself, as a stated size need not be true,
 * and runs them through a small XML scanner when tokens are bounded. Its first failure is kept and
 * fails every later read.
 */
#include "platform/xlsx/ZipPackage.h"

#include <zip.h>

#include <QFile>

namespace lumetra {

ZipPartStream::ZipPartStream(zip_file_t* file, qint64 maxBytes, Tokens tokens)
    : m_file(file), m_left(maxBytes), m_tokens(tokens) {
    QIODevice::open(QIODevice::ReadOnly);
}

ZipPartStream::~ZipPartStream() {
    zip_fclose(m_file);
}

qint64 ZipPartStream::readData(char* data, qint64 maxSize) {
    if (m_failure != Failure::None) return -1;
    // Bytes that were all dropped are not the end: read on until some are kept or the part ends.
    for (;;) {
        // One byte more than allowed tells a part at the limit from one past it.
        const qint64 want = qMin(maxSize, m_left + 1);
        // With 10 bytes left, up to 11 are asked for: a part of exactly 10 gives 10 and then 0,
        // its end, while a longer one can give 11 and fails below. A request for 0 bytes skips
        // libzip and returns 0.
        const zip_int64_t n = want > 0 ? zip_fread(m_file, data, zip_uint64_t(want)) : 0;
        if (n < 0) {
            m_failure = Failure::Damaged;
            setErrorString(QString::fromUtf8(zip_error_strerror(zip_file_get_error(m_file))));
            return -1;
        }
        if (n > m_left) {
            m_failure = Failure::TooLarge;
            return -1;
        }
        // The limit counts what was inflated, before blanks are dropped, so dropped white space
        // uses it up too.
        m_left -= n;
        qint64 kept = n;
        if (m_tokens == Tokens::Bounded && !bound(data, kept)) {
            m_failure = Failure::Damaged;
            return -1;
        }
        if (kept > 0 || n == 0) return kept;
    }
}

// Runs a state machine whose state lives in members, because a chunk may end anywhere: with "--"
// at the end of one chunk, a ">" at the start of the next still closes the comment. Kept bytes
// move down to out, which never passes i, so the buffer can be rewritten in place.
bool ZipPartStream::bound(char* data, qint64& size) {
    qint64 out = 0;
    for (qint64 i = 0; i < size; ++i) {
        const char c = data[i];
        bool keep = true;
        switch (m_lexeme) {
            case Lexeme::Text:
                if (c == '<') {
                    m_lexeme = Lexeme::Open;
                    m_token = 0;
                    m_blanks = 0;
                } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                    // Of a run of 70000 blanks the first 65536 stay and 4464 go. Blanks inside
                    // tags, quoted values, comments and CDATA do not come through this case and
                    // stay.
                    keep = ++m_blanks <= kMaxBlankRun;
                } else {
                    m_blanks = 0;
                }
                break;
            case Lexeme::Open:
                m_lexeme = c == '?' ? Lexeme::Instruction : c == '!' ? Lexeme::Bang : Lexeme::Tag;
                break;
            case Lexeme::Bang:
                m_lexeme = c == '-' ? Lexeme::BangDash : c == '[' ? Lexeme::CData : Lexeme::Tag;
                break;
            case Lexeme::BangDash:
                m_lexeme = c == '-' ? Lexeme::Comment : Lexeme::Tag;
                break;
            case Lexeme::Tag:
                if (c == '"' || c == '\'') {
                    m_quote = c;
                    m_lexeme = Lexeme::Quoted;
                } else if (c == '>') {
                    m_lexeme = Lexeme::Text;
                }
                break;
            case Lexeme::Quoted:
                if (c == m_quote) m_lexeme = Lexeme::Tag;
                break;
            case Lexeme::Comment:
                if (c == '>' && m_last[0] == '-' && m_last[1] == '-') m_lexeme = Lexeme::Text;
                break;
            case Lexeme::CData:
                if (c == '>' && m_last[0] == ']' && m_last[1] == ']') m_lexeme = Lexeme::Text;
                break;
            case Lexeme::Instruction:
                if (c == '>' && m_last[1] == '?') m_lexeme = Lexeme::Text;
                break;
        }
        m_last[0] = m_last[1];
        m_last[1] = c;
        if (!keep) continue;
        if (m_lexeme == Lexeme::Text && c == '>') m_token = 0;  // a token of markup ended
        // Dropped blanks have skipped this line, so only bytes passed on count towards the token
        // limit.
        if (++m_token > kMaxTokenBytes) return false;
        data[out++] = c;
    }
    size = out;
    return true;
}

ZipPackage::~ZipPackage() {
    if (m_zip) zip_discard(m_zip);
}

ZipPackage::Status ZipPackage::open(const QString& path) {
    if (m_zip) zip_discard(m_zip);
    int error = 0;
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (m_zip) return Status::Ok;
    return error == ZIP_ER_NOZIP ? Status::NotZip : error == ZIP_ER_OPEN ? Status::Missing : Status::Damaged;
}

qint64 ZipPackage::indexOf(const QString& name) const {
    if (!m_zip || name.isEmpty()) return -1;
    return zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE);
}

bool ZipPackage::contains(const QString& name) const {
    return indexOf(name) >= 0;
}

qint64 ZipPackage::statedSize(const QString& name) const {
    const qint64 index = indexOf(name);
    zip_stat_t st;
    zip_stat_init(&st);
    // A part whose size libzip cannot tell also gives -1, which passes the check in stream() and
    // leaves the limit to the reading.
    if (index < 0 || zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return -1;
    // Clamped because a cast alone could turn a huge size negative, and stream() would then let it
    // through its check.
    return st.size > zip_uint64_t(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                      : qint64(st.size);
}

std::unique_ptr<ZipPartStream> ZipPackage::stream(const QString& name, qint64 maxBytes, Status* status,
                                                  ZipPartStream::Tokens tokens) const {
    const auto fail = [status](Status s) {
        if (status) *status = s;
        return nullptr;
    };
    const qint64 index = indexOf(name);
    if (index < 0) return fail(Status::Missing);
    // A part that says of itself that it is too large is refused before anything is inflated.
    if (statedSize(name) > maxBytes) return fail(Status::TooLarge);
    zip_file_t* file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file) return fail(Status::Damaged);
    if (status) *status = Status::Ok;
    return std::make_unique<ZipPartStream>(file, maxBytes, tokens);
}

std::optional<QByteArray> ZipPackage::read(const QString& name, qint64 maxBytes, Status* status) const {
    const auto part = stream(name, maxBytes, status);
    if (!part) return std::nullopt;
    // readAll() hands back what it got before a failed read, so the bytes count only once
    // failure() is None.
    QByteArray bytes = part->readAll();
    if (part->failure() != ZipPartStream::Failure::None) {
        if (status) *status = part->failure() == ZipPartStream::Failure::TooLarge ? Status::TooLarge : Status::Damaged;
        return std::nullopt;
    }
    return bytes;
}

}  // namespace lumetra
