/*
 * Runs SQL for tests against the database of the shared test installation, with a transaction of
 * its own for each call. EinfuegenGesperrt builds on exec() to make inserts into one table fail
 * for as long as it lives, so its TestConnection must outlive it.
 */
#include "TestConnection.h"

#include "TestDatabase.h"

TestConnection::TestConnection()
{
    // The installation is asked for its file and password when this hook runs, not at
    // construction.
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

EinfuegenGesperrt::EinfuegenGesperrt(TestConnection& c, const QString& tabelle, const QString& meldung, std::function<void()> vorher)
    : m_c(c), m_name(QStringLiteral("TEST_SPERRE_") + tabelle), m_vorher(std::move(vorher))
{
    QString text = meldung;
    // The exception comes first because the trigger's body names it. Quotes in the message are
    // doubled: it's goes into the statement as it''s.
    m_c.exec(QStringLiteral("create exception %1 '%2'").arg(m_name, text.replace(u'\'', QStringLiteral("''"))));
    m_c.exec(QStringLiteral("create trigger %1 for %2 before insert as begin exception %1; end").arg(m_name, tabelle));
}

EinfuegenGesperrt::~EinfuegenGesperrt()
{
    // Runs while inserts are still refused.
    if (m_vorher)
        m_vorher();
    // The trigger depends on the exception, so Firebird would refuse to drop them in the other
    // order.
    m_c.exec(QStringLiteral("drop trigger ") + m_name);
    m_c.exec(QStringLiteral("drop exception ") + m_name);
}
