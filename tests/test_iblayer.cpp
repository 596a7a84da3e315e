// The database access layer against a real server: parameters and fields as text, the four
// sequences, reconnecting, cached edits, procedures and events.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include "IBDatabaseInfo.h"
#include "IBEvents.h"
#include "IBQuery.h"
#include "TestDatabase.h"

namespace {

// Fixture whose tests share one real server and its tables LT and LU. Each test has a TIBDatabase
// of its own that takes its connection data from the hook set in SetUp, and starts with both
// tables empty, so no test depends on rows left by another.
class IBLayer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Runs once for the suite, since a second `create table` on the same database would fail.
        // LT has a column for each type whose conversion is checked; LU has a primary key so that
        // a duplicate can make a write fail. `set term` switches the terminator to ^ because the
        // procedure bodies contain semicolons.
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
        // The hook runs at each connect, not once, so a connection that was closed or lost gets
        // the same data again. It writes to the database passed in rather than to `db`, which lets
        // other tests copy it for a second connection.
        db.BeforeConnect = [this](TIBDatabase* d) {
            ++connects;
            d->DatabaseName = TestInstallation::instance().databaseFile();
            d->UserName = QStringLiteral("SYSDBA");
            d->Password = TestInstallation::instance().password();
        };
        // `write()` commits by itself, so the two deletes can share one transaction and leave
        // nothing open. They also make the first connection: `connects` is already above zero when
        // a test body begins.
        TIBTransaction tr(&db);
        TIBQuery(&db, &tr, QStringLiteral("delete from LT")).write();
        TIBQuery(&db, &tr, QStringLiteral("delete from LU")).write();
    }

    // First column of the first row, as text. The statement runs in a transaction of its own, so
    // it sees what other transactions have committed and none of their pending work. That makes it
    // the check for whether a write really took effect.
    QString scalar(const QString& sql)
    {
        TIBTransaction tr(&db);
        TIBQuery q(&db, &tr, sql);
        q.reread();
        return q.FieldAt(0, 0);
    }

    TIBDatabase db;
    // Connects made through the hook, including the one in SetUp; tests compare against a value
    // taken beforehand instead of an absolute count.
    int connects = 0;
};

// Needs no database, hence no fixture. The names come back in upper case, one for each question
// mark and in the same order.
TEST(SplitNamedParameters, LeavesStringsCommentsAndQuotedNamesAlone)
{
    struct Case {
        const char* sql;
        const char* positional;
        QStringList names;
    };
    // A name used twice is listed twice: `:a, :b, :a` gives three question marks and A, B, A, so
    // position i always belongs to name i. The doubled quote in 'it''s :y' does not end the
    // string, and a -- comment ends at the line break, which is why `:d` on the next line is
    // replaced.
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
    // Values full of characters that mean something in SQL or to the parameter splitter: quotes,
    // semicolons, a colon name, a question mark, outer blanks and letters beyond ASCII. They must
    // travel as data and never become part of the statement.
    const QStringList texts = {QStringLiteral("RV Müller's Söhne"), QStringLiteral("x'; drop table LT; --"),
                               QStringLiteral("\"Anführung\" :param ?"), QStringLiteral("  Leerzeichen  "),
                               QStringLiteral("ß€")};
    // The index serves as ID, so `order by ID` returns the rows in the order of the list and they
    // can be compared by position.
    for (int i = 0; i < texts.size(); ++i)
        ins.write({{"id", QString::number(i)}, {"t", texts[i]}});
    TIBQuery q(&db, &tr, QStringLiteral("select T from LT order by ID"));
    q.reread();
    ASSERT_EQ(q.RecordCount(), texts.size());
    // The cursor moves together with i; `reread()` has already placed it on the first row.
    for (int i = 0; i < texts.size(); ++i, q.Next())
        EXPECT_EQ(q.Field(QStringLiteral("T")), texts[i]);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from LT")), QStringLiteral("5"));
}

TEST_F(IBLayer, EmptyTextIsNullForNonTextColumnsButStaysEmptyForText)
{
    TIBTransaction tr(&db);
    TIBQuery ins(&db, &tr, QStringLiteral("insert into LT (ID, T, N, D, NUM, BT) values (1, :t, :n, :d, :num, :bt)"));
    // One row with an empty string for every parameter. Integer, date and numeric columns have no
    // empty value and get null, while the varchar and the text blob keep an empty, non-null value.
    ins.write({{"t", ""}, {"n", ""}, {"d", ""}, {"num", ""}, {"bt", ""}});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from LT where N is null and D is null and NUM is null")), "1");
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from LT where T = ''")), "1");
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from LT where BT is not null")), "1");
}

TEST_F(IBLayer, FieldsReadAsText)
{
    TIBTransaction tr(&db);
    TIBQuery ins(&db, &tr, QStringLiteral("insert into LT (ID, N, D, TS, NUM) values (1, :n, :d, :ts, :num)"));
    // The date goes in once in German and once in ISO form, but both read back in German form. The
    // numeric has two decimals, so -0.5 reads back as -0.50.
    ins.write({{"n", "-42"}, {"d", "17.12.2026"}, {"ts", "2026-12-17 09:05:03"}, {"num", "-0.5"}});
    TIBQuery q(&db, &tr, QStringLiteral("select N, D, TS, NUM, T from LT"));
    q.reread();
    EXPECT_EQ(q.Field("N"), "-42");
    // Field names are found regardless of case.
    EXPECT_EQ(q.Field("d"), "17.12.2026");
    EXPECT_EQ(q.Field("TS"), "17.12.2026 09:05:03");
    EXPECT_EQ(q.Field("NUM"), "-0.50");
    EXPECT_EQ(q.Field("T"), "");
    // T was not set. `Field` gives an empty text for null as well, so only `FieldIsNull` can tell
    // null from an empty string.
    EXPECT_TRUE(q.FieldIsNull("T"));
    EXPECT_THROW(q.Field("NOSUCH"), fb::Error);
}

TEST_F(IBLayer, EmptyResultReadsAsEmptyText)
{
    TIBTransaction tr(&db);
    TIBQuery q(&db, &tr, QStringLiteral("select T, N from LT where ID = :id"));
    // With no current row, a known field reads as empty text instead of raising an error, so
    // callers can show a result without first testing for rows. An unknown field name is still an
    // error, as the previous test shows.
    q.reread({{"id", "12345"}});
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.Field("T"), "");
    EXPECT_EQ(q.Field("N"), "");
}

TEST_F(IBLayer, ReadSequenceFetchesEveryRowAndStartsAtTheFirst)
{
    TIBTransaction tr(&db);
    // `:id` stands twice in the statement and is filled from a single value.
    TIBQuery ins(&db, &tr, QStringLiteral("insert into LT (ID, N) values (:id, :id)"));
    for (int i = 1; i <= 250; ++i)
        ins.write({{"id", QString::number(i)}});
    TIBQuery q(&db, &tr, QStringLiteral("select ID from LT order by ID"));
    q.reread();
    // The full count is known before any `Next()`, so the rows have all been fetched. `RecNo`
    // counts from zero.
    EXPECT_EQ(q.RecordCount(), 250);
    EXPECT_EQ(q.RecNo(), 0);
    EXPECT_EQ(q.Field("ID"), "1");
    // The transaction stays open while the rows are shown ...
    EXPECT_TRUE(tr.InTransaction());
    // ... and shows them as of the re-read.
    TIBTransaction tw(&db);
    // The delete commits through another transaction. The rows already read stay at 250 until the
    // next `reread()`, which then finds none.
    TIBQuery(&db, &tw, QStringLiteral("delete from LT")).write();
    EXPECT_EQ(q.RecordCount(), 250);
    q.reread();
    EXPECT_EQ(q.RecordCount(), 0);
}

TEST_F(IBLayer, FailedWriteKeepsWhatEarlierStepsCommitted)
{
    // Two transactions, so that the failure in the second cannot undo what the first has
    // committed.
    TIBTransaction t1(&db), t2(&db);
    TIBQuery first(&db, &t1, QStringLiteral("insert into LU (ID, T) values (:id, :t)"));
    TIBQuery second(&db, &t2, QStringLiteral("insert into LU (ID, T) values (:id, :t)"));
    first.write({{"id", "1"}, {"t", "eins"}});
    // The first failure is a duplicate primary key, the second a text that does not convert to an
    // integer. Both leave t2 open.
    EXPECT_THROW(second.write({{"id", "1"}, {"t", "doppelt"}}), fb::Error);
    EXPECT_THROW(second.write({{"id", "x"}, {"t", "keine Zahl"}}), fb::Error);
    // The failing component's transaction stays active; its next sequence commits it.
    EXPECT_TRUE(t2.InTransaction());
    second.write({{"id", "2"}, {"t", "zwei"}});
    EXPECT_FALSE(t2.InTransaction());
    // The inner select sorts first, because `list` joins the rows in the order it receives them.
    // Neither failed row appears in the result.
    EXPECT_EQ(scalar(QStringLiteral("select list(T, ',') from (select T from LU order by ID)")), "eins,zwei");
}

// The count of a write is asked for only when read, also after the write's commit; it belongs to
// the statement's last run.
TEST_F(IBLayer, RowsAffectedCountsTheLastRunOfTheStatement)
{
    TIBTransaction tr(&db);
    TIBQuery ins(&db, &tr, QStringLiteral("insert into LU (ID, T) values (:id, :t)"));
    for (int i = 1; i <= 3; ++i)
        ins.write({{"id", QString::number(i)}, {"t", "a"}});
    // One, not three: each run of the same statement replaces the count of the run before.
    EXPECT_EQ(ins.RowsAffected(), 1);

    struct Case {
        const char* sql;
        int rows;
    };
    // The cases build on one another, so their order matters. Of the rows 1, 2 and 3, `ID >= 2`
    // hits two and 99 hits none; row 3 can be deleted once, and the repeat counts 0. Two rows
    // remain for the checks after the loop.
    const Case cases[] = {
        {"update LU set T = 'b' where ID >= 2", 2},
        {"update LU set T = 'c' where ID = 99", 0},
        {"delete from LU where ID = 99", 0},
        {"delete from LU where ID = 3", 1},
        {"delete from LU where ID = 3", 0},
    };
    TIBQuery q(&db, &tr);
    for (const Case& c : cases) {
        q.setSQL(QString::fromLatin1(c.sql));
        q.write();
        // The write has already committed here, so the count below is fetched after the
        // transaction has ended.
        EXPECT_FALSE(tr.InTransaction()) << c.sql;
        EXPECT_EQ(q.RowsAffected(), c.rows) << c.sql;
        EXPECT_EQ(q.RowsAffected(), c.rows) << c.sql << " (read twice)";
    }
    // Before the commit, in the write's own transaction.
    q.setSQL(QStringLiteral("update LU set T = 'd'"));
    // `ExecSQL` runs the statement without committing, unlike `write()`, so the explicit `Commit`
    // below is needed.
    q.ExecSQL();
    EXPECT_EQ(q.RowsAffected(), 2);
    tr.Commit();
    // A read counts its rows; unknown once the statement of an uncounted write is gone.
    q.setSQL(QStringLiteral("select ID from LU"));
    q.reread();
    EXPECT_EQ(q.RowsAffected(), 2);
    // The delete runs, but its count is not asked for before the next `setSQL` replaces the
    // statement. From then on the answer is -1, unknown, rather than a stale or invented number.
    // The last check shows that the delete itself took effect.
    q.setSQL(QStringLiteral("delete from LU"));
    q.write();
    q.setSQL(QStringLiteral("select ID from LU"));
    EXPECT_EQ(q.RowsAffected(), -1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from LU")), "0");
}

TEST_F(IBLayer, ComponentReconnectsThroughBeforeConnectAfterClose)
{
    TIBTransaction tr(&db);
    TIBQuery q(&db, &tr, QStringLiteral("select count(*) from LT"));
    q.reread();
    // Taken after a read, so the connection surely exists and each later connect adds exactly one.
    const int before = connects;
    db.Close();
    EXPECT_FALSE(db.Connected());
    EXPECT_FALSE(tr.InTransaction());
    EXPECT_EQ(q.RecordCount(), 1); // what was read stays shown
    q.reread();
    EXPECT_TRUE(db.Connected());
    EXPECT_EQ(connects, before + 1);
    // Created while connected and run only after the close, so the query must cope with a
    // connection other than the one it was made on.
    TIBQuery w(&db, &tr, QStringLiteral("insert into LT (ID) values (7)"));
    db.Close();
    w.write();
    // Two more than before: one connect for the `reread()`, one for this write.
    EXPECT_EQ(connects, before + 2);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from LT where ID = 7")), "1");
}

TEST_F(IBLayer, UnreachableDatabaseRaisesTheServersMessage)
{
    // A database object of its own, so the failed attach leaves the fixture's connection alone.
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
        // `FAIL` returns from the test instead of throwing, so the catch below cannot mistake it
        // for the expected error.
        FAIL() << "no error";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.text().contains("fehlt.gdb")) << e.text().toStdString();
    }
    EXPECT_FALSE(bad.Connected());
}

// A server that accepts the connection and never answers holds an attach only for the connect
// time-out, and the failure counts as a lost connection.
TEST_F(IBLayer, AServerThatAcceptsAndStaysSilentFailsWithinTheConnectTimeOut)
{
    // Port 0 lets the system choose a free port. The system completes the TCP handshake for a
    // listening socket, so the connection is established, but no code here ever answers on it.
    QTcpServer stumm;
    ASSERT_TRUE(stumm.listen(QHostAddress::LocalHost, 0));
    // Hides the fixture's `db` on purpose: this one has no `BeforeConnect` and gets its connection
    // data directly.
    TIBDatabase db;
    // Bounds the default before the timing checks rely on it: at 0 the lower limit below would be
    // negative and prove nothing.
    ASSERT_GE(db.ConnectTimeout, 1);
    ASSERT_LE(db.ConnectTimeout, 10) << "a few seconds";
    db.DatabaseName = QStringLiteral("127.0.0.1/%1:/irgendwo/velmarextern.gdb").arg(stumm.serverPort());
    db.UserName = QStringLiteral("SYSDBA");
    db.Password = QStringLiteral("x");
    QElapsedTimer uhr;
    uhr.start();
    try {
        db.Open();
        FAIL() << "no error";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.connectionLost()) << e.gdsCode() << " " << e.text().toStdString();
    }
    // With a time-out of 5, for example, the attempt must take between 4.5 and 8 seconds. The
    // lower limit tells a real time-out from a connection refused at once.
    EXPECT_LT(uhr.elapsed(), (db.ConnectTimeout + 3) * 1000);
    EXPECT_GE(uhr.elapsed(), db.ConnectTimeout * 1000 - 500) << "the time-out, not a refusal";
    EXPECT_FALSE(db.Connected());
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
    // `:OLD_ID` is the value as read, `:ID` the edited one. The edit below changes ID 1 to 10, so
    // a condition on `:ID` would look for row 10 and change nothing.
    upd.ModifySQL = QStringLiteral("update LU set T = :T, ID = :ID where ID = :OLD_ID");
    upd.InsertSQL = QStringLiteral("insert into LU (ID, T) values (:ID, :T)");
    upd.DeleteSQL = QStringLiteral("delete from LU where ID = :OLD_ID");
    q.UpdateObject = &upd;
    q.reread();
    // The three kinds of change are made on one result: the first row is modified, `Next()` moves
    // to the second, which is deleted, and a new row is added. Each edit or insert needs its
    // `Post()` before the next step.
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
    // Sends the cached changes and commits them together. 1=alt becomes 10=neu, 2=weg disappears
    // and 3=dazu is new; ID sorts as a number, so 3 comes before 10.
    q.applyAndCommit();
    EXPECT_FALSE(tr.InTransaction());
    EXPECT_EQ(scalar(QStringLiteral("select list(ID || '=' || T, ',') from (select ID, T from LU order by ID)")),
              "3=dazu,10=neu");
}

TEST_F(IBLayer, BinaryBlobRoundTrips)
{
    // 7 and 256 share no factor, so the pattern runs through all 256 byte values, zero included; a
    // zero taken as the end of the text would show. At 100000 bytes the content also exceeds the
    // 65535 bytes one blob segment can hold.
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
    // No input is given, so A goes in as null and the row gets 900 with a null N. `execute()`
    // commits, which `ExecProc()` in the event tests does not.
    p.execute();
    EXPECT_FALSE(tr.InTransaction());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from LT where ID = 900 and N is null")), "1");
}

TEST_F(IBLayer, UnknownParameterNameIsAnError)
{
    TIBTransaction tr(&db);
    TIBQuery q(&db, &tr, QStringLiteral("select * from LT where ID = :id"));
    // A misspelled name must raise an error; otherwise `:id` would stay unset and the query would
    // pass for one that merely found nothing.
    EXPECT_THROW(q.reread({{"idd", "1"}}), fb::Error);
}

TEST_F(IBLayer, EventsArriveOnTheMainThreadAfterCommitOnly)
{
    // The listener has its own connection, so the events have to travel through the server. The
    // copied hook works because it fills in whichever database it is given.
    TIBDatabase other;
    other.BeforeConnect = db.BeforeConnect;
    TIBEvents ev(&other);
    ev.Events = {QStringLiteral("LtEvent"), QStringLiteral("LtOther")};
    QStringList seen;
    ev.OnEventAlert = [&](TIBEvents*, const QString& name, int) {
        // The handler may touch objects of the main thread, so it must be called there and not on
        // a thread of the client library.
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        seen << name;
    };
    ev.RegisterEvents();
    EXPECT_FALSE(ev.Listening()) << "the answer comes through the event loop";
    // The first alert answers the registration; the events below come after it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ev.Listening(); }, 10000)) << "the registration was not answered";

    TIBTransaction tr(&db);
    TIBStoredProc p(&db, &tr, QStringLiteral("LTPOST"));
    // Firebird delivers a posted event only when the posting transaction commits. The wait of 300
    // ms is expected to run out, and it keeps the event loop turning so that an early alert would
    // be seen.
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
    // `mid(1)` drops the alert of the first commit; the two left must be in the order in which
    // they were posted.
    EXPECT_EQ(seen.mid(1), (QStringList{"LtOther", "LtEvent"}));

    ev.UnRegisterEvents();
    EXPECT_FALSE(ev.Listening());
    // Posted and committed after the listener was taken off: the count must stay at 3 although the
    // loop keeps running for 200 ms.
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
    // Waiting for READY keeps the first post from being sent before the other process listens.
    ASSERT_TRUE(listener.waitForReadyRead(5000));
    ASSERT_EQ(listener.readLine().trimmed(), "READY");
    TIBTransaction tr(&db);
    TIBStoredProc p(&db, &tr, QStringLiteral("LTPOST"));
    TIBStoredProc p2(&db, &tr, QStringLiteral("LTPOST2"));
    // Each post waits for its alert: posts that meet one pending registration arrive as one
    // alert with counts, in the listener's order of names rather than in the order posted.
    QByteArray out;
    // Collects output until `out` holds the given number of lines in total, not that many new
    // ones. It gives up quietly after 5 seconds; the comparison at the end then fails and shows
    // what did arrive.
    auto warteAuf = [&](int zeilen) {
        QElapsedTimer t;
        t.start();
        while (out.count('\n') < zeilen && t.elapsed() < 5000) {
            listener.waitForReadyRead(100);
            out += listener.readAll();
        }
    };
    p.execute();
    warteAuf(1);
    p2.execute();
    warteAuf(2);
    p.execute();
    warteAuf(3);
    listener.kill();
    listener.waitForFinished();
    EXPECT_EQ(out, "LtEvent\nLtOther\nLtEvent\n");
}

TEST_F(IBLayer, DatabaseInformationDescribesTheServer)
{
    TIBDatabaseInfo info(&db);
    EXPECT_TRUE(info.EngineVersion().startsWith("3.0")) << info.EngineVersion().toStdString();
    EXPECT_TRUE(info.FirebirdVersion().contains("3.0")) << info.FirebirdVersion().toStdString();
    // On-disk structure 12 is that of Firebird 3.0, so this agrees with the version checks above.
    EXPECT_EQ(info.ODSMajorVersion(), 12);
    EXPECT_EQ(info.PageSize(), 8192);
    EXPECT_EQ(info.DBSQLDialect(), 3);
    EXPECT_GT(info.CurrentMemory(), 0);
    // The transaction counters are those the monitoring tables show.
    const qint64 next = info.NextTransaction();
    // `scalar` starts a transaction of its own and so moves the very counter it reads. The value
    // may therefore lie up to two above `next`, but not below it.
    const qint64 monNext = scalar(QStringLiteral("select MON$NEXT_TRANSACTION from MON$DATABASE")).toLongLong();
    EXPECT_GT(next, 0);
    EXPECT_GE(monNext, next);
    EXPECT_LE(monNext, next + 2);
    EXPECT_GT(info.OldestActive(), 0);
    EXPECT_LE(info.OldestActive(), info.NextTransaction());
}

TEST_F(IBLayer, TextParameterLongerThan65535BytesIsRefusedNotCut)
{
    TIBTransaction tr(&db);
    TIBQuery(&db, &tr, QStringLiteral("insert into LT (ID, T) values (1, 'abcde')")).write();
    // Cut to its length modulo 65536, this value would read "abcde" and match the row.
    const QString lang = QStringLiteral("abcde") + QString(65536, QLatin1Char('x'));
    TIBQuery q(&db, &tr, QStringLiteral("select count(*) from LT where T = :t"));
    try {
        // The value has 5 + 65536 = 65541 characters, and 65541 modulo 65536 is 5.
        q.reread({{"t", lang}});
        FAIL() << "no error, found " << q.FieldAt(0, 0).toStdString();
    } catch (const fb::Error& e) {
        // Code 0 means that the layer itself refused the value before any server error arose. The
        // message names the limit and the parameter, in upper case like all parameter names.
        EXPECT_EQ(e.gdsCode(), 0);
        EXPECT_TRUE(e.text().contains("65535")) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("'T'")) << e.text().toStdString();
    }
    TIBQuery ins(&db, &tr, QStringLiteral("insert into LT (ID, T, BT) values (2, :t, :bt)"));
    // The blob parameter could take the value, but the varchar cannot, so the whole write is
    // refused and no half-filled row appears.
    EXPECT_THROW(ins.write({{"t", lang}, {"bt", lang}}), fb::Error);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from LT")), "1") << "nothing written";
    // A text column of blob type takes it whole.
    ins.write({{"t", "kurz"}, {"bt", lang}});
    EXPECT_EQ(scalar(QStringLiteral("select char_length(BT) from LT where ID = 2")), QString::number(lang.size()));
}

TEST_F(IBLayer, ReadsHoldNoTransactionBackAndAWriteWaitsForALockOnlyForItsTimeOut)
{
    // Each value is read in a transaction of its own, so the second read already raises the
    // counter. The comparison below therefore allows a distance of 3 instead of asking for
    // equality.
    auto zaehler = [this] {
        const QStringList r = QStringList{scalar(QStringLiteral("select MON$OLDEST_ACTIVE from MON$DATABASE")),
                                          scalar(QStringLiteral("select MON$NEXT_TRANSACTION from MON$DATABASE"))};
        return std::make_pair(r[0].toLongLong(), r[1].toLongLong());
    };
    TIBTransaction tr(&db);
    TIBQuery lesen(&db, &tr, QStringLiteral("select count(*) from LT"));
    lesen.reread();
    ASSERT_TRUE(tr.InTransaction()) << "the read stays open, as a grid's does";
    TIBTransaction tw(&db);
    TIBQuery schreiben(&db, &tw, QStringLiteral("insert into LT (ID) values (:id)"));
    // Fifty committed writes while the read stays open. If the read counted as an active
    // transaction, the oldest active number would lag some fifty behind the next one, far beyond
    // the allowance of 3.
    for (int i = 0; i < 50; ++i)
        schreiben.write({{"id", QString::number(i)}});
    const auto [oldest, next] = zaehler();
    EXPECT_GE(oldest, next - 3) << "an open read holds the oldest active transaction back";

    // A row held by an unfinished write: another write gives up after its time-out.
    TIBTransaction halter(&db);
    TIBQuery(&db, &halter, QStringLiteral("insert into LU (ID, T) values (1, 'a')")).write();
    TIBQuery sperre(&db, &halter, QStringLiteral("update LU set T = 'b' where ID = 1"));
    // Run without a commit, so the new version of the row stays pending and blocks any other
    // writer.
    sperre.ExecSQL();
    TIBTransaction wartend(&db);
    wartend.LockTimeout = 1;
    QElapsedTimer t;
    t.start();
    try {
        TIBQuery(&db, &wartend, QStringLiteral("update LU set T = 'c' where ID = 1")).write();
        FAIL() << "written over a held row";
    } catch (const fb::Error& e) {
        // The error must be the server's update conflict and not some other failure that happens
        // to end the wait.
        EXPECT_TRUE(e.text().contains("concurrent")) << e.text().toStdString();
    }
    EXPECT_LT(t.elapsed(), 5000) << "the write waited longer than its time-out";
    // The holder commits first, then the waiting transaction, which its failed write left open, is
    // rolled back. The row ends as b: the refused c left no trace.
    halter.Commit();
    wartend.Rollback();
    EXPECT_EQ(scalar(QStringLiteral("select T from LU where ID = 1")), "b");
}

TEST_F(IBLayer, ASnapshotViewKeepsWhatItReadUntilItsCommitWithoutHoldingATransaction)
{
    TIBTransaction tw(&db);
    TIBQuery(&db, &tw, QStringLiteral("insert into LT (ID, T) values (1, 'alt')")).write();
    TIBTransaction tr(&db);
    // Set before the first read, because it decides how long this transaction's queries keep
    // showing what they read.
    tr.Momentaufnahme = true;
    TIBQuery q(&db, &tr, QStringLiteral("select T from LT where ID = :id"));
    q.reread({{"id", "1"}});
    EXPECT_EQ(q.Field("T"), "alt");
    EXPECT_TRUE(tr.InTransaction()) << "the view stays open until its commit";
    TIBQuery aendern(&db, &tw, QStringLiteral("update LT set T = :t where ID = 1"));
    // Each run commits, so the row ends as 49 while the view still shows alt.
    for (int i = 0; i < 50; ++i)
        aendern.write({{"t", QString::number(i)}});
    TIBDatabaseInfo info(&db);
    const qint64 oldest = info.OldestActive(), next = info.NextTransaction();
    EXPECT_GE(oldest, next - 3) << "the open view holds the oldest active transaction back: " << oldest << " / " << next;

    // Re-opened without a commit, the query shows its view.
    for (int i = 0; i < 2; ++i) {
        // Closing and preparing again do not drop the view; with the same parameter, `Open()`
        // gives back alt although the table now holds 49.
        q.Close();
        q.Prepare();
        q.Open();
        EXPECT_EQ(q.Field("T"), "alt");
        EXPECT_EQ(q.RecordCount(), 1);
    }
    // Other parameters are another read.
    q.Close();
    q.SetParam("id", "2");
    q.Open();
    EXPECT_TRUE(q.IsEmpty());
    // Back to the first parameter, but the read for 2 came between, so the row is read anew and
    // shows 49 instead of alt.
    q.SetParam("id", "1");
    q.Open();
    EXPECT_EQ(q.Field("T"), "49");
    // The commit ends the view: the next read finds the rows as they are now.
    aendern.write({{"t", "neu"}});
    // The parameter has not changed since the last read, so the view holds at 49. Only `reread()`,
    // which commits first, brings neu.
    q.Open();
    EXPECT_EQ(q.Field("T"), "49");
    q.reread({{"id", "1"}});
    EXPECT_EQ(q.Field("T"), "neu");
    EXPECT_GE(info.OldestActive(), info.NextTransaction() - 3);

    // A transaction without the flag reads anew at every opening.
    TIBTransaction rc(&db);
    TIBQuery frisch(&db, &rc, QStringLiteral("select T from LT where ID = 1"));
    // The same steps as above without the flag: closing and opening are enough to see the new
    // value, with no commit in between.
    frisch.reread();
    aendern.write({{"t", "neuer"}});
    frisch.Close();
    frisch.Prepare();
    frisch.Open();
    EXPECT_EQ(frisch.Field("T"), "neuer");
}

TEST_F(IBLayer, AServerThatWasAwayIsReconnectedAndNothingUncommittedPassesAsDone)
{
    // The server is shared by the whole suite, so every kill here is followed by a start;
    // otherwise the following tests would find none.
    auto& inst = TestInstallation::instance();
    TIBTransaction tr(&db);
    TIBQuery ins(&db, &tr, QStringLiteral("insert into LT (ID) values (:id)"));
    ins.write({{"id", "1"}});
    TIBQuery q(&db, &tr, QStringLiteral("select count(*) from LT"));
    q.reread();

    // Restarted while the connection was idle: the next use reconnects without an error.
    inst.killServer();
    inst.startServer();
    const int vorher = connects;
    // Only a finished read hangs on the old connection, so nothing is lost by replacing it
    // silently. The count must rise by exactly one connect.
    q.reread();
    EXPECT_EQ(q.FieldAt(0, 0), "1");
    EXPECT_EQ(connects, vorher + 1);

    // Away while used: one error, then the next use after the restart works.
    inst.killServer();
    try {
        // Row 2 is not repeated after the restart. The caller got an error and must decide for
        // itself, which is why the table then reads 1,3.
        ins.write({{"id", "2"}});
        FAIL() << "written without a server";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.connectionLost()) << e.text().toStdString();
    }
    EXPECT_FALSE(db.Connected());
    inst.startServer();
    ins.write({{"id", "3"}});
    EXPECT_EQ(scalar(QStringLiteral("select list(ID, ',') from (select ID from LT order by ID)")), "1,3");

    // A write not yet committed when the server went: its commit reports the loss.
    TIBTransaction offen(&db);
    // The query object is gone after this line, but the insert lives on in `offen` until the
    // commit.
    TIBQuery(&db, &offen, QStringLiteral("insert into LT (ID) values (4)")).ExecSQL();
    inst.killServer();
    inst.startServer();
    // `q` uses another transaction on the same connection. Reconnecting for it would hide the loss
    // of the pending insert, so it fails until the owner of that insert has been told.
    EXPECT_THROW(q.reread(), fb::Error) << "uncommitted work went with the connection; no silent reconnect";
    EXPECT_TRUE(offen.InTransaction());
    try {
        offen.Commit();
        FAIL() << "a lost write committed";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.connectionLost()) << e.text().toStdString();
    }
    // The failed commit ends the transaction. That clears the way for the next read to reconnect,
    // and it finds rows 1 and 3 but not the lost 4.
    EXPECT_FALSE(offen.InTransaction());
    q.reread();
    EXPECT_EQ(q.FieldAt(0, 0), "2");
}

TEST_F(IBLayer, RowsOfATransactionOpenWhenTheServerWasKilledStayInvisibleAfterASweep)
{
    // A database of its own with a small page cache: the killed transaction's first data page, which
    // the pointer page still marks as swept, goes to disk while the pointer page stays in memory.
    auto& inst = TestInstallation::instance();
    const QString datei = inst.folder() + QStringLiteral("abbruch.gdb");
    QFile::remove(datei);
    runScript(QStringLiteral("scripts/fbserver.sh"), {QStringLiteral("createdb"), inst.folder() + QStringLiteral("firebird"), datei},
              {}, inst.password());
    // One of the installation's own databases, as the setup names them: the repair after a crash checks it.
    runScript(QStringLiteral("scripts/fbserver.sh"), {QStringLiteral("owndb"), inst.folder() + QStringLiteral("firebird"), datei});
    inst.tool(QStringLiteral("gfix"), {QStringLiteral("-buffers"), QStringLiteral("64"), datei});
    // Twenty committed rows, all with ID 1; the system table serves only as a source with enough
    // rows.
    inst.isql(QStringLiteral("create table KT (ID integer, S varchar(40)); commit;\n"
                             "insert into KT select 1, 'fest' from rdb$relations rows 20;"),
              datei);
    // The second sweep marks the page of the committed rows as swept.
    for (int i = 0; i < 2; ++i)
        inst.tool(QStringLiteral("gfix"), {QStringLiteral("-sweep"), datei});

    TIBDatabase abbruch;
    abbruch.DatabaseName = datei;
    abbruch.UserName = QStringLiteral("SYSDBA");
    abbruch.Password = inst.password();
    {
        TIBTransaction offen(&abbruch);
        // One statement inserts 30000 rows, all with ID -1, so they can be told from the committed
        // ones afterwards. `ExecSQL` leaves them uncommitted for the kill.
        TIBQuery(&abbruch, &offen,
                 QStringLiteral("execute block as declare i integer = 0; begin "
                                "while (i < 30000) do begin insert into KT values (-1, 'verloren'); i = i + 1; end end"))
            .ExecSQL();
        inst.killServer();
        inst.startServer();
        EXPECT_THROW(offen.Commit(), fb::Error);
    }
    // The sweep runs over a database holding the remains of a killed transaction. It must not take
    // those rows for committed ones.
    inst.tool(QStringLiteral("gfix"), {QStringLiteral("-sweep"), datei});

    TIBTransaction tr(&abbruch);
    // `nullif(ID, 1)` is null for the committed rows, and `count` skips nulls. The twenty good
    // rows give 20 and 0; a single surviving row with -1 would make it 21 and 1.
    TIBQuery q(&abbruch, &tr, QStringLiteral("select count(*), count(nullif(ID, 1)) from KT"));
    q.reread();
    EXPECT_EQ(q.FieldAt(0, 0).toStdString(), "20");
    EXPECT_EQ(q.FieldAt(0, 1).toStdString(), "0") << "rows of the killed transaction read as committed";
    // The transaction and the connection end before the file is removed, so no attachment still
    // uses it.
    tr.Commit();
    abbruch.Close();
    QFile::remove(datei);
}

TEST_F(IBLayer, EventsAreRegisteredAgainWhenTheServerIsBack)
{
    auto& inst = TestInstallation::instance();
    TIBDatabase other;
    other.BeforeConnect = db.BeforeConnect;
    TIBEvents ev(&other);
    ev.Events = {QStringLiteral("LtEvent")};
    // Short intervals keep the test quick: the loss must be noticed within 3 seconds, and the 1500
    // ms wait below leaves room for about three retries at 400.
    ev.CheckInterval = 100;
    ev.RetryInterval = 400;
    QStringList seen;
    int fehler = 0, wieder = 0;
    ev.OnEventAlert = [&](TIBEvents*, const QString& name, int) { seen << name; };
    ev.OnError = [&](TIBEvents*, const QString&) { ++fehler; };
    ev.OnReconnect = [&](TIBEvents*) { ++wieder; };
    ev.RegisterEvents();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ev.Listening(); }, 10000)) << "the registration was not answered";

    // Nothing uses the listener's connection at this moment, so the loss has to be noticed by its
    // own periodic check.
    inst.killServer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fehler == 1; }, 3000)) << "the loss was not noticed";
    EXPECT_TRUE(ev.Reconnecting());
    QTest::qWait(1500); // several failed attempts
    // The failed retries must not call `OnError` again; a long outage would otherwise flood the
    // user with the same message.
    EXPECT_EQ(fehler, 1) << "reported once";
    EXPECT_EQ(wieder, 0);
    inst.startServer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return wieder == 1; }, 5000)) << "not registered again";
    EXPECT_TRUE(ev.Registered());
    // Being registered again is not enough: a post sent before the server has answered the
    // registration could be missed, so the test waits for `Listening()`.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ev.Listening(); }, 10000)) << "the new registration was not answered";

    TIBTransaction tr(&db);
    // The fixture's own connection was lost as well. It was idle with nothing uncommitted, so this
    // call reconnects it without an error.
    TIBStoredProc(&db, &tr, QStringLiteral("LTPOST")).execute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 1; }, 3000));
    EXPECT_EQ(seen, QStringList{"LtEvent"});
    EXPECT_EQ(fehler, 1);

    ev.UnRegisterEvents();
    inst.killServer();
    inst.startServer();
    // Five check intervals with the loop running, time enough for a check that was still active to
    // notice the restart and report it.
    QTest::qWait(500);
    EXPECT_EQ(fehler, 1) << "an unregistered listener does not watch the server";
}

} // namespace
