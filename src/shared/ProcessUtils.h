#pragma once
// Starting programs and finding or ending processes by image name. No state: callable before any
// data module exists.
#include <QString>
#include <functional>

struct TProcessInformation {
    qint64 dwProcessId = 0;
};

// Called while ExecuteFile waits; setting the flag terminates the program.
using TExecuteWaitEvent = std::function<void(const TProcessInformation& info, bool& terminate)>;

// Starts AFilename with AParameter in ACurrentDir (empty: the program's own folder).
// A program that cannot be started is ignored silently.
void ExecuteFile(const QString& AFilename, const QString& AParameter, const QString& ACurrentDir, bool AWait,
                 const TExecuteWaitEvent& AOnWaitProc = {});

// The arguments ExecuteFile passes for AParameter (split as a shell would, trailing blanks dropped).
QStringList ExecuteFileArguments(const QString& AParameter);

// True when a live process's image name equals exeFileName, ignoring case; a path (containing "/")
// matches only a process whose image is that very file (symbolic links resolved).
bool processExists(const QString& exeFileName);

// Terminates every matching process (as processExists matches); non-zero when the last termination
// succeeded, 0 when none matched.
int KillTask(const QString& ExeFileName);

// True when the database server of the given server root runs: the process named in its
// server.pid is a live firebird, or its port (RemoteServicePort of its firebird.conf) on 127.0.0.1
// is taken. Servers of other roots, such as the system's own service, do not count.
bool DatenbankServerLaeuft(const QString& serverOrdner);
