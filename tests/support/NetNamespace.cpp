#include "NetNamespace.h"

#include <QCoreApplication>
#include <QProcess>
#include <fcntl.h>
#include <sched.h>
#include <stdexcept>
#include <unistd.h>

namespace {

// False also when ip cannot be started or takes longer than 10 seconds.
bool ip(const QStringList& args, QString* output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ip"), args);
    const bool ok = p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (output)
        *output = QString::fromUtf8(p.readAll());
    return ok;
}

} // namespace

NetNamespace* NetNamespace::instance(QString* why)
{
    // Setup runs once, even if it fails: later calls then get null again, with the reason kept
    // here.
    static QString reason;
    static std::unique_ptr<NetNamespace> ns = [] {
        const QString name = QStringLiteral("quendal-test-%1").arg(QCoreApplication::applicationPid());
        // Clears a leftover of the same name, possible when a process id comes round again.
        // Usually there is none, so a failure is ignored.
        ip({QStringLiteral("netns"), QStringLiteral("del"), name});
        QString out;
        if (!ip({QStringLiteral("netns"), QStringLiteral("add"), name}, &out)) {
            reason = QStringLiteral("ip netns add: ") + out;
            return std::unique_ptr<NetNamespace>();
        }
        // From here on `made` owns the namespace, so a failing step below deletes it on return.
        std::unique_ptr<NetNamespace> made(new NetNamespace(name));
        const QStringList x = {QStringLiteral("-n"), name};
        // The order matters: qv0 must exist before it gets an address and the neighbour entry.
        const QList<QStringList> steps = {
            x + QStringList{QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")},
            x + QStringList{QStringLiteral("link"), QStringLiteral("add"), QStringLiteral("qv0"), QStringLiteral("type"),
                            QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), QStringLiteral("qv1")},
            x + QStringList{QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("10.99.0.1/24"), QStringLiteral("dev"),
                            QStringLiteral("qv0")},
            x + QStringList{QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("qv0"), QStringLiteral("up")},
            x + QStringList{QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("qv1"), QStringLiteral("up")},
            // A fixed neighbour entry for the silent host: without one the address lookup fails
            // after about three seconds and a longer wait ends with "host unreachable" instead.
            x + QStringList{QStringLiteral("neigh"), QStringLiteral("add"), silentHost(), QStringLiteral("lladdr"),
                            QStringLiteral("02:00:00:00:99:02"), QStringLiteral("dev"), QStringLiteral("qv0"),
                            QStringLiteral("nud"), QStringLiteral("permanent")},
        };
        for (const QStringList& step : steps) {
            if (!ip(step, &out)) {
                reason = QStringLiteral("ip ") + step.join(QLatin1Char(' ')) + QStringLiteral(": ") + out;
                return std::unique_ptr<NetNamespace>();
            }
        }
        return made;
    }();
    if (!ns && why)
        *why = reason;
    // The static keeps ownership; callers must not delete the pointer.
    return ns.get();
}

NetNamespace::~NetNamespace() { ip({QStringLiteral("netns"), QStringLiteral("del"), m_name}); }

InNetNamespace::InNetNamespace(const NetNamespace& ns)
{
    // A namespace belongs to a thread, hence thread-self. The descriptor must be taken before the
    // switch, as it is the way back.
    m_original = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const QByteArray path = "/var/run/netns/" + ns.name().toLocal8Bit();
    const int target = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    // setns() moves only the calling thread; sockets opened earlier stay in their old namespace.
    if (m_original < 0 || target < 0 || ::setns(target, CLONE_NEWNET) != 0) {
        // The destructor does not run when a constructor throws, so both descriptors are closed by
        // hand.
        if (target >= 0)
            ::close(target);
        if (m_original >= 0)
            ::close(m_original);
        throw std::runtime_error("cannot enter the test network namespace");
    }
    ::close(target);
}

// Must run on the thread that constructed the object, since it switches the calling thread.
InNetNamespace::~InNetNamespace()
{
    // Back to where the thread came from; a failure here would leave later tests without network.
    if (::setns(m_original, CLONE_NEWNET) != 0)
        std::terminate();
    ::close(m_original);
}
