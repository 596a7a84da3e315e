#pragma once
// A private network namespace for cases that need a host that never answers or a network
// without any way out: loopback up, and a veth pair whose 10.99.0.0/24 net holds no other host.
// Nothing sent in it can leave this machine.
#include <QString>
#include <memory>

class NetNamespace {
public:
    // The shared namespace of this test binary; null (with the reason) when none can be made.
    static NetNamespace* instance(QString* why = nullptr);
    ~NetNamespace();

    QString name() const { return m_name; }
    // An address of the namespace's net that nobody holds, with a fixed neighbour entry: an echo
    // to it times out however long the wait.
    static QString silentHost() { return QStringLiteral("10.99.0.2"); }
    // An address without a route in the namespace.
    static QString unroutedHost() { return QStringLiteral("10.200.0.1"); }

private:
    explicit NetNamespace(QString name) : m_name(std::move(name)) {}
    QString m_name;
};

// Moves the calling thread into the namespace while it lives; sockets opened meanwhile belong to it.
class InNetNamespace {
public:
    explicit InNetNamespace(const NetNamespace& ns);
    ~InNetNamespace();
    InNetNamespace(const InNetNamespace&) = delete;
    InNetNamespace& operator=(const InNetNamespace&) = delete;

private:
    int m_original = -1;
};
