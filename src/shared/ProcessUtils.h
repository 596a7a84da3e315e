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
// A program that cannot be started is ignored silently. Without AWait, the started program's pid
// (0 when it did not start); waited for, 0.
qint64 ExecuteFile(const QString& AFilename, const QString& AParameter, const QString& ACurrentDir, bool AWait,
                 const TExecuteWaitEvent& AOnWaitProc = {});

// The arguments ExecuteFile passes for AParameter (split as a shell would, trailing blanks dropped).
QStringList ExecuteFileArguments(const QString& AParameter);

// True when a live process's image name equals exeFileName, ignoring case; a path (containing "/")
// matches only a process whose image is that very file (symbolic links resolved).
bool processExists(const QString& exeFileName);

// Terminates every matching process (as processExists matches); non-zero when the last termination
// succeeded, 0 when none matched.
int KillTask(const QString& ExeFileName);

// True when the database server of the given server root runs or is being started: its supervisor
// (repairing after a crash, starting or serving) holds the root's lock. Servers of other roots, such
// as the system's own service, do not count.
bool DatenbankServerLaeuft(const QString& serverOrdner);

// The longest the start waits for a server whose supervisor still repairs or starts it.
constexpr int kDatenbankServerStartMs = 120000;

// The start of both programs: unless the root's server runs, starts its supervisor (the root's
// "supervise"), and waits until the server accepts, at most kDatenbankServerStartMs in all, under
// the hourglass once that takes longer than two seconds (a repair after a crash takes long on a
// large database or a slow disk). A server that never comes up is left to the first connection to
// report.
void DatenbankServerStarten(const QString& serverOrdner);
