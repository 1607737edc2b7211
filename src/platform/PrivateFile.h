#pragma once

#include <QString>

namespace lumetra {

// Makes `path` an empty file readable and writable by its owner only, before a writer fills it
// (an existing file is emptied and restricted), so member data never lies readable by others,
// not even while it is written. Writers that open an existing file keep its mode.
bool CreateOwnerOnlyFile(const QString& path);

// An advisory claim on a whole file (flock), beside the engine's own locks. Every embedded
// connection of this program holds a shared claim on its file while it is open, so one that
// asks for an exclusive claim learns whether any other connection or program instance has the
// file open. Never waits.
class FileClaim {
public:
    FileClaim() = default;
    ~FileClaim() { release(); }
    FileClaim(const FileClaim&) = delete;
    FileClaim& operator=(const FileClaim&) = delete;

    bool claim(const QString& path, bool exclusive);
    void release();
    bool held() const { return m_fd >= 0; }
    // Whether `path` still names the file the claim is held on (it was not removed or replaced).
    bool isAt(const QString& path) const;

private:
    int m_fd = -1;
};

}  // namespace lumetra
