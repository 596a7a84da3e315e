/*
 * Carries out HTTP requests through libcurl, whose functions are looked up at run time into one
 * table shared by the whole program. The public calls all lead to perform, which builds a new easy
 * handle from the client's options, runs the transfer and returns a Response. While the transfer
 * runs, libcurl calls back into onBody and onHeader, which write straight into that Response. No
 * handle outlives its request, so requests share nothing but the function table and the options.
 */
#include "Http.h"

#include "Bibliothek.h"

#include <QCoreApplication>
#include <curl/curl.h>
#include <memory>

namespace http {

namespace {

using platform::hole;
using platform::oeffne;

// libcurl is opened at first use, not linked: with its TLS, LDAP and SSH libraries it would cost
// every start of the programs, though nothing speaks HTTP before the match list is on screen. A
// library that cannot be loaded fails the request like a client that cannot be made. Loaded once,
// never unloaded.
struct Curl {
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_perform) easy_perform = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_poll) multi_poll = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    // Set when every lookup and the global initialisation succeeded. The pointers above may be
    // called only then, since some can still be null otherwise.
    bool geladen = false;
};

const Curl& curl()
{
    // A local static is initialised once, even if several threads arrive together. A failed load
    // is kept as well, so later requests fail without another attempt.
    static const Curl c = [] {
        Curl r;
        void* b = oeffne("libcurl.so.4");
        r.geladen = hole(b, "curl_global_init", r.global_init) && hole(b, "curl_easy_init", r.easy_init) &&
                    hole(b, "curl_easy_cleanup", r.easy_cleanup) && hole(b, "curl_easy_setopt", r.easy_setopt) &&
                    hole(b, "curl_easy_perform", r.easy_perform) && hole(b, "curl_easy_getinfo", r.easy_getinfo) &&
                    hole(b, "curl_easy_strerror", r.easy_strerror) && hole(b, "curl_slist_append", r.slist_append) &&
                    hole(b, "curl_slist_free_all", r.slist_free_all) && hole(b, "curl_multi_init", r.multi_init) &&
                    hole(b, "curl_multi_cleanup", r.multi_cleanup) &&
                    hole(b, "curl_multi_add_handle", r.multi_add_handle) &&
                    hole(b, "curl_multi_remove_handle", r.multi_remove_handle) &&
                    hole(b, "curl_multi_perform", r.multi_perform) && hole(b, "curl_multi_poll", r.multi_poll) &&
                    hole(b, "curl_multi_info_read", r.multi_info_read);
        // The short circuit keeps global_init from being called through a null pointer. It has to
        // succeed before the first easy handle is made.
        r.geladen = r.geladen && r.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        return r;
    }();
    return c;
}

// unique_ptr runs its deleter only for a non-null pointer, and such a handle exists only if the
// library was loaded, so the table entry is valid here.
struct EasyDeleter {
    void operator()(CURL* c) const { curl().easy_cleanup(c); }
};
struct MultiDeleter {
    void operator()(CURLM* m) const { curl().multi_cleanup(m); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl().slist_free_all(l); }
};

// libcurl aborts the transfer when the returned count differs from what it delivered, so the full
// size is returned even when a null user means the data is dropped.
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
        // "HTTP/1.1 404 Not Found" splits into four parts; those from index 2 on are joined again
        // to "Not Found". A status line without a phrase stores an empty text, replacing that of
        // an earlier answer.
        const QList<QByteArray> parts = line.split(' ');
        QByteArray text;
        for (qsizetype i = 2; i < parts.size(); ++i)
            text += (i > 2 ? " " : "") + parts[i];
        *static_cast<QByteArray*>(user) = text;
    }
    return size * count;
}

} // namespace

Client::Client(Options options) : m_options(std::move(options)) {}

Response Client::get(const QString& url) const { return perform(Method::Get, url, {}, {}); }

Response Client::post(const QString& url, const QByteArray& body, const QByteArray& contentType) const
{
    return perform(Method::Post, url, body, contentType);
}

Response Client::head(const QString& url) const { return perform(Method::Head, url, {}, {}); }

Response Client::perform(Method method, const QString& url, const QByteArray& body, const QByteArray& contentType) const
{
    Response r;
    const Curl& lib = curl();
    std::unique_ptr<CURL, EasyDeleter> easy(lib.geladen ? lib.easy_init() : nullptr);
    if (!easy) {
        r.error = QStringLiteral("HTTP-Client kann nicht angelegt werden");
        return r;
    }
    CURL* c = easy.get();
    char errbuf[CURL_ERROR_SIZE] = {};
    const QByteArray urlBytes = url.toUtf8();
    // The buffer starts zeroed, so an empty first byte after a failure shows that libcurl left no
    // detailed text.
    lib.easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    lib.easy_setopt(c, CURLOPT_URL, urlBytes.constData());
    // An address from the database or an edit field must not reach files or other protocols.
    lib.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // The setting above governs the address asked for; targets of redirections are checked against
    // this separate list.
    lib.easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its time-outs, which would affect the whole process and
    // its other threads.
    lib.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    lib.easy_setopt(c, CURLOPT_HTTP_VERSION, m_options.http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
    if (!m_options.userAgent.isEmpty())
        lib.easy_setopt(c, CURLOPT_USERAGENT, m_options.userAgent.constData());
    if (m_options.maxRedirects > 0) {
        lib.easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
        lib.easy_setopt(c, CURLOPT_MAXREDIRS, long(m_options.maxRedirects));
    }
    // With connect 0 and idle 5000, connecting may take 5000 ms and the whole request 10000 ms.
    // With 2000 and 1500 the limits are 2000 and 3500 ms.
    const int connectMs = m_options.connectTimeoutMs > 0 ? m_options.connectTimeoutMs : m_options.idleTimeoutMs;
    if (connectMs > 0)
        lib.easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(connectMs));
    if (m_options.idleTimeoutMs > 0) {
        lib.easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // libcurl counts this in whole seconds, so it is rounded up: 1500 ms becomes 2 s and 200
        // ms becomes 1 s. Rounding down would give 0 there, which switches the check off.
        lib.easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long((m_options.idleTimeoutMs + 999) / 1000));
        // A server that sends a byte now and then is never idle: the whole request has a limit too.
        lib.easy_setopt(c, CURLOPT_TIMEOUT_MS, long(connectMs) + long(m_options.idleTimeoutMs));
    }
    if (m_options.ipv4Only)
        lib.easy_setopt(c, CURLOPT_IPRESOLVE, CURL_IPRESOLVE_V4);
    if (m_options.noProxy)
        lib.easy_setopt(c, CURLOPT_PROXY, "");
    // The plain constant sets only the lowest version allowed. The MAX constant uses other bits of
    // the same value, so combining both pins the version to 1.2.
    lib.easy_setopt(c, CURLOPT_SSLVERSION,
                     m_options.tls12Only ? (long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_TLSv1_2)) : long(CURL_SSLVERSION_TLSv1_2));
    lib.easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    lib.easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caFile = m_options.caFile.toLocal8Bit();
    if (!caFile.isEmpty())
        lib.easy_setopt(c, CURLOPT_CAINFO, caFile.constData());

    std::unique_ptr<curl_slist, SlistDeleter> headers;
    auto addHeader = [&headers, &lib](const QByteArray& line) {
        // Append returns the head of the list, which is the same pointer once the list has
        // entries. Ownership is released before the reset so that the list is not freed while
        // still in use; on null the old list stays owned.
        curl_slist* l = lib.slist_append(headers.get(), line.constData());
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
        lib.easy_setopt(c, CURLOPT_HTTPGET, 1L);
        break;
    case Method::Head:
        lib.easy_setopt(c, CURLOPT_NOBODY, 1L);
        break;
    case Method::Post:
        lib.easy_setopt(c, CURLOPT_POST, 1L);
        // libcurl keeps only the pointer, so body must stay unchanged until the transfer ends. The
        // explicit size lets the body contain zero bytes.
        lib.easy_setopt(c, CURLOPT_POSTFIELDS, body.constData());
        lib.easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        if (!contentType.isEmpty())
            addHeader("Content-Type: " + contentType);
        break;
    }
    // Set only after the switch, because a POST may still add its Content-Type. libcurl does not
    // copy the list, which is why headers lives to the end of the function.
    if (headers)
        lib.easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    lib.easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    lib.easy_setopt(c, CURLOPT_WRITEDATA, m_options.discardBody ? nullptr : &r.body);
    lib.easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    lib.easy_setopt(c, CURLOPT_HEADERDATA, &r.statusText);

    CURLcode rc = CURLE_OK;
    if (!m_options.processEvents) {
        rc = lib.easy_perform(c);
    } else {
        std::unique_ptr<CURLM, MultiDeleter> multi(lib.multi_init());
        if (!multi) {
            r.error = QStringLiteral("HTTP-Client kann nicht angelegt werden");
            return r;
        }
        lib.multi_add_handle(multi.get(), c);
        int running = 1;
        // Stays in place if the loop breaks off or no completion message arrives, so such a
        // request is not taken for a success.
        rc = CURLE_FAILED_INIT;
        while (running) {
            if (lib.multi_perform(multi.get(), &running) != CURLM_OK)
                break;
            if (running) {
                // Waits at most 20 ms for network activity, then lets the program handle its
                // events. Handlers run nested inside this call; a request started by one of them
                // has its own handles and Response.
                lib.multi_poll(multi.get(), nullptr, 0, 20, nullptr);
                QCoreApplication::processEvents();
            }
        }
        int left = 0;
        // multi_perform reports only on the multi handle itself; the result of the transfer comes
        // as a message. It is read before the handle is removed, since removal invalidates the
        // message.
        while (CURLMsg* m = lib.multi_info_read(multi.get(), &left))
            if (m->msg == CURLMSG_DONE && m->easy_handle == c)
                rc = m->data.result;
        lib.multi_remove_handle(multi.get(), c);
    }

    // Only transport failures end here, and the body may then hold a partial answer. A 404 is no
    // failure: it returns completed with status 404.
    if (rc != CURLE_OK) {
        r.error = QString::fromUtf8(errbuf[0] ? errbuf : lib.easy_strerror(rc)).trimmed();
        return r;
    }
    // libcurl writes a long through this pointer, so the value is converted to int only
    // afterwards.
    long status = 0;
    lib.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    r.status = int(status);
    r.completed = true;
    return r;
}

} // namespace http
