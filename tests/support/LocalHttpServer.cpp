/*
 * Serves replies made by a handler over HTTP or HTTPS from a worker thread with its own event
 * loop. The constructor starts the thread and waits on a promise for the port. In the thread the
 * bytes of a connection gather in a buffer until parseRequest() finds a whole request, which is
 * recorded and then given to the handler, so the handler runs on the server thread. The recorded
 * list is shared between the threads under m_mutex. The certificates for HTTPS are made by the
 * openssl program, once per process.
 */
#include "LocalHttpServer.h"

#include <QFile>
#include <QHash>
#include <QMutexLocker>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <future>
#include <stdexcept>

// ---------------------------------------------------------------- certificates

namespace {

// Runs in `dir`, so relative file names in the arguments refer to files there. Error output is
// merged in, so the exception carries what openssl reported.
void openssl(const QString& dir, const QStringList& args)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(("openssl " + args.join(' ') + " failed:\n").toStdString() + p.readAll().toStdString());
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        throw std::runtime_error(("cannot write " + path).toStdString());
}

// A key and a certificate signed by the test CA, for the given subject alternative names.
void signedByCa(const QString& dir, const QString& name, const QString& san)
{
    // An elliptic-curve key on P-256; -nodes leaves the key file unencrypted, so it loads without
    // a passphrase.
    const QStringList ec = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    openssl(dir, QStringList{QStringLiteral("req"), QStringLiteral("-new")} + ec +
                     QStringList{QStringLiteral("-keyout"), name + QStringLiteral(".key"), QStringLiteral("-out"),
                                 name + QStringLiteral(".csr"), QStringLiteral("-subj"), QStringLiteral("/CN=") + name});
    // The extensions go in through a file at signing time, because the request made above does not
    // contain them.
    writeFile(dir + QLatin1Char('/') + name + QStringLiteral(".ext"),
              ("subjectAltName=" + san + "\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
               "extendedKeyUsage=serverAuth\n")
                  .toUtf8());
    // -CAcreateserial creates the CA's serial number file if there is none yet.
    openssl(dir, {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), name + QStringLiteral(".csr"),
                  QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                  QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-out"),
                  name + QStringLiteral(".pem"), QStringLiteral("-extfile"), name + QStringLiteral(".ext")});
}

} // namespace

const TestCertificates& TestCertificates::instance()
{
    // Made on the first call. If a step throws, the static stays uninitialised and the next call
    // tries again. The object holds the temporary folder, so the files last until the process
    // ends.
    static const TestCertificates certs = [] {
        TestCertificates c;
        c.dir = std::make_unique<QTemporaryDir>();
        const QString d = c.dir->path();
        const QStringList ec = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                                QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        openssl(d, QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
                       QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                                   QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                                   QStringLiteral("-subj"), QStringLiteral("/CN=Quendal Test CA")});
        // The CA made above must exist before this, since signing reads ca.pem and ca.key.
        signedByCa(d, QStringLiteral("server"), QStringLiteral("IP:127.0.0.1"));
        signedByCa(d, QStringLiteral("wrongname"), QStringLiteral("DNS:schema.example"));
        // Here the name fits and only the issuer is unknown to the client.
        openssl(d, QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
                       QStringList{QStringLiteral("-keyout"), QStringLiteral("untrusted.key"), QStringLiteral("-out"),
                                   QStringLiteral("untrusted.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                                   QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                                   QStringLiteral("subjectAltName=IP:127.0.0.1")});
        c.caFile = d + QStringLiteral("/ca.pem");
        c.serverCert = d + QStringLiteral("/server.pem");
        c.serverKey = d + QStringLiteral("/server.key");
        c.wrongNameCert = d + QStringLiteral("/wrongname.pem");
        c.wrongNameKey = d + QStringLiteral("/wrongname.key");
        c.untrustedCert = d + QStringLiteral("/untrusted.pem");
        c.untrustedKey = d + QStringLiteral("/untrusted.key");
        return c;
    }();
    return certs;
}

// ---------------------------------------------------------------- server thread

namespace {

// Parses a complete request from the front of the buffer; false while it is incomplete.
bool parseRequest(QByteArray& buffer, HttpRequest& r)
{
    // A false result leaves the buffer as it is, so the caller appends the next bytes and parsing
    // starts again from the front; `r` may be partly filled by then.
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    // Splitting at the newline leaves a carriage return on the lines, which trimmed() takes off.
    // value() gives an empty array for missing parts of a short request line.
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    r.method = first.value(0);
    r.target = first.value(1);
    r.version = first.value(2);
    r.headers.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            r.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    // Without a Content-Length the body counts as empty. For "POST / HTTP/1.1" with the single
    // header "Content-Length: 5", end is 34, the body starts at 38 and 43 bytes are needed.
    const qsizetype length = r.headers.value("content-length", "0").toLongLong();
    if (buffer.size() < end + 4 + length)
        return false;
    r.body = buffer.mid(end + 4, length);
    // Bytes beyond this request stay in the buffer.
    buffer.remove(0, end + 4 + length);
    return true;
}

} // namespace

// The server, its sockets and their buffers are locals of run(), so they are created, used and
// destroyed on the server thread. The owner must outlive the thread, because run() uses its
// handler, TLS settings and request list.
class LocalHttpServer::Thread final : public QThread {
public:
    explicit Thread(LocalHttpServer* owner) : m_owner(owner) {}
    // Set once by run(), to the port or to 0 on failure, so the waiting constructor wakes in both
    // cases.
    std::promise<int> ready;

protected:
    void run() override
    {
        std::unique_ptr<QTcpServer> server;
        if (m_owner->m_tls) {
            QFile certFile(m_owner->m_tls->certFile);
            QFile keyFile(m_owner->m_tls->keyFile);
            certFile.open(QIODevice::ReadOnly);
            keyFile.open(QIODevice::ReadOnly);
            QSslConfiguration cfg = QSslConfiguration::defaultConfiguration();
            cfg.setLocalCertificate(QSslCertificate(certFile.readAll(), QSsl::Pem));
            // The key is read as an elliptic-curve key, the kind TestCertificates makes; an RSA
            // key would not load.
            cfg.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem));
            cfg.setPeerVerifyMode(QSslSocket::VerifyNone);
            auto ssl = std::make_unique<QSslServer>();
            ssl->setSslConfiguration(cfg);
            server = std::move(ssl);
        } else {
            server = std::make_unique<QTcpServer>();
        }
        // Port 0 lets the system choose a free port, so several servers can run side by side.
        if (!server->listen(QHostAddress::LocalHost, 0)) {
            ready.set_value(0);
            return;
        }
        // The handlers below hold references to these two. Being declared after `server`, they
        // would be destroyed before it, which is why the server is reset explicitly at the end.
        QHash<QTcpSocket*, QByteArray> buffers;
        // A QPointer becomes null when its socket is deleted, so clients that gave up are skipped
        // at shutdown.
        QList<QPointer<QTcpSocket>> hanging;
        QObject::connect(server.get(), &QTcpServer::pendingConnectionAvailable, server.get(), [&] {
            while (QTcpSocket* s = server->nextPendingConnection()) {
                // The socket is captured by value, because the loop variable is gone when later
                // data arrives.
                auto onData = [&, s] {
                    QByteArray& buf = buffers[s];
                    buf += s->readAll();
                    HttpRequest req;
                    if (!parseRequest(buf, req))
                        return;
                    // Recorded before the reply is made, so a test that has received its answer
                    // finds the request in requests().
                    m_owner->record(req);
                    const HttpReply reply = m_owner->m_handler(req);
                    if (reply.hang) {
                        hanging.append(s);
                        return;
                    }
                    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
                    // The length is that of the full body even for HEAD, whose reply leaves the
                    // body out.
                    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
                    out += "Connection: close\r\n";
                    for (const QByteArray& h : reply.headers)
                        out += h + "\r\n";
                    out += "\r\n";
                    if (reply.dripMs > 0 && req.method != "HEAD") {
                        s->write(out);
                        s->flush();
                        // The reply is a local, so the timer's handler shares ownership of a copy
                        // of the body.
                        auto rest = std::make_shared<QByteArray>(reply.body);
                        // As a child of the socket, the timer ends with the connection.
                        auto* tropfen = new QTimer(s);
                        QObject::connect(tropfen, &QTimer::timeout, s, [s, tropfen, rest] {
                            // Three bytes at 100 ms go out at about 100, 200 and 300 ms; the
                            // fourth tick closes the connection.
                            if (rest->isEmpty()) {
                                tropfen->stop();
                                s->disconnectFromHost();
                                return;
                            }
                            s->write(rest->left(1));
                            rest->remove(0, 1);
                            s->flush();
                        });
                        tropfen->start(reply.dripMs);
                        return;
                    }
                    if (req.method != "HEAD")
                        out += reply.body;
                    s->write(out);
                    s->flush();
                    // Closes only after the pending bytes have been written.
                    s->disconnectFromHost();
                };
                QObject::connect(s, &QTcpSocket::readyRead, s, onData);
                // Deletion is deferred, because the socket is still emitting this signal.
                QObject::connect(s, &QTcpSocket::disconnected, s, [&, s] {
                    buffers.remove(s);
                    s->deleteLater();
                });
                // Data that came before readyRead was connected may raise no further signal, so it
                // is handled at once.
                if (s->bytesAvailable() > 0)
                    onData();
            }
        });
        // Given out only after the connection handler is in place; exec() then delivers the events
        // until quit().
        ready.set_value(server->serverPort());
        exec();
        for (const QPointer<QTcpSocket>& s : hanging)
            if (s)
                s->abort();
        server->close();
        // The sockets go with the server, while the state their handlers use still exists.
        server.reset();
    }

private:
    LocalHttpServer* m_owner;
};

// The thread object gets `this` before m_mutex and m_requests are constructed, but only stores it;
// the thread starts in the body, when the members exist.
LocalHttpServer::LocalHttpServer(Handler handler, std::optional<Tls> tls)
    : m_handler(std::move(handler)), m_tls(std::move(tls)), m_thread(std::make_unique<Thread>(this))
{
    std::future<int> port = m_thread->ready.get_future();
    m_thread->start();
    m_port = port.get();
    if (m_port == 0)
        throw std::runtime_error("test server cannot listen on 127.0.0.1");
}

// quit() ends exec(), and wait() lets run() finish its cleanup before the members it uses are
// destroyed.
LocalHttpServer::~LocalHttpServer()
{
    m_thread->quit();
    m_thread->wait();
}

QString LocalHttpServer::url(const QString& path) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(m_tls ? QStringLiteral("https") : QStringLiteral("http")).arg(m_port).arg(path);
}

// Returns a copy made under the lock, so the caller can go through it while further requests
// arrive.
QList<HttpRequest> LocalHttpServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

void LocalHttpServer::record(const HttpRequest& r)
{
    QMutexLocker lock(&m_mutex);
    m_requests.append(r);
}
