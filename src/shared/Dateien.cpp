#include "Dateien.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

[[noreturn]] void fehler(const QString& pfad, int err)
{
    throw std::runtime_error(
        QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(pfad, QString::fromLocal8Bit(std::strerror(err))).toStdString());
}

} // namespace

void ErsetzeDatei(const QString& pfad, const QByteArray& inhalt)
{
    const QFileInfo fi(pfad);
    const QByteArray ziel = QFile::encodeName(fi.absoluteFilePath());
    // A fresh name that nobody could have planted: created exclusively, readable by us only.
    QByteArray neu = QFile::encodeName(fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(neu.data(), O_CLOEXEC);
    if (fd < 0)
        fehler(pfad, errno);
    // A failure on the way leaves the old file and no private one; `offen` is still to be closed.
    const auto verwerfen = [&](int err, int offen = -1) {
        if (offen >= 0)
            ::close(offen);
        ::unlink(neu.constData());
        fehler(pfad, err);
    };
    qsizetype geschrieben = 0;
    while (geschrieben < inhalt.size()) {
        const ssize_t n = ::write(fd, inhalt.constData() + geschrieben, size_t(inhalt.size() - geschrieben));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            verwerfen(n < 0 ? errno : EIO, fd);
        geschrieben += n;
    }
    // On disk before the new name points at it: after a power loss the target holds the old
    // content or the new, never an empty file.
    if (::fsync(fd) != 0)
        verwerfen(errno, fd);
    if (::close(fd) != 0)
        verwerfen(errno);
    // The folder is opened before the rename: one that cannot be opened leaves the old file.
    const int ordner = ::open(QFile::encodeName(fi.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (ordner < 0)
        verwerfen(errno);
    // rename replaces the name itself; a link standing there is not followed.
    if (std::rename(neu.constData(), ziel.constData()) != 0)
        verwerfen(errno, ordner);
    // The new name itself is on disk only once the folder is. EINVAL: a file system that has no
    // flush for folders (it writes them through), not a failed write.
    const int ergebnis = ::fsync(ordner);
    const int err = errno;
    ::close(ordner);
    if (ergebnis != 0 && err != EINVAL)
        fehler(pfad, err);
}
