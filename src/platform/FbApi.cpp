/*
 * Hands out the Firebird client's shared interfaces and turns a failed call's status into an
 * Error. A caller passes a Status to the client call, then runs check(), which throws if errors
 * are set.
 */
#include "FbApi.h"

#include <ibase.h>

namespace fb {

Firebird::IMaster* master()
{
    static Firebird::IMaster* m = Firebird::fb_get_master_interface();
    return m;
}

Firebird::IUtil* util() { return master()->getUtilInterface(); }

Firebird::IProvider* provider()
{
    static Firebird::IProvider* p = master()->getDispatcher();
    return p;
}

void initClient()
{
    // The static's initialiser runs once, so later calls attach nothing.
    static const bool einmal = [] {
        // An attach without a name fails at once, without a server, after the set-up has run.
        Status st;
        if (Firebird::IAttachment* att = provider()->attachDatabase(&st, "", 0, nullptr))
            att->release();
        return true;
    }();
    (void)einmal;
}

Status::Status() : m_status(master()->getStatus()), m_wrapper(m_status) {}

Status::~Status() { m_status->dispose(); }

bool Status::failed() const
{
    return (m_wrapper.getState() & Firebird::IStatus::STATE_ERRORS) != 0;
}

QString Status::message() const
{
    char buf[2048];
    util()->formatStatus(buf, sizeof buf, const_cast<Firebird::CheckStatusWrapper*>(&m_wrapper));
    return QString::fromUtf8(buf).trimmed();
}

void Status::check()
{
    if (!failed())
        return;
    const ISC_STATUS* v = m_wrapper.getErrors();
    int sqlcode = isc_sqlcode(v);
    // A code stands in v[1] only behind isc_arg_gds; otherwise gds is 0.
    long gds = (v[0] == isc_arg_gds) ? long(v[1]) : 0;
    char state[FB_SQLSTATE_SIZE] = {};
    fb_sqlstate(state, v);
    QString text = message();
    // init() clears the errors, so text and codes are taken before it.
    m_wrapper.init();
    throw Error(text, sqlcode, gds, QString::fromLatin1(state));
}

bool Error::connectionLost() const
{
    switch (m_gdsCode) {
    case isc_network_error:
    case isc_net_read_err:
    case isc_net_write_err:
    case isc_lost_db_connection:
    case isc_conn_lost:
    case isc_shutdown:
    case isc_att_shutdown:
    case isc_connect_reject:
    case isc_bad_db_handle:
        return true;
    default:
        // SQLSTATE class 08 means connection exception, so 08006 counts even if its code is not
        // listed above.
        return m_sqlState.startsWith(QLatin1String("08"));
    }
}

} // namespace fb
