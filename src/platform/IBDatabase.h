#pragma once
// Connection and transaction components. A component that needs the connection while it is
// closed opens it through the before-connect handler, so closing a connection is always harmless.
// A connection found broken (server gone, network error) is dropped with everything on it; the
// next use reconnects.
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
    // Seconds a server may take to answer a new connection; one that accepts and stays silent
    // would otherwise hold the caller for the client's default of three minutes.
    int ConnectTimeout = 5;
    std::function<void(TIBDatabase* sender)> BeforeConnect;
    TIBTransaction* DefaultTransaction = nullptr;

    void Open();
    void Close();
    bool Connected() const { return m_attachment != nullptr; }
    // The attachment, opening the connection first when it is closed.
    Firebird::IAttachment* attachment();

    // Drops the connection when `e` says it is broken. True when no uncommitted write went with it.
    bool pruefe(const fb::Error& e);
    // Drops a broken connection: transactions, statements and event registrations on it are let go.
    // True when no transaction on it held uncommitted writes.
    bool verbindungVerloren();
    // Asks the server whether the connection still works; a broken one is dropped. False then.
    bool ping();

signals:
    // Emitted before the attachment goes away: transactions end, statements free their handles.
    void disconnecting();
    // Emitted when the attachment broke: handles are dropped without talking to the server.
    void verloren(bool* ungespeichertVerloren);

private:
    Firebird::IAttachment* m_attachment = nullptr;
    bool m_verlorenLaeuft = false;
};

class TIBTransaction final : public QObject {
    Q_OBJECT
public:
    // Reads run read-only and read committed, so an open read holds no garbage back; writes run
    // read committed and wait at most LockTimeout seconds for a row another transaction holds.
    enum class Zugriff { Lesen, Schreiben };

    explicit TIBTransaction(TIBDatabase* db, QObject* owner = nullptr);
    ~TIBTransaction() override;
    TIBTransaction(const TIBTransaction&) = delete;
    TIBTransaction& operator=(const TIBTransaction&) = delete;

    TIBDatabase* DefaultDatabase;
    int LockTimeout = 10;
    // A re-open without a commit sees the rows as the last read of each query found them, for the
    // few components whose view must not move while they stay open. The view is kept in memory:
    // the server's transaction ends right after each read, so a view open for hours holds no
    // record versions back. Commit and Rollback end the view; the next read asks the server.
    bool Momentaufnahme = false;

    bool InTransaction() const { return m_tra != nullptr || m_verloren || m_ansichtOffen; }
    // Number of the current view of a Momentaufnahme transaction; every end of a view changes it.
    quint64 Ansicht() const { return m_ansicht; }
    // After a read of a Momentaufnahme transaction: the server's transaction ends, the view stays.
    void ansichtHalten();
    void StartTransaction();
    void Commit();
    void CommitRetaining();
    void Rollback();
    // The running transaction, started on demand for writing.
    Firebird::ITransaction* handle() { return handle(Zugriff::Schreiben); }
    // The running transaction, started on demand; a read-only one is ended and replaced by one
    // that may write when a write needs it.
    Firebird::ITransaction* handle(Zugriff zugriff);
    // A write ran in this transaction: losing it uncommitted loses data.
    void markiereGeschrieben() { m_geschrieben = true; }
    bool HatUngespeichertes() const { return m_tra && m_geschrieben; }
    // The caller reports the broken connection itself: no second report at the next use.
    void verlustGemeldet() { m_verloren = false; }

signals:
    // Emitted before the transaction ends, so open cursors can close.
    void ending();

private:
    void start(Zugriff zugriff);
    void onDisconnecting();
    void onVerloren();
    void vergessen();
    void ansichtBeenden();
    [[noreturn]] void meldeVerloren();

    Firebird::ITransaction* m_tra = nullptr;
    Zugriff m_zugriff = Zugriff::Lesen;
    bool m_geschrieben = false;
    // Writes of this transaction went with a broken connection; its next commit reports that.
    bool m_verloren = false;
    bool m_ansichtOffen = false;
    quint64 m_ansicht = 0;
};
