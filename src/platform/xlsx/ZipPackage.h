#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

struct zip;
struct zip_file;

namespace lumetra {

// One member of a package as a sequential device that inflates as it is read. Reading fails
// (an error, never a short document) past its byte limit or on damage; failure() says which.
//
// An XML reader that keeps each token whole is handed a stream with bounded tokens: a run of white
// space in character data loses what goes past kMaxBlankRun (white space between elements means
// nothing, and no cell holds that much), and any other token (a text, a tag, a comment) longer
// than kMaxTokenBytes fails the stream as damaged.
class ZipPartStream : public QIODevice {
public:
    enum class Failure { None, Damaged, TooLarge };
    enum class Tokens { Bounded, AsIs };
    ZipPartStream(::zip_file* file, qint64 maxBytes, Tokens tokens);
    ~ZipPartStream() override;
    bool isSequential() const override { return true; }
    Failure failure() const { return m_failure; }

    static constexpr qint64 kMaxBlankRun = 64 * 1024;
    static constexpr qint64 kMaxTokenBytes = 4 * 1024 * 1024;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    // Drops blanks past the limit from the bytes just inflated, in place; false on a token too long.
    bool bound(char* data, qint64& size);

    enum class Lexeme : std::uint8_t { Text, Open, Bang, BangDash, Tag, Quoted, Comment, CData, Instruction };
    ::zip_file* m_file;
    qint64 m_left;
    Tokens m_tokens;
    Failure m_failure = Failure::None;
    Lexeme m_lexeme = Lexeme::Text;
    char m_quote = 0;
    char m_last[2] = {0, 0};  // the two bytes before, to find "-->", "]]>" and "?>"
    qint64 m_token = 0;       // bytes of the current token passed on
    qint64 m_blanks = 0;      // white space in a row in character data
};

// A ZIP package read from its file through libzip; members are found by name without regard to
// case (package part names ignore case) and read as streams, never unpacked whole unless asked.
class ZipPackage {
public:
    enum class Status { Ok, NotZip, Damaged, TooLarge, Missing };

    ZipPackage() = default;
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    Status open(const QString& path);
    bool contains(const QString& name) const;
    // The size a member states for itself unpacked; -1 when it is missing.
    qint64 statedSize(const QString& name) const;
    // A member as a stream that fails past maxBytes; nothing when missing, status says why.
    std::unique_ptr<ZipPartStream> stream(const QString& name, qint64 maxBytes, Status* status = nullptr,
                                          ZipPartStream::Tokens tokens = ZipPartStream::Tokens::Bounded) const;
    // A member unpacked whole, for small parts.
    std::optional<QByteArray> read(const QString& name, qint64 maxBytes, Status* status = nullptr) const;

private:
    ::zip* m_zip = nullptr;
    qint64 indexOf(const QString& name) const;
};

}  // namespace lumetra
