#include "IBDatabase.h"

#include <QByteArray>

using namespace Firebird;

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

TIBTransaction::TIBTransaction(TIBDatabase* db, QObject* owner) : QObject(owner), DefaultDatabase(db)
{
    connect(db, &TIBDatabase::disconnecting, this, &TIBTransaction::onDisconnecting);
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

void TIBTransaction::StartTransaction()
{
    if (m_tra)
        return;
    IAttachment* att = DefaultDatabase->attachment();
    m_tra = fb::call([&](auto* s) { return att->startTransaction(s, 0, nullptr); });
}

ITransaction* TIBTransaction::handle()
{
    if (!m_tra)
        StartTransaction();
    return m_tra;
}

void TIBTransaction::Commit()
{
    if (!m_tra)
        return;
    emit ending();
    fb::call([&](auto* s) { m_tra->commit(s); });
    m_tra = nullptr;
}

void TIBTransaction::CommitRetaining()
{
    if (m_tra)
        fb::call([&](auto* s) { m_tra->commitRetaining(s); });
}

void TIBTransaction::Rollback()
{
    if (!m_tra)
        return;
    emit ending();
    fb::call([&](auto* s) { m_tra->rollback(s); });
    m_tra = nullptr;
}

void TIBTransaction::onDisconnecting()
{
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
    m_tra = nullptr;
}
