#pragma once
// Facts about the connected database and its server, read through the attachment's info call.
#include <QString>

#include "IBDatabase.h"

class TIBDatabaseInfo final : public QObject {
    Q_OBJECT
public:
    explicit TIBDatabaseInfo(TIBDatabase* db, QObject* owner = nullptr) : QObject(owner), Database(db) {}
    TIBDatabase* Database;

    QString FirebirdVersion();   // server implementation string, e.g. "LI-V3.0.11.33703 Firebird 3.0"
    QString EngineVersion();     // "3.0.11"
    int ODSMajorVersion();
    int ODSMinorVersion();
    int PageSize();
    int DBSQLDialect();
    int DBImplementationClass(); // server class number
    qint64 CurrentMemory();
    qint64 MaxMemory();
    int NumBuffers();
    // Transaction counters of the database: while the oldest active transaction lags far behind
    // the next one, old record versions cannot be collected.
    qint64 OldestActive();
    qint64 NextTransaction();

private:
    QByteArray info(unsigned char item);
    qint64 intInfo(unsigned char item);
};
