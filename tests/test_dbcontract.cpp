// What the local database itself must do: keys, display names, events after commit, standings,
// master data, and deletes that nothing blocks.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

#include "ListenerProcess.h"
#include "TestConnection.h"
#include "TestDatabase.h"
#include "VersionInfo.h"

namespace {

// Tests against one shared database: SetUpTestSuite asks for the installation before gtest builds
// a fixture, so the member c can connect as soon as it is constructed. Each test gets a new
// fixture and thus a new connection, but rows outlive both. The tests here therefore delete what
// they insert, while Standings, which inherits all of this, empties its tables in SetUp instead.
class DbContract : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestInstallation::instance(); }
    TestConnection c;
};

// Each table gets two rows, one with the key passed as null and one with the key column left out.
// The database has to fill in both, and the two values must differ.
TEST_F(DbContract, KeysAreGeneratedAlsoForAnExplicitNull)
{
    struct Case {
        const char* table;
        const char* key;
        const char* insertNull;
        const char* insertWithout;
    };
    const Case cases[] = {
        {"ANZEIGETORE", "ANZEIGETORE_ID", "insert into ANZEIGETORE (ANZEIGETORE_ID, FLAECHE) values (null, 'k')",
         "insert into ANZEIGETORE (FLAECHE) values ('k')"},
        {"KARTEVERGEBEN", "KARTEVERGEBEN_ID", "insert into KARTEVERGEBEN (KARTEVERGEBEN_ID, SPIEL_ID) values (null, -7)",
         "insert into KARTEVERGEBEN (SPIEL_ID) values (-7)"},
        {"SPIELE", "SPIEL_ID", "insert into SPIELE (SPIEL_ID, SPIELNAME) values (null, 'k')",
         "insert into SPIELE (SPIELNAME) values ('k')"},
        {"DARSTELLUNG", "DARSTELLUNG_ID", "insert into darstellung(name,ausblenden,sichtbar) values('k','0','0')",
         "insert into DARSTELLUNG (DARSTELLUNG_ID, NAME) values (null, 'k')"},
    };
    for (const Case& k : cases) {
        c.exec(QString::fromLatin1(k.insertNull));
        c.exec(QString::fromLatin1(k.insertWithout));
        QStringList ids = c.rows(QStringLiteral("select %1 from %2 order by %1").arg(k.key, k.table));
        // At least two rather than exactly two, because the table may already hold rows. A failure
        // here leaves the test before the delete below.
        ASSERT_GE(ids.size(), 2) << k.table;
        // removeDuplicates returns how many entries it took out, so 0 means that all keys were
        // distinct.
        EXPECT_EQ(ids.removeDuplicates(), 0) << k.table;
        // A key left null would not show up as a duplicate when it occurs once, hence the separate
        // look at each value.
        for (const QString& id : ids)
            EXPECT_FALSE(id.isEmpty()) << k.table;
        c.exec(QStringLiteral("delete from %1").arg(k.table));
    }
}

TEST_F(DbContract, PersonDisplayNamesComeFromTheDatabase)
{
    c.exec(QStringLiteral("insert into PERSON (NAME, VORNAME) values (:n, :v)"), {{"n", "Müller"}, {"v", "Jörg"}});
    // rows() gives one string per record with the columns joined by "|", so both display names are
    // compared in one go, umlauts included.
    const QStringList r = c.rows(QStringLiteral("select VOLLNAME, VOLLNAME2 from PERSON where NAME = 'Müller'"));
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0], "Müller, Jörg|Jörg Müller");
    // The programs never write them.
    EXPECT_THROW(c.exec(QStringLiteral("update PERSON set VOLLNAME = 'x'")), fb::Error);
    c.exec(QStringLiteral("delete from PERSON"));
}

TEST_F(DbContract, EmptyTextForANumberColumnIsStoredAsNull)
{
    // All three parameters are bound as empty text. The two number columns must end up null, while
    // TORE1 is a text column and keeps the empty string. The count below is 1 only if one row
    // meets all of these conditions together.
    c.exec(QStringLiteral("insert into SPIELE (SPIELNAME, MANNSCHAFT1_ID, REIHENFOLGE, TORE1) values ('leer', :m, :r, :t)"),
           {{"m", ""}, {"r", ""}, {"t", ""}});
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from SPIELE where SPIELNAME = 'leer' and MANNSCHAFT1_ID is null "
                                      "and REIHENFOLGE is null and TORE1 = ''")),
              "1");
    c.exec(QStringLiteral("delete from SPIELE"));
}

TEST_F(DbContract, MasterDataIsThereAndTheVersionRowMatchesTheProgram)
{
    // The row names the database version the program expects, so it is compared with the short
    // version read from the program file itself and not with a literal that would need changing at
    // each release.
    EXPECT_EQ(c.scalar(QStringLiteral("select DATENBANK from SOFTWAREVERSION where APPLICATION = 'quendal'")),
              DateiVersionKurz(ProgramFile()));
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from OPTIONEN")), "1");
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from KOMMISSAER where KOMMISSAER_ID = 2")), "1");
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from LV where LV_ID = 1")), "1");
    EXPECT_NE(c.scalar(QStringLiteral("select count(*) from KARTETYP")), "0");
    EXPECT_NE(c.scalar(QStringLiteral("select count(*) from KARTEGRUND")), "0");
    // min() over an empty table, or over nothing but nulls, is null and reads as empty text. A
    // value here shows that at least one discipline has a playing time.
    EXPECT_FALSE(c.scalar(QStringLiteral("select min(SPIELZEIT) from DISZIPLIN")).isEmpty());
}

TEST_F(DbContract, EachProcedurePostsItsEventToAnotherProcessOnlyAfterCommit)
{
    const QStringList events = {"Spielstart1", "Tor1", "Spielende1", "StartZeit1", "StopZeit1", "TabelleSpiel1"};
    // Created before the first call, so that it is already listening when the first commit posts
    // its event.
    ListenerProcess listener(events);
    struct Case {
        const char* procedure;
        const char* event;
    };
    const Case cases[] = {{"TOR1", "Tor1"},           {"SPIELSTART1", "Spielstart1"}, {"STARTZEIT1", "StartZeit1"},
                          {"STOPZEIT1", "StopZeit1"}, {"SPIELENDE1", "Spielende1"},   {"TABELLESPIEL1", "TabelleSpiel1"}};
    // The list grows by one event per round and is compared as a whole, so a missing, repeated or
    // misplaced event fails the test. Its order is that of the commits, not that of the names in
    // events.
    QStringList expected;
    for (const Case& k : cases) {
        TIBTransaction tr(&c.db);
        TIBStoredProc p(&c.db, &tr, QString::fromLatin1(k.procedure));
        p.ExecProc();
        // Between ExecProc and Commit the listener may have seen the events of earlier rounds and
        // nothing more. In the second round, for instance, that is still just Tor1, and
        // Spielstart1 joins it after the commit.
        EXPECT_EQ(listener.received(150), expected) << k.procedure << " posted before the commit";
        tr.Commit();
        expected << QString::fromLatin1(k.event);
        EXPECT_EQ(listener.waitFor(int(expected.size())), expected) << k.procedure;
    }
    // A rolled-back call posts nothing.
    TIBTransaction tr(&c.db);
    TIBStoredProc(&c.db, &tr, QStringLiteral("TOR1")).ExecProc();
    tr.Rollback();
    // The list still has the six events of the loop. A seventh entry, a second Tor1, would mean
    // that the rolled-back call had posted.
    EXPECT_EQ(listener.received(300), expected);
}

// A competition of three teams; results are texts as the console writes them.
class Standings : public DbContract {
protected:
    // The order matters: the teams need the competition's id, match() looks the teams up by name,
    // and the ANZEIGE row tells the procedures which competition to compute for area '0'. The
    // tables are emptied first because rows of an earlier test would turn up in the standings or
    // make the lookups by name ambiguous.
    void SetUp() override
    {
        c.exec(QStringLiteral("delete from SPIELE"));
        c.exec(QStringLiteral("delete from MANNSCHAFTEN"));
        c.exec(QStringLiteral("delete from WETTBEWERB"));
        c.exec(QStringLiteral("delete from ANZEIGE"));
        c.exec(QStringLiteral("insert into WETTBEWERB (WETTBEWERBSNAME, ART) values ('Tabellentest', 'Turnier')"));
        // The database generates the id, so it is read back by name. The tests append it to their
        // expected rows.
        wettb = c.scalar(QStringLiteral("select ID from WETTBEWERB where WETTBEWERBSNAME = 'Tabellentest'"));
        for (const char* name : {"Alpha", "Beta", "Gamma"})
            c.exec(QStringLiteral("insert into MANNSCHAFTEN (NAME, WETTBEWERB_ID, AUSSERKONKURRENZ) values (:n, :w, '0')"),
                   {{"n", QString::fromLatin1(name)}, {"w", wettb}});
        match(1, "Alpha", "Beta");
        match(2, "Beta", "Gamma");
        match(3, "Gamma", "Alpha");
        c.exec(QStringLiteral("insert into ANZEIGE (FLAECHE, ART, WETTBEWERB_ID) values ('0', 'TabelleSpiel', :w)"),
               {{"w", wettb}});
    }
    // Adds an unplayed match with empty goals. Both teams must exist already, since a name that is
    // not found gives a null id instead of an error. Selecting from rdb$database, which holds one
    // row, makes this exactly one insert while still allowing the subselects.
    void match(int nr, const char* a, const char* b)
    {
        c.exec(QStringLiteral("insert into SPIELE (WETTBEWERB_ID, REIHENFOLGE, MANNSCHAFT1, MANNSCHAFT2, MANNSCHAFT1_ID, "
                              "MANNSCHAFT2_ID, TORE1, TORE2, GESPIELT) select :w, :r, :a, :b, "
                              "(select MANNSCHAFTEN_ID from MANNSCHAFTEN where NAME = :a), "
                              "(select MANNSCHAFTEN_ID from MANNSCHAFTEN where NAME = :b), '', '', 'N' from rdb$database"),
               {{"w", wettb}, {"r", QString::number(nr)}, {"a", QString::fromLatin1(a)}, {"b", QString::fromLatin1(b)}});
    }
    // Finds the match by its number alone, without the competition, and changes every row that has
    // this number. That is enough here because SetUp leaves the matches of a single competition.
    void result(int nr, const char* t1, const char* t2)
    {
        c.exec(QStringLiteral("update SPIELE set TORE1 = :t1, TORE2 = :t2 where REIHENFOLGE = :r"),
               {{"t1", QString::fromLatin1(t1)}, {"t2", QString::fromLatin1(t2)}, {"r", QString::number(nr)}});
    }
    // Reads the standings in order of place, one string per team. "Alpha|1|2|0|3|1|2|1|" and the
    // competition id means place 1, points 2:0, goals 3:1, difference 2, one match.
    QStringList table()
    {
        return c.rows(QStringLiteral("select m.NAME, t.PLATZ, t.PUNKTE1, t.PUNKTE2, t.TORE1, t.TORE2, t.TORDIFFERENZ, "
                                     "t.ANZSPIELE, t.WETTBEWERB_ID from TABELLENANZEIGE t "
                                     "join MANNSCHAFTEN m on m.MANNSCHAFTEN_ID = t.MANNSCHAFTEN_ID "
                                     "where t.FLAECHE = '0' order by t.PLATZ"));
    }
    QString wettb;
};

// No match has a result yet, but all three teams must be listed. The six zeros are points, goals,
// difference and number of matches; the place before them is left open.
TEST_F(Standings, TabelleSpielComputesTheRequestedCompetition)
{
    c.proc(QStringLiteral("TABELLESPIEL1"));
    const QStringList t = table();
    ASSERT_EQ(t.size(), 3);
    for (const QString& row : t)
        EXPECT_TRUE(row.endsWith("|0|0|0|0|0|0|" + wettb)) << row.toStdString();
}

TEST_F(Standings, GoalsCommittedBeforeTor1AreCounted)
{
    c.proc(QStringLiteral("TABELLESPIEL1"));
    result(1, "3", "1"); // Alpha beats Beta
    result(2, "2", "2"); // Beta - Gamma draw
    result(3, "*", "*"); // both absent: not counted
    c.proc(QStringLiteral("TOR1"));
    // Alpha has 2:0 points and 3:1 goals from its win. Gamma has 1:1 and 2:2 from the draw. Beta
    // played both matches: 0 + 1 points against 2 + 1, and 1 + 2 goals against 3 + 2, which gives
    // 1:3, 3:5 and -2. Match 3 would have raised the match counts of Alpha and Gamma to 2.
    EXPECT_EQ(table(), (QStringList{"Alpha|1|2|0|3|1|2|1|" + wettb, "Gamma|2|1|1|2|2|0|1|" + wettb,
                                    "Beta|3|1|3|3|5|-2|2|" + wettb}));
    // A later goal is seen by the next procedure that updates the standings.
    result(3, "0", "4"); // Alpha wins at Gamma
    c.proc(QStringLiteral("STOPZEIT1"));
    // The 4:0 win adds two points and turns 3:1 goals into 7:1, difference 6, in two matches. It
    // also shows that STOPZEIT1 recomputes the standings just as TOR1 does.
    EXPECT_EQ(table().first(), "Alpha|1|4|0|7|1|6|2|" + wettb);
}

// Large goals over many matches: a team's totals pass what 32 bits hold, and the procedure still
// runs and posts its event. Ten digits, all the goal column holds, count as well.
TEST_F(Standings, TotalsBeyondThirtyTwoBitsAreCountedAndTheEventIsPosted)
{
    ListenerProcess listener({QStringLiteral("Tor1")});
    // Alpha - Beta 999999:999999 in 4096 matches: one, then doubled twelve times.
    match(4, "Alpha", "Beta");
    // The result has to be entered before the copying, since each copy takes over the goals of the
    // rows that are there.
    result(4, "999999", "999999");
    // Each pass inserts as many rows with number 4 as it finds: 1 becomes 2, then 4, and after
    // twelve passes 2^12 = 4096.
    for (int i = 0; i < 12; ++i)
        c.exec(QStringLiteral("insert into SPIELE (WETTBEWERB_ID, REIHENFOLGE, MANNSCHAFT1_ID, MANNSCHAFT2_ID, TORE1, TORE2) "
                              "select WETTBEWERB_ID, REIHENFOLGE, MANNSCHAFT1_ID, MANNSCHAFT2_ID, TORE1, TORE2 from SPIELE "
                              "where REIHENFOLGE = 4"));
    result(2, "9999999999", "0"); // Beta beats Gamma
    EXPECT_NO_THROW(c.proc(QStringLiteral("TOR1")));
    EXPECT_EQ(listener.waitFor(1), QStringList{QStringLiteral("Tor1")});
    // Alpha and Beta each score 4096 * 999999 = 4095995904 goals in their draws, more than the
    // signed 32-bit limit of 2147483647. Beta adds 9999999999 from match 2 and reaches
    // 14095995903. Its points are 4096 + 2 against 4096, in 4097 matches. Matches 1 and 3 keep
    // their empty goals and do not count.
    EXPECT_EQ(table(), (QStringList{"Beta|1|4098|4096|14095995903|4095995904|9999999999|4097|" + wettb,
                                    "Alpha|2|4096|4096|4095995904|4095995904|0|4096|" + wettb,
                                    "Gamma|3|0|2|0|9999999999|-9999999999|1|" + wettb}));
}

// A database made before the 64-bit totals gets them, and the standings procedure that counts ten
// digits, from the setup; one made before the match list's index gets the index; one whose totals
// an earlier upgrade made 64-bit before it failed gets the procedure; a database that has all of
// it is left alone.
TEST_F(DbContract, TheSetupBringsTheStandingsAndIndexesOfAnOlderDatabaseUpToDate)
{
    auto& inst = TestInstallation::instance();
    const QString root = inst.folder() + QStringLiteral("firebird");
    // Firebird raises a table's format number when its structure is altered, so an unchanged
    // number shows that the upgrade left the table alone.
    const QString format = QStringLiteral("select RDB$FORMAT from RDB$RELATIONS where RDB$RELATION_NAME = 'TABELLENANZEIGE'");
    // The id stands next to the name because an index dropped and created again under the same
    // name would not be noticed by its name.
    const QString indizes = QStringLiteral("select trim(RDB$INDEX_NAME) || '|' || RDB$INDEX_ID from RDB$INDICES order by 1");
    const QString vorher = c.scalar(format);
    const QStringList indizesVorher = c.rows(indizes);
    // The upgrade runs without this connection being open, and the queries after it read the
    // catalogue through a new one.
    c.db.Close();
    const QString ausgabe =
        runScript(QStringLiteral("scripts/fbserver.sh"), {QStringLiteral("upgradedb"), root, inst.databaseFile()}, {}, inst.password());
    EXPECT_EQ(c.scalar(format), vorher) << "nothing altered";
    EXPECT_EQ(c.rows(indizes), indizesVorher) << "no index made anew";
    // Redefining a procedure changes neither the table format nor the indexes, so the script's
    // output is searched for its name instead.
    EXPECT_FALSE(ausgabe.contains(QStringLiteral("TABELLE_AKTUALISIEREN"))) << "procedure defined anew: " << ausgabe.toStdString();
    c.db.Close();

    const QString index = QStringLiteral("create index IX_SPIELE_WB_REIHE on SPIELE (WETTBEWERB_ID, REIHENFOLGE);\n");
    // The older definitions: 32-bit totals; a procedure that computes in 32 bits and counts at most six digits.
    auto alt32 = [](QString& schema, const QString& von, const QString& bis) {
        const qsizetype a = schema.indexOf(von), b = schema.indexOf(bis, a);
        ASSERT_TRUE(a >= 0 && b > a) << von.toStdString();
        schema.replace(a, b - a,
                       schema.mid(a, b - a).replace(QStringLiteral("bigint"), QStringLiteral("integer")).replace(QStringLiteral("{1,10}"), QStringLiteral("{1,6}")));
    };
    struct Fall {
        const char* name;
        bool spalten32;
        bool prozedur32;
    };
    // The setup must judge index, columns and procedure separately. In the third case the columns
    // are already 64-bit, so their type alone cannot tell whether the procedure is still the old
    // one.
    for (const Fall& fall : {Fall{"ohne Index", false, false}, Fall{"32-Bit-Summen, ohne Index", true, true},
                             Fall{"64-Bit-Summen, alte Prozedur, ohne Index", false, true}}) {
        SCOPED_TRACE(fall.name);
        QTemporaryDir ordner;
        const QString alt = ordner.filePath(QStringLiteral("alt.gdb"));
        QString schema = TestInstallation::dbScript(QStringLiteral("schema.sql"));
        // Without this check a reworded index statement would make remove() do nothing, and the
        // test would pass on a database that had the index all along.
        ASSERT_TRUE(schema.contains(index));
        schema.remove(index);
        if (fall.spalten32)
            alt32(schema, QStringLiteral("create table TABELLENANZEIGE"), QStringLiteral(");"));
        if (fall.prozedur32)
            alt32(schema, QStringLiteral("create procedure TABELLE_AKTUALISIEREN"), QStringLiteral("\nend^"));
        inst.isql(QStringLiteral("create database '%1' page_size 8192;\ncommit;\n").arg(alt) + schema);
        runScript(QStringLiteral("scripts/fbserver.sh"), {QStringLiteral("upgradedb"), root, alt}, {}, inst.password());

        TestConnection a;
        a.db.Close();
        // The connection is closed first because the new handler takes effect at the next connect,
        // which then goes to the upgraded file instead of the shared test database. The handler
        // refers to alt, which is declared earlier and so outlives a.
        a.db.BeforeConnect = [&](TIBDatabase* d) {
            d->DatabaseName = alt;
            d->UserName = QStringLiteral("SYSDBA");
            d->Password = inst.password();
        };
        // The order of the segments matters as well as their names, as an index serves a lookup by
        // its leading column. "is distinct from 1" also accepts null, which these flags may hold;
        // "<> 1" would drop such rows.
        EXPECT_EQ(a.rows(QStringLiteral("select trim(s.RDB$FIELD_NAME) from RDB$INDICES i join RDB$INDEX_SEGMENTS s "
                                        "on s.RDB$INDEX_NAME = i.RDB$INDEX_NAME where i.RDB$INDEX_NAME = 'IX_SPIELE_WB_REIHE' "
                                        "and i.RDB$RELATION_NAME = 'SPIELE' and i.RDB$UNIQUE_FLAG is distinct from 1 "
                                        "and i.RDB$INDEX_INACTIVE is distinct from 1 order by s.RDB$FIELD_POSITION")),
                  (QStringList{QStringLiteral("WETTBEWERB_ID"), QStringLiteral("REIHENFOLGE")}));
        // 16 is Firebird's type code for a 64-bit integer. With distinct, a single column still at
        // 32 bits would add a second line to the answer.
        EXPECT_EQ(a.rows(QStringLiteral("select distinct f.RDB$FIELD_TYPE from RDB$RELATION_FIELDS r join RDB$FIELDS f "
                                        "on f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE where r.RDB$RELATION_NAME = 'TABELLENANZEIGE' "
                                        "and r.RDB$FIELD_NAME in ('PUNKTE1', 'PUNKTE2', 'TORE1', 'TORE2', 'TORDIFFERENZ', 'ANZSPIELE')")),
                  QStringList{QStringLiteral("16")});
        if (!fall.spalten32) {
            // A newly created table starts at format 1, so 1 after the upgrade means that no alter
            // was run on it.
            EXPECT_EQ(a.scalar(format), QStringLiteral("1")) << "the table is not altered when its totals are 64-bit";
        }
        a.exec(QStringLiteral("insert into WETTBEWERB (ID, WETTBEWERBSNAME) values (1, 'Alt')"));
        a.exec(QStringLiteral("insert into MANNSCHAFTEN (MANNSCHAFTEN_ID, NAME, WETTBEWERB_ID) values (1, 'Alpha', 1)"));
        a.exec(QStringLiteral("insert into MANNSCHAFTEN (MANNSCHAFTEN_ID, NAME, WETTBEWERB_ID) values (2, 'Beta', 1)"));
        // Ten digits on purpose: the old procedure counts six at most and would leave this match
        // out. Alpha's 9999999999 in the standings therefore shows that the new one is in place.
        a.exec(QStringLiteral("insert into SPIELE (WETTBEWERB_ID, MANNSCHAFT1_ID, MANNSCHAFT2_ID, TORE1, TORE2) "
                              "values (1, 1, 2, '9999999999', '0')"));
        a.exec(QStringLiteral("insert into ANZEIGE (FLAECHE, ART, WETTBEWERB_ID) values ('0', 'TabelleSpiel', 1)"));
        a.proc(QStringLiteral("TOR1"));
        EXPECT_EQ(a.rows(QStringLiteral("select MANNSCHAFTEN_ID || '|' || TORE1 || '|' || TORDIFFERENZ from TABELLENANZEIGE "
                                        "order by PLATZ")),
                  (QStringList{"1|9999999999|9999999999", "2|0|-9999999999"}));
        a.db.Close();
    }
}

// The upgrade takes a database file of this machine only: a connection string would reach whatever
// database that server holds, and was once passed over without a word. A file that is not there
// has nothing to upgrade.
TEST_F(DbContract, TheUpgradeRefusesAnythingButADatabaseFile)
{
    auto& inst = TestInstallation::instance();
    const QString root = inst.folder() + QStringLiteral("firebird");
    c.db.Close();
    // Three spellings of a server address, with and without a port and as a URL, followed by a
    // path that exists but is a folder.
    for (const QString& ziel : {QStringLiteral("localhost/%1:").arg(inst.port()) + inst.databaseFile(),
                                QStringLiteral("127.0.0.1:") + inst.databaseFile(), QStringLiteral("inet://127.0.0.1/") + inst.databaseFile(),
                                inst.folder() + QStringLiteral("firebird")}) {
        SCOPED_TRACE(ziel.toStdString());
        try {
            runScript(QStringLiteral("scripts/fbserver.sh"), {QStringLiteral("upgradedb"), root, ziel}, {}, inst.password());
            // Reached when the script succeeds. A refusal arrives as an exception from runScript,
            // and its text is checked too, so that a failure for some other reason does not pass
            // as a refusal.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("no database file"))) << e.what();
        }
    }
    const QString fehlt = inst.folder() + QStringLiteral("fehlt.gdb");
    EXPECT_NO_THROW(runScript(QStringLiteral("scripts/fbserver.sh"), {QStringLiteral("upgradedb"), root, fehlt}, {}, inst.password()));
    // A missing file is no error, but the upgrade must not create an empty database in its place
    // either.
    EXPECT_FALSE(QFile::exists(fehlt));
}

TEST_F(DbContract, NoReferenceBlocksTheDeletesOfDatenLoeschen)
{
    auto& inst = TestInstallation::instance();
    inst.isqlFile(QStringLiteral("sample.sql"));
    // Gives each of the two tables one row that points to an existing match, so a foreign key to
    // SPIELE would block the deletes below.
    c.exec(QStringLiteral("insert into KARTEVERGEBEN (SPIEL_ID) select first 1 SPIEL_ID from SPIELE"));
    c.exec(QStringLiteral("insert into VIERMETER (SPIEL_ID) select first 1 SPIEL_ID from SPIELE"));
    for (const char* table : {"WETTBEWERB_SPIELLEITER", "QUENDAL_SPIELLEITER", "SPIELE", "SPIELTAGE", "MANNSCHAFTEN",
                              "WETTBEWERB", "SPIELLEITER_SPIELTAGE", "VEREINE", "QUENDAL", "MANNSCHAFT_PERSON", "PERSON"}) {
        EXPECT_NO_THROW(c.exec(QStringLiteral("delete from %1").arg(QString::fromLatin1(table)))) << table;
        EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(table))), "0") << table;
    }
    // The rows are still there after their match is gone. The deletes thus neither fail on them
    // nor remove them along with the match.
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from KARTEVERGEBEN")), "1");
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from VIERMETER")), "1");
    EXPECT_NE(c.scalar(QStringLiteral("select count(*) from AUSTRAGUNGSORTE")), "0");
    c.exec(QStringLiteral("delete from KARTEVERGEBEN"));
    c.exec(QStringLiteral("delete from VIERMETER"));
    c.exec(QStringLiteral("delete from AUSTRAGUNGSORTE"));
}

} // namespace
