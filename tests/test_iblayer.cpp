// The database access layer against a real server: parameters and fields as text, the four
// sequences, reconnecting, cached edits, procedures and events.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include "IBDatabaseInfo.h"
#include "IBEvents.h"
#include "IBQuery.h"
#include "TestDatabase.h"

namespace {

class IBLayer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        auto& inst = TestInstallation::instance();
        inst.isql(QStringLiteral(
            "create table LT (ID integer, T varchar(60), N integer, D date, TS timestamp, NUM numeric(9,2), "
            "B blob sub_type 0, BT blob sub_type 1);\n"
            "create table LU (ID integer not null primary key, T varchar(20));\n"
            "set term ^ ;\n"
            "create procedure LTPOST as begin post_event 'LtEvent'; end^\n"
            "create procedure LTPOST2 as begin post_event 'LtOther'; end^\n"
            "create procedure LTIN (A integer) as begin insert into LT (ID, N) values (900, :A); end^\n"
            "set term ; ^\n"));
    }

    void SetUp() override
    {
        db.BeforeConnect = [this](TIBDatabase* d) {
            ++connects;
            d->DatabaseName = TestInstallation::instance().databaseFile();
            d->UserName = QStringLiteral("SYSDBA");
            d->Password = TestInstallation::instance().password();
        };
        TIBTransaction tr(&db);
        TIBQuery(&db, &tr, QStringLiteral("delete from LT")).write();
        TIBQuery(&db, &tr, QStringLiteral("delete from LU")).write();
    }

    QString scalar(const QString& sql)
    {
        TIBTransaction tr(&db);
        TIBQuery q(&db, &tr, sql);
        q.reread();
        return q.FieldAt(0, 0);
    }

    TIBDatabase db;
    int connects = 0;
};

TEST(SplitNamedParameters, LeavesStringsCommentsAndQuotedNamesAlone)
{
    struct Case {
        const char* sql;
        const char* positional;
        QStringList names;
    };
    const Case cases[] = {
        {"select * from T where A = :Wettbewerb", "select * from T where A = ?", {"WETTBEWERB"}},
        {"update T set A = :a, B = :b where C = :a", "update T set A = ?, B = ? where C = ?", {"A", "B", "A"}},
        {"select ':x' from T where N = 'it''s :y' and M = :z", "select ':x' from T where N = 'it''s :y' and M = ?", {"Z"}},
        {"select \"A:B\" from T -- :c\nwhere X = :d /* :e */", "select \"A:B\" from T -- :c\nwhere X = ? /* :e */", {"D"}},
        {"insert into darstellung(name,ausblenden,sichtbar) values(:text,'0','0');",
         "insert into darstellung(name,ausblenden,sichtbar) values(?,'0','0');", {"TEXT"}},
    };
    for (const Case& c : cases) {
        const auto [sql, names] = splitNamedParameters(QString::fromUtf8(c.sql));
        EXPECT_EQ(sql.toStdString(), std::string(c.positional));
        EXPECT_EQ(names, c.names) << c.sql;
    }
}

TEST_F(IBLayer, TextRoundTripsUnchangedThroughParameters)
{
    TIBTransaction tr(&db);
    TIBQuery ins(&db, &tr, QStringLiteral("insert into LT (ID, T) values (:id, :t)"));
    const QStringList texts = {QStringLiteral("RV Müller's Söhne"), QStringLiteral("x'; drop table LT; --"),
                               QStringLiteral("\"Anführung\" :param ?"), QStringLiteral("  Leerzeichen  "),
                               QStringLiteral("ß€")};
    for (int i = 0; i < texts.size(); ++i)
        ins.write({{"id", QString::number(i)}, {"t", texts[i]}});
    TIBQuery q(&db, &tr, QStringLiteral("select T from LT order by ID"));
    q.reread();
    ASSERT_EQ(q.RecordCount(), texts.size());
    for (int i = 0; i < texts.size(); ++i, q.Next())
        EXPECT_EQ(q.Field(QStringLiteral("T")), texts[i]);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from LT")), QStringLiteral("5"));
}

TEST_F(IBLayer, EmptyTextIsNullForNonTextColumnsButStaysEmptyForText)
{
    TIBTransaction tr(&db);
    TIBQuery ins(&db, &tr, QStringLiteral("insert into LT (ID, T, N, D, NUM, BT) values (1, :t, :n, :d, :num, :bt)"));
    ins.write({{"t", ""}, {"n", ""}, {"d", ""}, {"num", ""}, {"bt", ""}});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from LT where N is null and D is null and NUM is null")), "1");
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from LT where T = ''")), "1");
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from LT where BT is not null")), "1");
}

TEST_F(IBLayer, FieldsReadAsText)
{
    TIBTransaction tr(&db);
    TIBQuery ins(&db, &tr, QStringLiteral("insert into LT (ID, N, D, TS, NUM) values (1, :n, :d, :ts, :num)"));
    ins.write({{"n", "-42"}, {"d", "17.12.2026"}, {"ts", "2026-12-17 09:05:03"}, {"num", "-0.5"}});
    TIBQuery q(&db, &tr, QStringLiteral("select N, D, TS, NUM, T from LT"));
    q.reread();
    EXPECT_EQ(q.Field("N"), "-42");
    EXPECT_EQ(q.Field("d"), "17.12.2026");
    EXPECT_EQ(q.Field("TS"), "17.12.2026 09:05:03");
    EXPECT_EQ(q.Field("NUM"), "-0.50");
    EXPECT_EQ(q.Field("T"), "");
    EXPECT_TRUE(q.FieldIsNull("T"));
    EXPECT_THROW(q.Field("NOSUCH"), fb::Error);
}

TEST_F(IBLayer, EmptyResultReadsAsEmptyText)
{
    TIBTransaction tr(&db);
    TIBQuery q(&db, &tr, QStringLiteral("select T, N from LT where ID = :id"));
    q.reread({{"id", "12345"}});
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.Field("T"), "");
    EXPECT_EQ(q.Field("N"), "");
}

TEST_F(IBLayer, ReadSequenceFetchesEveryRowAndStartsAtTheFirst)
{
    TIBTransaction tr(&db);
    TIBQuery ins(&db, &tr, QStringLiteral("insert into LT (ID, N) values (:id, :id)"));
    for (int i = 1; i <= 250; ++i)
        ins.write({{"id", QString::number(i)}});
    TIBQuery q(&db, &tr, QStringLiteral("select ID from LT order by ID"));
    q.reread();
    EXPECT_EQ(q.RecordCount(), 250);
    EXPECT_EQ(q.RecNo(), 0);
    EXPECT_EQ(q.Field("ID"), "1");
    // The transaction stays open while the rows are shown ...
    EXPECT_TRUE(tr.InTransaction());
    // ... and shows them as of the re-read.
    TIBTransaction tw(&db);
    TIBQuery(&db, &tw, QStringLiteral("delete from LT")).write();
    EXPECT_EQ(q.RecordCount(), 250);
    q.reread();
    EXPECT_EQ(q.RecordCount(), 0);
}

TEST_F(IBLayer, FailedWriteKeepsWhatEarlierStepsCommitted)
{
    TIBTransaction t1(&db), t2(&db);
    TIBQuery first(&db, &t1, QStringLiteral("insert into LU (ID, T) values (:id, :t)"));
    TIBQuery second(&db, &t2, QStringLiteral("insert into LU (ID, T) values (:id, :t)"));
    first.write({{"id", "1"}, {"t", "eins"}});
    EXPECT_THROW(second.write({{"id", "1"}, {"t", "doppelt"}}), fb::Error);
    EXPECT_THROW(second.write({{"id", "x"}, {"t", "keine Zahl"}}), fb::Error);
    // The failing component's transaction stays active; its next sequence commits it.
    EXPECT_TRUE(t2.InTransaction());
    second.write({{"id", "2"}, {"t", "zwei"}});
    EXPECT_FALSE(t2.InTransaction());
    EXPECT_EQ(scalar(QStringLiteral("select list(T, ',') from (select T from LU order by ID)")), "eins,zwei");
}

TEST_F(IBLayer, ComponentReconnectsThroughBeforeConnectAfterClose)
{
    TIBTransaction tr(&db);
    TIBQuery q(&db, &tr, QStringLiteral("select count(*) from LT"));
    q.reread();
    const int before = connects;
    db.Close();
    EXPECT_FALSE(db.Connected());
    EXPECT_FALSE(tr.InTransaction());
    EXPECT_EQ(q.RecordCount(), 1); // what was read stays shown
    q.reread();
    EXPECT_TRUE(db.Connected());
    EXPECT_EQ(connects, before + 1);
    TIBQuery w(&db, &tr, QStringLiteral("insert into LT (ID) values (7)"));
    db.Close();
    w.write();
    EXPECT_EQ(connects, before + 2);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from LT where ID = 7")), "1");
}

TEST_F(IBLayer, UnreachableDatabaseRaisesTheServersMessage)
{
    TIBDatabase bad;
    bad.BeforeConnect = [](TIBDatabase* d) {
        d->DatabaseName = TestInstallation::instance().folder() + "fehlt.gdb";
        d->UserName = "SYSDBA";
        d->Password = TestInstallation::instance().password();
    };
    TIBTransaction tr(&bad);
    TIBQuery q(&bad, &tr, QStringLiteral("select 1 from rdb$database"));
    try {
        q.reread();
        FAIL() << "no error";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.text().contains("fehlt.gdb")) << e.text().toStdString();
    }
    EXPECT_FALSE(bad.Connected());
}

TEST_F(IBLayer, CachedEditAppliesModifyInsertAndDeleteThenCommits)
{
    TIBTransaction tw(&db);
    TIBQuery ins(&db, &tw, QStringLiteral("insert into LU (ID, T) values (:id, :t)"));
    ins.write({{"id", "1"}, {"t", "alt"}});
    ins.write({{"id", "2"}, {"t", "weg"}});

    TIBTransaction tr(&db);
    TIBQuery q(&db, &tr, QStringLiteral("select ID, T from LU order by ID"));
    TIBUpdateSQL upd;
    upd.ModifySQL = QStringLiteral("update LU set T = :T, ID = :ID where ID = :OLD_ID");
    upd.InsertSQL = QStringLiteral("insert into LU (ID, T) values (:ID, :T)");
    upd.DeleteSQL = QStringLiteral("delete from LU where ID = :OLD_ID");
    q.UpdateObject = &upd;
    q.reread();
    q.Edit();
    q.SetField("T", "neu");
    q.SetField("ID", "10");
    q.Post();
    q.Next();
    q.Delete();
    q.Insert();
    q.SetField("ID", "3");
    q.SetField("T", "dazu");
    q.Post();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from LU where T = 'neu'")), "0"); // nothing before apply
    q.applyAndCommit();
    EXPECT_FALSE(tr.InTransaction());
    EXPECT_EQ(scalar(QStringLiteral("select list(ID || '=' || T, ',') from (select ID, T from LU order by ID)")),
              "3=dazu,10=neu");
}

TEST_F(IBLayer, BinaryBlobRoundTrips)
{
    QByteArray bytes(100000, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    TIBTransaction tr(&db);
    TIBQuery ins(&db, &tr, QStringLiteral("insert into LT (ID, B) values (1, :b)"));
    ins.SetParamBytes("b", bytes);
    ins.write();
    TIBQuery q(&db, &tr, QStringLiteral("select B from LT"));
    q.reread();
    EXPECT_EQ(q.FieldBytes("B"), bytes);
}

TEST_F(IBLayer, StoredProcedureRunsWithNullInputsAndCommits)
{
    TIBTransaction tr(&db);
    TIBStoredProc p(&db, &tr, QStringLiteral("LTIN"));
    p.execute();
    EXPECT_FALSE(tr.InTransaction());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from LT where ID = 900 and N is null")), "1");
}

TEST_F(IBLayer, UnknownParameterNameIsAnError)
{
    TIBTransaction tr(&db);
    TIBQuery q(&db, &tr, QStringLiteral("select * from LT where ID = :id"));
    EXPECT_THROW(q.reread({{"idd", "1"}}), fb::Error);
}

TEST_F(IBLayer, EventsArriveOnTheMainThreadAfterCommitOnly)
{
    TIBDatabase other;
    other.BeforeConnect = db.BeforeConnect;
    TIBEvents ev(&other);
    ev.Events = {QStringLiteral("LtEvent"), QStringLiteral("LtOther")};
    QStringList seen;
    ev.OnEventAlert = [&](TIBEvents*, const QString& name, int) {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        seen << name;
    };
    ev.RegisterEvents();
    QTest::qWait(200); // the registration answer

    TIBTransaction tr(&db);
    TIBStoredProc p(&db, &tr, QStringLiteral("LTPOST"));
    p.ExecProc(); // not committed yet
    EXPECT_FALSE(QTest::qWaitFor([&] { return !seen.isEmpty(); }, 300));
    EXPECT_TRUE(seen.isEmpty());
    tr.Commit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen, QStringList{"LtEvent"});

    TIBStoredProc p2(&db, &tr, QStringLiteral("LTPOST2"));
    p2.execute();
    p.execute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen.mid(1), (QStringList{"LtOther", "LtEvent"}));

    ev.UnRegisterEvents();
    p.execute();
    QTest::qWait(200);
    EXPECT_EQ(seen.size(), 3);
}

TEST_F(IBLayer, EventsReachAListenerInAnotherProcess)
{
    QProcess listener;
    listener.start(QCoreApplication::applicationDirPath() + "/support/event_listener",
                   {TestInstallation::instance().databaseFile(), "SYSDBA", TestInstallation::instance().password(),
                    "LtEvent", "LtOther"});
    ASSERT_TRUE(listener.waitForReadyRead(5000));
    ASSERT_EQ(listener.readLine().trimmed(), "READY");
    TIBTransaction tr(&db);
    TIBStoredProc p(&db, &tr, QStringLiteral("LTPOST"));
    TIBStoredProc p2(&db, &tr, QStringLiteral("LTPOST2"));
    p.execute();
    p2.execute();
    p.execute();
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (out.count('\n') < 3 && t.elapsed() < 5000) {
        listener.waitForReadyRead(100);
        out += listener.readAll();
    }
    listener.kill();
    listener.waitForFinished();
    EXPECT_EQ(out, "LtEvent\nLtOther\nLtEvent\n");
}

TEST_F(IBLayer, DatabaseInformationDescribesTheServer)
{
    TIBDatabaseInfo info(&db);
    EXPECT_TRUE(info.EngineVersion().startsWith("3.0")) << info.EngineVersion().toStdString();
    EXPECT_TRUE(info.FirebirdVersion().contains("3.0")) << info.FirebirdVersion().toStdString();
    EXPECT_EQ(info.ODSMajorVersion(), 12);
    EXPECT_EQ(info.PageSize(), 8192);
    EXPECT_EQ(info.DBSQLDialect(), 3);
    EXPECT_GT(info.CurrentMemory(), 0);
}

} // namespace
