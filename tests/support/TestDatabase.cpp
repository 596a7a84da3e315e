/*
 * Gives a test program its own temporary folder, guarded by a separate watchdog process, and runs
 * Firebird servers in it through scripts/fbserver.sh and isql-fb. The folder and its watchdog come
 * into being on the first call of testOrdner(), and the installations build on them: each names
 * its server root to the watchdog before anything starts there, and ends the server in its
 * destructor before its folder is deleted. A folder that cannot be made or guarded ends the
 * program, while a failing runScript() or tool() throws. serverBeenden() only reports on stderr,
 * because destructors call it.
 */
#include "TestDatabase.h"

#include "Aufsicht.h"

#include "Serverende.h"
#include "Testordner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QTcpServer>
#include <QThread>
#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <stdexcept>

extern char** environ;

namespace {
QString sourceDir() { return QStringLiteral(QUENDAL_SOURCE_DIR); }

// The spellings of a server root its processes may carry: as given, and with the folder's links
// resolved (the launcher resolves its own path). Taken while the folder is there.
std::vector<std::string> schreibweisen(const QString& root)
{
    // The spelling as given comes first, so the result is never empty.
    std::vector<std::string> r{QFile::encodeName(root).toStdString()};
    const QFileInfo info(root);
    // Only the parent is resolved, since the root itself may not exist yet and canonicalFilePath()
    // is empty for a missing path. If /tmp/l links to /data/x, the root /tmp/l/firebird also
    // yields /data/x/firebird.
    const QString aufgeloest = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (!aufgeloest.isEmpty()) {
        const std::string zweite = QFile::encodeName(aufgeloest + QLatin1Char('/') + info.fileName()).toStdString();
        if (zweite != r.front())
            r.push_back(zweite);
    }
    return r;
}
} // namespace

namespace {
// Stops the program with the reason: what a test would start after this could act outside its folder.
[[noreturn]] void programmStoppen(const QString& grund)
{
    std::fprintf(stderr, "%s: %s; the test program stops\n", program_invocation_short_name, qPrintable(grund));
    std::fflush(stderr);
    // exit() still runs the destructors of finished static objects, so a test folder already set
    // up is removed on this way out too.
    std::exit(1);
}

// send() may accept only part of the data, so this repeats from the first unsent byte until
// everything is out. False means the other end can no longer be reached.
bool sendeAlles(int fd, const std::string& daten)
{
    for (std::size_t gesendet = 0; gesendet < daten.size();) {
        // MSG_NOSIGNAL: a watchdog that is gone is an error to report, not a SIGPIPE that ends the program.
        const ssize_t n = ::send(fd, daten.data() + gesendet, daten.size() - gesendet, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as a failure as well; going on would repeat without progress.
        if (n <= 0)
            return false;
        gesendet += std::size_t(n);
    }
    return true;
}

struct Testordner {
    QString pfad; // canonical: the roots in it are spelled as the watchdog checks them
    pid_t eigner = 0;
    // As a member it is destroyed after the destructor's body, so its socket closes only when the
    // folder has been removed.
    std::unique_ptr<Serverwache> wache;

    Testordner() = default;
    // The destructor would otherwise suppress the move that returning by value needs. The object
    // moved from keeps an empty path, so its destructor deletes nothing.
    Testordner(Testordner&&) = default;
    // Removed before the watchdog is let go of, so that it finds nothing left to do. A child forked
    // from this program (a death test) that leaves through exit() must not take its parent's folder.
    ~Testordner()
    {
        // The check for an empty path matters: QDir of an empty path means the working directory,
        // which would then be deleted.
        if (!pfad.isEmpty() && ::getpid() == eigner)
            QDir(pfad).removeRecursively();
    }
};

// The order counts: resolve the location, make the folder, write the marker, then start the
// watchdog, which refuses a folder without its marker.
Testordner testordnerAnlegen()
{
    // Follows TMPDIR as it was set from outside, so this has to run before setzeTestUmgebung()
    // points that variable into the new folder.
    const QString ort = QDir::tempPath();
    const QString kanonisch = QFileInfo(ort).canonicalFilePath();
    if (kanonisch.isEmpty() || !QFileInfo(kanonisch).isDir())
        programmStoppen(QStringLiteral("the temporary location %1 (TMPDIR) is no folder").arg(qEnvironmentVariable("TMPDIR", ort)));
    // Compared after resolving, so a spelling such as /tmp/.. is caught too.
    if (kanonisch == QLatin1String("/"))
        programmStoppen(QStringLiteral("the temporary location (TMPDIR) is /: no folder of the tests is made there"));
    QTemporaryDir dir(kanonisch + QLatin1Char('/') + QString::fromLocal8Bit(program_invocation_short_name) + QStringLiteral("-XXXXXX"));
    if (!dir.isValid())
        programmStoppen(QStringLiteral("cannot make its temporary folder in %1: %2").arg(kanonisch, dir.errorString()));
    Testordner t;
    t.pfad = dir.path();
    t.eigner = ::getpid();
    dir.setAutoRemove(false); // from here on t removes it
    // The content is the bare path without a line end, because keinTestordner() compares it byte
    // for byte with the folder's name.
    QFile marke(t.pfad + QLatin1Char('/') + QLatin1String(kTestordnerMarke));
    const QByteArray name = QFile::encodeName(t.pfad);
    // write() may only fill a buffer; flush() brings out a full disk here, before the watchdog
    // reads the file.
    if (!marke.open(QIODevice::WriteOnly) || marke.write(name) != name.size() || !marke.flush())
        programmStoppen(QStringLiteral("cannot write the marker of its temporary folder %1: %2").arg(t.pfad, marke.errorString()));
    marke.close();
    try {
        // Gets the resolved location, not the one from TMPDIR: keinTestordner() rejects a location
        // that differs from its own canonical path.
        t.wache = std::make_unique<Serverwache>(kanonisch, t.pfad);
    } catch (const std::exception& e) {
        programmStoppen(QStringLiteral("its temporary folder %1 cannot be watched: %2").arg(t.pfad, QString::fromLocal8Bit(e.what())));
    }
    return t;
}

// Made on the first call and destroyed at exit. Statics go in reverse order of their completion,
// and the constructor of TestInstallation calls testOrdner() on its way, so its server is stopped
// before this folder disappears.
Testordner& testordner()
{
    static Testordner t = testordnerAnlegen();
    return t;
}
} // namespace

QString testOrdner() { return testordner().pfad; }

// Names to the watchdog each spelling of the root that lies in the test folder. A root given as
// /home/l/firebird, where /home/l links to the test folder, fails the test in its first spelling
// and is registered in its resolved one.
void serverBewachen(const QString& root)
{
    const Testordner& t = testordner();
    bool drin = false;
    for (const auto& s : schreibweisen(root))
        if (liegtIn(s, QFile::encodeName(t.pfad).toStdString())) {
            t.wache->bewache(QFile::decodeName(QByteArray::fromStdString(s)));
            drin = true;
        }
    // The watchdog would not act for it.
    if (!drin)
        throw std::invalid_argument(("server root outside the test folder " + t.pfad + ": " + root).toStdString());
}

void ordnerPruefen(const QTemporaryDir& dir, const char* wofuer)
{
    if (!dir.isValid())
        programmStoppen(QStringLiteral("cannot make the folder of %1 in %2: %3")
                            .arg(QLatin1String(wofuer), QFileInfo(testOrdner()).absoluteFilePath(), dir.errorString()));
}

// Starts the watchdog with one end of a socket pair as its standard input and a pipe as its
// standard output. The process started here ends once the watching one is detached; its exit code
// tells whether the folder was accepted, and the pipe carries the pid of the process that stays.
Serverwache::Serverwache(const QString& ort, const QString& ordner)
{
    // paar[0] goes to the watchdog and paar[1] stays here. Close-on-exec keeps paar[1] out of
    // servers and tools started later; a copy held there would hide this program's end from the
    // watchdog.
    int paar[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, paar) != 0)
        throw std::runtime_error("serverwache: no socket");
    int ausgabe[2];
    if (::pipe2(ausgabe, O_CLOEXEC) != 0) {
        ::close(paar[0]);
        ::close(paar[1]);
        throw std::runtime_error("serverwache: no pipe");
    }
    std::vector<std::string> args{QUENDAL_BINARY_DIR "/tests/support/serverwache", QFile::encodeName(ort).toStdString(),
                                  QFile::encodeName(ordner).toStdString()};
    // These pointers lead into the strings of args, which must stay unchanged until the spawn. The
    // list ends with a null pointer, as exec requires.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t aktionen;
    posix_spawn_file_actions_init(&aktionen);
    // The duplicates at 0 and 1 lose the close-on-exec flag, so only these two ends survive the
    // exec.
    posix_spawn_file_actions_adddup2(&aktionen, paar[0], 0);
    posix_spawn_file_actions_adddup2(&aktionen, ausgabe[1], 1);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Blocked and ignored signals are inherited across exec. The watchdog starts with none blocked
    // and all at their defaults, whatever the test program has set.
    sigset_t keine, alle;
    sigemptyset(&keine);
    sigfillset(&alle);
    posix_spawnattr_setsigmask(&attr, &keine);
    posix_spawnattr_setsigdefault(&attr, &alle);
    // Without these flags posix_spawn ignores the mask and the defaults set above.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    // posix_spawn returns the error number itself; zero means started.
    const int fehler = ::posix_spawn(&pid, argv[0], &aktionen, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&aktionen);
    posix_spawnattr_destroy(&attr);
    ::close(paar[0]);
    ::close(ausgabe[1]);
    // The pid of the watching process; the end of the output comes once it has let go of it.
    std::string gelesen;
    char puffer[64];
    // Reads up to the end of the output, which can only come because our own copy of the writing
    // end was closed above. An interrupted read is repeated.
    for (ssize_t n; fehler == 0 && ((n = ::read(ausgabe[0], puffer, sizeof puffer)) > 0 || (n < 0 && errno == EINTR));)
        if (n > 0)
            gelesen.append(puffer, std::size_t(n));
    ::close(ausgabe[0]);
    int status = 0;
    // Collects the process started directly, so no zombie remains. It is skipped after a failed
    // spawn, where pid is still 0 and waitpid would wait for some other child of the process
    // group.
    while (fehler == 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // No output or no number gives 0, which the next check rejects.
    m_pid = pid_t(std::atol(gelesen.c_str()));
    // Our end is closed by hand because a constructor that throws gets no destructor call.
    if (fehler != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || m_pid <= 0) {
        ::close(paar[1]);
        throw std::runtime_error(fehler != 0 ? "cannot start " + args.front()
                                             : "serverwache refused " + args.back() + " (its reason is on stderr)");
    }
    // Held open for the life of the object. The kernel closes it when the program crashes or is
    // killed, so the watchdog notices that end as well.
    m_fd = paar[1];
}

Serverwache::~Serverwache()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void Serverwache::bewache(const QString& root)
{
    // The stream has no message borders, so a zero byte, which no path can contain, ends each
    // root: /tmp/t/firebird goes out as 15 bytes and the zero.
    if (!sendeAlles(m_fd, QFile::encodeName(root).toStdString() + '\0'))
        throw std::runtime_error("serverwache is gone: the server of " + root.toStdString() + " would not end with the program");
}

// Works in two stages, first the script's orderly stop and then a kill of whatever is left. Each
// exception is caught inside, since one leaving a noexcept function would terminate the program.
void serverBeenden(const QString& root) noexcept
{
    try {
        // Determined before the stop, as the kill finds the server's processes by these spellings.
        const std::vector<std::string> roots = schreibweisen(root);
        QString grund;
        // Has a try block of its own, so that a stop that throws does not keep the kill below from
        // running.
        try {
            // A stop of a running server takes seconds; one held up by a repair is not waited for here.
            const SkriptErgebnis e = skriptAufruf(QStringLiteral("scripts/fbserver.sh"), {QStringLiteral("stop"), root}, {}, {}, 60000);
            if (e.code != 0)
                grund = (e.code < 0 ? QStringLiteral("did not end within 60 s") : QStringLiteral("failed (exit code %1)").arg(e.code)) +
                        QStringLiteral(": ") + e.ausgabe.trimmed();
        } catch (const std::exception& e) {
            grund = QStringLiteral("threw: ") + QString::fromLocal8Bit(e.what());
        } catch (...) {
            grund = QStringLiteral("threw");
        }
        // Runs after a successful stop too, because exit code 0 alone does not show that no
        // process is left.
        const Toetung t = serverProzesseToeten(roots, std::chrono::seconds(60));
        // The normal case stays silent: the stop succeeded and nothing had to be killed.
        if (grund.isEmpty() && t.getoetet.empty())
            return;
        QStringList pids;
        for (const pid_t p : t.getoetet)
            pids << QString::number(p);
        // Reads for example "database server of /tmp/t/firebird: stop failed (exit code 1): no
        // answer; killed pid 4711 4712".
        std::fprintf(stderr, "database server of %s: stop %s; %s\n", qPrintable(root),
                     grund.isEmpty() ? "succeeded but left it running" : qPrintable(grund),
                     t.getoetet.empty() ? "none of its processes was left"
                     : qPrintable((t.alleWeg ? QStringLiteral("killed pid ") : QStringLiteral("killed (some still live) pid ")) +
                                  pids.join(QLatin1Char(' '))));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "database server of %s: its end failed: %s\n", qPrintable(root), e.what());
    } catch (...) {
        std::fprintf(stderr, "database server of %s: its end failed\n", qPrintable(root));
    }
}

void setzeTestUmgebung()
{
    // Has to come first: it makes the folder from the outer TMPDIR, which is replaced below.
    const QString ordner = testOrdner();
    // Only a default, so a value set by the caller wins, for instance to see the windows on a real
    // screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    const QString laufzeit = ordner + QStringLiteral("/laufzeit");
    // The XDG specification demands a runtime folder that only its owner can enter.
    if (!QDir().mkpath(laufzeit) ||
        !QFile::setPermissions(laufzeit, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        programmStoppen(QStringLiteral("cannot make its runtime folder %1").arg(laufzeit));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(laufzeit));
    qputenv("TMPDIR", QFile::encodeName(ordner));
}

// Port 0 lets the system choose a free one. The listener closes on return, so another process may
// take the port before the caller uses it; callers have to expect that.
int freeLoopbackPort()
{
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("no free loopback port");
    return s.serverPort();
}

// Runs the script under bash with its error output merged into the normal output. The arguments go
// as a list, so spaces in a path need no quoting.
SkriptErgebnis skriptAufruf(const QString& script, const QStringList& args, const QByteArray& input, const QString& password,
                            int grenzeMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The password goes in the environment: a command line is visible to every local user.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without a password given, an ISC_PASSWORD already in the environment is passed on unchanged.
    if (!password.isEmpty())
        env.insert(QStringLiteral("ISC_PASSWORD"), password);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("bash"), QStringList{sourceDir() + QLatin1Char('/') + script} + args);
    p.write(input);
    // Gives a script that reads its standard input an end of file instead of a wait for more.
    p.closeWriteChannel();
    // False after a timeout, a failed start or a crash, which all become code -1. A script still
    // running is killed when p is destroyed, but not the processes it started.
    const bool beendet = p.waitForFinished(grenzeMs) && p.exitStatus() == QProcess::NormalExit;
    return {beendet ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

QString runScript(const QString& script, const QStringList& args, const QByteArray& input, const QString& password)
{
    const SkriptErgebnis e = skriptAufruf(script, args, input, password);
    // The arguments appear in this message, so a password belongs in its own parameter and not
    // among them.
    if (e.code != 0)
        throw std::runtime_error((script + " " + args.join(' ') + " failed:\n").toStdString() + e.ausgabe.toStdString());
    return e.ausgabe;
}

// Does not check for success: an error message of isql comes back as part of the text, and after
// 30 s the result is whatever has been printed so far.
QString isqlListe(const QString& client, const QString& password, const QString& db, const QString& sql)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), client);
    env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    env.insert(QStringLiteral("ISC_PASSWORD"), password);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), db});
    // List mode prints one column per line, its name padded with blanks; simplified() later
    // shrinks each run of white space to one blank, which gives "N 1". The added semicolon ends
    // the last statement.
    p.write(("set list on;\n" + sql + ";\n").toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAll()).simplified();
}

TestInstallation& TestInstallation::instance()
{
    static TestInstallation inst;
    return inst;
}

TestInstallation::TestInstallation()
    : m_dir(std::make_unique<QTemporaryDir>(testOrdner() + QStringLiteral("/installation-XXXXXX"))), m_eigner(::getpid())
{
    ordnerPruefen(*m_dir, "the test installation");
    // Base 36 yields only digits and small letters, so the value needs no quoting in the settings
    // file.
    m_password = QString::number(QRandomGenerator::global()->generate64(), 36);
    const QString fbRoot = folder() + QStringLiteral("firebird");
    // Before the first start, so that a program killed at any moment from here on leaves no server
    // behind.
    serverBewachen(fbRoot);
    // A port taken between the probe and the server start is retried with another one.
    for (int attempt = 0;; ++attempt) {
        m_port = freeLoopbackPort();
        // Clears what the previous attempt set up for its port; in the first round there is
        // nothing to remove.
        QDir(fbRoot).removeRecursively();
        // Outside the try block: a failing init is not cured by another port and ends the
        // constructor at once.
        runScript(QStringLiteral("scripts/fbserver.sh"), {QStringLiteral("init"), fbRoot, QString::number(m_port)}, {}, m_password);
        try {
            runScript(QStringLiteral("scripts/fbserver.sh"), {QStringLiteral("start"), fbRoot});
            break;
        } catch (...) {
            // A launcher that is slow rather than refused would otherwise outlive its deleted root.
            serverBeenden(fbRoot);
            // Attempts count from 0, so the fifth failed start passes its exception on.
            if (attempt == 4)
                throw;
        }
    }
    recreateDatabase();
    QFile ini(folder() + QStringLiteral("quendal.ini"));
    if (!ini.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write quendal.ini");
    ini.write(QStringLiteral("[Datenbank]\nBenutzer=SYSDBA\nPasswort=%1\n").arg(m_password).toUtf8());
    ini.close();
    ini.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Both variables apply to the whole process and to programs it starts later, so the instance
    // has to exist before code that depends on them runs.
    qputenv("QUENDAL_HOME", folder().toLocal8Bit());
    qputenv("FIREBIRD", (fbRoot + QStringLiteral("/client")).toLocal8Bit());
}

// The folder goes with this object: a server left running would run on without it.
TestInstallation::~TestInstallation()
{
    if (::getpid() == m_eigner)
        serverBeenden(folder() + QStringLiteral("firebird"));
}

QString TestInstallation::folder() const { return m_dir->path() + QLatin1Char('/'); }

QString TestInstallation::databaseFile() const { return folder() + QStringLiteral("quendal.gdb"); }

void TestInstallation::recreateDatabase() const
{
    // A missing file is no error here; that is the case when the constructor calls this.
    QFile::remove(databaseFile());
    runScript(QStringLiteral("scripts/fbserver.sh"),
              {QStringLiteral("createdb"), folder() + QStringLiteral("firebird"), databaseFile()}, {}, m_password);
}

void TestInstallation::killServer() const
{
    QFile f(folder() + QStringLiteral("firebird/server.pid"));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("no server pid file");
    const pid_t pid = pid_t(f.readAll().trimmed().toLongLong());
    // An unreadable number becomes 0. Zero and negative values are refused because kill() would
    // send the signal to a whole group of processes.
    if (pid <= 0 || ::kill(pid, SIGKILL) != 0)
        throw std::runtime_error("cannot kill the server");
    // Gone once it is a zombie or reaped: its port is free again.
    const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Looks every 25 ms for at most 5 s. The steady clock keeps the limit right when the system
    // time is changed.
    while (prozessLebt(pid) && std::chrono::steady_clock::now() < ende)
        QThread::msleep(25);
    // Its supervisor leaves with it and frees the root's lock: a start after this is a new start.
    const std::string root = QFile::encodeName(folder() + QStringLiteral("firebird")).toStdString();
    const auto schluss = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (aufsicht::halter(root) != 0 && std::chrono::steady_clock::now() < schluss)
        QThread::msleep(25);
}

void TestInstallation::startServer() const
{
    // No init here, so the root keeps the port and password it was set up with.
    runScript(QStringLiteral("scripts/fbserver.sh"), {QStringLiteral("start"), folder() + QStringLiteral("firebird")});
}

// Its output, errors included, is read before the exit code is checked, so the exception can quote
// it. The password is in neither the arguments nor that message.
QString TestInstallation::tool(const QString& program, const QStringList& args, const QByteArray& input) const
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QStringList env = QProcess::systemEnvironment();
    env << QStringLiteral("FIREBIRD=") + folder() + QStringLiteral("firebird/client") << QStringLiteral("ISC_USER=SYSDBA")
        << QStringLiteral("ISC_PASSWORD=") + m_password;
    p.setEnvironment(env);
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    const bool fertig = p.waitForFinished(60000);
    const QByteArray out = p.readAll();
    if (!fertig || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error((program + QLatin1Char(' ') + args.join(QLatin1Char(' ')) + QStringLiteral(" failed: ")).toStdString() +
                                 out.toStdString());
    return QString::fromUtf8(out);
}

void TestInstallation::isql(const QString& script, const QString& dbFile) const
{
    // From a file: isql reads standard input one byte per system call.
    // In the installation's folder: a program killed meanwhile leaves it to the watchdog.
    QTemporaryFile datei(folder() + QStringLiteral("isql-XXXXXX.sql"));
    if (!datei.open())
        throw std::runtime_error("isql: no script file");
    datei.write(script.toUtf8());
    // The line break comes first so that a script ending in a comment line does not swallow the
    // commit.
    datei.write("\ncommit;\n");
    // Closing writes the buffer out before isql opens the file by name. The file itself lasts
    // until datei is destroyed, after isql has ended.
    datei.close();
    isqlDatei(datei.fileName(), dbFile);
}

void TestInstallation::isqlDatei(const QString& pfad, const QString& dbFile) const
{
    // With -bail isql stops at the first error instead of running the rest of the script. An empty
    // dbFile selects the installation's own database.
    const QString out =
        tool(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-i"), pfad, dbFile.isEmpty() ? databaseFile() : dbFile});
    // The output is searched in addition to the exit code, so a script that itself prints one of
    // these texts counts as failed.
    if (out.contains(QLatin1String("Statement failed")) || out.contains(QLatin1String("SQLSTATE")))
        throw std::runtime_error("isql failed: " + out.toStdString());
}

QString TestInstallation::dbScript(const QString& dbFile)
{
    QFile f(sourceDir() + QStringLiteral("/db/") + dbFile);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read db/" + dbFile).toStdString());
    return QString::fromUtf8(f.readAll());
}

void TestInstallation::isqlFile(const QString& dbFile) const { isql(dbScript(dbFile)); }

AndereInstallation::AndereInstallation() : m_dir(testOrdner() + QStringLiteral("/andere-XXXXXX")), m_port(freeLoopbackPort())
{
    ordnerPruefen(m_dir, "another installation");
    // Possible before init has made the root, since only its parent folder has to exist.
    serverBewachen(serverRoot());
    // The random password is not kept, so the tests cannot log in to this server with it.
    runScript(QStringLiteral("scripts/fbserver.sh"), {QStringLiteral("init"), serverRoot(), QString::number(m_port)}, {},
              QString::number(QRandomGenerator::global()->generate64(), 36));
}

// The body runs before m_dir is destroyed, so the server ends while its files are still there.
AndereInstallation::~AndereInstallation() { serverBeenden(serverRoot()); }

QString AndereInstallation::folder() const { return m_dir.path() + QLatin1Char('/'); }
