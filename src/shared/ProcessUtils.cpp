#include "ProcessUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include "Dialogs.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <optional>
#include <netinet/in.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

struct ProcEntry {
    pid_t pid;
    QString exePath; // full image path, empty when it cannot be read
    QString comm;
};

// Whether the process of the /proc folder DIR has ended: a zombie, or gone (its stat unreadable).
bool isZombie(const QString& dir)
{
    QFile f(dir + QStringLiteral("/stat"));
    if (!f.open(QIODevice::ReadOnly))
        return true;
    const QByteArray s = f.readAll();
    const int close = int(s.lastIndexOf(')'));
    return close < 0 || s.mid(close + 2, 1) == "Z" || s.mid(close + 2, 1) == "X";
}

// Whether the process PID has not ended (a zombie has).
bool laeuftNoch(pid_t pid)
{
    return !isZombie(QStringLiteral("/proc/%1").arg(pid));
}

// A live process's entry; nothing for a zombie or an ended process.
std::optional<ProcEntry> readProcess(pid_t pid)
{
    const QString dir = QStringLiteral("/proc/%1").arg(pid);
    if (isZombie(dir))
        return std::nullopt;
    ProcEntry pe{pid, QFile::symLinkTarget(dir + QStringLiteral("/exe")), {}};
    pe.exePath.remove(QStringLiteral(" (deleted)"));
    QFile c(dir + QStringLiteral("/comm"));
    if (c.open(QIODevice::ReadOnly))
        pe.comm = QString::fromUtf8(c.readAll()).trimmed();
    return pe;
}

// Whether the process runs with FIREBIRD naming the server root: the launcher gives its server that
// environment, and a pid file left by a crash may name another installation's server since.
bool serverDerWurzel(pid_t pid, const QDir& root)
{
    QFile f(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QString eigene = QFileInfo(root.absolutePath()).canonicalFilePath();
    for (const QByteArray& eintrag : f.readAll().split('\0'))
        if (eintrag.startsWith("FIREBIRD="))
            return !eigene.isEmpty() && QFileInfo(QFile::decodeName(eintrag.mid(9))).canonicalFilePath() == eigene;
    return false;
}

template <class F>
void forEachProcess(F&& f)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& e : entries) {
        bool ok = false;
        const pid_t pid = pid_t(e.toInt(&ok));
        if (!ok)
            continue;
        if (const std::optional<ProcEntry> pe = readProcess(pid))
            f(*pe);
    }
}

// A name matches the image's base name ignoring case; a path (with a "/") matches only the image
// at that very place, so that another installation's program of the same name never counts.
class Matcher {
public:
    explicit Matcher(const QString& exeFileName)
    {
        if (exeFileName.contains(QLatin1Char('/'))) {
            const QFileInfo fi(exeFileName);
            m_path = fi.exists() ? fi.canonicalFilePath() : QDir::cleanPath(fi.absoluteFilePath());
        } else {
            m_upperName = exeFileName.toUpper();
        }
    }
    bool operator()(const ProcEntry& pe) const
    {
        if (!m_path.isEmpty())
            return !pe.exePath.isEmpty() && pe.exePath == m_path;
        if (!pe.exePath.isEmpty())
            return QFileInfo(pe.exePath).fileName().toUpper() == m_upperName;
        return pe.comm.toUpper() == m_upperName;
    }

private:
    QString m_path;
    QString m_upperName;
};

} // namespace

QStringList ExecuteFileArguments(const QString& AParameter)
{
    QString p = AParameter;
    while (p.endsWith(QLatin1Char(' ')))
        p.chop(1);
    return p.isEmpty() ? QStringList() : QProcess::splitCommand(p);
}

qint64 ExecuteFile(const QString& AFilename, const QString& AParameter, const QString& ACurrentDir, bool AWait,
                   const TExecuteWaitEvent& AOnWaitProc)
{
    QString dir = ACurrentDir;
    if (dir.isEmpty())
        dir = QFileInfo(AFilename).absolutePath() + QLatin1Char('/');
    const QStringList args = ExecuteFileArguments(AParameter);
    if (!AWait) {
        qint64 pid = 0;
        return QProcess::startDetached(AFilename, args, dir, &pid) ? pid : 0;
    }
    QProcess p;
    p.setProgram(AFilename);
    p.setArguments(args);
    p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start();
    if (!p.waitForStarted())
        return 0;
    while (!p.waitForFinished(50)) {
        if (p.state() == QProcess::NotRunning)
            break;
        bool terminate = false;
        if (AOnWaitProc)
            AOnWaitProc(TProcessInformation{p.processId()}, terminate);
        if (terminate)
            p.kill();
        QCoreApplication::processEvents();
    }
    return 0; // it has ended
}

bool processExists(const QString& exeFileName)
{
    const Matcher matches(exeFileName);
    bool found = false;
    forEachProcess([&](const ProcEntry& pe) { found = found || matches(pe); });
    return found;
}

int KillTask(const QString& ExeFileName)
{
    const Matcher matches(ExeFileName);
    int result = 0;
    forEachProcess([&](const ProcEntry& pe) {
        // Ended at once, as a terminated process: the database client library catches SIGTERM and
        // would only shut the process's connections down.
        if (matches(pe))
            result = ::kill(pe.pid, SIGKILL) == 0 ? 1 : 0;
    });
    return result;
}

namespace {

bool portBelegt(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool belegt = ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return belegt;
}

// The port of a server root's firebird.conf; 0 when there is none.
int serverPort(const QDir& root)
{
    QFile conf(root.filePath(QStringLiteral("firebird.conf")));
    if (!conf.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& zeile : conf.readAll().split('\n')) {
        const QByteArray z = zeile.trimmed();
        if (!z.startsWith("RemoteServicePort"))
            continue;
        const qsizetype gleich = z.indexOf('=');
        bool ok = false;
        const int port = gleich < 0 ? 0 : z.mid(gleich + 1).trimmed().toInt(&ok);
        return ok && port > 0 && port < 65536 ? port : 0;
    }
    return 0;
}

// Whether a launcher of the root, or the server it waits for, holds server.lock. Probing takes the
// lock for an instant; a launcher starting just then waits for it.
bool launcherAktiv(const QDir& root)
{
    const QByteArray pfad = QFile::encodeName(root.filePath(QStringLiteral("server.lock")));
    const int fd = ::open(pfad.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Shared: only a launcher's lock stops it, not another program probing at the same moment.
    const bool gehalten = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd); // releases a lock taken here
    return gehalten;
}

} // namespace

bool DatenbankServerLaeuft(const QString& serverOrdner)
{
    const QDir root(serverOrdner);
    if (launcherAktiv(root))
        return true;
    QFile pidDatei(root.filePath(QStringLiteral("server.pid")));
    if (pidDatei.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const pid_t pid = pid_t(pidDatei.readAll().trimmed().toInt(&ok));
        if (ok && pid > 0) {
            // The id of an ended server may since belong to another program, or another installation's server.
            const std::optional<ProcEntry> pe = readProcess(pid);
            if (pe && Matcher(QStringLiteral("firebird"))(*pe) && serverDerWurzel(pid, root))
                return true;
        }
    }
    // Started otherwise, or before the pid file existed: whoever holds the port, a second server
    // could not listen there.
    const int port = serverPort(root);
    return port > 0 && portBelegt(port);
}

void DatenbankServerStarten(const QString& serverOrdner)
{
    const QDir root(serverOrdner);
    QElapsedTimer uhr;
    uhr.start();
    qint64 launcher = 0;
    if (!DatenbankServerLaeuft(serverOrdner)) {
        launcher = ExecuteFile(root.filePath(QStringLiteral("firebird")), QString(), QString(), false);
        QThread::msleep(2000);
    }
    // A launcher of this start, or of the other program started just before, may still repair; on a
    // busy machine the one started here may not even hold its lock yet.
    const auto amWerk = [&] { return launcherAktiv(root) || (launcher > 0 && laeuftNoch(pid_t(launcher))); };
    const int port = serverPort(root);
    if (port == 0 || portBelegt(port) || !amWerk())
        return;
    // Still repairing or starting: the hourglass until the server answers or the launcher gives up.
    const Sanduhr sanduhr;
    while (uhr.elapsed() < kDatenbankServerStartMs && !portBelegt(port) && amWerk())
        QThread::msleep(50);
}
