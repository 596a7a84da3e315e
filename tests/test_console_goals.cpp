// Goals and cards on the console against a real database, watched by a listener in another
// process: the four goal commands with and without goal log and quick table, sides swapped;
// the score labels with counts of any length; the cards commands with the final score after a red
// card; which command sends the live results in which mode, counted by a live API on 127.0.0.1.
#include <QFontMetrics>
#include <QImage>
#include <QTest>
#include <optional>
#include <gtest/gtest.h>

#include "ConsoleFixture.h"
#include "DialogAnswer.h"
#include "DialogRecorder.h"
#include "Dialogs.h"
#include "FormKartenVergeben.h"
#include "FormSpielen.h"
#include "FormVierMeter.h"
#include "Spielwerte.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using konsole::beantworte;

// What a goal-log or shoot-out dialog offered, and what the test pressed in it.
struct ImDialog {
    QString titel;
    QString treffer; // enabled hit buttons: "1L 2L 1R 2R" as far as enabled
    QString daneben; // enabled miss buttons
};

QString knoepfe(std::initializer_list<std::pair<const char*, QToolButton*>> l)
{
    QStringList r;
    for (const auto& [name, b] : l)
        if (b->isEnabled())
            r << QString::fromLatin1(name);
    return r.join(' ');
}

// Answers the next goal-log or shoot-out dialog: notes what it offers, presses `druecken` (if
// any) and closes it with OK.
void vierMeter(ImDialog& gesehen, QToolButton* TFormVierMeter::*druecken)
{
    beantworte<TFormVierMeter>([&gesehen, druecken](TFormVierMeter* d) {
        gesehen.titel = d->windowTitle();
        gesehen.treffer = knoepfe({{"1L", d->SBTreffer1Links}, {"2L", d->SBTreffer2Links}, {"1R", d->SBTreffer1Rechts}, {"2R", d->SBTreffer2Rechts}});
        gesehen.daneben = knoepfe({{"1L", d->SBDaneben1Links}, {"2L", d->SBDaneben2Links}, {"1R", d->SBDaneben1Rechts}, {"2R", d->SBDaneben2Rechts}});
        if (druecken)
            (d->*druecken)->click();
        d->BitBtnOK->click();
    });
}

// Answers the next cards dialog: ticks the red card of the given row (1-based; 0 or less: none) and
// confirms with OK, or cancels.
void karten(int roteZeile, bool ok)
{
    beantworte<TFormKartenVergeben>([roteZeile, ok](TFormKartenVergeben* d) {
        if (roteZeile > 0)
            d->Zeilen[size_t(roteZeile - 1)].DBCBRot->setChecked(true);
        (ok ? d->BitBtnOK : d->BitBtnAbbrechen)->click();
    });
}

class ConsoleGoals : public ::testing::Test {
protected:
    static void SetUpTestSuite() { konsole::einrichten(); }
    static void TearDownTestSuite() { konsole::abbauen(); }

    void SetUp() override
    {
        konsole::grundzustand(db);
        m = konsole::Spiel::nummer(db, 1);
    }
    void TearDown() override
    {
        if (f)
            f->done(mr::Cancel);
        f.reset();
    }

    void oeffne(const char* tore1 = "", const char* tore2 = "")
    {
        db.exec("update SPIELE set TORE1 = :a, TORE2 = :b where SPIEL_ID = :s", {{"a", tore1}, {"b", tore2}, {"s", m.spiel}});
        f = konsole::geoeffnet(db, m.wettbewerb, m.spiel);
        f->show();
        f->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    }
    void taste(int key, Qt::KeyboardModifiers mod = Qt::NoModifier) { QTest::keyClick(f.get(), Qt::Key(key), mod); }
    void optionen(bool blitz, bool protokoll)
    {
        db.exec("update OPTIONEN set BLITZTABELLE = :b, PROTOKOLLTORE = :p",
                {{"b", blitz ? "1" : "0"}, {"p", protokoll ? "1" : "0"}});
    }
    QString tore() { return db.scalar("select TORE1 || ':' || TORE2 from SPIELE where SPIEL_ID = :s", {{"s", m.spiel}}); }
    QString konsolenStand() { return QStringLiteral("%1:%2 %3:%4").arg(f->TLinks).arg(f->TRechts).arg(f->STSpielstandlinks->text(), f->STSpielstandrechts->text()); }
    QString zeilenTore() { return db.scalar("select TORELINKS || ':' || TORERECHTS from ANZEIGETORE"); }

    TestConnection db;
    konsole::Spiel m;
    std::unique_ptr<TFormSpielen> f;
};

// ---------------------------------------------------------------------------------------------
// Goal commands

TEST_F(ConsoleGoals, GoalCommandsCountWriteByTeamRewriteTheRowAndAnnounceIt)
{
    using VM = QToolButton* TFormVierMeter::*;
    struct Case {
        const char* was;
        const char* tore1;     // stored before the console opens: team 1 ...
        const char* tore2;     // ... and team 2
        bool blitz, protokoll, tausch;
        int key;
        Qt::KeyboardModifiers mod;
        VM druecken;           // in the goal-log dialog
        const char* konsole;   // TLinks:TRechts and the two score texts afterwards
        const char* gespeichert; // TORE1:TORE2 afterwards
        const char* zeile;     // the row's TORELINKS:TORERECHTS, empty: the row was not rewritten
        const char* treffer;   // hit buttons the goal-log dialog offered; nullptr: no dialog
    };
    const Case cases[] = {
        {"F5", "3", "1", false, false, false, Qt::Key_F5, {}, nullptr, "4:1 4:1", "3:1", "4:1", nullptr},
        {"F9 with quick table", "3", "1", true, false, false, Qt::Key_F9, {}, nullptr, "3:2 3:2", "3:2", "3:2", nullptr},
        {"Shift+F5 with quick table", "3", "1", true, false, false, Qt::Key_F5, Qt::ShiftModifier, nullptr, "2:1 2:1", "2:1", "2:1", nullptr},
        {"Shift+F9 with quick table", "3", "1", true, false, false, Qt::Key_F9, Qt::ShiftModifier, nullptr, "3:0 3:0", "3:0", "3:0", nullptr},
        // Swapped, team 2 stands left: its goal goes to TORE2.
        {"F5 swapped with quick table", "3", "1", true, false, true, Qt::Key_F5, {}, nullptr, "2:3 2:3", "3:2", "2:3", nullptr},
        {"Shift+F9 swapped with quick table", "3", "1", true, false, true, Qt::Key_F9, Qt::ShiftModifier, nullptr, "1:2 1:2", "2:1", "1:2", nullptr},
        {"Shift+F5 at 0", "0", "2", true, false, false, Qt::Key_F5, Qt::ShiftModifier, nullptr, "0:2 0:2", "0:2", "", nullptr},
        {"Shift+F9 at 0 swapped", "0", "2", true, false, true, Qt::Key_F9, Qt::ShiftModifier, nullptr, "2:0 2:0", "0:2", "", nullptr},
        // With the goal log the dialog counts, writes and announces.
        {"F5 with goal log, a hit", "3", "1", true, true, false, Qt::Key_F5, {}, &TFormVierMeter::SBTreffer1Links, "4:1 4:1", "4:1", "4:1", "1L 2L"},
        {"F9 with goal log swapped, a hit", "3", "1", true, true, true, Qt::Key_F9, {}, &TFormVierMeter::SBTreffer2Rechts, "1:4 1:4", "4:1", "1:4", "1R 2R"},
        {"F9 with goal log, nothing pressed", "3", "1", false, true, false, Qt::Key_F9, {}, nullptr, "3:1 3:1", "3:1", "", "1R 2R"},
        {"Shift+F5 with goal log at 0", "0", "2", false, true, false, Qt::Key_F5, Qt::ShiftModifier, nullptr, "0:2 0:2", "0:2", "", "1L 2L 1R 2R"},
    };
    konsole::Ereignisse ereignisse({"Tor1", "Spielstart1", "StopZeit1"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.was);
        optionen(c.blitz, c.protokoll);
        oeffne(c.tore1, c.tore2);
        if (c.tausch)
            f->Seite->trigger();
        ereignisse.neue(db);
        const QString alteZeile = konsole::zeilenId(db);
        ImDialog gesehen;
        if (c.treffer)
            vierMeter(gesehen, c.druecken);
        taste(c.key, c.mod);
        EXPECT_EQ(konsolenStand(), c.konsole);
        EXPECT_EQ(tore(), c.gespeichert);
        if (*c.zeile) {
            EXPECT_NE(konsole::zeilenId(db), alteZeile);
            EXPECT_EQ(zeilenTore(), c.zeile);
            EXPECT_EQ(ereignisse.neue(db), QStringList({"Tor1"}));
        } else {
            EXPECT_EQ(konsole::zeilenId(db), alteZeile);
            EXPECT_EQ(ereignisse.neue(db), QStringList());
        }
        if (c.treffer) {
            EXPECT_TRUE(gesehen.titel.startsWith("Tore Protokollieren   ---   Spiel-Nr:  1")) << gesehen.titel.toStdString();
            EXPECT_EQ(gesehen.treffer, c.treffer);
            EXPECT_EQ(gesehen.daneben, "");
            EXPECT_EQ(db.scalar("select count(*) from VIERMETER where SPIEL_ID = :s", {{"s", m.spiel}}), c.druecken ? "1" : "0");
        } else {
            EXPECT_EQ(gesehen.titel, "") << "no goal-log dialog";
        }
        f->done(mr::Cancel);
        f.reset();
        db.exec("delete from VIERMETER");
    }
}

TEST_F(ConsoleGoals, GoalCountsWhileTheGameClockRunsWithTheTimeLastCounted)
{
    oeffne();
    f->StartenClick();
    konsole::weiter(65000);
    f->TimerEvent(f->Timer);
    ASSERT_EQ(f->STSpielzeit->text(), "5:56");
    taste(Qt::Key_F9);
    EXPECT_EQ(f->TRechts, 1);
    EXPECT_EQ(konsole::zeile(db).section('|', 0, 1), "5:56|1");
    EXPECT_EQ(f->UhrZustand(), TFormSpielen::TUhrZustand::RUNNING);
    f->AnhaltenClick();
}

TEST_F(ConsoleGoals, ShootOutOpensWhateverTheGoalLogOptionSaysAndLeavesTheMatchGoalsAlone)
{
    for (const bool protokoll : {false, true}) {
        SCOPED_TRACE(protokoll);
        optionen(true, protokoll);
        oeffne("2", "2");
        ImDialog gesehen;
        vierMeter(gesehen, &TFormVierMeter::SBTreffer1Rechts);
        f->SBVierMeter->click();
        EXPECT_TRUE(gesehen.titel.startsWith("4 Meter Schießen   ---   Spiel-Nr:  1")) << gesehen.titel.toStdString();
        EXPECT_EQ(gesehen.treffer, "1L 2L 1R 2R");
        EXPECT_EQ(gesehen.daneben, "1L 2L 1R 2R");
        EXPECT_EQ(konsolenStand(), "2:3 2:3");
        EXPECT_EQ(tore(), "2:2") << "a shoot-out hit does not go into the quick table";
        EXPECT_EQ(zeilenTore(), "2:3");
        EXPECT_EQ(db.scalar("select ART || GETROFFEN from VIERMETER where SPIEL_ID = :s", {{"s", m.spiel}}), "vja");
        f->done(mr::Cancel);
        f.reset();
        db.exec("delete from VIERMETER");
    }
}

// At the most goals a side can have, no goal command counts one more: nothing wraps, nothing is
// written that its column cannot hold, and OK saves the score. Counting up to it and taking one
// back from it work as everywhere else.
TEST_F(ConsoleGoals, AtTheMostGoalsASideCanHaveNoCommandCountsOnAndOKSaves)
{
    static_assert(spielwerte::MaxTore == 2147483647);
    // Answers the next goal-log or shoot-out dialog: `tun` in it, then OK.
    const auto imDialog = [](std::function<void(TFormVierMeter*)> tun) {
        beantworte<TFormVierMeter>([tun](TFormVierMeter* d) {
            tun(d);
            d->BitBtnOK->click();
        });
    };
    struct Case {
        const char* was;
        const char* tore1;
        const char* tore2;
        bool blitz, protokoll;
        std::function<void()> tun;
        const char* konsole;     // TLinks:TRechts and the two score texts afterwards
        const char* gespeichert; // TORE1:TORE2 before OK
        const char* viermeter;   // rows of the goal log / shoot-out: ART GETROFFEN
    };
    const Case cases[] = {
        {"F5", "2147483647", "1", false, false, [this] { taste(Qt::Key_F5); },
         "2147483647:1 2147483647:1", "2147483647:1", ""},
        {"F9 with quick table", "3", "2147483647", true, false, [this] { taste(Qt::Key_F9); },
         "3:2147483647 3:2147483647", "3:2147483647", ""},
        {"goal button twice from one below with quick table", "2147483646", "0", true, false,
         [this] {
             f->SBToorLinks->click();
             f->SBToorLinks->click();
         },
         "2147483647:0 2147483647:0", "2147483647:0", ""},
        {"Shift+F5 with quick table", "2147483647", "0", true, false, [this] { taste(Qt::Key_F5, Qt::ShiftModifier); },
         "2147483646:0 2147483646:0", "2147483646:0", ""},
        {"F5 with goal log, a hit", "2147483647", "0", true, true,
         [&, this] {
             imDialog([](TFormVierMeter* d) { d->SBTreffer1Links->click(); });
             taste(Qt::Key_F5);
         },
         "2147483647:0 2147483647:0", "2147483647:0", ""},
        {"F9 in the goal-log dialog", "0", "2147483647", true, true,
         [&, this] {
             imDialog([](TFormVierMeter* d) { d->Torrechts->trigger(); });
             taste(Qt::Key_F9);
         },
         "0:2147483647 0:2147483647", "0:2147483647", ""},
        {"shoot-out hit and miss", "2147483647", "1", false, false,
         [&, this] {
             imDialog([](TFormVierMeter* d) {
                 d->SBTreffer2Links->click();
                 d->SBDaneben1Links->click();
             });
             f->SBVierMeter->click();
         },
         "2147483647:1 2147483647:1", "2147483647:1", "v nein"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.was);
        optionen(c.blitz, c.protokoll);
        oeffne(c.tore1, c.tore2);
        DialogRecorder meldungen;
        c.tun();
        EXPECT_EQ(konsolenStand(), c.konsole);
        EXPECT_EQ(tore(), c.gespeichert);
        EXPECT_EQ(zeilenTore(), QString::fromLatin1(c.konsole).section(' ', 0, 0)) << "the scoreboard row";
        EXPECT_EQ(db.rows("select ART || ' ' || GETROFFEN from VIERMETER where SPIEL_ID = :s", {{"s", m.spiel}}).join(','), c.viermeter);
        f->BitBtnOK->click();
        EXPECT_EQ(meldungen.summary(), QStringList());
        EXPECT_FALSE(f->isVisible()) << "OK ended the console";
        EXPECT_EQ(db.scalar("select TORE1 || ':' || TORE2 || ' ' || GESPIELT from SPIELE where SPIEL_ID = :s", {{"s", m.spiel}}),
                  QString::fromLatin1(c.konsole).section(' ', 0, 0) + " j");
        f.reset();
        db.exec("delete from VIERMETER");
        db.exec("update SPIELE set GESPIELT = 'N'");
    }
}

// Where the text of a label is drawn: the box of its dark pixels, as the label paints itself.
QRect tinte(QLabel* l)
{
    const QImage bild = l->grab().toImage();
    QRect r;
    for (int y = 0; y < bild.height(); ++y)
        for (int x = 0; x < bild.width(); ++x)
            if (qGray(bild.pixel(x, y)) < 128)
                r |= QRect(x, y, 1, 1);
    return r;
}

// A count of any length shows whole in its score label: one or two digits as the label was made
// for them, a longer count smaller, filling the label's width at the height of the short ones.
TEST_F(ConsoleGoals, TheScoreLabelsShowTheWholeCount)
{
    struct Case {
        const char* was;
        const char* tore1;
        const char* tore2;
        std::function<void()> tun;
        const char* stand; // the two score texts
    };
    const Case cases[] = {
        {"0", "0", "2", {}, "0:2"},
        {"7", "7", "2", {}, "7:2"},
        {"42", "42", "2", {}, "42:2"},
        {"99", "99", "2", {}, "99:2"},
        {"100", "100", "2", {}, "100:2"},
        {"150", "150", "2", {}, "150:2"},
        {"2147483647 on both sides", "2147483647", "2147483647", {}, "2147483647:2147483647"},
        {"F5 from 99", "99", "2", [this] { taste(Qt::Key_F5); }, "100:2"},
        {"Shift+F5 from 100", "100", "2", [this] { taste(Qt::Key_F5, Qt::ShiftModifier); }, "99:2"},
        {"sides swapped", "150", "7", [this] { f->Seite->trigger(); }, "7:150"},
        {"a shoot-out hit from 99", "99", "2",
         [this] {
             beantworte<TFormVierMeter>([](TFormVierMeter* d) {
                 d->SBTreffer1Links->click();
                 d->BitBtnOK->click();
             });
             f->SBVierMeter->click();
         },
         "100:2"},
    };
    std::optional<int> mitte; // of the first count's ink: every count is drawn at that height
    for (const Case& c : cases) {
        SCOPED_TRACE(c.was);
        oeffne(c.tore1, c.tore2);
        if (c.tun)
            c.tun();
        EXPECT_EQ(f->STSpielstandlinks->text() + ":" + f->STSpielstandrechts->text(), c.stand);
        for (QLabel* l : {f->STSpielstandlinks, f->STSpielstandrechts}) {
            SCOPED_TRACE(l->objectName().toStdString() + " " + l->text().toStdString());
            const QRect t = tinte(l);
            ASSERT_FALSE(t.isEmpty());
            // Clipped, fewer digits are drawn than the text has: their ink is narrower.
            EXPECT_NEAR(t.width(), QFontMetrics(l->font()).boundingRect(l->text()).width(), 2) << "drawn whole";
            if (!mitte)
                mitte = t.center().y();
            EXPECT_NEAR(t.center().y(), *mitte, 2);
            if (l->text().size() <= 2) {
                EXPECT_EQ(l->font().pixelSize(), 200);
                EXPECT_TRUE(l->font().bold());
                EXPECT_EQ(l->contentsMargins(), QMargins());
            } else {
                EXPECT_GT(t.width(), l->width() * 8 / 10) << "as large as fits";
            }
        }
        f->done(mr::Cancel);
        f.reset();
        db.exec("delete from VIERMETER");
    }
}

// ---------------------------------------------------------------------------------------------
// Cards

TEST_F(ConsoleGoals, RedCardInTheFirstTwoRowsOffersTheFinalScoreForTheSideWhoseCardsWereGiven)
{
    struct Case {
        const char* was;
        bool links;
        int roteZeile;
        bool ok;
        const char* antwort;   // to the score question; nullptr: no question expected
        const char* konsole;
        const char* gespeichert;
        bool tor1;
    };
    const Case cases[] = {
        {"left, row 1, Yes", true, 1, true, "BitBtnJa", "5:0 5:0", "5:0", true},
        {"right, row 2, Yes", false, 2, true, "BitBtnJa", "0:5 0:5", "0:5", true},
        {"left, row 1, No", true, 1, true, "BitBtnNein", "1:2 1:2", "1:2", false},
        {"left, row 1, cancelled", true, 1, false, nullptr, "1:2 1:2", "1:2", false},
        {"right, no red card", false, 0, true, nullptr, "1:2 1:2", "1:2", false},
        // A red card saved at an earlier showing asks again at every OK.
        {"left, red card of before, Yes", true, -1, true, "BitBtnJa", "5:0 5:0", "5:0", true},
    };
    optionen(true, false);
    konsole::Ereignisse ereignisse({"Tor1"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.was);
        db.exec("delete from KARTEVERGEBEN");
        oeffne("1", "2");
        if (c.roteZeile < 0)
            db.exec("update KARTEVERGEBEN set ROT = '1' where SPIEL_ID = :s and PERSON_ID = "
                    "(select PERSON_ID from PERSON where NAME = 'Albrecht')",
                    {{"s", m.spiel}});
        ereignisse.neue(db);
        DialogRecorder meldungen;
        if (c.antwort)
            meldungen.answers = {c.antwort};
        karten(c.roteZeile, c.ok);
        (c.links ? f->SBKartenvergebenLinks : f->SBKartenvergebenrechts)->click();
        QStringList erwartet;
        if (c.antwort)
            erwartet << (c.links ? "Spielstand Abfrage | Wollen sie den Spielendstand 5:0 setzen?"
                                 : "Spielstand Abfrage | Wollen sie den Spielendstand 0:5 setzen?");
        EXPECT_EQ(meldungen.summary(), erwartet);
        EXPECT_EQ(konsolenStand(), c.konsole);
        EXPECT_EQ(tore(), c.gespeichert);
        EXPECT_EQ(ereignisse.neue(db), c.tor1 ? QStringList({"Tor1"}) : QStringList());
        const QString team = c.links ? m.team1 : m.team2;
        EXPECT_EQ(db.scalar("select count(*) from KARTEVERGEBEN where SPIEL_ID = :s and MANNSCHAFT_ID = :t and ROT = '1'",
                            {{"s", m.spiel}, {"t", team}}),
                  (c.roteZeile > 0 && c.ok) || c.roteZeile < 0 ? "1" : "0")
            << "the card stays saved whatever the answer";
        f->done(mr::Cancel);
        f.reset();
    }
}

TEST_F(ConsoleGoals, CardsForATeamWithoutActivePlayersAreRefusedInRed)
{
    oeffne();
    db.exec("update MANNSCHAFT_PERSON set AKTIV = 'nein' where MANNSCHAFT_ID = :t", {{"t", m.team2}});
    bool gezeigt = false;
    beantworte<TFormKartenVergeben>([&](TFormKartenVergeben* d) {
        gezeigt = true;
        d->BitBtnAbbrechen->click();
    }, 1000);
    QString meldung;
    answerNextDialog([&](QWidget* w) {
        if (auto* l = w->findChild<QLabel*>("LFehler"))
            meldung = w->windowTitle() + " | " + l->text() + " | " + l->palette().color(QPalette::WindowText).name();
        w->findChild<QPushButton*>("BitBtnAbbrechen")->click();
    }, 1000);
    f->SBKartenvergebenrechts->click();
    db.exec("update MANNSCHAFT_PERSON set AKTIV = 'ja' where MANNSCHAFT_ID = :t", {{"t", m.team2}});
    EXPECT_EQ(meldung, "Karten Vergeben   ---   Meldung | Es sind keine Sportler zugeordnet!!! | #ff0000");
    // The answer for the cards dialog gives up after its second: no dialog came by then.
    ASSERT_TRUE(QTest::qWaitFor([] { return wartendeAntworten() == 0; }, 10000));
    EXPECT_FALSE(gezeigt);
}

// ---------------------------------------------------------------------------------------------
// Live results

TEST_F(ConsoleGoals, LiveResultsAreSentByTheCommandsTheModeNames)
{
    struct Befehl {
        const char* was;
        std::function<void()> tun;
        int posts[3]; // in mode "0", "1", "2"
    };
    ImDialog gesehen;
    const Befehl befehle[] = {
        {"goal button", [this] { f->SBToorLinks->click(); }, {0, 0, 1}},
        {"goal key", [this] { taste(Qt::Key_F9); }, {0, 0, 1}},
        {"goal back", [this] { taste(Qt::Key_F9, Qt::ShiftModifier); }, {0, 0, 1}},
        {"goal back at 0", [this] { taste(Qt::Key_F9, Qt::ShiftModifier); }, {0, 0, 0}},
        {"shoot-out hit", [this, &gesehen] { vierMeter(gesehen, &TFormVierMeter::SBTreffer1Links); f->SBVierMeter->click(); }, {0, 0, 0}},
        {"goal-log hit", [this, &gesehen] {
             optionen(false, true);
             f->IBQOptionen->reread();
             vierMeter(gesehen, &TFormVierMeter::SBTreffer1Rechts);
             taste(Qt::Key_F9);
             optionen(false, false);
             f->IBQOptionen->reread();
         }, {0, 0, 0}},
        {"5:0 after a red card", [this] {
             DialogRecorder ja;
             ja.answers = {"BitBtnJa"};
             karten(1, true);
             f->SBKartenvergebenLinks->click();
         }, {0, 0, 0}},
        {"OK", [this] { f->BitBtnOK->click(); }, {0, 1, 1}},
    };
    for (int modus = 0; modus < 3; ++modus) {
        SCOPED_TRACE("mode " + std::to_string(modus));
        db.exec("delete from KARTEVERGEBEN");
        db.exec("delete from VIERMETER");
        db.exec("update SPIELE set GESPIELT = 'N'");
        LiveApi api;
        konsole::liveUpload(db, api, QString::number(modus));
        oeffne("0", "0");
        ASSERT_EQ(api.posts(), modus == 2 ? 1 : 0) << "the opening sends in mode 2";
        for (const Befehl& b : befehle) {
            SCOPED_TRACE(b.was);
            const int vorher = api.posts();
            b.tun();
            EXPECT_EQ(api.posts() - vorher, b.posts[modus]);
        }
        EXPECT_FALSE(f->isVisible()) << "OK ended the console";
        if (modus > 0) {
            // The last document already carries the result OK wrote.
            ASSERT_FALSE(api.requests().isEmpty());
            const auto spiel1 = konsole::liveSpiele(api.requests().last().body).value("1");
            EXPECT_EQ(spiel1.value("Tore1") + ":" + spiel1.value("Tore2") + "|" + spiel1.value("Gespielt"), "5:0|j");
        }
        f.reset();
    }
}

} // namespace
