#include "Http.h"

#include <QCoreApplication>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace http {

namespace {

void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct MultiDeleter {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    if (user)
        static_cast<QByteArray*>(user)->append(data, qsizetype(size * count));
    return size * count;
}

// Keeps the reason phrase of the last status line (the final one after redirections).
size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    if (line.startsWith("HTTP/")) {
        const QList<QByteArray> parts = line.split(' ');
        QByteArray text;
        for (qsizetype i = 2; i < parts.size(); ++i)
            text += (i > 2 ? " " : "") + parts[i];
        *static_cast<QByteArray*>(user) = text;
    }
    return size * count;
}

} // namespace

Client::Client(Options options) : m_options(std::move(options)) { globalInit(); }

Response Client::get(const QString& url) const { return perform(Method::Get, url, {}, {}); }

Response Client::post(const QString& url, const QByteArray& body, const QByteArray& contentType) const
{
    return perform(Method::Post, url, body, contentType);
}

Response Client::head(const QString& url) const { return perform(Method::Head, url, {}, {}); }

Response Client::perform(Method method, const QString& url, const QByteArray& body, const QByteArray& contentType) const
{
    Response r;
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) {
        r.error = QStringLiteral("HTTP-Client kann nicht angelegt werden");
        return r;
    }
    CURL* c = easy.get();
    char errbuf[CURL_ERROR_SIZE] = {};
    const QByteArray urlBytes = url.toUtf8();
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
    // An address from the database or an edit field must not reach files or other protocols.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, m_options.http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
    if (!m_options.userAgent.isEmpty())
        curl_easy_setopt(c, CURLOPT_USERAGENT, m_options.userAgent.constData());
    if (m_options.maxRedirects > 0) {
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(c, CURLOPT_MAXREDIRS, long(m_options.maxRedirects));
    }
    const int connectMs = m_options.connectTimeoutMs > 0 ? m_options.connectTimeoutMs : m_options.idleTimeoutMs;
    if (connectMs > 0)
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(connectMs));
    if (m_options.idleTimeoutMs > 0) {
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long((m_options.idleTimeoutMs + 999) / 1000));
        // A server that sends a byte now and then is never idle: the whole request has a limit too.
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(connectMs) + long(m_options.idleTimeoutMs));
    }
    if (m_options.ipv4Only)
        curl_easy_setopt(c, CURLOPT_IPRESOLVE, CURL_IPRESOLVE_V4);
    if (m_options.noProxy)
        curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_SSLVERSION,
                     m_options.tls12Only ? (long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_TLSv1_2)) : long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caFile = m_options.caFile.toLocal8Bit();
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());

    std::unique_ptr<curl_slist, SlistDeleter> headers;
    auto addHeader = [&headers](const QByteArray& line) {
        curl_slist* l = curl_slist_append(headers.get(), line.constData());
        if (l) {
            (void)headers.release();
            headers.reset(l);
        }
    };
    if (!m_options.accept.isEmpty())
        addHeader("Accept: " + m_options.accept);
    for (const QByteArray& h : m_options.headers)
        addHeader(h);

    switch (method) {
    case Method::Get:
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
        break;
    case Method::Head:
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
        break;
    case Method::Post:
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        if (!contentType.isEmpty())
            addHeader("Content-Type: " + contentType);
        break;
    }
    if (headers)
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, m_options.discardBody ? nullptr : &r.body);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &r.statusText);

    CURLcode rc = CURLE_OK;
    if (!m_options.processEvents) {
        rc = curl_easy_perform(c);
    } else {
        std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
        if (!multi) {
            r.error = QStringLiteral("HTTP-Client kann nicht angelegt werden");
            return r;
        }
        curl_multi_add_handle(multi.get(), c);
        int running = 1;
        rc = CURLE_FAILED_INIT;
        while (running) {
            if (curl_multi_perform(multi.get(), &running) != CURLM_OK)
                break;
            if (running) {
                curl_multi_poll(multi.get(), nullptr, 0, 20, nullptr);
                QCoreApplication::processEvents();
            }
        }
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(multi.get(), &left))
            if (m->msg == CURLMSG_DONE && m->easy_handle == c)
                rc = m->data.result;
        curl_multi_remove_handle(multi.get(), c);
    }

    if (rc != CURLE_OK) {
        r.error = QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(rc)).trimmed();
        return r;
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    r.status = int(status);
    r.completed = true;
    return r;
}

} // namespace http
