// The cards dialog on the card rows that a really opened console made: up to seven players by
// name, the cached edits saved row by row by their key, reasons and times, the red card of the
// first two rows, Cancel, and a save that fails halfway.
#include <QApplication>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "ConsoleFixture.h"
#include "DMQuendal.h"
#include "DialogAnswer.h"
#include "DialogRecorder.h"
#include "Dialogs.h"
#include "FormKartenVergeben.h"
#include "FormSpielen.h"
#include "TestConnection.h"
#include "TestDatabase.h"

// Drives TFormKartenVergeben with clicks and keystrokes, then reads KARTEVERGEBEN back with SQL,
// so that both the widgets and the stored rows are checked. The tests share one prepared database;
// before each of them the card rows are deleted and a console is opened, which makes them afresh.
// A test hands a lambda to zeige, which sets team and match, runs the lambda inside the modal loop
// and returns the dialog's result. karte and namen condense a stored row and the displayed rows
// into short strings for comparison. Changes to tables that SetUp does not reset outlive a test
// and must be undone there.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Seven more active players for RSV Grünwalde, two of whom sort after the sample's two; and a
// database that refuses one time text, so that a save can fail halfway.
const char* kDaten = R"(
insert into PERSON (PERSON_ID, NAME, VORNAME) values (null, 'Zahn', 'Uwe');
insert into PERSON (PERSON_ID, NAME, VORNAME) values (null, 'Abel', 'Kai');
insert into PERSON (PERSON_ID, NAME, VORNAME) values (null, 'Yilmaz', 'Can');
insert into PERSON (PERSON_ID, NAME, VORNAME) values (null, 'Bauer', 'Tom');
insert into PERSON (PERSON_ID, NAME, VORNAME) values (null, 'Engel', 'Leo');
insert into PERSON (PERSON_ID, NAME, VORNAME) values (null, 'Cramer', 'Jan');
insert into PERSON (PERSON_ID, NAME, VORNAME) values (null, 'Dietz', 'Ole');
insert into MANNSCHAFT_PERSON (MANNSCHAFT_PERSON_ID, MANNSCHAFT_ID, PERSON_ID, STAMM, AKTIV)
  select null, M.MANNSCHAFTEN_ID, P.PERSON_ID, 'ja', 'ja' from MANNSCHAFTEN M, PERSON P
  where M.NAME = 'RSV Grünwalde' and P.NAME in ('Zahn', 'Abel', 'Yilmaz', 'Bauer', 'Engel', 'Cramer', 'Dietz');
create exception ZEIT_ABGELEHNT 'Zeit abgelehnt';
set term ^ ;
create trigger KARTE_ABLEHNEN for KARTEVERGEBEN before update as
begin
  if (new.ZEITROT = 'xx') then exception ZEIT_ABGELEHNT;
end^
set term ; ^
commit;
)";

class Karten : public ::testing::Test {
protected:
    static void SetUpTestSuite() { konsole::einrichten(QString::fromUtf8(kDaten)); }
    static void TearDownTestSuite() { konsole::abbauen(); }

    void SetUp() override
    {
        SoundVorhanden = false;
        // The old card rows must go before the console opens, since the count below and the "---"
        // expectations rely on rows that no earlier test has saved.
        db.exec("delete from KARTEVERGEBEN");
        db.exec("update SPIELE set GESPIELT = 'N'");
        db.exec("update QUENDAL set LIVEUPLOAD = '0'");
        wettbewerb = db.scalar("select ID from WETTBEWERB");
        spiel = db.scalar("select SPIEL_ID from SPIELE where REIHENFOLGE = 1");
        // The console's opening makes the card rows: 2 for RV Kelbach I, 9 for RSV Grünwalde.
        konsole = konsole::geoeffnet(db, wettbewerb, spiel);
        // The 9 are the sample's Fischer and Günther plus the seven players of kDaten. A failure
        // here skips the test body, but TearDown still runs.
        ASSERT_EQ(db.scalar("select count(*) from KARTEVERGEBEN where SPIEL_ID = :s", {{"s", spiel}}), "11");
    }
    void TearDown() override
    {
        // Ends the console as a dialog before it is destroyed; the tests themselves never close
        // it.
        konsole->done(mr::Cancel);
        konsole.reset();
    }

    // Shows the cards dialog of one side of the console, runs `im` inside it and returns the
    // dialog's result; `im` ends the dialog.
    int zeige(const QString& mannschaft, const std::function<void(TFormKartenVergeben&)>& im, bool* rot = nullptr)
    {
        // The dialog takes the console as its constructor argument, so the console has to outlive
        // it; the reset further down sees to that.
        auto dlg = std::make_unique<TFormKartenVergeben>(konsole.get());
        EXPECT_EQ(FormKartenVergeben, dlg.get());
        // Team and match have to be set before exec, because they choose the card rows that the
        // dialog shows.
        dlg->KartenMannschaft = mannschaft;
        dlg->Spielid = spiel;
        bool gelaufen = false;
        // Registered before exec, which blocks until the dialog ends; the lambda then runs from
        // within that loop. Its reference captures stay valid because exec returns before this
        // function does.
        answerNextDialog([&](QWidget* w) {
            EXPECT_EQ(w, dlg.get());
            // Without this flag a lambda that never ran would take all its expectations with it
            // and the test could still pass.
            gelaufen = true;
            im(*dlg);
        });
        const int r = dlg->exec();
        EXPECT_TRUE(gelaufen);
        // The flag is a member of the dialog, so it has to be copied out before the reset destroys
        // it.
        if (rot)
            *rot = dlg->RoteKarteGesetzt;
        dlg.reset();
        // Destroying the dialog must also clear the global pointer, or the next call would start
        // with a dangling one.
        EXPECT_EQ(FormKartenVergeben, nullptr);
        return r;
    }

    // Card columns of the player's row: GELB GELBROT ROT, reasons, times ("-" for NULL).
    QString karte(const char* name)
    {
        // NULL shows as "-" and a saved empty flag as "0", which keeps a row never saved ("---")
        // apart from one saved without cards ("000"). Example: "100|3,5,-|12:34,-,2. HZ" is a
        // yellow card with reason 3, a second reason 5 without its card, and times for yellow and
        // red.
        return db.scalar("select coalesce(k.GELB, '-') || coalesce(k.GELBROT, '-') || coalesce(k.ROT, '-') || '|' || "
                         "coalesce(k.GRUNDGELB_ID, '-') || ',' || coalesce(k.GRUNDGELBROT_ID, '-') || ',' || "
                         "coalesce(k.GRUNDROT_ID, '-') || '|' || coalesce(k.ZEITGELB, '-') || ',' || "
                         "coalesce(k.ZEITGELBROT, '-') || ',' || coalesce(k.ZEITROT, '-') "
                         "from KARTEVERGEBEN k join PERSON p on p.PERSON_ID = k.PERSON_ID "
                         "where k.SPIEL_ID = :s and p.NAME = :n",
                         {{"s", spiel}, {"n", name}});
    }
    static QStringList namen(TFormKartenVergeben& d)
    {
        QStringList r;
        // The "+" marks a row whose red-card box is not hidden, so an unused row gives "".
        // isHidden tells whether the widget itself was hidden, whatever the state of its parents.
        for (const auto& z : d.Zeilen)
            r << z.DBTSpieler->text() + (z.DBCBRot->isHidden() ? "" : "+");
        return r;
    }

    TestConnection db;
    QString wettbewerb, spiel;
    std::unique_ptr<TFormSpielen> konsole;
};

TEST_F(Karten, ShowsTheFirstSevenPlayersByNameAndLeavesTheOthersAlone)
{
    const int r = zeige(konsole->MRechtsId, [&](TFormKartenVergeben& d) {
        EXPECT_EQ(d.windowTitle(), "Karten Vergeben   ---   Spiel: 1   RV Kelbach I - RSV Grünwalde");
        EXPECT_EQ(d.DBTMannschaft->text(), "RSV Grünwalde");
        EXPECT_EQ(namen(d), QStringList({"Abel, Kai+", "Bauer, Tom+", "Cramer, Jan+", "Dietz, Ole+", "Engel, Leo+", "Fischer, Paul+",
                                         "Günther, Felix+"}));
        // Index 6 is the last row, Günther. By name, Yilmaz and Zahn come eighth and ninth and so
        // have no row in the dialog.
        d.Zeilen[6].DBCBGelb->click();
        d.BitBtnOK->click();
    });
    EXPECT_EQ(r, mr::Ok);
    EXPECT_EQ(karte("Günther"), "100|-,-,-|-,-,-");
    // Abel was not touched in the dialog, yet OK writes his row too: the three NULL flags become 0
    // while reasons and times stay NULL.
    EXPECT_EQ(karte("Abel"), "000|-,-,-|-,-,-") << "empty flags are saved as 0";
    EXPECT_EQ(karte("Yilmaz"), "---|-,-,-|-,-,-") << "players after the seventh stay untouched";
    EXPECT_EQ(karte("Zahn"), "---|-,-,-|-,-,-");

    // Two players: two editable rows, the others empty; Cancel writes nothing, not even the 0s.
    EXPECT_EQ(zeige(konsole->MLinksId,
                    [&](TFormKartenVergeben& d) {
                        EXPECT_EQ(namen(d), QStringList({"Albrecht, Jonas+", "Brenner, Lukas+", "", "", "", "", ""}));
                        // In an unused row the controls are hidden, but the name label stays and
                        // is merely empty.
                        for (int i = 2; i < 7; ++i)
                            EXPECT_TRUE(d.Zeilen[size_t(i)].DBEZeitGelb->isHidden() && d.Zeilen[size_t(i)].DBLBRot->isHidden() &&
                                        !d.Zeilen[size_t(i)].DBTSpieler->isHidden());
                        // The tick gives Cancel something to discard; without a pending edit the
                        // check after it would prove little.
                        d.Zeilen[0].DBCBRot->click();
                        d.BitBtnAbbrechen->click();
                    }),
              mr::Cancel);
    EXPECT_EQ(karte("Albrecht"), "---|-,-,-|-,-,-");
    EXPECT_EQ(zeige(konsole->MLinksId,
                    [&](TFormKartenVergeben& d) {
                        d.Zeilen[0].DBCBGelb->click();
                        // Escape has to behave like the Cancel button: same result, and the
                        // pending yellow card is dropped.
                        QTest::keyClick(&d, Qt::Key_Escape);
                    }),
              mr::Cancel);
    EXPECT_EQ(karte("Albrecht"), "---|-,-,-|-,-,-");

    // A team without card rows in the match shows an empty dialog; OK writes nothing.
    const QString team3 = db.scalar("select MANNSCHAFTEN_ID from MANNSCHAFTEN where NAME = 'RV Kelbach II'");
    EXPECT_EQ(zeige(team3,
                    [&](TFormKartenVergeben& d) {
                        EXPECT_EQ(namen(d), QStringList(7, ""));
                        d.BitBtnOK->click();
                    }),
              mr::Ok);
    EXPECT_EQ(db.scalar("select count(*) from KARTEVERGEBEN where GELB is not null"), "7");
}

TEST_F(Karten, CardsReasonsAndTimesAreSavedByTheRowsKey)
{
    zeige(konsole->MLinksId, [&](TFormKartenVergeben& d) {
        // Row index 1 is Brenner, second by name; Albrecht in row 0 is left alone as the control
        // for the save.
        auto& z = d.Zeilen[1];
        QStringList gelb, rot;
        for (int i = 0; i < z.DBLBGelb->count(); ++i)
            gelb << z.DBLBGelb->itemText(i);
        for (int i = 0; i < z.DBLBRot->count(); ++i)
            rot << z.DBLBRot->itemText(i);
        EXPECT_EQ(gelb, QStringList({"Foulspiel", "Reklamieren", "Unsportliches Verhalten", "Zeitspiel"}));
        EXPECT_EQ(rot, QStringList({"Beleidigung", "Grobes Foulspiel", "Tätlichkeit"}));
        // An index of -1 means nothing is selected, which is how a NULL reason has to appear
        // instead of as the first entry.
        EXPECT_EQ(z.DBLBGelb->currentIndex(), -1);
        z.DBCBGelb->click();
        z.DBEZeitGelb->setFocus();
        QTest::keyClicks(z.DBEZeitGelb, "12:345");
        EXPECT_EQ(z.DBEZeitGelb->text(), "12:34") << "a sixth character cannot be typed";
        // Reklamieren stands at index 1 of the list but is stored as 3, so the comparison below
        // shows that the reason's key is saved and not its position.
        z.DBLBGelb->setCurrentIndex(z.DBLBGelb->findText("Reklamieren"));
        // A reason and a time may stand without their card.
        z.DBLBGelbRot->setCurrentIndex(z.DBLBGelbRot->findText("Wiederholtes Foulspiel"));
        // Times are free text of at most five characters, and "2. HZ" uses all five.
        QTest::keyClicks(z.DBEZeitRot, "2. HZ");
        d.BitBtnOK->click();
    });
    EXPECT_EQ(karte("Brenner"), "100|3,5,-|12:34,-,2. HZ");
    EXPECT_EQ(karte("Albrecht"), "000|-,-,-|-,-,-");

    // Shown again, the row comes back from the database; unticking saves 0.
    zeige(konsole->MLinksId, [&](TFormKartenVergeben& d) {
        auto& z = d.Zeilen[1];
        EXPECT_TRUE(z.DBCBGelb->isChecked());
        EXPECT_EQ(z.DBEZeitGelb->text(), "12:34");
        EXPECT_EQ(z.DBLBGelb->currentText(), "Reklamieren");
        // Unticking clears the flag alone: the reason and the time of the yellow card remain in
        // the row, as the last expectation shows.
        z.DBCBGelb->click();
        d.BitBtnOK->click();
    });
    EXPECT_EQ(karte("Brenner"), "000|3,5,-|12:34,-,2. HZ");
}

TEST_F(Karten, OnlyARedCardInTheFirstTwoRowsCounts)
{
    struct Case {
        int zeile; // 0: none
        bool rot;
    };
    // Rows are counted from 1 here. Row 3 is the first that must not count, although its card is
    // saved like the others.
    const Case cases[] = {{1, true}, {2, true}, {3, false}, {0, false}};
    const QStringList spieler = {"Abel", "Bauer", "Cramer"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zeile);
        // Every OK looks at the stored cards as well, so a red card left by the previous case
        // would spoil the next one.
        db.exec("update KARTEVERGEBEN set ROT = '0'");
        // Starts with the opposite of the expected value, so that the check fails if the flag is
        // never handed back.
        bool rot = !c.rot;
        const int r = zeige(
            konsole->MRechtsId,
            [&](TFormKartenVergeben& d) {
                EXPECT_FALSE(d.RoteKarteGesetzt);
                if (c.zeile)
                    d.Zeilen[size_t(c.zeile - 1)].DBCBRot->click();
                d.BitBtnOK->click();
            },
            &rot);
        EXPECT_EQ(r, mr::Ok);
        EXPECT_EQ(rot, c.rot);
        // Position 2 of the string is ROT, as in "001|...". Exactly the clicked row may hold 1;
        // for case 0 all three hold 0.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(karte(spieler[i].toUtf8().constData()).mid(2, 1), i + 1 == c.zeile ? "1" : "0");
    }

    // A red card saved in row 1 counts at every later OK, until it is unticked.
    db.exec("update KARTEVERGEBEN set ROT = '1' where PERSON_ID = (select PERSON_ID from PERSON where NAME = 'Abel')");
    bool rot = false;
    zeige(konsole->MRechtsId, [&](TFormKartenVergeben& d) { d.BitBtnOK->click(); }, &rot);
    EXPECT_TRUE(rot);
    zeige(
        konsole->MRechtsId,
        [&](TFormKartenVergeben& d) {
            // The box comes up ticked from the database, so this one click removes the card.
            d.Zeilen[0].DBCBRot->click();
            d.BitBtnOK->click();
        },
        &rot);
    EXPECT_FALSE(rot);
    EXPECT_EQ(karte("Abel").left(3), "000");
}

TEST_F(Karten, AFailedSaveKeepsTheDialogOpenAndTheRowsSavedBefore)
{
    bool rot = true;
    const int r = zeige(
        konsole->MRechtsId,
        [&](TFormKartenVergeben& d) {
            d.Zeilen[0].DBCBGelb->click();
            // Row 1 is valid, row 2 will be refused by the trigger because of "xx", and row 3 is
            // valid but comes after the failure.
            d.Zeilen[1].DBCBRot->click();
            QTest::keyClicks(d.Zeilen[1].DBEZeitRot, "xx");
            d.Zeilen[2].DBCBGelb->click();
            {
                // Must exist before the click, because the error box opens and closes while
                // click() is still running.
                DialogRecorder fehler;
                d.BitBtnOK->click();
                ASSERT_EQ(fehler.seen.size(), 1);
                EXPECT_EQ(fehler.seen[0].kind, "QMessageBox");
                EXPECT_TRUE(fehler.seen[0].text.contains("Zeit abgelehnt")) << fehler.seen[0].text.toStdString();
            }
            // Still open, nothing handed back; the first row is saved, the later ones are not.
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.result(), mr::None);
            // Row 2 has its red card ticked, but a failed save must not report it.
            EXPECT_FALSE(d.RoteKarteGesetzt);
            EXPECT_EQ(karte("Abel").left(3), "100");
            // The whole row is refused, so neither the red card nor the 0s of the other flags have
            // reached the table.
            EXPECT_EQ(karte("Bauer").left(3), "---");
            EXPECT_EQ(karte("Cramer").left(3), "---");
            // Corrected, the next OK saves the rest and closes.
            d.Zeilen[1].DBEZeitRot->clear();
            QTest::keyClicks(d.Zeilen[1].DBEZeitRot, "5:10");
            d.BitBtnOK->click();
        },
        &rot);
    EXPECT_EQ(r, mr::Ok);
    EXPECT_TRUE(rot);
    EXPECT_EQ(karte("Abel"), "100|-,-,-|-,-,-");
    EXPECT_EQ(karte("Bauer"), "001|-,-,-|-,-,5:10");
    EXPECT_EQ(karte("Cramer"), "100|-,-,-|-,-,-");
}

TEST_F(Karten, TheConsoleFindsATeamsActivePlayersByName)
{
    // The dialog is constructed but not executed, since the test needs just its query for active
    // players.
    TFormKartenVergeben d(konsole.get());
    d.IBQPersonenMannschaft->reread({{"Mannschaft", konsole->MLinksId}});
    QStringList r;
    for (d.IBQPersonenMannschaft->First(); !d.IBQPersonenMannschaft->Eof(); d.IBQPersonenMannschaft->Next())
        r << d.IBQPersonenMannschaft->Field("VOLLNAME");
    EXPECT_EQ(r, QStringList({"Albrecht, Jonas", "Brenner, Lukas"}));
    // An inactive player must vanish from the query once it is re-read, which leaves Albrecht
    // alone.
    db.exec("update MANNSCHAFT_PERSON set AKTIV = 'nein' where PERSON_ID = (select PERSON_ID from PERSON where NAME = 'Brenner')");
    d.IBQPersonenMannschaft->reread({{"Mannschaft", konsole->MLinksId}});
    EXPECT_EQ(d.IBQPersonenMannschaft->RecordCount(), 1);
    // SetUp does not touch MANNSCHAFT_PERSON, so without this Brenner would be inactive for
    // whatever test runs next.
    db.exec("update MANNSCHAFT_PERSON set AKTIV = 'ja'");
}

} // namespace
