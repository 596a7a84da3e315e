#include "IBDatabase.h"

#include <QByteArray>
#include <algorithm>

#include <ibase.h>

using namespace Firebird;

namespace {

// Transaction parameters: read-only read committed for reads (the server treats such a
// transaction as committed from its start, so it never holds garbage collection back), read
// committed with a bounded wait for writes.
QByteArray tpb(TIBTransaction::Zugriff zugriff, int lockTimeout)
{
    QByteArray b;
    b.append(char(isc_tpb_version3));
    b.append(char(zugriff == TIBTransaction::Zugriff::Lesen ? isc_tpb_read : isc_tpb_write));
    b.append(char(isc_tpb_read_committed));
    b.append(char(isc_tpb_rec_version));
    if (zugriff == TIBTransaction::Zugriff::Schreiben) {
        b.append(char(isc_tpb_wait));
        b.append(char(isc_tpb_lock_timeout));
        b.append(char(4));
        const quint32 t = quint32(std::max(1, lockTimeout));
        for (int i = 0; i < 4; ++i)
            b.append(char((t >> (8 * i)) & 0xff));
    }
    return b;
}

} // namespace

TIBDatabase::TIBDatabase(QObject* owner) : QObject(owner) {}

TIBDatabase::~TIBDatabase()
{
    try {
        Close();
    } catch (...) {
    }
}

void TIBDatabase::Open()
{
    if (m_attachment)
        return;
    if (BeforeConnect)
        BeforeConnect(this);
    IXpbBuilder* dpb = fb::call([](auto* s) { return fb::util()->getXpbBuilder(s, IXpbBuilder::DPB, nullptr, 0); });
    try {
        fb::Status st;
        const QByteArray user = UserName.toUtf8(), pw = Password.toUtf8();
        if (!user.isEmpty())
            dpb->insertString(&st, isc_dpb_user_name, user.constData());
        if (!pw.isEmpty())
            dpb->insertString(&st, isc_dpb_password, pw.constData());
        dpb->insertInt(&st, isc_dpb_connect_timeout, std::max(1, ConnectTimeout));
        st.check();
        const QByteArray name = DatabaseName.toUtf8();
        const unsigned len = dpb->getBufferLength(&st);
        const unsigned char* buf = dpb->getBuffer(&st);
        st.check();
        m_attachment = fb::provider()->attachDatabase(&st, name.constData(), len, buf);
        st.check();
    } catch (...) {
        dpb->dispose();
        throw;
    }
    dpb->dispose();
}

void TIBDatabase::Close()
{
    if (!m_attachment)
        return;
    emit disconnecting();
    fb::Status st;
    m_attachment->detach(&st);
    if (st.failed()) {
        // A broken connection cannot be detached cleanly; drop our reference anyway.
        m_attachment->release();
    }
    m_attachment = nullptr;
}

IAttachment* TIBDatabase::attachment()
{
    if (!m_attachment)
        Open();
    return m_attachment;
}

bool TIBDatabase::pruefe(const fb::Error& e)
{
    return e.connectionLost() ? verbindungVerloren() : true;
}

bool TIBDatabase::verbindungVerloren()
{
    if (!m_attachment || m_verlorenLaeuft)
        return true;
    m_verlorenLaeuft = true;
    bool ungespeichert = false;
    emit verloren(&ungespeichert);
    fb::Status st;
    m_attachment->detach(&st);
    if (st.failed())
        m_attachment->release();
    m_attachment = nullptr;
    m_verlorenLaeuft = false;
    return !ungespeichert;
}

bool TIBDatabase::ping()
{
    if (!m_attachment)
        return false;
    try {
        fb::call([&](auto* s) { m_attachment->ping(s); });
        return true;
    } catch (const fb::Error& e) {
        if (!e.connectionLost())
            throw;
        verbindungVerloren();
        return false;
    }
}

// ---------------------------------------------------------------------------------------------

TIBTransaction::TIBTransaction(TIBDatabase* db, QObject* owner) : QObject(owner), DefaultDatabase(db)
{
    if (!db)
        return;
    connect(db, &TIBDatabase::disconnecting, this, &TIBTransaction::onDisconnecting);
    connect(db, &TIBDatabase::verloren, this, [this](bool* ungespeichert) {
        if (HatUngespeichertes())
            *ungespeichert = true;
        onVerloren();
    });
}

TIBTransaction::~TIBTransaction()
{
    if (m_tra) {
        emit ending();
        fb::Status st;
        m_tra->rollback(&st);
        if (st.failed())
            m_tra->release();
        m_tra = nullptr;
    }
}

void TIBTransaction::vergessen()
{
    m_tra = nullptr;
    m_geschrieben = false;
}

void TIBTransaction::ansichtBeenden()
{
    if (m_ansichtOffen) {
        m_ansichtOffen = false;
        ++m_ansicht;
    }
}

void TIBTransaction::ansichtHalten()
{
    // Read-only: what it read is in memory, nothing is lost by ending it now.
    const bool offen = m_ansichtOffen;
    m_ansichtOffen = false;
    Commit();
    m_ansichtOffen = offen || Momentaufnahme;
}

void TIBTransaction::meldeVerloren()
{
    throw fb::Error(QStringLiteral("Die Verbindung zur Datenbank war unterbrochen; "
                                   "nicht gespeicherte Änderungen sind verloren."),
                    0, isc_net_read_err);
}

void TIBTransaction::start(Zugriff zugriff)
{
    const QByteArray p = tpb(zugriff, LockTimeout);
    for (int versuch = 0;; ++versuch) {
        const bool warVerbunden = DefaultDatabase->Connected();
        IAttachment* att = DefaultDatabase->attachment();
        try {
            m_tra = fb::call([&](auto* s) {
                return att->startTransaction(s, unsigned(p.size()), reinterpret_cast<const unsigned char*>(p.constData()));
            });
            m_zugriff = zugriff;
            m_geschrieben = false;
            return;
        } catch (const fb::Error& e) {
            if (!e.connectionLost())
                throw;
            const bool nichtsVerloren = DefaultDatabase->verbindungVerloren();
            // A connection that broke while idle (the server was restarted) is replaced once,
            // when nothing uncommitted went with it; otherwise the caller hears of it.
            if (versuch > 0 || !warVerbunden || !nichtsVerloren)
                throw;
        }
    }
}

void TIBTransaction::StartTransaction()
{
    if (m_verloren) {
        m_verloren = false;
        meldeVerloren();
    }
    if (!m_tra)
        start(Zugriff::Schreiben);
}

ITransaction* TIBTransaction::handle(Zugriff zugriff)
{
    if (m_verloren) {
        m_verloren = false;
        meldeVerloren();
    }
    if (m_tra && zugriff == Zugriff::Schreiben && m_zugriff == Zugriff::Lesen) {
        // What the read-only transaction read is in memory already; nothing is lost by ending it.
        Commit();
    }
    if (!m_tra)
        start(zugriff);
    return m_tra;
}

void TIBTransaction::Commit()
{
    ansichtBeenden();
    if (m_verloren) {
        m_verloren = false;
        meldeVerloren();
    }
    if (!m_tra)
        return;
    emit ending();
    try {
        fb::call([&](auto* s) { m_tra->commit(s); });
    } catch (const fb::Error& e) {
        if (!e.connectionLost())
            throw; // stays active; the component's next sequence commits it
        const bool geschrieben = m_geschrieben;
        DefaultDatabase->verbindungVerloren();
        m_verloren = false;
        vergessen();
        // A read has nothing to commit; a write that did not reach the server is reported.
        if (geschrieben)
            throw;
        return;
    }
    vergessen();
}

void TIBTransaction::CommitRetaining()
{
    if (m_tra)
        fb::call([&](auto* s) { m_tra->commitRetaining(s); });
}

void TIBTransaction::Rollback()
{
    ansichtBeenden();
    m_verloren = false;
    if (!m_tra)
        return;
    emit ending();
    try {
        fb::call([&](auto* s) { m_tra->rollback(s); });
    } catch (const fb::Error& e) {
        if (!e.connectionLost())
            throw;
        DefaultDatabase->verbindungVerloren();
    }
    vergessen();
}

void TIBTransaction::onDisconnecting()
{
    ansichtBeenden();
    if (!m_tra)
        return;
    // What a read shows is already in memory; commit so nothing written is lost with the connection.
    emit ending();
    fb::Status st;
    m_tra->commit(&st);
    if (st.failed()) {
        fb::Status st2;
        m_tra->rollback(&st2);
        if (st2.failed())
            m_tra->release();
    }
    vergessen();
}

void TIBTransaction::onVerloren()
{
    ansichtBeenden();
    if (!m_tra)
        return;
    if (m_geschrieben)
        m_verloren = true;
    // The server has dropped it already; only our handle remains.
    m_tra->release();
    vergessen();
}
