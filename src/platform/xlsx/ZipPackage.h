#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>
#include <optional>

struct zip;
struct zip_file;

namespace lumetra {

// One member of a package as a sequential device that inflates as it is read. Reading fails
// (an error, never a short document) past its byte limit or on damage; status() says which.
class ZipPartStream : public QIODevice {
public:
    enum class Failure { None, Damaged, TooLarge };
    ZipPartStream(::zip_file* file, qint64 maxBytes);
    ~ZipPartStream() override;
    bool isSequential() const override { return true; }
    Failure failure() const { return m_failure; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    ::zip_file* m_file;
    qint64 m_left;
    Failure m_failure = Failure::None;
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
    std::unique_ptr<ZipPartStream> stream(const QString& name, qint64 maxBytes, Status* status = nullptr) const;
    // A member unpacked whole, for small parts.
    std::optional<QByteArray> read(const QString& name, qint64 maxBytes, Status* status = nullptr) const;

private:
    ::zip* m_zip = nullptr;
    qint64 indexOf(const QString& name) const;
};

}  // namespace lumetra
