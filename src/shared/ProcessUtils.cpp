#include "ProcessUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <sys/types.h>

namespace {

struct ProcEntry {
    pid_t pid;
    QString exePath; // full image path, empty when it cannot be read
    QString comm;
};

bool isZombie(const QString& dir)
{
    QFile f(dir + QStringLiteral("/stat"));
    if (!f.open(QIODevice::ReadOnly))
        return true;
    const QByteArray s = f.readAll();
    const int close = int(s.lastIndexOf(')'));
    return close < 0 || s.mid(close + 2, 1) == "Z" || s.mid(close + 2, 1) == "X";
}

template <class F>
void forEachProcess(F&& f)
{
    const QDir proc(QStringLiteral("/proc"));
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& e : entries) {
        bool ok = false;
        const pid_t pid = pid_t(e.toInt(&ok));
        if (!ok)
            continue;
        const QString dir = proc.filePath(e);
        if (isZombie(dir))
            continue;
        ProcEntry pe{pid, QFile::symLinkTarget(dir + QStringLiteral("/exe")), {}};
        pe.exePath.remove(QStringLiteral(" (deleted)"));
        QFile c(dir + QStringLiteral("/comm"));
        if (c.open(QIODevice::ReadOnly))
            pe.comm = QString::fromUtf8(c.readAll()).trimmed();
        f(pe);
    }
}

bool matches(const ProcEntry& pe, const QString& upperName)
{
    if (!pe.exePath.isEmpty())
        return QFileInfo(pe.exePath).fileName().toUpper() == upperName || pe.exePath.toUpper() == upperName;
    return pe.comm.toUpper() == upperName;
}

} // namespace

QStringList ExecuteFileArguments(const QString& AParameter)
{
    QString p = AParameter;
    while (p.endsWith(QLatin1Char(' ')))
        p.chop(1);
    return p.isEmpty() ? QStringList() : QProcess::splitCommand(p);
}

void ExecuteFile(const QString& AFilename, const QString& AParameter, const QString& ACurrentDir, bool AWait,
                 const TExecuteWaitEvent& AOnWaitProc)
{
    QString dir = ACurrentDir;
    if (dir.isEmpty())
        dir = QFileInfo(AFilename).absolutePath() + QLatin1Char('/');
    const QStringList args = ExecuteFileArguments(AParameter);
    if (!AWait) {
        QProcess::startDetached(AFilename, args, dir);
        return;
    }
    QProcess p;
    p.setProgram(AFilename);
    p.setArguments(args);
    p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start();
    if (!p.waitForStarted())
        return;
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
}

bool processExists(const QString& exeFileName)
{
    const QString upper = exeFileName.toUpper();
    bool found = false;
    forEachProcess([&](const ProcEntry& pe) { found = found || matches(pe, upper); });
    return found;
}

int KillTask(const QString& ExeFileName)
{
    const QString upper = ExeFileName.toUpper();
    int result = 0;
    forEachProcess([&](const ProcEntry& pe) {
        // Ended at once, as a terminated process: the database client library catches SIGTERM and
        // would only shut the process's connections down.
        if (matches(pe, upper))
            result = ::kill(pe.pid, SIGKILL) == 0 ? 1 : 0;
    });
    return result;
}
