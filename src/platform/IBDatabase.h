#pragma once
// Connection and transaction components. A component that needs the connection while it is
// closed opens it through the before-connect handler, so closing a connection is always harmless.
#include <QObject>
#include <QString>
#include <functional>

#include "FbApi.h"

class TIBTransaction;

class TIBDatabase final : public QObject {
    Q_OBJECT
public:
    explicit TIBDatabase(QObject* owner = nullptr);
    ~TIBDatabase() override;
    TIBDatabase(const TIBDatabase&) = delete;
    TIBDatabase& operator=(const TIBDatabase&) = delete;

    QString DatabaseName; // set by BeforeConnect before every connect
    QString UserName;
    QString Password;
    std::function<void(TIBDatabase* sender)> BeforeConnect;
    TIBTransaction* DefaultTransaction = nullptr;

    void Open();
    void Close();
    bool Connected() const { return m_attachment != nullptr; }
    // The attachment, opening the connection first when it is closed.
    Firebird::IAttachment* attachment();

signals:
    // Emitted before the attachment goes away: transactions end, statements free their handles.
    void disconnecting();

private:
    Firebird::IAttachment* m_attachment = nullptr;
};

class TIBTransaction final : public QObject {
    Q_OBJECT
public:
    explicit TIBTransaction(TIBDatabase* db, QObject* owner = nullptr);
    ~TIBTransaction() override;
    TIBTransaction(const TIBTransaction&) = delete;
    TIBTransaction& operator=(const TIBTransaction&) = delete;

    TIBDatabase* DefaultDatabase;

    bool InTransaction() const { return m_tra != nullptr; }
    void StartTransaction();
    void Commit();
    void CommitRetaining();
    void Rollback();
    // The running transaction, started on demand (server defaults: snapshot, wait, read-write).
    Firebird::ITransaction* handle();

signals:
    // Emitted before the transaction ends, so open cursors can close.
    void ending();

private:
    void onDisconnecting();
    Firebird::ITransaction* m_tra = nullptr;
};
