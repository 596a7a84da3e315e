#pragma once
// Thin access to the Firebird client's OO API: one error type, one status wrapper.
#include <QByteArray>
#include <QString>
#include <stdexcept>

#include <firebird/Interface.h>

namespace fb {

// Every database failure surfaces as this, carrying Firebird's own message text.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& text, int sqlCode = 0)
        : std::runtime_error(text.toStdString()), m_sqlCode(sqlCode) {}
    QString text() const { return QString::fromStdString(what()); }
    int sqlCode() const { return m_sqlCode; }

private:
    int m_sqlCode;
};

Firebird::IMaster* master();
Firebird::IUtil* util();
Firebird::IProvider* provider();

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
