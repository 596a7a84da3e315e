// The goal log and the 4-metre shoot-out, opened from a really opened console on a real database:
// shooters from the rosters, the enabled buttons of each mode, the stored rows and their numbering
// after insert, delete and move, the match minute, the dialog's own goal keys, and every score
// change reaching the court's scoreboard row and a listener in another process.
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "ConsoleFixture.h"
#include "DMQuendal.h"
#include "DialogAnswer.h"
#include "DialogRecorder.h"
#include "Dialogs.h"
#include "FormSpielen.h"
#include "FormVierMeter.h"
#include "ScrollDBGrid.h"
#include "TestConnection.h"
#include "TestDatabase.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class VierMeter : public ::testing::Test {
protected:
    // A player whose family name sorts before the others, for the roster order.
    static void SetUpTestSuite() { konsole::einrichten(QStringLiteral("insert into PERSON (PERSON_ID, NAME, VORNAME) values (null, 'Adler', 'Ben'); commit;")); }
    static void TearDownTestSuite() { konsole::abbauen(); }

    void SetUp() override
    {
        SoundVorhanden = false;
        konsole::grundzustand(db);
        db.exec("update OPTIONEN set PROTOKOLLTORE = '1'");
        const konsole::Spiel m = konsole::Spiel::nummer(db, 1);
        wettbewerb = m.wettbewerb;
        spiel = m.spiel;
        team1 = m.team1;
        team2 = m.team2;
        kader(team2, {"Fischer", "Günther"});
    }
    void TearDown() override
    {
        if (konsole)
            konsole->done(mr::Cancel);
        konsole.reset();
    }

    // The roster of a team: the given family names, in this order of insertion.
    void kader(const QString& team, const QStringList& namen)
    {
        db.exec("delete from MANNSCHAFT_PERSON where MANNSCHAFT_ID = :t", {{"t", team}});
        for (const QString& n : namen)
            // Inactive rows count as well: the dialog takes the whole roster.
            db.exec("insert into MANNSCHAFT_PERSON (MANNSCHAFT_ID, PERSON_ID, STAMM, AKTIV) "
                    "select :t, PERSON_ID, 'ja', 'nein' from PERSON where NAME = :n",
                    {{"t", team}, {"n", n}});
    }
    QString person(const char* name) { return db.scalar("select PERSON_ID from PERSON where NAME = :n", {{"n", name}}); }

    // The console of match 1, opened as its first showing opens it.
    void oeffne()
    {
        konsole = konsole::geoeffnet(db, wettbewerb, spiel);
    }

    // Opens the dialog from the console and runs `im` inside it; OK closes it unless `im` did.
    void imDialog(bool vierMeter, const QString& seite, const std::function<void(TFormVierMeter&)>& im)
    {
        bool gelaufen = false;
        answerNextDialog([&](QWidget* w) {
            auto* d = qobject_cast<TFormVierMeter*>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(FormVierMeter, d);
            gelaufen = true;
            im(*d);
            if (d->isVisible())
                d->BitBtnOK->click();
        });
        konsole->ToreProtokollieren(vierMeter, seite);
        EXPECT_TRUE(gelaufen);
        EXPECT_EQ(FormVierMeter, nullptr) << "the dialog is freed";
    }

    QStringList zeilen()
    {
        return db.rows("select REIHENFOLGE, coalesce(PERSON_ID, 'null'), GETROFFEN, MANNSCHAFTEN_ID, ZEIT, ART "
                       "from VIERMETER where SPIEL_ID = :s order by REIHENFOLGE, VIERMETER_ID",
                       {{"s", spiel}});
    }
    // Goals of the scoreboard row, left:right.
    QString anzeige() { return db.rows("select TORELINKS || ':' || TORERECHTS from ANZEIGETORE where FLAECHE = '0'").join(','); }
    QString tore() { return db.rows("select coalesce(TORE1, '') || ':' || coalesce(TORE2, '') from SPIELE where SPIEL_ID = :s", {{"s", spiel}}).join(','); }
    static QString liste(TFormVierMeter& d)
    {
        QStringList r;
        TIBQuery* q = d.IBQVierMeter;
        for (int i = 0; i < q->RecordCount(); ++i)
            r << q->FieldAt(i, q->FieldIndex("REIHENFOLGE")) + "." + q->FieldAt(i, q->FieldIndex("VOLLNAME")) + "." +
                     q->FieldAt(i, q->FieldIndex("GETROFFEN"));
        return r.join(' ');
    }

    TestConnection db;
    QString wettbewerb, spiel, team1, team2;
    std::unique_ptr<TFormSpielen> konsole;
};

TEST_F(VierMeter, MatchMinuteCountsOvertimeAsTheThirdPeriodAndStopsAtItsEnd)
{
    struct Case {
        int spielzeit, mRest;
        const char* halbzeit;
        int minute;
    };
    const Case cases[] = {{7, 7, "1", 0},  {7, 6, "1", 1},  {7, 0, "1", 7},  {7, 4, "2", 10}, {7, 7, "Verlängerung", 14},
                          {7, 0, "Verlängerung", 21}, {7, 9, "1", -2}, {7, -3, "2", 14}, {7, -1, "V", 21}};
    for (const Case& c : cases)
        EXPECT_EQ(TFormVierMeter::Spielminute(c.spielzeit, c.mRest, QString::fromUtf8(c.halbzeit)), c.minute)
            << c.spielzeit << " " << c.mRest << " " << c.halbzeit;

    // Through the console: overtime with 0:10 left stores minute 21.
    oeffne();
    konsole->Verlaengerung->trigger();
    ASSERT_EQ(konsole->STHalbzeit->text(), "Verlängerung");
    konsole->MRest = 0;
    konsole->SRest = 10;
    imDialog(false, "links", [&](TFormVierMeter& d) {
        EXPECT_EQ(d.ZeitTor, "21");
        d.SBTreffer1Links->click();
    });
    EXPECT_EQ(zeilen(), QStringList({"1|" + person("Albrecht") + "|ja|" + team1 + "|21|t"}));
}

TEST_F(VierMeter, ShootersAreTheFirstTwoOfTheWholeRosterByName)
{
    struct Case {
        QStringList kader;
        const char* name1;
        const char* name2;
        const char* erwartet1; // family name of the shooter, empty for none
        const char* erwartet2;
    };
    const Case cases[] = {
        {{"Günther", "Fischer", "Adler"}, "Ben Adler", "Paul Fischer", "Adler", "Fischer"},
        {{"Günther"}, "Felix Günther", "Felix Günther", "Günther", "Günther"},
        {{}, "", "", "", ""},
    };
    konsole::Ereignisse ereignisse({"Tor1", "Spielstart1", "StopZeit1"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kader.join(',').toStdString());
        kader(team2, c.kader);
        db.exec("delete from VIERMETER");
        oeffne();
        ereignisse.neue(db);
        const QString id1 = c.erwartet1[0] ? person(c.erwartet1) : QString();
        const QString id2 = c.erwartet2[0] ? person(c.erwartet2) : QString();
        imDialog(true, "alle", [&](TFormVierMeter& d) {
            EXPECT_EQ(d.STSpieler1MannschaftRechts->text(), QString::fromUtf8(c.name1));
            EXPECT_EQ(d.STSpieler2MannschaftRechts->text(), QString::fromUtf8(c.name2));
            EXPECT_EQ(d.Spieler1Rechts, id1);
            EXPECT_EQ(d.Spieler2Rechts, id2);
            EXPECT_EQ(d.STSpieler1MannschaftLinks->text(), "Jonas Albrecht");
            EXPECT_EQ(d.STSpieler2MannschaftLinks->text(), "Lukas Brenner");
            // The second row's buttons record the second shooter (or the only one, or nobody).
            d.SBTreffer2Rechts->click();
            d.SBDaneben1Rechts->click();
            EXPECT_EQ(d.STSpielstandrechts->text(), "1") << "a hit counts even without a player";
            // Rows without a player are stored but not listed.
            EXPECT_EQ(d.IBQVierMeter->RecordCount(), c.kader.isEmpty() ? 0 : 2);
        });
        // The next number counts the listed rows, so two rows without a player both get 1.
        const bool leer = c.kader.isEmpty();
        EXPECT_EQ(zeilen(), QStringList({"1|" + (leer ? QStringLiteral("null") : id2) + "|ja|" + team2 + "|0|v",
                                         (leer ? "1|null" : "2|" + id1) + "|nein|" + team2 + "|0|v"}));
        EXPECT_EQ(konsole->TRechts, 1);
        EXPECT_EQ(anzeige(), "0:1");
        EXPECT_EQ(ereignisse.neue(db), QStringList({"Tor1"}));
        konsole->done(mr::Cancel);
        konsole.reset();
    }
}

TEST_F(VierMeter, EachModeEnablesItsButtonsAndNamesItsCaption)
{
    struct Case {
        bool vierMeter;
        const char* seite;
        const char* caption;
        bool trefferLinks, trefferRechts, daneben;
    };
    const QString teile = "   ---   Spiel-Nr:  1   ---   Mannschaften:  RV Kelbach I - RSV Grünwalde";
    const Case cases[] = {{true, "alle", "4 Meter Schießen", true, true, true},
                          {false, "links", "Tore Protokollieren", true, false, false},
                          {false, "rechts", "Tore Protokollieren", false, true, false},
                          {false, "", "Tore Protokollieren", true, true, false}};
    oeffne();
    // Sides swapped: the dialog shows the console's sides, the caption the match's team order.
    konsole->Seite->trigger();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.caption) + " " + c.seite);
        imDialog(c.vierMeter, c.seite, [&](TFormVierMeter& d) {
            EXPECT_EQ(d.windowTitle(), QString::fromUtf8(c.caption) + teile);
            EXPECT_EQ(d.VierMeterSchiessen, c.vierMeter ? "ja" : "nein");
            EXPECT_EQ(QList<bool>({d.SBTreffer1Links->isEnabled(), d.SBTreffer2Links->isEnabled()}), QList<bool>(2, c.trefferLinks));
            EXPECT_EQ(QList<bool>({d.SBTreffer1Rechts->isEnabled(), d.SBTreffer2Rechts->isEnabled()}), QList<bool>(2, c.trefferRechts));
            EXPECT_EQ(QList<bool>({d.SBDaneben1Links->isEnabled(), d.SBDaneben2Links->isEnabled(), d.SBDaneben1Rechts->isEnabled(),
                                   d.SBDaneben2Rechts->isEnabled()}),
                      QList<bool>(4, c.daneben));
            EXPECT_EQ(d.STMannschaftlinks->text(), "RSV Grünwalde");
            EXPECT_EQ(d.StMannschaftLinks2->text(), "RSV Grünwalde");
            EXPECT_EQ(d.STMannschaftrechts->text(), "RV Kelbach I");
            EXPECT_EQ(d.MannschaftLinks, team2);
            EXPECT_EQ(d.MannschaftRechts, team1);
            EXPECT_EQ(d.STSpieler1MannschaftLinks->text(), "Paul Fischer");
        });
    }
    // OK without pressing anything left the score and the rows as they were.
    EXPECT_EQ(zeilen(), QStringList());
    EXPECT_EQ(QList<int>({konsole->TLinks, konsole->TRechts}), QList<int>({0, 0}));
}

TEST_F(VierMeter, HitsGoThroughTheConsoleToTheScoreboardAndTheConsoleTakesTheScoreAtOk)
{
    db.exec("update OPTIONEN set BLITZTABELLE = '1'");
    db.exec("update SPIELE set TORE1 = '2', TORE2 = '1' where SPIEL_ID = :s", {{"s", spiel}});
    oeffne();
    konsole::Ereignisse ereignisse({"Tor1", "Spielstart1", "StopZeit1"});
    ereignisse.neue(db);
    imDialog(true, "alle", [&](TFormVierMeter& d) {
        EXPECT_EQ(d.STSpielstandlinks->text() + ":" + d.STSpielstandrechts->text(), "2:1");
        d.SBTreffer1Links->click();
        EXPECT_EQ(anzeige(), "3:1") << "the row follows at once";
        EXPECT_EQ(ereignisse.neue(db), QStringList({"Tor1"}));
        d.SBDaneben2Rechts->click();
        EXPECT_EQ(ereignisse.neue(db), QStringList()) << "a miss leaves the scoreboard alone";
        d.SBTreffer2Links->click();
        d.SBTreffer1Rechts->click();
        EXPECT_EQ(ereignisse.neue(db), QStringList({"Tor1", "Tor1"}));
        EXPECT_EQ(anzeige(), "4:2");
        EXPECT_EQ(d.STSpielstandlinks->text() + ":" + d.STSpielstandrechts->text(), "4:2");
        EXPECT_EQ(QList<int>({konsole->TLinks, konsole->TRechts}), QList<int>({4, 2}));
        // The console's own texts wait for OK.
        EXPECT_EQ(konsole->STSpielstandlinks->text() + ":" + konsole->STSpielstandrechts->text(), "2:1");
        // A shoot-out never writes the match's goals, quick table or not.
        EXPECT_EQ(tore(), "2:1");
        EXPECT_EQ(liste(d), "1.Albrecht, Jonas.ja 2.Günther, Felix.nein 3.Brenner, Lukas.ja 4.Fischer, Paul.ja");
        EXPECT_EQ(d.IBQVierMeter->RecNo(), 0) << "the first row is selected after each attempt";
        // The last button pressed stays down; pressing it again releases it.
        EXPECT_TRUE(d.SBTreffer1Rechts->isChecked());
        EXPECT_FALSE(d.SBTreffer2Links->isChecked());
    });
    EXPECT_EQ(konsole->STSpielstandlinks->text() + ":" + konsole->STSpielstandrechts->text(), "4:2");
    const QString a = person("Albrecht"), b = person("Brenner"), f = person("Fischer"), g = person("Günther");
    EXPECT_EQ(zeilen(), QStringList({"1|" + a + "|ja|" + team1 + "|0|v", "2|" + g + "|nein|" + team2 + "|0|v",
                                     "3|" + b + "|ja|" + team1 + "|0|v", "4|" + f + "|ja|" + team2 + "|0|v"}));
    EXPECT_EQ(ereignisse.neue(db), QStringList());
}

TEST_F(VierMeter, GoalLogHitsWriteTeamOnesGoalsToTore1WithTheQuickTable)
{
    struct Case {
        bool getauscht;
        const char* blitz;
        const char* tore;  // TORE1:TORE2 after a left hit
        const char* zeile; // scoreboard row, left:right
    };
    const Case cases[] = {{false, "1", "1:0", "1:0"}, {true, "1", "0:1", "1:0"}, {true, "0", ":", "1:0"}, {false, "", ":", "1:0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("getauscht %1, BLITZTABELLE '%2'").arg(c.getauscht).arg(c.blitz).toStdString());
        db.exec("update SPIELE set TORE1 = '', TORE2 = ''");
        db.exec("update OPTIONEN set BLITZTABELLE = :b", {{"b", c.blitz}});
        oeffne();
        if (c.getauscht)
            konsole->Seite->trigger();
        imDialog(false, "links", [&](TFormVierMeter& d) { d.SBTreffer1Links->click(); });
        EXPECT_EQ(tore(), c.tore);
        EXPECT_EQ(anzeige(), c.zeile);
        EXPECT_EQ(db.scalar("select MANNSCHAFTEN_ID from VIERMETER"), c.getauscht ? team2 : team1);
        db.exec("delete from VIERMETER");
        konsole->done(mr::Cancel);
        konsole.reset();
    }
}

TEST_F(VierMeter, TheDialogsGoalKeysActOnItWhateverButtonsAreDisabled)
{
    db.exec("update OPTIONEN set BLITZTABELLE = '1'");
    oeffne();
    int konsolenTor = 0;
    QObject::connect(konsole->TorRechts, &QAction::triggered, [&] { ++konsolenTor; });
    QObject::connect(konsole->TorLinksZurueck, &QAction::triggered, [&] { ++konsolenTor; });
    konsole::Ereignisse ereignisse({"Tor1", "Spielstart1", "StopZeit1"});
    ereignisse.neue(db);
    imDialog(false, "links", [&](TFormVierMeter& d) {
        ASSERT_FALSE(d.SBTreffer1Rechts->isEnabled());
        d.activateWindow();
        QApplication::setActiveWindow(&d);
        QTest::keyClick(&d, Qt::Key_F9);
        QTest::keyClick(&d, Qt::Key_F9);
        EXPECT_EQ(d.STSpielstandrechts->text(), "2");
        EXPECT_EQ(konsole->TRechts, 2);
        EXPECT_EQ(anzeige(), "0:2");
        EXPECT_EQ(ereignisse.neue(db), QStringList({"Tor1", "Tor1"}));
        QTest::keyClick(&d, Qt::Key_F9, Qt::ShiftModifier);
        EXPECT_EQ(konsole->TRechts, 1);
        // Taking back at 0 does nothing at all.
        QTest::keyClick(&d, Qt::Key_F5, Qt::ShiftModifier);
        EXPECT_EQ(d.STSpielstandlinks->text(), "0");
        EXPECT_EQ(konsole->TLinks, 0);
        EXPECT_EQ(ereignisse.neue(db), QStringList({"Tor1"}));
        QTest::keyClick(&d, Qt::Key_F5);
        EXPECT_EQ(anzeige(), "1:1");
        // Esc does not end the dialog.
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_TRUE(d.isVisible());
    });
    EXPECT_EQ(konsolenTor, 0) << "the console's own goal commands stayed untouched";
    EXPECT_EQ(konsole->STSpielstandlinks->text() + ":" + konsole->STSpielstandrechts->text(), "1:1");
    // The keys store no row and never write the match's goals.
    EXPECT_EQ(zeilen(), QStringList());
    EXPECT_EQ(tore(), ":");
}

TEST_F(VierMeter, RowsStayNumberedOneToNAfterDeleteAndMoveAcrossBothKinds)
{
    oeffne();
    // Two goal-log rows, then a shoot-out of three attempts: one list, numbered together.
    imDialog(false, "", [&](TFormVierMeter& d) {
        d.SBTreffer1Links->click();
        d.SBTreffer1Rechts->click();
    });
    imDialog(true, "alle", [&](TFormVierMeter& d) {
        EXPECT_EQ(liste(d), "1.Albrecht, Jonas.ja 2.Fischer, Paul.ja");
        d.SBDaneben2Links->click();
        d.SBTreffer2Rechts->click();
        d.SBDaneben1Links->click();
        ASSERT_EQ(liste(d), "1.Albrecht, Jonas.ja 2.Fischer, Paul.ja 3.Brenner, Lukas.nein 4.Günther, Felix.ja "
                            "5.Albrecht, Jonas.nein");
        const QString stand = d.STSpielstandlinks->text() + ":" + d.STSpielstandrechts->text();

        // Up on row 3 swaps rows 2 and 3 and keeps the moved row selected.
        d.DBGridVierMeter->selectRow(2);
        ASSERT_EQ(d.IBQVierMeter->RecNo(), 2);
        d.SBHoch->click();
        EXPECT_EQ(liste(d), "1.Albrecht, Jonas.ja 2.Brenner, Lukas.nein 3.Fischer, Paul.ja 4.Günther, Felix.ja "
                            "5.Albrecht, Jonas.nein");
        EXPECT_EQ(d.IBQVierMeter->RecNo(), 1);
        EXPECT_EQ(d.DBGridVierMeter->currentIndex().row(), 1);
        d.SBDown->click();
        d.SBDown->click();
        EXPECT_EQ(liste(d), "1.Albrecht, Jonas.ja 2.Fischer, Paul.ja 3.Günther, Felix.ja 4.Brenner, Lukas.nein "
                            "5.Albrecht, Jonas.nein");
        EXPECT_EQ(d.IBQVierMeter->RecNo(), 3);
        // Up on the first row and down on the last change nothing.
        const QString vorher = liste(d);
        d.DBGridVierMeter->selectRow(0);
        d.SBHoch->click();
        d.DBGridVierMeter->selectRow(4);
        d.SBDown->click();
        EXPECT_EQ(liste(d), vorher);

        // Delete the second row with Del on the list, answered Yes: the gap closes, the score stays.
        d.DBGridVierMeter->selectRow(1);
        d.DBGridVierMeter->setFocus();
        SeenDialog frage;
        clickInNextDialog("BitBtnJa", &frage);
        QApplication::setActiveWindow(&d);
        QTest::keyClick(d.DBGridVierMeter, Qt::Key_Delete);
        EXPECT_EQ(frage.caption, "Torschütze --- 2 - Fischer, Paul - ja");
        EXPECT_EQ(frage.text, "Wollen Sie diesen 4 Meter wirklich löschen?");
        EXPECT_EQ(liste(d), "1.Albrecht, Jonas.ja 2.Günther, Felix.ja 3.Brenner, Lukas.nein 4.Albrecht, Jonas.nein");
        EXPECT_EQ(d.STSpielstandlinks->text() + ":" + d.STSpielstandrechts->text(), stand);
        // Answered No, nothing goes.
        d.DBGridVierMeter->selectRow(0);
        clickInNextDialog("BitBtnNein");
        d.VierMeterLoeschen->trigger();
        EXPECT_EQ(d.IBQVierMeter->RecordCount(), 4);
        // A later attempt goes to the end of the closed-up list.
        d.SBTreffer1Links->click();
    });
    EXPECT_EQ(db.rows("select REIHENFOLGE || ART || GETROFFEN from VIERMETER where SPIEL_ID = :s order by REIHENFOLGE", {{"s", spiel}}),
              QStringList({"1tja", "2vja", "3vnein", "4vnein", "5vja"}));
    EXPECT_EQ(QList<int>({konsole->TLinks, konsole->TRechts}), QList<int>({2, 2}));
}

TEST_F(VierMeter, DeletingFromAnEmptyListIsAskedAndRefused)
{
    oeffne();
    imDialog(true, "alle", [&](TFormVierMeter& d) {
        SeenDialog frage;
        clickInNextDialog("BitBtnJa", &frage);
        DialogRecorder fehler;
        d.VierMeterLoeschen->trigger();
        EXPECT_EQ(frage.caption, "Torschütze ---  -  - ");
        ASSERT_EQ(fehler.seen.size(), 1);
        EXPECT_EQ(fehler.seen[0].kind, "QMessageBox");
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.IBQVierMeter->RecordCount(), 0);
    });
}

} // namespace
