#pragma once
// Small HTTP and HTTPS servers on 127.0.0.1 for the tests, each on a thread of its own so that
// the program under test may block its main thread while it waits for them.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

struct HttpRequest {
    QByteArray method;
    QByteArray target;                 // path and query as sent
    QByteArray version;                // "HTTP/1.0" or "HTTP/1.1"
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

struct HttpReply {
    int status = 200;
    QByteArray reason = "OK";
    QByteArray body;
    QList<QByteArray> headers;         // further "Name: value" lines
    bool hang = false;                 // read the request, then never answer
    int dripMs = 0;                    // > 0: the body sent one byte at a time at this interval
};

// Certificates made for one test binary: a CA the tests trust, a server certificate it signed
// for 127.0.0.1, one it signed for another name, and a self-signed one nobody trusts.
struct TestCertificates {
    QString caFile;
    QString serverCert, serverKey;     // signed by the CA for IP 127.0.0.1
    QString wrongNameCert, wrongNameKey; // signed by the CA for "schema.example" only
    QString untrustedCert, untrustedKey; // self-signed for IP 127.0.0.1

    static const TestCertificates& instance();

private:
    std::unique_ptr<QTemporaryDir> dir;
};

class LocalHttpServer {
public:
    using Handler = std::function<HttpReply(const HttpRequest&)>;
    struct Tls {
        QString certFile;
        QString keyFile;
    };

    explicit LocalHttpServer(Handler handler, std::optional<Tls> tls = std::nullopt);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:PORT" + path (or https).
    QString url(const QString& path = QStringLiteral("/")) const;
    QList<HttpRequest> requests() const;

private:
    class Thread;
    friend class Thread;
    void record(const HttpRequest& r);

    Handler m_handler;
    std::optional<Tls> m_tls;
    std::unique_ptr<Thread> m_thread;
    int m_port = 0;
    mutable QMutex m_mutex;
    QList<HttpRequest> m_requests;
};
