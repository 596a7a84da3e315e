// Two matches played from the main window on a real database as an operator plays them: goals by
// both sides with one taken back, a red card whose 5:0 is declined, the goal log with two scorers,
// a 4-metre shoot-out, OK. Afterwards the match list, the stored match rows, goal log, card rows,
// the events another process saw and the live documents a live API received.
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include "Clock.h"
#include "ConsoleFixture.h"
#include "DMQuendal.h"
#include "DialogAnswer.h"
#include "DialogRecorder.h"
#include "Dialogs.h"
#include "FormKartenVergeben.h"
#include "FormQuendal.h"
#include "FormSpielen.h"
#include "FormVierMeter.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using konsole::beantworte;

class MatchDay : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        konsole::datenbank();
        Spielflaeche = QStringLiteral("0");
        quendal::TFormQuendal::ProgrammEnde = [] {};
        platform::setTickSource([] { return konsole::jetzt(); });
    }
    static void TearDownTestSuite() { platform::setTickSource({}); }

    void SetUp() override
    {
        konsole::grundzustand(db);
        form = std::make_unique<quendal::TFormQuendal>();
        dm = std::make_unique<TDMQuendal>();
        clickInNextDialog(QStringLiteral("BitBtnNein")); // no live upload at the start ...
        form->FormActivate();
        ASSERT_EQ(form->IBQSpielListe->RecordCount(), 6);
    }
    void TearDown() override
    {
        form.reset();
        dm.reset();
    }

    QString person(const char* name, const char* vorname)
    {
        return db.scalar("select PERSON_ID from PERSON where NAME = :n and VORNAME = :v", {{"n", name}, {"v", vorname}});
    }
    QString zelle(int row, const char* feld) { return form->IBQSpielListe->FieldAt(row, form->IBQSpielListe->FieldIndex(QString::fromLatin1(feld))); }

    // Plays the match in row `zeile` of the match list: `im` runs inside the console, which the
    // test then ends with OK.
    void spiele(int zeile, const std::function<void(TFormSpielen&)>& im)
    {
        form->DBGridSpiele->selectRow(zeile);
        bool gespielt = false;
        beantworte<TFormSpielen>([&](TFormSpielen* f) {
            gespielt = true;
            f->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(f));
            im(*f);
            f->BitBtnOK->click();
        });
        form->BitBtnSpielen->click();
        ASSERT_TRUE(gespielt);
    }

    TestConnection db;
    std::unique_ptr<quendal::TFormQuendal> form;
    std::unique_ptr<TDMQuendal> dm;
};

TEST_F(MatchDay, TwoMatchesArePlayedFromTheMainWindow)
{
    // ... then the operator turns it on with the quick table.
    LiveApi api;
    konsole::liveUpload(db, api, "2");
    db.exec("update OPTIONEN set BLITZTABELLE = '1'");
    konsole::Ereignisse ereignisse({"TabelleSpiel1", "Tor1", "Spielstart1", "StartZeit1", "StopZeit1", "Spielende1"});
    const konsole::Spiel s1 = konsole::Spiel::nummer(db, 1), s2 = konsole::Spiel::nummer(db, 2);
    // The console has the focus again when the operator presses a key.
    auto taste = [](TFormSpielen& f, int key, Qt::KeyboardModifiers mod = Qt::NoModifier) {
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        QTest::keyClick(&f, Qt::Key(key), mod);
    };

    // Match 1, RV Kelbach I - RSV Grünwalde: 2:1 after one goal taken back; a red card for
    // Albrecht, its 5:0 declined.
    QString karten;
    spiele(0, [&](TFormSpielen& f) {
        taste(f, Qt::Key_F5);
        taste(f, Qt::Key_F9);
        taste(f, Qt::Key_F5);
        f.SBToorLinks->click();
        taste(f, Qt::Key_F5, Qt::ShiftModifier);
        EXPECT_EQ(f.STSpielstandlinks->text() + ":" + f.STSpielstandrechts->text(), "2:1");
        DialogRecorder frage;
        frage.answers = {"BitBtnNein"};
        beantworte<TFormKartenVergeben>([&](TFormKartenVergeben* d) {
            karten = d->windowTitle() + " | " + d->Zeilen[0].DBTSpieler->text() + " | " + d->Zeilen[1].DBTSpieler->text();
            d->Zeilen[0].DBCBRot->setChecked(true);
            d->BitBtnOK->click();
        });
        f.SBKartenvergebenLinks->click();
        EXPECT_EQ(frage.summary(), QStringList({"Spielstand Abfrage | Wollen sie den Spielendstand 5:0 setzen?"}));
        EXPECT_EQ(f.STSpielstandlinks->text() + ":" + f.STSpielstandrechts->text(), "2:1");
    });
    EXPECT_EQ(karten, "Karten Vergeben   ---   Spiel: 1   RV Kelbach I - RSV Grünwalde | Albrecht, Jonas | Brenner, Lukas");

    // Match 2, RV Müller's Söhne - RV Kelbach II, with the goal log: 2:10 played, a goal on
    // each side, then a shoot-out of four attempts.
    db.exec("update OPTIONEN set PROTOKOLLTORE = '1'");
    QStringList titel;
    spiele(1, [&](TFormSpielen& f) {
        f.SBStarten->click();
        konsole::weiter(130000);
        f.TimerEvent(f.Timer);
        f.SBAnhalten->click();
        EXPECT_EQ(f.STSpielzeit->text(), "4:51");
        auto versuche = [&](std::vector<QToolButton* TFormVierMeter::*> knoepfe) {
            beantworte<TFormVierMeter>([&titel, knoepfe](TFormVierMeter* d) {
                titel << d->windowTitle();
                for (auto k : knoepfe)
                    (d->*k)->click();
                d->BitBtnOK->click();
            });
        };
        versuche({&TFormVierMeter::SBTreffer2Links});
        taste(f, Qt::Key_F5);
        versuche({&TFormVierMeter::SBTreffer1Rechts});
        taste(f, Qt::Key_F9);
        versuche({&TFormVierMeter::SBTreffer1Links, &TFormVierMeter::SBDaneben1Rechts, &TFormVierMeter::SBTreffer2Links,
                  &TFormVierMeter::SBTreffer2Rechts});
        f.SBVierMeter->click();
        EXPECT_EQ(f.STSpielstandlinks->text() + ":" + f.STSpielstandrechts->text(), "3:2");
    });
    const QString teams2 = "   ---   Spiel-Nr:  2   ---   Mannschaften:  RV Müller's Söhne - RV Kelbach II";
    EXPECT_EQ(titel, QStringList({"Tore Protokollieren" + teams2, "Tore Protokollieren" + teams2, "4 Meter Schießen" + teams2}));

    // The match list, re-read after each OK, with the second match selected.
    EXPECT_EQ(form->IBQSpielListe->RecNo(), 1);
    QStringList liste;
    for (int r = 0; r < 6; ++r)
        liste << zelle(r, "TORE1") + ":" + zelle(r, "TORE2") + "|" + zelle(r, "GESPIELT");
    EXPECT_EQ(liste, QStringList({"2:1|j", "3:2|j", ":|N", ":|N", ":|N", ":|N"}));

    // The match rows: the result by team, played, the end time of the OK.
    const QRegularExpression uhrzeit("^\\d\\d:\\d\\d:\\d\\d$");
    for (const QString& ende : db.rows("select SPIELENDE from SPIELE where REIHENFOLGE in (1, 2)"))
        EXPECT_TRUE(uhrzeit.match(ende).hasMatch()) << ende.toStdString();
    EXPECT_EQ(db.scalar("select count(*) from SPIELE where SPIELENDE is not null"), "2");

    // The goal log and the shoot-out of match 2, numbered together, all at minute 3.
    const QString soehne = s2.team1, kelbach2 = s2.team2;
    EXPECT_EQ(db.rows("select v.REIHENFOLGE || '|' || p.VOLLNAME || '|' || v.GETROFFEN || '|' || v.MANNSCHAFTEN_ID || '|' || "
                      "v.ZEIT || '|' || v.ART from VIERMETER v join PERSON p on p.PERSON_ID = v.PERSON_ID order by v.REIHENFOLGE"),
              QStringList({"1|Müller, Stefan|ja|" + soehne + "|3|t", "2|Dörfler, Max|ja|" + kelbach2 + "|3|t",
                           "3|Müller, Andreas|ja|" + soehne + "|3|v", "4|Dörfler, Max|nein|" + kelbach2 + "|3|v",
                           "5|Müller, Stefan|ja|" + soehne + "|3|v", "6|Eckert, Tim|ja|" + kelbach2 + "|3|v"}));
    EXPECT_EQ(db.scalar("select count(*) from VIERMETER where SPIEL_ID <> :s", {{"s", s2.spiel}}), "0");

    // Card rows: made for both matches at their opening; only the edited team's rows were saved.
    EXPECT_EQ(db.rows("select k.SPIEL_ID || '|' || p.VOLLNAME || '|' || coalesce(k.GELB, '-') || coalesce(k.GELBROT, '-') || "
                      "coalesce(k.ROT, '-') from KARTEVERGEBEN k join PERSON p on p.PERSON_ID = k.PERSON_ID "
                      "order by k.SPIEL_ID, k.MANNSCHAFT_ID, p.VOLLNAME"),
              QStringList({s1.spiel + "|Albrecht, Jonas|001", s1.spiel + "|Brenner, Lukas|000", s1.spiel + "|Fischer, Paul|---",
                           s1.spiel + "|Günther, Felix|---", s2.spiel + "|Müller, Andreas|---", s2.spiel + "|Müller, Stefan|---",
                           s2.spiel + "|Dörfler, Max|---", s2.spiel + "|Eckert, Tim|---"}));

    // The events of both matches, as the scoreboard sees them.
    const QStringList oeffnen = {"TabelleSpiel1", "Tor1", "Spielstart1", "StopZeit1"};
    EXPECT_EQ(ereignisse.neue(db), oeffnen + QStringList({"Tor1", "Tor1", "Tor1", "Tor1", "Tor1", "Spielende1"}) + oeffnen +
                                       QStringList({"StartZeit1", "StopZeit1", "Tor1", "Tor1", "Tor1", "Tor1", "Tor1", "Spielende1"}));

    // The live documents: at each opening, after each of the console's own goals, at each OK.
    QStringList dokumente;
    for (const HttpRequest& r : api.requests()) {
        const auto spiele = konsole::liveSpiele(r.body);
        QStringList d;
        for (const char* nr : {"1", "2"})
            d << spiele.value(nr).value("Tore1") + ":" + spiele.value(nr).value("Tore2") + "|" + spiele.value(nr).value("Gespielt");
        dokumente << d.join(" ");
        EXPECT_EQ(r.headers.value("content-type"), "application/xml");
    }
    EXPECT_EQ(dokumente, QStringList({":|b :|N", "1:0|b :|N", "1:1|b :|N", "2:1|b :|N", "3:1|b :|N", "2:1|b :|N", "2:1|j :|N",
                                      "2:1|j :|b", "2:1|j 3:2|j"}));
}

} // namespace
