#pragma once
// Thin access to the Firebird client's OO API: one error type, one status wrapper.
#include <QByteArray>
#include <QString>
#include <stdexcept>

#include <firebird/Interface.h>

namespace fb {

// Every database failure surfaces as this, carrying Firebird's own message text, its first
// error code (isc_...) and SQLSTATE, so that callers tell a lost connection from a refused
// statement without parsing text. Errors raised by this layer itself carry code 0.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& text, int sqlCode = 0, long gdsCode = 0, const QString& sqlState = {})
        : std::runtime_error(text.toStdString()), m_sqlCode(sqlCode), m_gdsCode(gdsCode), m_sqlState(sqlState) {}
    QString text() const { return QString::fromStdString(what()); }
    int sqlCode() const { return m_sqlCode; }
    long gdsCode() const { return m_gdsCode; }
    QString sqlState() const { return m_sqlState; }
    // The attachment is gone (network error, server shut down, connection lost).
    bool connectionLost() const;

private:
    int m_sqlCode;
    long m_gdsCode;
    QString m_sqlState;
};

Firebird::IMaster* master();
Firebird::IUtil* util();
Firebird::IProvider* provider();
// Lets the client library finish its own set-up now. On its first attach it installs handlers for
// SIGINT and SIGTERM that keep the program running; handlers installed after this call replace them.
void initClient();

// Status holder that turns an error vector into fb::Error at the call that set it.
class Status final {
public:
    Status();
    ~Status();
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;

    Firebird::CheckStatusWrapper* operator&() { return &m_wrapper; }
    // Throws fb::Error when the last call failed.
    void check();
    bool failed() const;
    QString message() const;

private:
    Firebird::IStatus* m_status;
    Firebird::CheckStatusWrapper m_wrapper;
};

// Calls `op(&status)` and throws on failure.
template <class F>
auto call(F&& op)
{
    Status st;
    if constexpr (std::is_void_v<decltype(op(&st))>) {
        op(&st);
        st.check();
    } else {
        auto r = op(&st);
        st.check();
        return r;
    }
}

// Releases a reference-counted interface, swallowing anything it reports.
template <class I>
void releaseQuietly(I*& p)
{
    if (p) {
        p->release();
        p = nullptr;
    }
}

} // namespace fb
