/*
 * Creates owner-only files and holds advisory claims on files through POSIX calls. A claim lasts
 * as long as the descriptor in m_fd stays open, so it is stored only once flock() has granted the
 * lock.
 */
#include "platform/PrivateFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

namespace lumetra {

bool CreateOwnerOnlyFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return false;
    // The mode given to open() applies to a new file only.
    const bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    ::close(fd);
    return ok;
}

// An earlier claim is given up first, even if the new one then fails. A missing file is not
// created.
bool FileClaim::claim(const QString& path, bool exclusive) {
    release();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

bool FileClaim::isAt(const QString& path) const {
    struct stat held {};
    struct stat named {};
    // Inode numbers are unique only within one device, so both are compared.
    return m_fd >= 0 && ::fstat(m_fd, &held) == 0 && ::stat(QFile::encodeName(path).constData(), &named) == 0 &&
           held.st_ino == named.st_ino && held.st_dev == named.st_dev;
}

void FileClaim::release() {
    if (m_fd < 0) return;
    ::close(m_fd);  // ends the claim
    m_fd = -1;
}

}  // namespace lumetra
