// The match protocol information against a real database: what it shows of a match, what OK
// stores (and leaves alone), Ctrl+Del on a referee box, the kick-off right, and the console's
// kick-off text after it.
#include <QTest>
#include <gtest/gtest.h>

#include "ConsoleFixture.h"
#include "DMQuendal.h"
#include "Dialogs.h"
#include "FormSpielen.h"
#include "FormSpielleiter.h"

// Each test gives one match row known values, runs the modal dialog on it and lets a callback act
// as the user. The outcome is then checked in three places: the widgets while the dialog is open,
// the kick-off right it hands back, and the SPIELE row read again from the database. The callback
// has to be registered before the dialog runs, because running it blocks until the callback closes
// it. The last test takes the same path through the console's own button. The printer below makes
// gtest show a QString as quoted text when a comparison fails.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using konsole::beantworte;

class Protokoll : public ::testing::Test {
protected:
    static void SetUpTestSuite() { konsole::einrichten(); }
    static void TearDownTestSuite() { konsole::abbauen(); }

    // The reset comes first, since the match and both referee ids are read from the fresh data and
    // then bound into the update. gtest builds a new fixture object for each test, so no test sees
    // another's changes.
    void SetUp() override
    {
        konsole::grundzustand(db);
        m = konsole::Spiel::nummer(db, 1);
        hoffmann = db.scalar("select PERSON_ID from PERSON where NAME = 'Hoffmann'");
        schaefer = db.scalar("select PERSON_ID from PERSON where NAME = 'Schäfer'");
        // SPIELLEITER, DATUM and UHRZEIT get values here so that a later comparison of the whole
        // row reveals any write to them. The id 99999 stands for a second referee the box has no
        // entry for.
        db.exec("update SPIELE set MANNSCHAFT1 = 'RV Kelbach I', MANNSCHAFT2 = 'RSV Grünwalde', CHIEF_ID = :c, "
                "SPIELLEITER_ID = :a, SPIELLEITER2_ID = 99999, BEMERKUNG = 'Halle kalt', ANSPIEL = 'RSV Grünwalde', "
                "SPIELLEITER = 'Klaus Hoffmann', DATUM = '2026-05-16', UHRZEIT = '10:30:00' where SPIEL_ID = :s",
                {{"c", hoffmann}, {"a", schaefer}, {"s", m.spiel}});
    }

    // Shows the dialog for match 1 modally and runs `im` inside it.
    int zeige(const std::function<void(TFormSpielleiter&)>& im)
    {
        TFormSpielleiter d;
        d.SpielId = m.spiel;
        d.Wettbewerb = m.wettbewerb;
        // Registered before exec(), which does not return until the dialog closes. So `im` must
        // end by closing it, through a button or a key.
        beantworte<TFormSpielleiter>([&](TFormSpielleiter* w) {
            EXPECT_EQ(w, &d);
            im(d);
        });
        const int r = d.exec();
        // Copied out while `d` still exists, so that tests can check it after the dialog is gone.
        anspielrecht = d.Anspielrecht;
        return r;
    }
    // Text and key joined by "=", so a box with neither yields just "=".
    static QString box(TDBLookupComboBox* b) { return b->currentText() + "=" + b->KeyValue(); }
    // CHIEF_ID|SPIELLEITER_ID|SPIELLEITER2_ID|BEMERKUNG|ANSPIEL|SPIELLEITER|DATUM|UHRZEIT, NULL as "null".
    QString gespeichert()
    {
        // Each column needs its own coalesce: in SQL, joining NULL with || gives NULL, and one
        // empty column would blank out the whole string.
        return db.scalar("select coalesce(CHIEF_ID, 'null') || '|' || coalesce(SPIELLEITER_ID, 'null') || '|' || "
                         "coalesce(SPIELLEITER2_ID, 'null') || '|' || coalesce(BEMERKUNG, 'null') || '|' || "
                         "coalesce(ANSPIEL, 'null') || '|' || coalesce(SPIELLEITER, 'null') || '|' || "
                         "coalesce(DATUM, 'null') || '|' || coalesce(UHRZEIT, 'null') from SPIELE where SPIEL_ID = :s",
                         {{"s", m.spiel}});
    }

    TestConnection db;
    konsole::Spiel m;
    QString hoffmann, schaefer, anspielrecht;
};

TEST_F(Protokoll, ShowsTheMatchesRefereesRemarkAndKickOffTeam)
{
    zeige([&](TFormSpielleiter& d) {
        EXPECT_EQ(d.windowTitle(), "Spielprotollinformationen   ---   RV Kelbach I - RSV Grünwalde");
        EXPECT_EQ(box(d.DBLookupComboBoxChief), "Hoffmann, Klaus=" + hoffmann);
        EXPECT_EQ(box(d.DBLookupComboBoxSpielleiter), "Schäfer, Birgit=" + schaefer);
        EXPECT_EQ(box(d.DBLookupComboBoxSpielleiter2), "=") << "a referee not offered leaves the box empty";
        QStringList liste;
        for (int i = 0; i < d.DBLookupComboBoxSpielleiter2->count(); ++i)
            liste << d.DBLookupComboBoxSpielleiter2->itemText(i);
        // The list holds just the two referees: no blank entry, and none for 99999.
        EXPECT_EQ(liste, QStringList({"Hoffmann, Klaus", "Schäfer, Birgit"}));
        EXPECT_EQ(d.EVorkommnisse->text(), "Halle kalt");
        EXPECT_EQ(d.RGAnspielRechtItems->button(0)->text(), "RV Kelbach I");
        EXPECT_EQ(d.RGAnspielRechtItems->button(1)->text(), "RSV Grünwalde");
        EXPECT_EQ(d.ItemIndex(), 1);
        EXPECT_EQ(d.focusWidget(), d.DBLookupComboBoxChief);
        d.BitBtnAbbrechen->click();
    });
    // Item 1 was selected, yet after Cancel nothing is handed back.
    EXPECT_EQ(anspielrecht, "");
}

TEST_F(Protokoll, OkStoresWhatTheDialogHoldsAndLeavesDateTimeAndRefereeNameAlone)
{
    struct Case {
        const char* was;
        const char* anspielVorher; // ANSPIEL before; nullptr: NULL
        const char* mannschaft2;   // MANNSCHAFT2 of the match
        int angezeigt;             // item shown at activation
        int waehlen;               // item chosen before OK; -2: leave as shown
        bool chiefLeeren;          // Ctrl+Del in the chief box
        const char* anspielrecht;  // stored and handed back
    };
    // "RSV Grünewalde" has one letter more than team 2's name, so it matches neither team and no
    // item is shown. OK then replaces it with an empty string, not NULL. In the last case both
    // names are equal and item 1 wins.
    const Case cases[] = {
        {"team 2 kept", "RSV Grünwalde", "RSV Grünwalde", 1, -2, false, "RSV Grünwalde"},
        {"team 1 chosen, chief emptied", "RSV Grünwalde", "RSV Grünwalde", 1, 0, true, "RV Kelbach I"},
        {"a team name of old", "RSV Grünewalde", "RSV Grünwalde", -1, -2, false, ""},
        {"no kick-off yet", nullptr, "RSV Grünwalde", -1, -2, true, ""},
        {"equal team names choose team 2", "RV Kelbach I", "RV Kelbach I", 1, -2, false, "RV Kelbach I"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.was);
        // Each OK changes the row, so every case starts by setting these columns again. The second
        // referee starts as NULL, so Hoffmann's id found there later must come from the dialog.
        db.exec("update SPIELE set ANSPIEL = :a, MANNSCHAFT2 = :m2, CHIEF_ID = :c, SPIELLEITER2_ID = null where SPIEL_ID = :s",
                {{"a", c.anspielVorher ? c.anspielVorher : ""}, {"m2", c.mannschaft2}, {"c", hoffmann}, {"s", m.spiel}});
        // The update above bound "" for a missing name, so a true NULL needs this second
        // statement.
        if (!c.anspielVorher)
            db.exec("update SPIELE set ANSPIEL = null where SPIEL_ID = :s", {{"s", m.spiel}});
        const int r = zeige([&](TFormSpielleiter& d) {
            EXPECT_EQ(d.ItemIndex(), c.angezeigt);
            if (c.waehlen != -2)
                d.RGAnspielRechtItems->button(c.waehlen)->click();
            if (c.chiefLeeren)
                QTest::keyClick(d.DBLookupComboBoxChief, Qt::Key_Delete, Qt::ControlModifier);
            // Del alone is no command of the box.
            QTest::keyClick(d.DBLookupComboBoxSpielleiter, Qt::Key_Delete);
            d.DBLookupComboBoxSpielleiter2->setCurrentIndex(d.DBLookupComboBoxSpielleiter2->findText("Hoffmann, Klaus"));
            // The surrounding blanks must be gone in the stored text, which is expected as "Licht
            // defekt".
            d.EVorkommnisse->setText("  Licht defekt ");
            d.BitBtnOK->click();
        });
        EXPECT_EQ(r, mr::Ok);
        EXPECT_EQ(anspielrecht, c.anspielrecht);
        // For "team 1 chosen, chief emptied" this expects null, Schäfer's id, Hoffmann's id, Licht
        // defekt, RV Kelbach I, and then the three untouched columns. The time set as 10:30:00
        // reads back with four decimals.
        EXPECT_EQ(gespeichert(), (c.chiefLeeren ? QString("null") : hoffmann) + "|" + schaefer + "|" + hoffmann + "|Licht defekt|" +
                                     c.anspielrecht + "|Klaus Hoffmann|2026-05-16|10:30:00.0000");
    }
}

TEST_F(Protokoll, CtrlDelEmptiesEachRefereeBoxAndOkStoresNull)
{
    zeige([&](TFormSpielleiter& d) {
        for (TDBLookupComboBox* b : {d.DBLookupComboBoxChief, d.DBLookupComboBoxSpielleiter, d.DBLookupComboBoxSpielleiter2})
            QTest::keyClick(b, Qt::Key_Delete, Qt::ControlModifier);
        // Two emptied boxes give "=" each, hence "==".
        EXPECT_EQ(box(d.DBLookupComboBoxChief) + box(d.DBLookupComboBoxSpielleiter), "==");
        d.BitBtnOK->click();
    });
    EXPECT_EQ(gespeichert().section('|', 0, 2), "null|null|null");
}

TEST_F(Protokoll, CancelStoresNothing)
{
    const QString vorher = gespeichert();
    const int r = zeige([&](TFormSpielleiter& d) {
        // A referee, the kick-off team and the remark are all changed first; otherwise an
        // unchanged row would prove nothing.
        QTest::keyClick(d.DBLookupComboBoxChief, Qt::Key_Delete, Qt::ControlModifier);
        d.RGAnspielRechtItems->button(0)->click();
        d.EVorkommnisse->setText("anders");
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_EQ(r, mr::Cancel);
    EXPECT_EQ(gespeichert(), vorher);
}

TEST_F(Protokoll, TheRemarkTakesAtMostAHundredCharacters)
{
    zeige([&](TFormSpielleiter& d) {
        // The remark from SetUp, "Halle kalt", would otherwise use up 10 of the 100 characters.
        d.EVorkommnisse->clear();
        QTest::keyClicks(d.EVorkommnisse, QString(101, 'x'));
        EXPECT_EQ(d.EVorkommnisse->text().size(), 100);
        d.BitBtnOK->click();
    });
    EXPECT_EQ(gespeichert().section('|', 3, 3), QString(100, 'x'));
}

TEST_F(Protokoll, TheConsoleShowsTheKickOffTeamAfterOkOnly)
{
    struct Case {
        const char* was;
        int waehlen;      // -1: none chosen
        bool ok;
        const char* text; // StAnspiel afterwards
    };
    const Case cases[] = {
        {"Cancel", 0, false, "Anspiel:\r\nRSV Grünwalde"},
        {"team 1", 0, true, "Anspiel:\r\nRV Kelbach I"},
        {"none", -1, true, "Anspiel:\r\n"},
    };
    auto f = konsole::geoeffnet(db, m.wettbewerb, m.spiel);
    f->show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.was);
        // One console serves all cases, so the label is put back each time. After Cancel it must
        // still name team 2 although team 1 was picked in the dialog.
        f->StAnspiel->setText("Anspiel:\r\nRSV Grünwalde");
        // The checks inside the callback count only if it runs; this flag makes the test fail if
        // the dialog never appears.
        bool gezeigt = false;
        beantworte<TFormSpielleiter>([&](TFormSpielleiter* d) {
            gezeigt = true;
            EXPECT_EQ(d->SpielId, m.spiel);
            EXPECT_EQ(d->Wettbewerb, m.wettbewerb);
            // The global pointer refers to the open dialog and must be null again once the click
            // has returned.
            EXPECT_EQ(FormSpielleiter, d);
            d->SetItemIndex(c.waehlen);
            (c.ok ? d->BitBtnOK : d->BitBtnAbbrechen)->click();
        });
        f->SBSpielprotokollinformationen->click();
        EXPECT_TRUE(gezeigt);
        // With no team chosen, the heading and its line break stay and the name is left out.
        EXPECT_EQ(f->StAnspiel->text(), c.text);
        EXPECT_EQ(FormSpielleiter, nullptr) << "freed after use";
    }
    f->done(mr::Cancel);
}

} // namespace
