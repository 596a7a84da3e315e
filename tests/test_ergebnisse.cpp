// The result entry dialog on the sample competition: what it shows, its four checks, the absent
// boxes, moving through the matches with save, and the live results a local API receives after
// every saved result.
#include <QApplication>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "DMQuendal.h"
#include "DialogRecorder.h"
#include "FormErgebnisse.h"
#include "LiveApi.h"
#include "TestConnection.h"
#include "TestDatabase.h"

// gtest finds this printer by argument-dependent lookup, so it stays in the global namespace where
// QString lives; inside the anonymous namespace below it would not be found and failed comparisons
// would not print readable text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Start of each expected entry of dialoge.summary(). The four messages below are built from it at
// static initialisation, which runs from top to bottom within a file, so it has to stay above
// them.
const QString kMeldung = QStringLiteral("Ergebnisse   ---   Meldung | ");
const QString kMeldung1 =
    kMeldung + "Endstand Mannschaft1 muss eingetragen sein oder Mannschaft1 Nichtanwesend muss gesetzt sein!";
const QString kMeldung2 =
    kMeldung + "Endstand Mannschaft2 muss eingetragen sein oder Mannschaft2 Nichtanwesend muss gesetzt sein!";
const QString kMeldung3 = kMeldung + "Es müssen beide Ergebnisse eingetragen sein!";
const QString kMeldung4 = kMeldung + "Es müssen beide Mannschaften Nichtanwesend gesetzt werden oder keine!";

// Columns the dialog writes, as one text per match.
const QString kErgebnis = QStringLiteral(
    "select coalesce(HALBZEITTORE1, 'null'), coalesce(HALBZEITTORE2, 'null'), coalesce(TORE1, 'null'), "
    "coalesce(TORE2, 'null'), GESPIELT, NICHTANWESEND1, NICHTANWESEND2, coalesce(SPIELLEITER_ID, 0), "
    "coalesce(SPIELLEITER2_ID, 0) from SPIELE where REIHENFOLGE = :n");

// One dm serves the whole suite, while db, api and wettbewerb are new for each test. The tests
// share one database and write to it, so each starts from the state that SetUp restores and must
// not rely on what another test saved.
class Ergebnisse : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TestInstallation::instance().isqlFile(QStringLiteral("sample.sql"));
        QApplication::setApplicationDisplayName(QStringLiteral("Quendal"));
        dm = new TDMQuendal;
    }
    static void TearDownTestSuite()
    {
        delete dm;
        // Cleared so that the static pointer does not dangle once the suite is over.
        dm = nullptr;
    }

    void SetUp() override
    {
        // Results that an earlier test saved are still in the database, so they go first.
        keineErgebnisse();
        // Mode "0": a saved result is sent all the same.
        db.exec(QStringLiteral("update QUENDAL set LIVEUPLOAD = '0'"));
        api.eintragen(db);
        // The QUENDAL row was changed through db, so dm has to read it again after those writes;
        // before them it would pick up the old values.
        dm->IBQQuendal->reread();
        // The query has no where clause, so the tests count on the sample data holding a single
        // competition.
        wettbewerb = db.scalar(QStringLiteral("select ID from WETTBEWERB"));
    }

    // Resets all matches, not just one. Half-time goals become null and final goals an empty text,
    // and kErgebnis keeps the two apart: a cleared match reads "null|null|||N|0|0|0|0". A save by
    // the dialog with empty half-time fields reads "||" at the start instead, so a comparison also
    // shows whether the dialog wrote these columns.
    void keineErgebnisse()
    {
        db.exec(QStringLiteral("update SPIELE set TORE1 = '', TORE2 = '', HALBZEITTORE1 = null, HALBZEITTORE2 = null, "
                               "GESPIELT = 'N', NICHTANWESEND1 = '0', NICHTANWESEND2 = '0', SPIELLEITER_ID = null, "
                               "SPIELLEITER2_ID = null"));
    }
    // SPIEL_ID is the key the dialog works with; the tests name matches by REIHENFOLGE, the number
    // shown in the window title.
    QString spielId(int nr)
    {
        return db.scalar(QStringLiteral("select SPIEL_ID from SPIELE where REIHENFOLGE = :n"), {{QStringLiteral("n"), QString::number(nr)}});
    }
    // One match as a single text in the column order of kErgebnis, such as "||3|1|j|0|0|0|0", from
    // which tore() keeps "||3|1". If no match has the number, value(0) gives an empty text, so the
    // comparison fails instead of the access.
    QString ergebnis(int nr) { return db.rows(kErgebnis, {{QStringLiteral("n"), QString::number(nr)}}).value(0); }
    // The four goal columns as the dialog wrote them, "HALBZEITTORE1|HALBZEITTORE2|TORE1|TORE2".
    QString tore(int nr) { return ergebnis(nr).section(QLatin1Char('|'), 0, 3); }
    // Stores goals without going through the dialog, in the order half-time 1, half-time 2, final
    // 1, final 2. This is how counts longer than the fields let an operator type get into a match.
    // GESPIELT is left alone, so after keineErgebnisse() the match still counts as not played.
    void speichereTore(int nr, const QStringList& tore)
    {
        db.exec(QStringLiteral("update SPIELE set HALBZEITTORE1 = :h1, HALBZEITTORE2 = :h2, TORE1 = :t1, TORE2 = :t2 "
                               "where REIHENFOLGE = :n"),
                {{"h1", tore.value(0)}, {"h2", tore.value(1)}, {"t1", tore.value(2)}, {"t2", tore.value(3)},
                 {"n", QString::number(nr)}});
    }
    QString person(const char* name) { return db.scalar(QStringLiteral("select PERSON_ID from PERSON where NAME = :n"), {{"n", name}}); }

    // The dialog as the main window opens it, for the match with the given number.
    std::unique_ptr<TFormErgebnisse> zeige(const QString& spiel)
    {
        auto d = std::make_unique<TFormErgebnisse>();
        // Both keys are set before show(), because the tests read the filled fields straight
        // afterwards. show() returns at once, unlike exec(), so the test itself can go on to drive
        // the dialog.
        d->Wettbew = wettbewerb;
        d->Spiel = spiel;
        d->show();
        return d;
    }
    // For matches known by their number. The overload above takes the ID itself, so that a test
    // can also pass one that does not exist.
    std::unique_ptr<TFormErgebnisse> zeige(int nr) { return zeige(spielId(nr)); }

    // Uses the same order and separator as tore(), so what is shown and what is stored can be
    // compared with the same text, for example "||3|1".
    static QString gezeigt(const TFormErgebnisse& d)
    {
        return QStringList{d.EHalbzeit1->text(), d.EHalbzeit2->text(), d.EGesamt1->text(), d.EGesamt2->text()}.join('|');
    }
    // Whether each goal field shows its whole text, not a part scrolled into view.
    static void ganzZuSehen(TFormErgebnisse& d)
    {
        for (QLineEdit* e : {d.EHalbzeit1, d.EHalbzeit2, d.EGesamt1, d.EGesamt2}) {
            e->grab(); // lays the text out as painting does
            const QRect r = e->contentsRect();
            // Position 0 at the left edge means that nothing is scrolled out on that side. The end
            // of the text at the right edge means that the last digit is in view too; a count too
            // wide for the field would give a smaller position there.
            EXPECT_EQ(e->cursorPositionAt(QPoint(r.left(), r.center().y())), 0) << e->objectName().toStdString();
            EXPECT_EQ(e->cursorPositionAt(QPoint(r.right(), r.center().y())), e->text().size())
                << e->objectName().toStdString();
        }
    }
    // Keys as the operator presses them in a field.
    static void tasten(QLineEdit* feld, Qt::Key taste, int mal = 1)
    {
        for (int i = 0; i < mal; ++i)
            QTest::keyClick(feld, taste);
    }
    // Selects the whole text, so that the next key typed replaces it.
    static void alles(QLineEdit* feld) { QTest::keyClick(feld, Qt::Key_A, Qt::ControlModifier); }

    static void eingeben(TFormErgebnisse& d, const QString& t1, const QString& t2)
    {
        // setText() is not held back by a validator as typed keys are, so the tests can put in any
        // text, "*" included, and it also works on a disabled field. The half-time fields keep
        // what they show.
        d.EGesamt1->setText(t1);
        d.EGesamt2->setText(t2);
    }
    // api belongs to the single test, so the count starts anew with each one but adds up over the
    // cases of a loop.
    int posts() const { return api.posts(); }

    // Static because SetUpTestSuite() creates it before any fixture object exists.
    static TDMQuendal* dm;
    TestConnection db;
    LiveApi api;
    QString wettbewerb;
};
TDMQuendal* Ergebnisse::dm = nullptr;

TEST_F(Ergebnisse, ShowsTheChosenMatchWithItsScoresAndReferees)
{
    db.exec(QStringLiteral("update SPIELE set HALBZEITTORE1 = '1', HALBZEITTORE2 = '0', TORE1 = '3', TORE2 = '2', "
                           "SPIELLEITER_ID = :a, SPIELLEITER2_ID = :b where REIHENFOLGE = 2"),
            {{"a", person("Hoffmann")}, {"b", person("Albrecht")}});
    auto d = zeige(2);
    EXPECT_EQ(d->windowTitle(), "Ergebnisse   Spiel Nr.:   2");
    EXPECT_EQ(d->StSpielmannschaften->text(), "Spielpaarung:   RV Müller's Söhne   -   RV Kelbach II");
    EXPECT_EQ((QStringList{d->EHalbzeit1->text(), d->EHalbzeit2->text(), d->EGesamt1->text(), d->EGesamt2->text()}),
              (QStringList{"1", "0", "3", "2"}));
    EXPECT_EQ(d->focusWidget(), d->EHalbzeit1);
    // The referees of the match days; one who is not among them leaves the box empty.
    QStringList liste;
    for (int i = 0; i < d->DBLookupComboBoxSpielleiter->count(); ++i)
        liste << d->DBLookupComboBoxSpielleiter->itemText(i);
    // The order matters below: index 1 picks Schäfer.
    EXPECT_EQ(liste, (QStringList{"Hoffmann, Klaus", "Schäfer, Birgit"}));
    EXPECT_EQ(d->DBLookupComboBoxSpielleiter->currentText(), "Hoffmann, Klaus");
    // Albrecht is stored in SPIELLEITER2_ID but is not in the list, so nothing is selected. The
    // save below writes the box as it stands, and the column then reads 0 instead of Albrecht's
    // ID.
    EXPECT_EQ(d->DBLookupComboBoxSpielleiter2->currentIndex(), -1);

    d->DBLookupComboBoxSpielleiter->setCurrentIndex(1);
    d->EHalbzeit1->clear();
    d->BitBtnOK->click();
    // 1 is QDialog::Accepted.
    EXPECT_EQ(d->result(), 1);
    EXPECT_EQ(ergebnis(2), "|0|3|2|j|0|0|" + person("Schäfer") + "|0");
}

// The first check that fails decides the message, and the rows are chosen to pin that order. With
// both scores empty and only team 1 absent, the flag satisfies the first check and the second
// refuses. With "" and "2" and team 1 absent, both pass and the missing score is reported,
// although the flags do not match either. Only with two scores present, as in "1" and "1", does
// the single flag come up.
TEST_F(Ergebnisse, TheFourChecksInTheirOrder)
{
    struct Case {
        const char* t1;
        const char* t2;
        bool ab1, ab2;
        QString meldung; // empty: saved
        const char* gespeichert;
    };
    const Case cases[] = {
        {"", "", false, false, kMeldung1, nullptr},
        {"", "3", false, false, kMeldung1, nullptr},
        {"3", "", false, false, kMeldung2, nullptr},
        {"", "", true, false, kMeldung2, nullptr},
        {"", "2", true, false, kMeldung3, nullptr},
        {"2", "", false, true, kMeldung3, nullptr},
        {"1", "1", true, false, kMeldung4, nullptr},
        {"*", "*", false, true, kMeldung4, nullptr},
        {"3", "1", false, false, {}, "7||3|1|j|0|0|0|0"},
        {"*", "*", true, true, {}, "7||*|*|j|1|1|0|0"},
    };
    for (const Case& k : cases) {
        // Names the failing case in the output, such as "3:1 00" for the scores followed by the
        // two flags.
        SCOPED_TRACE(std::string(k.t1) + ":" + k.t2 + " " + std::to_string(k.ab1) + std::to_string(k.ab2));
        // A case that saves changes match 3, so each one starts from the cleared row. vorher has
        // to be read after this, as it is the state a refusal must leave behind.
        keineErgebnisse();
        const QString vorher = ergebnis(3);
        const int postsVorher = posts();
        auto d = zeige(3);
        eingeben(*d, QString::fromLatin1(k.t1), QString::fromLatin1(k.t2));
        // Set without the box rule, to reach every combination.
        d->CBNichtanwesend1->setChecked(k.ab1);
        d->CBNichtanwesend2->setChecked(k.ab2);
        d->EHalbzeit1->setText(QStringLiteral("7"));
        // In place before the click, because the message appears while click() is still running.
        DialogRecorder dialoge;
        d->BitBtnOK->click();
        if (k.meldung.isEmpty()) {
            EXPECT_TRUE(dialoge.seen.isEmpty()) << dialoge.summary().join('\n').toStdString();
            // The half-time boxes as they stand: one typed, one left empty.
            EXPECT_EQ(ergebnis(3), QString::fromLatin1(k.gespeichert));
            EXPECT_EQ(d->result(), 1);
            EXPECT_FALSE(d->isVisible());
            // The post is counted as a difference, since posts() runs on over the cases. A save
            // sends exactly one, a refusal none.
            EXPECT_EQ(posts() - postsVorher, 1);
        } else {
            EXPECT_EQ(dialoge.summary(), QStringList{k.meldung});
            EXPECT_EQ(dialoge.seen.value(0).button, "Abbrechen");
            EXPECT_EQ(ergebnis(3), vorher);
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(posts(), postsVorher);
        }
    }
}

TEST_F(Ergebnisse, AbsentBoxesAreTickedTogetherAndLockTheFinalScoreAtAStar)
{
    auto d = zeige(1);
    eingeben(*d, "3", "1");
    // A real click rather than setChecked(), because the rule that couples the boxes reacts to the
    // release of the mouse button or key.
    QTest::mouseClick(d->CBNichtanwesend1, Qt::LeftButton);
    EXPECT_TRUE(d->CBNichtanwesend1->isChecked());
    EXPECT_TRUE(d->CBNichtanwesend2->isChecked());
    EXPECT_FALSE(d->EGesamt1->isEnabled());
    EXPECT_FALSE(d->EGesamt2->isEnabled());
    EXPECT_EQ(d->EGesamt1->text() + d->EGesamt2->text(), "**");

    QTest::keyClick(d->CBNichtanwesend2, Qt::Key_Space);
    EXPECT_FALSE(d->CBNichtanwesend1->isChecked());
    EXPECT_FALSE(d->CBNichtanwesend2->isChecked());
    EXPECT_TRUE(d->EGesamt1->isEnabled());
    EXPECT_TRUE(d->EGesamt2->isEnabled());
    // Unticking empties the final score; the 3 and 1 entered before the boxes were ticked do not
    // come back.
    EXPECT_EQ(d->EGesamt1->text() + d->EGesamt2->text(), "");

    // Every release counts, also one that leaves the box as it was.
    eingeben(*d, "2", "2");
    // A right click does not toggle a check box, but its release still applies the unticked state,
    // so the 2 and 2 just entered are lost.
    QTest::mouseClick(d->CBNichtanwesend1, Qt::RightButton);
    EXPECT_FALSE(d->CBNichtanwesend1->isChecked());
    EXPECT_EQ(d->EGesamt1->text() + d->EGesamt2->text(), "");

    // The second box takes the first along as well, so the coupling works from either side.
    QTest::mouseClick(d->CBNichtanwesend2, Qt::LeftButton);
    d->BitBtnOK->click();
    EXPECT_EQ(ergebnis(1), "||*|*|j|1|1|0|0");
}

// The sample data has six matches here: up is disabled at match 1, down at match 6.
TEST_F(Ergebnisse, NavigationFollowsTheMatchNumbers)
{
    struct Case {
        QString spiel;
        int gezeigt;
        bool hoch, runter;
    };
    const Case cases[] = {
        {spielId(1), 1, false, true},
        {spielId(3), 3, true, true},
        {spielId(6), 6, true, false},
        // Not in the list: the first match.
        {QStringLiteral("987654"), 1, false, true},
    };
    for (const Case& k : cases) {
        auto d = zeige(k.spiel);
        // The dialog writes the match it really shows back to Spiel, so the unknown ID is replaced
        // by that of match 1.
        EXPECT_EQ(d->Spiel, spielId(k.gezeigt)) << k.gezeigt;
        EXPECT_EQ(d->windowTitle(), "Ergebnisse   Spiel Nr.:   " + QString::number(k.gezeigt));
        EXPECT_EQ(d->SBHoch->isEnabled(), k.hoch) << k.gezeigt;
        EXPECT_EQ(d->SBDown->isEnabled(), k.runter) << k.gezeigt;
    }
}

TEST_F(Ergebnisse, MovingSavesFirstAndAFailedCheckShowsTheStoredValuesAgain)
{
    // A stored 2:1 differs from the entry that is refused later, so the test can tell a reload
    // from fields left as they were.
    db.exec(QStringLiteral("update SPIELE set TORE1 = '2', TORE2 = '1' where REIHENFOLGE = 4"));
    auto d = zeige(3);
    eingeben(*d, "4", "4");
    d->SBDown->click();
    EXPECT_EQ(ergebnis(3), "||4|4|j|0|0|0|0");
    EXPECT_EQ(d->windowTitle(), "Ergebnisse   Spiel Nr.:   4");
    EXPECT_EQ(d->Spiel, spielId(4));
    EXPECT_EQ(posts(), 1);

    // Refused: the same match again with what is stored, the entry discarded.
    eingeben(*d, "5", "");
    {
        // The recorder lives only in this block, around the one click that brings up a message.
        DialogRecorder dialoge;
        d->SBDown->click();
        EXPECT_EQ(dialoge.summary(), QStringList{kMeldung2});
    }
    EXPECT_EQ(d->windowTitle(), "Ergebnisse   Spiel Nr.:   4");
    EXPECT_EQ(d->EGesamt1->text() + ":" + d->EGesamt2->text(), "2:1");
    EXPECT_EQ(posts(), 1);

    d->SBHoch->click();
    // Match 4 was not edited after the reload, yet moving away saves it: GESPIELT goes from 'N' to
    // 'j' and a second post is sent.
    EXPECT_EQ(ergebnis(4), "||2|1|j|0|0|0|0");
    EXPECT_EQ(d->windowTitle(), "Ergebnisse   Spiel Nr.:   3");
    EXPECT_EQ(d->EGesamt1->text() + ":" + d->EGesamt2->text(), "4:4");
    EXPECT_EQ(posts(), 2);
}

TEST_F(Ergebnisse, EachMatchShowsTheFinalScoreLockedOnlyByItsOwnAbsentFlags)
{
    db.exec(QStringLiteral("update SPIELE set TORE1 = '*', TORE2 = '*', NICHTANWESEND1 = '1', NICHTANWESEND2 = '1', "
                           "GESPIELT = 'j' where REIHENFOLGE = 2"));
    auto d = zeige(2);
    EXPECT_TRUE(d->CBNichtanwesend1->isChecked());
    EXPECT_TRUE(d->CBNichtanwesend2->isChecked());
    EXPECT_FALSE(d->EGesamt1->isEnabled());
    EXPECT_EQ(d->EGesamt1->text() + d->EGesamt2->text(), "**");
    // Saved unchanged, then the next match is open for its score.
    d->SBDown->click();
    EXPECT_EQ(ergebnis(2), "||*|*|j|1|1|0|0");
    EXPECT_EQ(d->windowTitle(), "Ergebnisse   Spiel Nr.:   3");
    EXPECT_FALSE(d->CBNichtanwesend1->isChecked());
    // These checks carry the test: eingeben() would fill a locked field too, so the saved 1:0
    // alone would not show that the lock of match 2 is gone.
    EXPECT_TRUE(d->EGesamt1->isEnabled());
    EXPECT_TRUE(d->EGesamt2->isEnabled());
    eingeben(*d, "1", "0");
    d->SBHoch->click();
    EXPECT_EQ(ergebnis(3), "||1|0|j|0|0|0|0");
    // Back at match 2, its own flags lock the score again.
    EXPECT_FALSE(d->EGesamt2->isEnabled());
}

// A stored count longer than two digits (the console counts on past 99 up to 2147483647, and the
// import takes counts up to that) is shown whole and saved unchanged; what the operator types stays
// at two digits, and digits can be deleted from a stored count.
TEST_F(Ergebnisse, StoredGoalCountsAreShownWholeAndKeptWhileTypingStaysAtTwoDigits)
{
    // tun drives the open dialog and has to end with it closed, because the loop checks that
    // before it reads the goals of match 3.
    struct Case {
        const char* was;
        QStringList gespeichert; // HALBZEITTORE1, HALBZEITTORE2, TORE1, TORE2 of match 3
        std::function<void(TFormErgebnisse&)> tun;
        const char* danach; // the same columns afterwards
    };
    const Case cases[] = {
        {"OK", {"", "", "150", "2"}, [](TFormErgebnisse& d) { d.BitBtnOK->click(); }, "||150|2"},
        {"down arrow, then Abbrechen",
         {"", "", "2147483647", "2147483647"},
         [](TFormErgebnisse& d) {
             // The arrow saves match 3 and moves on to match 4; Abbrechen then closes the dialog
             // there. What is compared is therefore what the arrow saved.
             d.SBDown->click();
             d.BitBtnAbbrechen->click();
         },
         "||2147483647|2147483647"},
        {"through every field with Tab, Return in the last",
         {"100", "100", "100", "100"},
         [](TFormErgebnisse& d) {
             // QLineEdit does not report Return while its validator rejects the text, so a stored
             // count of three digits must count as acceptable or the last step would do nothing.
             for (QLineEdit* e : {d.EHalbzeit1, d.EHalbzeit2, d.EGesamt1, d.EGesamt2})
                 EXPECT_TRUE(e->hasAcceptableInput()) << e->objectName().toStdString();
             d.activateWindow();
             // The focus checks need an active window. ASSERT_TRUE leaves only this lambda; the
             // loop then goes on with its own checks.
             ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
             for (QLineEdit* e : {d.EHalbzeit1, d.EHalbzeit2, d.EGesamt1})
                 tasten(e, Qt::Key_Tab);
             EXPECT_EQ(d.focusWidget(), d.EGesamt2);
             // Return in the last field saves and closes the dialog, as OK does.
             tasten(d.EGesamt2, Qt::Key_Return);
         },
         "100|100|100|100"},
        {"cleared and typed anew",
         {"", "2147483647", "150", "2147483647"},
         [](TFormErgebnisse& d) {
             alles(d.EGesamt2);
             // The first key replaces the selected count and the third is refused, leaving "34".
             QTest::keyClicks(d.EGesamt2, QStringLiteral("345"));
             tasten(d.EGesamt1, Qt::Key_End);
             tasten(d.EGesamt1, Qt::Key_Backspace, 3);
             QTest::keyClicks(d.EGesamt1, QStringLiteral("7"));
             // Ten presses, one for each digit of 2147483647. Of "123" the field then takes "12".
             tasten(d.EHalbzeit2, Qt::Key_Backspace, 10);
             QTest::keyClicks(d.EHalbzeit2, QStringLiteral("123"));
             d.BitBtnOK->click();
         },
         "|12|7|34"},
        {"digits deleted, none typed into a long count",
         {"100", "", "2147483647", "2"},
         [](TFormErgebnisse& d) {
             tasten(d.EHalbzeit1, Qt::Key_End);
             // A long stored count may stay but not grow: a further digit on "100" is refused.
             QTest::keyClicks(d.EHalbzeit1, QStringLiteral("0"));
             EXPECT_EQ(d.EHalbzeit1->text(), "100");
             tasten(d.EGesamt1, Qt::Key_End);
             // Deleting is allowed even though nine digits remain, far more than could be typed.
             tasten(d.EGesamt1, Qt::Key_Backspace);
             EXPECT_EQ(d.EGesamt1->text(), "214748364");
             // The 5 is refused because the count is still too long, the x because it is not a
             // digit.
             QTest::keyClicks(d.EGesamt1, QStringLiteral("5x"));
             EXPECT_EQ(d.EGesamt1->text(), "214748364");
             tasten(d.EGesamt1, Qt::Key_Home);
             // From the front, seven of the digits in 214748364 go and "64" stays. That is already
             // two digits, so the "1" typed next is refused.
             tasten(d.EGesamt1, Qt::Key_Delete, 7);
             EXPECT_EQ(d.EGesamt1->text(), "64");
             QTest::keyClicks(d.EGesamt1, QStringLiteral("1"));
             d.BitBtnOK->click();
         },
         "100||64|2"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.was);
        keineErgebnisse();
        speichereTore(3, k.gespeichert);
        auto d = zeige(3);
        EXPECT_EQ(gezeigt(*d), k.gespeichert.join('|'));
        // Checked before tun, while the fields still show the stored counts.
        ganzZuSehen(*d);
        k.tun(*d);
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(tore(3), QString::fromLatin1(k.danach));
    }
}

// Each match the arrows show keeps its own stored counts: a long one after a short one is shown
// whole, and typing in a short one stays at two digits after a long one.
TEST_F(Ergebnisse, TheArrowsShowEachMatchWithItsOwnStoredCounts)
{
    speichereTore(3, {"", "", "2147483647", "150"});
    speichereTore(4, {"", "", "3", "1"});
    auto d = zeige(3);
    d->SBDown->click();
    // An assertion that ends the test, since everything below types into match 4 and would
    // otherwise change the wrong match.
    ASSERT_EQ(d->windowTitle(), "Ergebnisse   Spiel Nr.:   4");
    EXPECT_EQ(gezeigt(*d), "||3|1");
    // Digits that the count shown before held, in its order.
    alles(d->EGesamt1);
    // 474 occurs in 2147483647, the count of match 3, so a field still measuring against that
    // count could let all three digits in. It must stop at "47".
    QTest::keyClicks(d->EGesamt1, QStringLiteral("474"));
    tasten(d->EGesamt2, Qt::Key_End);
    // The same for the second field: 1 followed by 50 would give the 150 of match 3, but only the
    // 5 is taken.
    QTest::keyClicks(d->EGesamt2, QStringLiteral("50"));
    EXPECT_EQ(gezeigt(*d), "||47|15");
    ganzZuSehen(*d);
    d->SBHoch->click();
    EXPECT_EQ(tore(4), "||47|15");
    EXPECT_EQ(gezeigt(*d), "||2147483647|150");
    ganzZuSehen(*d);
    // The long counts were reloaded after a short match and are saved again unchanged.
    d->BitBtnOK->click();
    EXPECT_EQ(tore(3), "||2147483647|150");
}

} // namespace
