#include "Aufsicht.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <arpa/inet.h>
#include <unistd.h>

extern char** environ;

namespace aufsicht {

namespace {

using namespace std::chrono_literals;

Ergebnis fehler(std::string meldung) { return {1, std::move(meldung), {}}; }

// A file descriptor that closes itself.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { schliessen(); }
    Fd(Fd&& o) noexcept : m_fd(o.m_fd) { o.m_fd = -1; }
    Fd& operator=(Fd&& o) noexcept
    {
        if (this != &o) {
            schliessen();
            m_fd = o.m_fd;
            o.m_fd = -1;
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    void schliessen()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

Fd pidfdVon(pid_t pid) { return Fd(int(::syscall(SYS_pidfd_open, pid, 0))); }
bool signalAn(const Fd& pidfd, int sig) { return ::syscall(SYS_pidfd_send_signal, pidfd.get(), sig, nullptr, 0) == 0; }

// Whether the process of the pidfd has ended, waiting at most `grenze`.
bool beendet(const Fd& pidfd, std::chrono::milliseconds grenze = 0ms)
{
    pollfd p{pidfd.get(), POLLIN, 0};
    int r;
    do
        r = ::poll(&p, 1, int(grenze.count()));
    while (r < 0 && errno == EINTR);
    return r > 0;
}

// The loopback address with PORT.
sockaddr_in loopback(int port)
{
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// The signals that ask the supervisor to stop, and one it ignores (a closed terminal).
sigset_t stopSignale()
{
    sigset_t s;
    sigemptyset(&s);
    for (const int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&s, sig);
    return s;
}

// Collects the ended child PID; its wait status.
int ernten(pid_t pid)
{
    int st = 0;
    while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    return st;
}

std::chrono::milliseconds bis(Uhr::time_point frist)
{
    return std::max(0ms, std::chrono::duration_cast<std::chrono::milliseconds>(frist - Uhr::now()));
}

std::string lies(const std::string& pfad)
{
    std::ifstream f(pfad, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool gibtEs(const std::string& pfad)
{
    struct stat st {};
    return ::lstat(pfad.c_str(), &st) == 0;
}

// The mark of a server or supervisor that ended without a stop: its pid file left behind, or a
// status other than a clean end (stopped, or ended before it ever accepted).
bool absturzMarke(const std::string& root)
{
    const std::string z = statusVon(root).zustand;
    return gibtEs(root + "/server.pid") || (!z.empty() && z != "stopped" && z != "failed");
}

std::string elternOrdner(const std::string& pfad)
{
    const auto schraeg = pfad.find_last_of('/');
    return schraeg == 0 || schraeg == std::string::npos ? std::string("/") : pfad.substr(0, schraeg);
}

// Writes TEXT as the whole file NAME in the folder DIRFD: beside and renamed, so that a reader
// never sees half of it (and a second name a copy made with cp -al gave the old file is left to it).
bool ersetze(int dirfd, const char* name, const std::string& text)
{
    const std::string neu = std::string(name) + ".neu";
    Fd fd(::openat(dirfd, neu.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd)
        return false;
    const bool ganz = ::write(fd.get(), text.data(), text.size()) == ssize_t(text.size());
    fd.schliessen();
    if (!ganz || ::renameat(dirfd, neu.c_str(), dirfd, name) != 0) {
        ::unlinkat(dirfd, neu.c_str(), 0);
        return false;
    }
    return true;
}

std::string jetzt()
{
    char puffer[32];
    const std::time_t t = std::time(nullptr);
    std::tm tm {};
    ::localtime_r(&t, &tm);
    std::strftime(puffer, sizeof puffer, "%F %T", &tm);
    return puffer;
}

// A line of the supervisor's log (its standard error is ROOT/server.out).
void protokoll(const std::string& text) { std::fprintf(stderr, "%s %s\n", jetzt().c_str(), text.c_str()); }

void walk(const std::string& ordner, const std::string& ausser, std::vector<std::string>& geteilt)
{
    DIR* d = ::opendir(ordner.c_str());
    if (!d)
        return;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string pfad = ordner + '/' + name;
        struct stat st {};
        if (::lstat(pfad.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (pfad != ausser)
                walk(pfad, ausser, geteilt);
        } else if (S_ISREG(st.st_mode) && st.st_nlink > 1) {
            geteilt.push_back(pfad);
        }
    }
    ::closedir(d);
}

// Whether the process PID holds a flock on the file of `datei` through one of its descriptors (its
// fdinfo lists the locks of each descriptor's file, by device and inode).
bool haeltFlock(pid_t pid, const struct stat& datei)
{
    char soll[64];
    std::snprintf(soll, sizeof soll, " %02x:%02x:%" PRIuMAX " ", major(datei.st_dev), minor(datei.st_dev), uintmax_t(datei.st_ino));
    const std::string ordner = "/proc/" + std::to_string(pid) + "/fdinfo";
    DIR* d = ::opendir(ordner.c_str());
    if (!d)
        return false;
    bool haelt = false;
    while (const dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        std::istringstream info(lies(ordner + '/' + e->d_name));
        for (std::string zeile; std::getline(info, zeile);)
            if (zeile.rfind("lock:", 0) == 0 && zeile.find("FLOCK") != std::string::npos && zeile.find(soll) != std::string::npos)
                haelt = true;
    }
    ::closedir(d);
    return haelt;
}

// The parent's pid of PID ("STATE PPID ..." after the name in its stat); 0 when it is gone.
pid_t elternVon(pid_t pid)
{
    const std::string stat = lies("/proc/" + std::to_string(pid) + "/stat");
    const auto zu = stat.rfind(')');
    if (zu == std::string::npos)
        return 0;
    std::istringstream s(stat.substr(zu + 1));
    std::string zustand;
    long eltern = 0;
    s >> zustand >> eltern;
    return pid_t(eltern);
}

// How long a server has to end on SIGTERM before it is killed (the tests shorten it).
std::chrono::seconds termFrist()
{
    const char* w = std::getenv("QUENDAL_STOP_TERM_WAIT");
    if (w && *w && std::strspn(w, "0123456789") == std::strlen(w) && std::strlen(w) < 6)
        return std::chrono::seconds(std::atoi(w));
    return 15s;
}

// A server started by the launcher script of earlier setups: ended once, as that launcher's own
// stop did (its pid named in server.stopping first, so that the launcher counts the end as a stop
// and takes its pid file away). The server is the process server.pid names whose parent holds the
// root's old lock (server.lock, known by its inode); both are looked at while held by pidfds.
Ergebnis alterServerBeenden(const std::string& root, int rootfd, std::chrono::seconds termWarten)
{
    const std::string sperre = root + "/server.lock";
    const auto frist = Uhr::now() + kStartFrist;
    for (;; std::this_thread::sleep_for(50ms)) {
        struct stat st {};
        if (::stat(sperre.c_str(), &st) != 0 || !alterLauncherAktiv(root))
            return {};
        if (Uhr::now() >= frist)
            return fehler("the server of " + root + " is still being started by an earlier launcher, or could not be told");
        // While that launcher repairs, its pid file names the launcher.
        const std::string zeile = lies(root + "/server.pid");
        char* ende = nullptr;
        const long pid = std::strtol(zeile.c_str(), &ende, 10);
        if (pid <= 0 || ende == zeile.c_str() || (*ende != '\n' && *ende != '\0'))
            continue;
        const Fd serverFd = pidfdVon(pid_t(pid));
        const pid_t launcher = serverFd ? elternVon(pid_t(pid)) : 0;
        const Fd launcherFd = launcher > 1 ? pidfdVon(launcher) : Fd();
        // Looked at while both live, after their pidfds were taken: neither pid was given to another.
        if (!launcherFd || !haeltFlock(launcher, st) || elternVon(pid_t(pid)) != launcher || beendet(serverFd) || beendet(launcherFd))
            continue;
        if (!ersetze(rootfd, "server.stopping", std::to_string(pid) + "\n"))
            return fehler("cannot write " + root + "/server.stopping");
        Ergebnis e;
        signalAn(serverFd, SIGTERM);
        if (!beendet(serverFd, termWarten)) {
            signalAn(serverFd, SIGKILL);
            beendet(serverFd, 5s);
            e.meldung = "the server of " + root + " (pid " + std::to_string(pid) + ") did not end within " +
                        std::to_string(termWarten.count()) + " s: killed; the next start checks the databases";
        }
        // Its launcher notes how it ended and leaves, freeing the old lock.
        beendet(launcherFd, 10s);
        return e;
    }
}

// What the launcher of earlier setups left that nothing reads any more; its log and pid file stay.
void alteDateienEntfernen(int rootfd)
{
    for (const char* name : {"server.lock", "server.stopping", "server.nostart"})
        ::unlinkat(rootfd, name, 0);
    // The launcher script itself, a file of the root named firebird (the server program is elsewhere).
    struct stat st {};
    if (::fstatat(rootfd, "firebird", &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_size < 65536) {
        Fd fd(::openat(rootfd, "firebird", O_RDONLY | O_CLOEXEC));
        char anfang[3] = {};
        if (fd && ::read(fd.get(), anfang, 2) == 2 && std::string(anfang) == "#!")
            ::unlinkat(rootfd, "firebird", 0);
    }
}

// The environment of the server and its repair: the root's, never a password of the caller's.
std::vector<std::string> serverUmgebung(const std::string& root)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string eintrag = *e;
        const std::string name = eintrag.substr(0, eintrag.find('='));
        if (name != "FIREBIRD" && name != "FIREBIRD_LOCK" && name != "FIREBIRD_TMP" && name != "ISC_USER" && name != "ISC_PASSWORD")
            env.push_back(eintrag);
    }
    env.push_back("FIREBIRD=" + root);
    env.push_back("FIREBIRD_LOCK=" + root + "/lock");
    env.push_back("FIREBIRD_TMP=" + root + "/tmp");
    return env;
}

std::vector<char*> zeiger(std::vector<std::string>& texte)
{
    std::vector<char*> z;
    for (auto& t : texte)
        z.push_back(t.data());
    z.push_back(nullptr);
    return z;
}

// The supervisor's own work, holding the root's locks.
class Aufseher {
public:
    Aufseher(std::string root, Fd rootfd) : m_root(std::move(root)), m_rootfd(std::move(rootfd)), m_inst(elternOrdner(m_root)) {}

    int laufen();

private:
    void status(const std::string& zustand, pid_t server = 0, const std::string& zusatz = {})
    {
        std::string zeile = zustand + " supervisor=" + std::to_string(::getpid()) + " server=" + std::to_string(server) +
                            " port=" + std::to_string(m_port);
        if (!zusatz.empty())
            zeile += ' ' + zusatz;
        ersetze(m_rootfd.get(), "server.status", zeile + "\n");
    }
    // Handles the signals that came; whether a stop is wanted.
    void signaleLesen()
    {
        signalfd_siginfo info {};
        while (::read(m_sigfd.get(), &info, sizeof info) == ssize_t(sizeof info)) {
            if ((info.ssi_signo == SIGTERM || info.ssi_signo == SIGINT) && !m_stop) {
                m_stop = true;
                protokoll("asked to stop (signal " + std::to_string(info.ssi_signo) + " from pid " + std::to_string(info.ssi_pid) + ")");
            }
        }
    }
    // Waits for the child of PIDFD, handling signals; its wait status.
    int warteAuf(pid_t pid, const Fd& pidfd)
    {
        for (;;) {
            pollfd p[2] = {{pidfd.get(), POLLIN, 0}, {m_sigfd.get(), POLLIN, 0}};
            if (::poll(p, 2, -1) < 0 && errno != EINTR)
                break;
            if (p[1].revents)
                signaleLesen();
            if (p[0].revents)
                break;
        }
        return ernten(pid);
    }
    void reparieren();
    pid_t kindStarten(std::vector<std::string> args, std::vector<std::string> env);

    const std::string m_root;
    Fd m_rootfd;
    const std::string m_inst;
    Fd m_sigfd;
    bool m_stop = false;
    int m_port = 0;
};

pid_t Aufseher::kindStarten(std::vector<std::string> args, std::vector<std::string> env)
{
    auto argv = zeiger(args);
    auto envp = zeiger(env);
    const pid_t ich = ::getpid();
    sigset_t alle;
    sigemptyset(&alle);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Without its supervisor the server would run on unseen: it goes with it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != ich)
            ::_exit(127);
        ::sigprocmask(SIG_SETMASK, &alle, nullptr);
        std::signal(SIGPIPE, SIG_DFL);
        std::signal(SIGHUP, SIG_DFL);
        ::execvpe(argv[0], argv.data(), envp.data());
        std::fprintf(stderr, "%s cannot be run: %s\n", argv[0], std::strerror(errno));
        ::_exit(127);
    }
    return pid;
}

// Validation with repair of the installation's own databases after a server that ended without a
// stop: pointer pages on disk can then still mark data pages as swept or empty although the dead
// transaction had stored rows there, and a sweep would pass its rows as committed. Embedded with
// the server's own settings, before anyone can attach. Only regular files of the installation
// folder (quendal.gdb and those ROOT/databases names): a symbolic link may lead to another program's
// database, and a file with a second hard link may be another's as well.
void Aufseher::reparieren()
{
    std::set<std::string> namen{"quendal.gdb"};
    std::istringstream liste(lies(m_root + "/databases"));
    for (std::string name; std::getline(liste, name);)
        if (!name.empty() && name.find('/') == std::string::npos)
            namen.insert(name);
    // The temporary links of an upgradedb (for a name with ':') are the installation's own.
    std::vector<struct stat> eigeneVerweise;
    if (DIR* d = ::opendir((m_root + "/tmp").c_str())) {
        while (const dirent* e = ::readdir(d)) {
            struct stat st {};
            if (std::strncmp(e->d_name, "upgradedb.", 10) == 0 &&
                ::stat((m_root + "/tmp/" + e->d_name + "/database.fdb").c_str(), &st) == 0)
                eigeneVerweise.push_back(st);
        }
        ::closedir(d);
    }
    auto env = serverUmgebung(m_root);
    env.push_back("ISC_USER=SYSDBA");
    for (const std::string& name : namen) {
        const std::string db = m_inst + '/' + name;
        struct stat st {};
        if (::lstat(db.c_str(), &st) != 0)
            continue;
        if (S_ISLNK(st.st_mode)) {
            protokoll(db + " is a symbolic link: not checked");
            continue;
        }
        if (!S_ISREG(st.st_mode))
            continue;
        auto verweise = st.st_nlink;
        for (const auto& v : eigeneVerweise)
            if (v.st_dev == st.st_dev && v.st_ino == st.st_ino)
                --verweise;
        if (verweise > 1) {
            protokoll(db + " has another hard link: not checked");
            continue;
        }
        protokoll("the database server ended without stop: checking " + db);
        const pid_t gfix = kindStarten({"gfix", "-mend", "-full", db}, env);
        const Fd fd = gfix > 0 ? pidfdVon(gfix) : Fd();
        // A stop now lets the mend finish: one broken off would leave the file as it found it.
        const int st2 = gfix > 0 && fd ? warteAuf(gfix, fd) : -1;
        if (st2 < 0 || !WIFEXITED(st2) || WEXITSTATUS(st2) != 0)
            protokoll(db + " could not be checked");
    }
}

int Aufseher::laufen()
{
    m_port = portVon(m_root);
    // Blocked since the supervisor's start (beaufsichtigen): read here.
    const sigset_t signale = stopSignale();
    std::signal(SIGPIPE, SIG_IGN);
    m_sigfd = Fd(::signalfd(-1, &signale, SFD_CLOEXEC | SFD_NONBLOCK));

    if (absturzMarke(m_root)) {
        status("repairing");
        reparieren();
        // Repaired: nothing left to mark.
        ::unlinkat(m_rootfd.get(), "server.pid", 0);
        status("stopped", 0, "repaired");
    }
    signaleLesen();
    if (m_stop) {
        protokoll("stopped during the start: the server is not started");
        status("stopped");
        return 0;
    }
    if (m_port <= 0) {
        protokoll(m_root + "/firebird.conf names no RemoteServicePort: nothing started");
        return 1;
    }
    // The server would try to listen for about a minute before it gave up.
    if (!portFrei(m_port)) {
        protokoll("port " + std::to_string(m_port) + " is busy: nothing started");
        if (!statusVon(m_root).zustand.empty())
            status("failed", 0, "port-busy");
        return 1;
    }
    status("starting");
    const char* programm = std::getenv("QUENDAL_SERVER_PROGRAM");
    const std::string server = programm && *programm ? programm : "/usr/sbin/firebird";
    const pid_t pid = kindStarten({server}, serverUmgebung(m_root));
    const Fd pidfd = pid > 0 ? pidfdVon(pid) : Fd();
    if (!pidfd) {
        protokoll(server + " could not be started: " + std::strerror(errno));
        status("crashed");
        return 1;
    }
    // The pid file names the running server, for whoever reads it; nothing takes a process for the
    // server because of it.
    ersetze(m_rootfd.get(), "server.pid", std::to_string(pid) + "\n");

    bool bereit = false, termGesendet = false, getoetet = false;
    Uhr::time_point termAb{}, killAb{};
    const auto termWarten = termFrist();
    for (;;) {
        pollfd p[2] = {{pidfd.get(), POLLIN, 0}, {m_sigfd.get(), POLLIN, 0}};
        const int r = ::poll(p, 2, bereit && !m_stop ? -1 : 50);
        if (r < 0 && errno != EINTR)
            break;
        if (p[0].revents & POLLIN)
            break;
        if (p[1].revents) {
            const bool vorher = m_stop;
            signaleLesen();
            // A server just started is ended once it accepts, not in the middle of its start-up.
            if (m_stop && !vorher)
                termAb = bereit ? Uhr::now() : Uhr::now() + 5s;
        }
        if (!bereit && portOffen(m_port, 200ms)) {
            bereit = true;
            status("serving", pid);
            if (m_stop)
                termAb = Uhr::now();
        }
        if (m_stop && !termGesendet && Uhr::now() >= termAb) {
            signalAn(pidfd, SIGTERM);
            termGesendet = true;
            killAb = Uhr::now() + termWarten;
        }
        if (termGesendet && !getoetet && Uhr::now() >= killAb) {
            protokoll("the server (pid " + std::to_string(pid) + ") did not end within " + std::to_string(termWarten.count()) +
                      " s: killed; the next start checks the databases");
            signalAn(pidfd, SIGKILL);
            getoetet = true;
        }
    }
    const int st = ernten(pid);
    const std::string wie = WIFEXITED(st) ? "exit status " + std::to_string(WEXITSTATUS(st))
                                          : "signal " + std::to_string(WIFSIGNALED(st) ? WTERMSIG(st) : 0);
    // Only a server that ended by itself on the stop's SIGTERM closed its databases.
    if (m_stop && termGesendet && !getoetet && WIFEXITED(st)) {
        ::unlinkat(m_rootfd.get(), "server.pid", 0);
        status("stopped", pid);
        protokoll("the server (pid " + std::to_string(pid) + ") ended on a stop");
        return 0;
    }
    // One that never accepted had no database open: nothing to check.
    if (!bereit && !getoetet) {
        ::unlinkat(m_rootfd.get(), "server.pid", 0);
        status("failed", pid, wie);
        protokoll("the server (pid " + std::to_string(pid) + ") ended before it accepted (" + wie + ")");
        return 1;
    }
    if (getoetet) {
        status("killed", pid, "after=" + std::to_string(termWarten.count()) + " " + wie);
        return 0;
    }
    status("crashed", pid, wie);
    protokoll("the server (pid " + std::to_string(pid) + ") ended without stop (" + wie + "): the next start checks the databases");
    return 1;
}

// Tells the one who started this supervisor how it went, once.
void melden(int& fd, const std::string& zeile)
{
    if (fd < 0)
        return;
    const std::string z = zeile + "\n";
    [[maybe_unused]] const ssize_t n = ::write(fd, z.data(), z.size());
    ::close(fd);
    fd = -1;
}

std::string absolut(const std::string& pfad)
{
    char* r = ::realpath(pfad.c_str(), nullptr);
    if (!r)
        return {};
    std::string s = r;
    std::free(r);
    return s;
}

// Why the server of ROOT, whose files GETEILT have another name, does not start.
std::string kopieMeldung(const std::string& root, const std::vector<std::string>& geteilt)
{
    std::string s = "the server of " + root + " is not started: its files have another name (hard links, as a copy of the folder made\n"
                    "with cp -al has them), and its server would be taken for the other's and serve the other's databases:\n";
    for (const auto& d : geteilt)
        s += "  " + d + "\n";
    return s + "Remove the copy, or make it anew with cp -a, then start again.";
}

} // namespace

bool portOffen(int port, std::chrono::milliseconds grenze)
{
    if (port <= 0 || port > 65535)
        return false;
    Fd s(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!s)
        return false;
    const sockaddr_in a = loopback(port);
    if (::connect(s.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0)
        return true;
    if (errno != EINPROGRESS)
        return false;
    const auto frist = Uhr::now() + grenze;
    for (;;) {
        pollfd p{s.get(), POLLOUT, 0};
        const int r = ::poll(&p, 1, int(bis(frist).count()));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        int fehler = 0;
        socklen_t n = sizeof fehler;
        return ::getsockopt(s.get(), SOL_SOCKET, SO_ERROR, &fehler, &n) == 0 && fehler == 0;
    }
}

bool portFrei(int port)
{
    Fd s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!s || port <= 0 || port > 65535)
        return false;
    // As the server binds: connections of a server that just ended may linger on the port.
    const int ja = 1;
    ::setsockopt(s.get(), SOL_SOCKET, SO_REUSEADDR, &ja, sizeof ja);
    const sockaddr_in a = loopback(port);
    return ::bind(s.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
}

int portVon(const std::string& root)
{
    std::istringstream conf(lies(root + "/firebird.conf"));
    for (std::string zeile; std::getline(conf, zeile);) {
        if (zeile.rfind("RemoteServicePort", 0) != 0)
            continue;
        const auto gleich = zeile.find('=');
        if (gleich == std::string::npos)
            return 0;
        const std::string wert = zeile.substr(gleich + 1);
        const auto anfang = wert.find_first_not_of(" \t");
        if (anfang == std::string::npos)
            return 0;
        char* ende = nullptr;
        const long port = std::strtol(wert.c_str() + anfang, &ende, 10);
        return port > 0 && port < 65536 && wert.find_first_not_of(" \t\r", size_t(ende - wert.c_str())) == std::string::npos ? int(port) : 0;
    }
    return 0;
}

std::vector<std::string> geteilteDateien(const std::string& root)
{
    std::vector<std::string> geteilt;
    walk(root, root + "/tmp", geteilt);
    std::sort(geteilt.begin(), geteilt.end());
    return geteilt;
}

Status statusVon(const std::string& root)
{
    Status s;
    const std::string zeile = lies(root + "/server.status");
    s.text = zeile.substr(0, zeile.find('\n'));
    std::istringstream w(s.text);
    w >> s.zustand;
    for (std::string feld; w >> feld;) {
        const auto gleich = feld.find('=');
        if (gleich == std::string::npos)
            continue;
        const std::string name = feld.substr(0, gleich);
        const long wert = std::atol(feld.c_str() + gleich + 1);
        if (name == "supervisor")
            s.aufseher = pid_t(wert);
        else if (name == "server")
            s.server = pid_t(wert);
        else if (name == "port")
            s.port = int(wert);
        else if (name == "after")
            s.nach = int(wert);
    }
    return s;
}

pid_t halter(const std::string& root)
{
    const Fd fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd)
        return 0;
    // Only asked, nothing taken: a supervisor starting at this moment is not held up.
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    if (::fcntl(fd.get(), F_GETLK, &l) != 0 || l.l_type == F_UNLCK)
        return 0;
    return l.l_pid;
}

bool alterLauncherAktiv(const std::string& root)
{
    const Fd fd(::open((root + "/server.lock").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    // The old launcher waited a moment for a probe's shared lock, which is given back at once.
    return fd && ::flock(fd.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

bool laeuft(const std::string& root) { return halter(root) > 0 || alterLauncherAktiv(root); }

Ergebnis starten(const std::string& rootArg, Uhr::time_point frist, const std::function<void()>& langsam)
{
    const std::string root = absolut(rootArg);
    if (root.empty())
        return fehler("the folder " + rootArg + " does not exist");
    const int port = portVon(root);
    if (const auto geteilt = geteilteDateien(root); !geteilt.empty())
        return fehler(kopieMeldung(root, geteilt));
    const auto anfang = Uhr::now();
    std::set<pid_t> gesehen; // supervisors of this start
    // (A server of an earlier launcher is ended by the supervisor and started again under it.)
    if (halter(root) == 0) {
        const std::string programm = root + "/supervise";
        if (::access(programm.c_str(), X_OK) != 0)
            return fehler("the server of " + root + " cannot be started: " + programm + " is missing (set up again)");
        std::vector<std::string> args{programm, "run", root};
        std::vector<std::string> env = serverUmgebung(root);
        auto argv = zeiger(args);
        auto envp = zeiger(env);
        int rohr[2];
        if (::pipe2(rohr, O_CLOEXEC) != 0)
            return fehler("no pipe for the supervisor's answer");
        Fd lesen(rohr[0]), schreiben(rohr[1]);
        const int nullFd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        const pid_t zwischen = ::fork();
        if (zwischen == 0) {
            // Detached (a session of its own, no parent to wait for it): it outlives the program
            // that started it, and its end is nobody's zombie.
            ::setsid();
            if (::fork() != 0)
                ::_exit(0);
            sigset_t keine;
            sigemptyset(&keine);
            ::sigprocmask(SIG_SETMASK, &keine, nullptr);
            for (int s = 1; s < NSIG; ++s)
                if (s != SIGKILL && s != SIGSTOP)
                    std::signal(s, SIG_DFL);
            ::dup2(nullFd, 0);
            ::dup2(nullFd, 1);
            ::dup2(nullFd, 2);
            ::dup2(rohr[1], 3);
            ::syscall(SYS_close_range, 4, ~0U, 0);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(nullFd);
        schreiben.schliessen();
        if (zwischen > 0)
            while (::waitpid(zwischen, nullptr, 0) < 0 && errno == EINTR) {
            }
        // Its answer: it holds the root, another one does, or it was refused (why, over several
        // lines). It closes the pipe once it has answered.
        std::string antwort;
        char puffer[4096];
        for (;;) {
            pollfd p{lesen.get(), POLLIN, 0};
            if (::poll(&p, 1, int(bis(frist).count())) <= 0)
                break;
            const ssize_t n = ::read(lesen.get(), puffer, sizeof puffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            antwort.append(puffer, size_t(n));
        }
        if (!antwort.empty() && antwort.back() == '\n')
            antwort.pop_back();
        if (antwort.rfind("refused ", 0) == 0)
            return fehler(antwort.substr(8));
        if (antwort.rfind("ok ", 0) == 0)
            gesehen.insert(pid_t(std::atol(antwort.c_str() + 3)));
    }
    bool langsamGemeldet = false;
    for (;;) {
        const pid_t h = halter(root);
        const Status st = statusVon(root);
        if (h > 0) {
            gesehen.insert(h);
            if (st.zustand == "serving" && st.aufseher == h && portOffen(port, std::min<std::chrono::milliseconds>(3s, bis(frist))))
                return {};
        } else if (alterLauncherAktiv(root)) {
            // A server of an earlier launcher: it serves once it accepts.
            if (portOffen(port, std::min<std::chrono::milliseconds>(3s, bis(frist))))
                return {};
        } else {
            if (st.zustand == "stopped" && gesehen.count(st.aufseher))
                return fehler("the server of " + root + " was being started, and a stop ended it");
            // Its end is written before the lock goes: looked at once more.
            if (halter(root) == 0 && !alterLauncherAktiv(root))
                return fehler("server did not start on port " + std::to_string(port) + " (see " + root + "/server.out)");
            continue;
        }
        if (Uhr::now() >= frist)
            return fehler("the server of " + root + " was being started and is not accepting on port " + std::to_string(port) + " (see " +
                           root + "/server.out)");
        if (!langsamGemeldet && Uhr::now() - anfang >= 2s && langsam) {
            langsamGemeldet = true;
            langsam();
        }
        std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(50ms, bis(frist)));
    }
}

Ergebnis stoppen(const std::string& rootArg)
{
    const std::string root = absolut(rootArg);
    if (root.empty())
        return fehler("the folder " + rootArg + " does not exist");
    const auto termWarten = termFrist();
    // A server of an earlier launcher, unless a supervisor is at work already (it ends that server
    // itself, and on a stop starts none after it).
    if (halter(root) == 0 && alterLauncherAktiv(root)) {
        const Fd rootfd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        return rootfd ? alterServerBeenden(root, rootfd.get(), termWarten) : fehler("the folder " + root + " cannot be opened");
    }
    // The supervisor lets a repair finish, then ends its server (SIGTERM, after its deadline SIGKILL).
    const auto frist = Uhr::now() + kStartFrist + termWarten + 15s;
    for (;;) {
        const pid_t h = halter(root);
        if (h == 0) {
            Ergebnis e;
            // A copy made with cp -al shares the original's pid file and status: they are not its own.
            if (geteilteDateien(root).empty() && absturzMarke(root))
                e.hinweis = "the server of " + root + " was not running; it ended without stop, and the next start checks the databases";
            return e;
        }
        Fd fd = pidfdVon(h);
        // Still the lock's holder once its pidfd is taken: then the pidfd is that very process.
        if (!fd || halter(root) != h) {
            if (Uhr::now() >= frist)
                return fehler("the supervisor of " + root + " could not be reached");
            continue;
        }
        signalAn(fd, SIGTERM);
        if (!beendet(fd, bis(frist))) {
            if (statusVon(root).zustand == "repairing")
                return fehler("the server of " + root + " is still being repaired; it will not start afterwards");
            return fehler("the supervisor of " + root + " (pid " + std::to_string(h) + ") has not ended yet");
        }
        const Status st = statusVon(root);
        Ergebnis e;
        if (st.zustand == "killed" && st.aufseher == h)
            e.meldung = "the server of " + root + " (pid " + std::to_string(st.server) + ") did not end within " +
                        std::to_string(st.nach) + " s: killed; the next start checks the databases";
        return e;
    }
}

int beaufsichtigen(const std::string& rootArg, int meldeFd)
{
    // A stop from the first moment on is kept for the supervisor to take in its turn (after a
    // repair or the end of an earlier launcher's server), not the end of this process.
    const sigset_t signale = stopSignale();
    ::sigprocmask(SIG_BLOCK, &signale, nullptr);
    const std::string root = absolut(rootArg);
    Fd rootfd(root.empty() ? -1 : ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!rootfd) {
        melden(meldeFd, "refused the folder " + rootArg + " does not exist");
        return 2;
    }
    // Its log, appended to by every supervisor; the holder of the lock keeps it from growing without
    // end (one that leaves at once may still write its line into the old one).
    const auto logOeffnen = [&] {
        const int log = ::openat(rootfd.get(), "server.out", O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (log >= 0) {
            ::dup2(log, 1);
            ::dup2(log, 2);
            ::close(log);
        }
    };
    logOeffnen();
    // One supervisor of a root: a lock on its folder "lock" (a folder, which a copy made with cp -al
    // does not share; the root's folder itself is locked by an init at work). Not inherited by the
    // server.
    ::mkdirat(rootfd.get(), "lock", 0755);
    const Fd einer(::openat(rootfd.get(), "lock", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!einer) {
        protokoll(root + "/lock cannot be opened: nothing started");
        melden(meldeFd, "refused " + root + "/lock is no folder");
        return 1;
    }
    if (::flock(einer.get(), LOCK_EX | LOCK_NB) != 0) {
        protokoll("another supervisor of " + root + " holds it: nothing started");
        melden(meldeFd, "busy");
        return 0;
    }
    // Looked at before the lock below: a walk through the root opens and closes it, which would give
    // that lock back.
    if (const auto geteilt = geteilteDateien(root); !geteilt.empty()) {
        protokoll(geteilt.front() + " has another name (a copy of the folder made with cp -al shares it): nothing started");
        melden(meldeFd, "refused " + kopieMeldung(root, geteilt));
        return 1;
    }
    // The lock the commands ask about (F_GETLK names its holder): held until this process ends.
    struct flock l {};
    l.l_type = F_RDLCK;
    l.l_whence = SEEK_SET;
    if (::fcntl(rootfd.get(), F_SETLK, &l) != 0) {
        protokoll("the lock on " + root + " cannot be taken: " + std::strerror(errno));
        melden(meldeFd, "refused the lock on " + root + " cannot be taken");
        return 1;
    }
    melden(meldeFd, "ok " + std::to_string(::getpid()));
    // A server that a launcher of earlier setups started (the setup updated the installation while
    // it ran) is ended once and started again here.
    if (alterLauncherAktiv(root)) {
        protokoll("a server of the earlier launcher runs: it is ended and started again under this supervisor");
        const Ergebnis e = alterServerBeenden(root, rootfd.get(), termFrist());
        if (!e.meldung.empty())
            protokoll(e.meldung);
        if (e.code != 0 || alterLauncherAktiv(root)) {
            protokoll(e.code != 0 ? e.meldung : "the earlier launcher of " + root + " did not end: nothing started");
            return 1;
        }
    }
    alteDateienEntfernen(rootfd.get());
    struct stat st {};
    if (::fstatat(rootfd.get(), "server.out", &st, 0) == 0 && st.st_size > 1048576 &&
        ::renameat(rootfd.get(), "server.out", rootfd.get(), "server.out.1") == 0)
        logOeffnen();
    if (::chdir(root.c_str()) != 0)
        return 1;
    return Aufseher(root, std::move(rootfd)).laufen();
}

} // namespace aufsicht
