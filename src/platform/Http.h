#pragma once
// HTTP(S) requests over libcurl, opened at first use. Only http and https are spoken; the
// server's certificate chain and host name are always verified (against the system's CAs, or the
// CA file given).
#include <QByteArray>
#include <QList>
#include <QString>

namespace http {

struct Options {
    bool http10 = false;            // speak HTTP/1.0
    QByteArray userAgent;
    QByteArray accept;              // Accept header; empty: none
    QList<QByteArray> headers;      // further "Name: value" lines
    int maxRedirects = 5;           // 0: redirections are not followed
    int connectTimeoutMs = 0;       // 0: the idle time-out, else the library's default
    int idleTimeoutMs = 0;          // given up after this long without data; 0: never
                                    // With an idle time-out, a request as a whole is given up after
                                    // the connect plus the idle time-out, however slowly data comes.
    bool discardBody = false;       // the answer's body is read and dropped (nothing needs it)
    bool ipv4Only = false;
    bool noProxy = false;           // also ignore proxies named in the environment
    bool tls12Only = false;         // TLS 1.2 exactly; otherwise TLS 1.2 or newer
    QString caFile;                 // trusted CAs instead of the system's; empty: the system's
    bool processEvents = false;     // keep the program's events running while waiting
};

struct Response {
    bool completed = false;         // an answer came (whatever its status)
    int status = 0;
    QByteArray statusText;          // reason phrase of the last status line
    QByteArray body;
    QString error;                  // why no answer came
};

class Client final {
public:
    explicit Client(Options options = {});
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    const Options& options() const { return m_options; }

    Response get(const QString& url) const;
    Response post(const QString& url, const QByteArray& body, const QByteArray& contentType) const;
    Response head(const QString& url) const;

private:
    enum class Method { Get, Post, Head };
    Response perform(Method method, const QString& url, const QByteArray& body, const QByteArray& contentType) const;
    Options m_options;
};

} // namespace http
