#include "TestConnection.h"

#include "TestDatabase.h"

TestConnection::TestConnection()
{
    db.BeforeConnect = [](TIBDatabase* d) {
        d->DatabaseName = TestInstallation::instance().databaseFile();
        d->UserName = QStringLiteral("SYSDBA");
        d->Password = TestInstallation::instance().password();
    };
}

QString TestConnection::scalar(const QString& sql, const Params& params)
{
    TIBTransaction tr(&db);
    TIBQuery q(&db, &tr, sql);
    q.reread(params);
    const QString v = q.FieldAt(0, 0);
    tr.Commit();
    return v;
}

QStringList TestConnection::rows(const QString& sql, const Params& params)
{
    TIBTransaction tr(&db);
    TIBQuery q(&db, &tr, sql);
    q.reread(params);
    QStringList out;
    for (int r = 0; r < q.RecordCount(); ++r) {
        QStringList f;
        for (int c = 0; c < q.FieldNames().size(); ++c)
            f << q.FieldAt(r, c);
        out << f.join(QLatin1Char('|'));
    }
    tr.Commit();
    return out;
}

void TestConnection::exec(const QString& sql, const Params& params)
{
    TIBTransaction tr(&db);
    TIBQuery(&db, &tr, sql).write(params);
}

void TestConnection::proc(const QString& name)
{
    TIBTransaction tr(&db);
    TIBStoredProc(&db, &tr, name).execute();
}
