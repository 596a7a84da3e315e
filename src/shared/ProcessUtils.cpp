#include "ProcessUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "Aufsicht.h"
#include "Dialogs.h"

#include <csignal>
#include <optional>
#include <sys/types.h>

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

bool DatenbankServerLaeuft(const QString& serverOrdner)
{
    return aufsicht::laeuft(QFile::encodeName(serverOrdner).toStdString());
}

void DatenbankServerStarten(const QString& serverOrdner)
{
    // A server that never comes up is left to the first connection to report.
    std::optional<Sanduhr> sanduhr;
    aufsicht::starten(QFile::encodeName(serverOrdner).toStdString(),
                      aufsicht::Uhr::now() + std::chrono::milliseconds(kDatenbankServerStartMs), [&] { sanduhr.emplace(); });
}
