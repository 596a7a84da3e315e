// The scoreboard window against a real database: the match view, the standings, the countdown,
// the end-of-time sound file, activation and deactivation, and the dispatch of REAL events that
// the test posts as the console does (row rewritten and committed on a connection of its own,
// then the procedure executed and committed). Screens are tested in child processes.
#include <QBuffer>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "Clock.h"
#include "DMSorvane.h"
#include "DelphiConvert.h"
#include "DialogAnswer.h"
#include "DialogRecorder.h"
#include "FormAnzeige.h"
#include "TestConnection.h"
#include "TestDatabase.h"
#include "Umgebung.h"

using sorvane::TFormQuendal;

namespace {

// The scoreboard's events come through the database server: on a busy machine that takes seconds,
// so the limit is generous (the wait ends as soon as the condition holds).
template <class P>
bool warte(P pred, int ms = 30000)
{
    // The event loop keeps running while this waits, so database events, timer ticks and paints
    // still reach the window. The result is false when the limit passes before the condition
    // holds.
    return QTest::qWaitFor(pred, ms);
}

// The predicate can't come true, so the loop runs for the full time. Tests use this where nothing
// is expected to happen: an unwanted change gets its chance to show before the check.
void ruhe(int ms)
{
    warte([] { return false; }, ms);
}

// PNG is lossless, so the colour read back from a label's picture compares exactly with the one
// filled in here.
QByteArray bildBytes(QColor farbe)
{
    QImage img(QSize(24, 24), QImage::Format_RGB32);
    img.fill(farbe);
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return out;
}

// Pixel 12,12 lies inside the 24 x 24 pictures of bildBytes. A label without a picture gives an
// invalid colour, which equals none of the colours the tests expect.
QColor mitte(const TAnzeigeBild* b) { return b->Bild().isNull() ? QColor() : b->Bild().pixelColor(12, 12); }

// The constructor itself raises the resolution warning, and that dialog blocks. The answer
// therefore has to be armed before the window is made, and only when the primary screen is not
// 1920 x 1080, where the warning is expected.
std::unique_ptr<TFormQuendal> neuesFenster()
{
    if (QGuiApplication::primaryScreen()->geometry().size() != QSize(1920, 1080))
        answerNextDialog([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
    return std::make_unique<TFormQuendal>();
}

// The scoreboard row as the console writes it.
struct Zeile {
    QString nlLinks = QStringLiteral("RV Kelbach I");
    QString nlRechts = QStringLiteral("RSV Grünwalde");
    QString nkLinks = QStringLiteral("Kelbach I");
    QString nkRechts = QStringLiteral("Grünwalde");
    QString toreLinks = QStringLiteral("0");
    QString toreRechts = QStringLiteral("0");
    // Times are text, as are the goals. An empty string is allowed and is shown as zero.
    QString minuten = QStringLiteral("7");
    QString sekunden = QStringLiteral("0");
    // "1" and "2" are the halves, "V" is overtime.
    QString halbzeit = QStringLiteral("1");
    // Team ids stay empty until Anzeige::spiel() fills them in. They select the pictures and the
    // highlighted rows of the standings, while the names above are plain text and need not agree
    // with them.
    QString mLinks;
    QString mRechts;
    // "j" marks a deciding match, during which the standings are kept empty.
    QString ausblenden = QStringLiteral("n");
    QString spielname = QStringLiteral("Vorrunde Spiel 1");
};

// The console's side: its own connection, the same statements and procedures.
class Konsole {
public:
    // Replaces the row of surface 0. Deleting first keeps it at one row however often a test
    // writes. The window is not told by this: it reads the row when it opens or when proc() posts
    // an event, so the row has to be written before the procedure runs.
    void schreibe(const Zeile& z)
    {
        con.exec(QStringLiteral("delete from ANZEIGETORE where FLAECHE = :Flaeche"),
                 {{QStringLiteral("Flaeche"), QStringLiteral("0")}});
        con.exec(
            QStringLiteral(
                "insert into ANZEIGETORE (FLAECHE, NAMELANGLINKS, NAMELANGRECHTS, NAMEKURZLINKS, NAMEKURZRECHTS, "
                "TORELINKS, TORERECHTS, MINUTEN, SEKUNDEN, HALBZEIT, MANNSCHAFTLINKS, MANNSCHAFTRECHTS, AUSBLENDEN, "
                "SPIELNAME, SPIEL_ID) values (:Flaeche, :NLLinks, :NLRechts, :NKLinks, :NKRechts, :ToreLinks, "
                ":Torerechts, :Minuten, :Sekunden, :Halbzeit, :Mannschaftlinks, :Mannschaftrechts, :Ausblenden, "
                ":Spielname, :Spiel_Id)"),
            {{QStringLiteral("Flaeche"), QStringLiteral("0")},
             {QStringLiteral("NLLinks"), z.nlLinks},
             {QStringLiteral("NLRechts"), z.nlRechts},
             {QStringLiteral("NKLinks"), z.nkLinks},
             {QStringLiteral("NKRechts"), z.nkRechts},
             {QStringLiteral("ToreLinks"), z.toreLinks},
             {QStringLiteral("Torerechts"), z.toreRechts},
             {QStringLiteral("Minuten"), z.minuten},
             {QStringLiteral("Sekunden"), z.sekunden},
             {QStringLiteral("Halbzeit"), z.halbzeit},
             {QStringLiteral("Mannschaftlinks"), z.mLinks},
             {QStringLiteral("Mannschaftrechts"), z.mRechts},
             {QStringLiteral("Ausblenden"), z.ausblenden},
             {QStringLiteral("Spielname"), z.spielname},
             {QStringLiteral("Spiel_Id"), QString()}});
    }
    // Leaves surface 0 without a row, the state in which the window hides the match.
    void loesche()
    {
        con.exec(QStringLiteral("delete from ANZEIGETORE where FLAECHE = :Flaeche"),
                 {{QStringLiteral("Flaeche"), QStringLiteral("0")}});
    }
    // Runs a stored procedure, which posts the event the window listens for. Call it after
    // schreibe(), loesche() or ergebnis(), because the window reads the tables when the event
    // arrives.
    void proc(const char* name) { con.proc(QString::fromLatin1(name)); }
    TestConnection con;
};

// Pictures and the data module are set up once for the suite; tables, layout and options are put
// back before every test. Each test then writes rows through k, opens the window with zeigen() and
// reads the window's labels directly.
class Anzeige : public ::testing::Test {
protected:
    // The sample data has to be loaded before the data module is created and before the pictures
    // are stored, since the updates look clubs up by name.
    static void SetUpTestSuite()
    {
        auto& inst = TestInstallation::instance();
        inst.isqlFile(QStringLiteral("sample.sql"));
        // The procedure body contains semicolons, so the statement terminator is switched to ^
        // while it is created. It posts three events that the window registers for but does not
        // act on.
        inst.isql(QStringLiteral("set term ^ ;\n"
                                 "create procedure TEST_ANDERE1 as begin post_event 'Diashow1'; post_event 'Tabelle1'; "
                                 "post_event 'LeereBildschirm1'; end^\n"
                                 "set term ; ^\n"));
        dm = new TDMSorvane;
        TestConnection c;
        bild(c, "update VEREINE set GRAFIKBLOB = :b where VEREINSNAME = 'RV Kelbach 1908'", bildBytes(Qt::red));
        bild(c, "update VEREINE set GRAFIKBLOB = :b where VEREINSNAME = 'RSV Grünwalde'", bildBytes(Qt::blue));
        bild(c, "update VEREINE set GRAFIKBLOB = :b where VEREINSNAME = 'RV Müller''s Söhne'", bildBytes(Qt::green));
        bild(c, "update LV set BILDBLOB = :b where LV_ID = 1", bildBytes(Qt::yellow));
    }
    static void TearDownTestSuite()
    {
        delete dm;
        dm = nullptr;
    }
    // Stores a picture through the parameter :b, which the statement must contain. The SQL text is
    // read as UTF-8 because the club names have umlauts.
    static void bild(TestConnection& c, const char* sql, const QByteArray& bytes)
    {
        TIBTransaction tr(&c.db);
        TIBQuery q(&c.db, &tr, QString::fromUtf8(sql));
        q.SetParamBytes(QStringLiteral("b"), bytes);
        q.write();
    }

    // Puts back what the tests change. The order matters: the layout table is emptied before
    // layout.sql fills it, scores are blanked before TABELLESPIEL1 rebuilds the standings from
    // them, and team ids are read last.
    void SetUp() override
    {
        TestInstallation::instance().isql(QStringLiteral("delete from DARSTELLUNG;\n"));
        TestInstallation::instance().isqlFile(QStringLiteral("layout.sql"));
        auto& c = k.con;
        c.exec(QStringLiteral("delete from ANZEIGETORE"));
        c.exec(QStringLiteral("delete from ANZEIGE"));
        // Goes before the deletion of the 'T-' teams, because rows in this table can hold the ids
        // of those teams.
        c.exec(QStringLiteral("delete from TABELLENANZEIGE"));
        c.exec(QStringLiteral("delete from MANNSCHAFTEN where NAME starting with 'T-'"));
        // An empty score counts as a match not played. With three scores set, the standings test
        // finds 2, 2, 1 and 1 matches, which is three matches with two teams each.
        c.exec(QStringLiteral("update SPIELE set TORE1 = '', TORE2 = ''"));
        c.exec(QStringLiteral("update WETTBEWERB set NAMEANZEIGE = null"));
        // The starting point for the tests: quick table on, club pictures rather than association
        // pictures, no end-of-time sound.
        c.exec(QStringLiteral("update OPTIONEN set BLITZTABELLE = '1', LVINBILD = '0', SPIELENDETONBLOB = null"));
        // The window takes its title from the competition named here. Without a row the title is
        // empty.
        c.exec(QStringLiteral(
            "insert into ANZEIGE (FLAECHE, ART, WETTBEWERB_ID) select '0', 'TabelleSpiel', ID from WETTBEWERB"));
        k.proc("TABELLESPIEL1");
        kelbach1 = id("RV Kelbach I");
        gruenwalde = id("RSV Grünwalde");
        mueller = id("RV Müller's Söhne");
        kelbach2 = id("RV Kelbach II");
    }

    // Closing comes before destruction so that the deactivation runs on a complete window: it
    // drops the event registration and gives the mouse pointer back. The tick source is replaced
    // because the countdown tests install a lambda that refers to a local variable of the finished
    // test body.
    void TearDown() override
    {
        if (w) {
            w->close();
            w.reset();
        }
        platform::setTickSource({});
    }

    // Team names are unique enough here to serve as keys; the ids themselves are not written down
    // in the tests. The name is taken as UTF-8.
    QString id(const char* name)
    {
        return k.con.scalar(QStringLiteral("select MANNSCHAFTEN_ID from MANNSCHAFTEN where NAME = :n"),
                            {{QStringLiteral("n"), QString::fromUtf8(name)}});
    }

    Zeile spiel()
    {
        Zeile z;
        z.mLinks = kelbach1;
        z.mRechts = gruenwalde;
        return z;
    }

    // The activation runs inside show(), and the countdown timer is made in one of its last steps,
    // so a timer shows that it got that far. The new window is built before the old one is
    // destroyed, so a test that reopens has to close the old one first. A failed assertion here
    // leaves this helper but not the calling test.
    void zeigen()
    {
        w = neuesFenster();
        w->show();
        ASSERT_TRUE(w->Timer) << "activation did not finish";
    }

    // Sets the score of the match with this order number. The standings do not change by that
    // alone: they follow when a procedure such as TABELLESPIEL1 or SPIELENDE1 runs.
    void ergebnis(int nr, const char* t1, const char* t2)
    {
        k.con.exec(QStringLiteral("update SPIELE set TORE1 = :a, TORE2 = :b where REIHENFOLGE = :n"),
                   {{QStringLiteral("a"), QString::fromLatin1(t1)},
                    {QStringLiteral("b"), QString::fromLatin1(t2)},
                    {QStringLiteral("n"), QString::number(nr)}});
    }

    // Returns eight entries, from the first row down. Unused rows stay in the list as empty
    // strings, so a comparison also covers how many rows are filled.
    QStringList platzTexte() const
    {
        QStringList l;
        for (auto* p : w->LPlatz)
            l << p->Caption();
        return l;
    }

    // Shared by the tests of the suite. The windows are made and destroyed while it exists.
    static TDMSorvane* dm;
    // Declared before w, so that the window is destroyed first even if TearDown() did not get to
    // it.
    Konsole k;
    std::unique_ptr<TFormQuendal> w;
    QString kelbach1, gruenwalde, mueller, kelbach2;
};

TDMSorvane* Anzeige::dm = nullptr;

TEST_F(Anzeige, TheRowsRightHandTeamStandsLeftButThePicturesAreNotSwapped)
{
    Zeile z = spiel();
    // Two different numbers, because with equal goals a missing swap would go unnoticed.
    z.toreLinks = QStringLiteral("3");
    z.toreRechts = QStringLiteral("1");
    k.schreibe(z);
    zeigen();
    EXPECT_EQ(w->LKurznameLinks->Caption(), QStringLiteral("Grünwalde"));
    EXPECT_EQ(w->LKurznameRechts->Caption(), QStringLiteral("Kelbach I"));
    EXPECT_EQ(w->LLangnameLinks->Caption(), QStringLiteral("RSV Grünwalde"));
    EXPECT_EQ(w->LLangnameRechts->Caption(), QStringLiteral("RV Kelbach I"));
    EXPECT_EQ(w->LToreLinks->Caption(), QStringLiteral("1"));
    EXPECT_EQ(w->LToreRechts->Caption(), QStringLiteral("3"));
    EXPECT_EQ(w->LSpielname->Caption(), QStringLiteral("Vorrunde Spiel 1"));
    // "Grafik-Links" shows MANNSCHAFTLINKS (Kelbach, red), whose names stand on the right.
    EXPECT_FALSE(w->GrafikLinks->isHidden());
    EXPECT_EQ(mitte(w->GrafikLinks), QColor(Qt::red));
    EXPECT_EQ(mitte(w->GrafikRechts), QColor(Qt::blue));
    // Position and size come from the layout row "Grafik-Links".
    EXPECT_EQ(w->GrafikLinks->geometry(), QRect(60, 160, 150, 150));
    w->close();

    // Association pictures.
    k.con.exec(QStringLiteral("update OPTIONEN set LVINBILD = '1'"));
    zeigen();
    // Both teams show the same yellow picture, because it belongs to the association and not to
    // the club.
    EXPECT_EQ(mitte(w->GrafikLinks), QColor(Qt::yellow));
    EXPECT_EQ(mitte(w->GrafikRechts), QColor(Qt::yellow));
    w->close();

    // Any other value: no team pictures.
    k.con.exec(QStringLiteral("update OPTIONEN set LVINBILD = '2'"));
    zeigen();
    EXPECT_TRUE(w->GrafikLinks->isHidden());
    EXPECT_TRUE(w->GrafikRechts->isHidden());
}

// Two ways for a picture to be left out: no layout row at all, and a row with SICHTBAR set to '0'.
TEST_F(Anzeige, ATeamPictureWithoutLayoutRowStaysHiddenAndAddsNoRow)
{
    k.con.exec(QStringLiteral("delete from DARSTELLUNG where NAME = 'Grafik-Links'"));
    k.con.exec(QStringLiteral("update DARSTELLUNG set SICHTBAR = '0' where NAME = 'Grafik-Rechts'"));
    k.schreibe(spiel());
    zeigen();
    EXPECT_TRUE(w->GrafikLinks->isHidden());
    EXPECT_TRUE(w->GrafikRechts->isHidden());
    w->close();
    w.reset();
    // Counted after the window is destroyed, so a row added while it closes would be noticed too.
    EXPECT_EQ(k.con.scalar(QStringLiteral("select count(*) from DARSTELLUNG where NAME = 'Grafik-Links'")),
              QStringLiteral("0"));
}

// One window goes through all the cases. Overtime stands between two ordinary periods so that the
// last case also checks the way back to the layout's position.
TEST_F(Anzeige, TimeAndPeriodFromTheRowOvertimeAndBack)
{
    zeigen();
    struct Case {
        const char* minuten;
        const char* sekunden;
        const char* halbzeit;
        const char* zeit;
        const char* periode;
        bool haelfte;
    };
    // Seconds are padded to two digits, so 7 and 5 give "7:05", and empty fields give "0:00". The
    // last column tells whether the label for the word "half" is shown, which it is not in
    // overtime.
    const Case cases[] = {
        {"7", "5", "1", "7:05", "1", true},  {"7", "10", "2", "7:10", "2", true},
        {"", "", "1", "0:00", "1", true},    {"3", "0", "V", "3:00", "Overtime", false},
        {"2", "59", "2", "2:59", "2", true},
    };
    for (const Case& c : cases) {
        Zeile z = spiel();
        z.minuten = QString::fromLatin1(c.minuten);
        z.sekunden = QString::fromLatin1(c.sekunden);
        z.halbzeit = QString::fromLatin1(c.halbzeit);
        k.schreibe(z);
        k.proc("SPIELSTART1");
        // Waits for both captions together. The time differs from one case to the next, so the
        // display of the case before can't satisfy the condition.
        ASSERT_TRUE(warte([&] {
            return w->LZeit->Caption() == QLatin1String(c.zeit) &&
                   w->LHalbzeit->Caption() == QString::fromLatin1(c.periode);
        })) << c.zeit
            << " got " << w->LZeit->Caption().toStdString();
        EXPECT_EQ(!w->LHaelfte->isHidden(), c.haelfte) << c.halbzeit;
        EXPECT_FALSE(w->LZeit->isHidden());
        if (QByteArray(c.halbzeit) == "V") {
            // Overtime is a long word in a label made for one digit, so the label moves to x = 50
            // and is left-justified there.
            EXPECT_EQ(w->LHalbzeit->x(), 50);
            EXPECT_EQ(w->LHalbzeit->Ausrichtung(), Qt::AlignLeft);
        } else {
            // Back at the layout's place ("Halbzeit": 1330, width 60, right-justified).
            EXPECT_EQ(w->LHalbzeit->geometry().topLeft(), QPoint(1330, 545));
            EXPECT_EQ(w->LHalbzeit->width(), 60);
            EXPECT_EQ(w->LHalbzeit->Ausrichtung(), Qt::AlignRight);
        }
    }
}

// With no BREITE in the layout there is no box to right-justify in: the label grows with its
// caption. After overtime it goes back to x = 1330 but keeps its left justification.
TEST_F(Anzeige, OvertimeStaysLeftJustifiedWhenThePeriodHasNoWidth)
{
    k.con.exec(QStringLiteral("update DARSTELLUNG set BREITE = null where NAME = 'Halbzeit'"));
    Zeile z = spiel();
    z.halbzeit = QStringLiteral("V");
    k.schreibe(z);
    zeigen();
    EXPECT_EQ(w->LHalbzeit->Caption(), QStringLiteral("Overtime"));
    EXPECT_EQ(w->LHalbzeit->x(), 50);
    z.halbzeit = QStringLiteral("2");
    k.schreibe(z);
    k.proc("SPIELSTART1");
    ASSERT_TRUE(warte([&] { return w->LHalbzeit->Caption() == QLatin1String("2"); }));
    EXPECT_EQ(w->LHalbzeit->x(), 1330);
    EXPECT_EQ(w->LHalbzeit->Ausrichtung(), Qt::AlignLeft);
    EXPECT_TRUE(w->LHalbzeit->AutoSize());
}

// NAMEANZEIGE goes before the competition's own name, and null falls back to that name. The title
// is read again on the events for the match start and for the stopped clock, and so follows the
// database while the window is open.
TEST_F(Anzeige, TitleFromTheDisplayNameOrTheCompetitionName)
{
    zeigen();
    EXPECT_EQ(w->LWettbewerb->Caption(), QStringLiteral("Kreispokal Radball 2026"));
    k.con.exec(QStringLiteral("update WETTBEWERB set NAMEANZEIGE = 'Pokal der Kreise'"));
    k.schreibe(spiel());
    k.proc("SPIELSTART1");
    ASSERT_TRUE(warte([&] { return w->LWettbewerb->Caption() == QLatin1String("Pokal der Kreise"); }));
    // With no row in ANZEIGE there is no competition to show, so the next event empties the title.
    k.con.exec(QStringLiteral("delete from ANZEIGE"));
    k.proc("STOPZEIT1");
    EXPECT_TRUE(warte([&] { return w->LWettbewerb->Caption().isEmpty(); }));
}

// The layout hides the half label here, yet it appears as soon as a match row exists, so the row
// decides and SICHTBAR does not. The elements without a match fall into two groups: these are
// hidden, and the names and goals are just emptied.
TEST_F(Anzeige, WithoutARowTheMatchIsHiddenAndTheHalfLabelFollowsTheRowNotTheLayout)
{
    k.con.exec(QStringLiteral("update DARSTELLUNG set SICHTBAR = '0' where NAME = 'Text: Hälfte'"));
    zeigen();
    for (QWidget* x : std::initializer_list<QWidget*>{w->LZeit, w->LHaelfte, w->LTrennungTore, w->LSpielname,
                                                      w->GrafikLinks, w->GrafikRechts, w->LHalbzeit})
        EXPECT_TRUE(x->isHidden()) << x->objectName().toStdString();
    for (TAnzeigeLabel* l :
         {w->LKurznameLinks, w->LKurznameRechts, w->LLangnameLinks, w->LLangnameRechts, w->LToreLinks, w->LToreRechts})
        EXPECT_TRUE(l->Caption().isEmpty()) << l->objectName().toStdString();
    // The title doesn't depend on the match row and is there without one.
    EXPECT_EQ(w->LWettbewerb->Caption(), QStringLiteral("Kreispokal Radball 2026"));

    k.schreibe(spiel());
    k.proc("SPIELSTART1");
    ASSERT_TRUE(warte([&] { return !w->LZeit->isHidden(); }));
    // Shown although its layout row has SICHTBAR '0'.
    EXPECT_FALSE(w->LHaelfte->isHidden());
    EXPECT_FALSE(w->LTrennungTore->isHidden());
    EXPECT_FALSE(w->GrafikLinks->isHidden());

    // The row has to be gone before the event, since the window reads the table when the event
    // arrives.
    k.loesche();
    k.proc("SPIELENDE1");
    ASSERT_TRUE(warte([&] { return w->LZeit->isHidden(); }));
    EXPECT_TRUE(w->LHaelfte->isHidden());
    EXPECT_TRUE(w->LKurznameLinks->Caption().isEmpty());
}

// Builds the font the tests measure with. The widths computed from it fit the labels only while
// family, weight and the conversion from points agree with what the window uses.
QFont schriftMitGroesse(int punkte)
{
    QFont f(QStringLiteral("Arial Narrow"));
    f.setBold(true);
    delphi::setzeSchriftHoehe(f, delphi::hoeheAusGroesse(punkte));
    return f;
}

int breite(const QString& text, int punkte) { return QFontMetrics(schriftMitGroesse(punkte)).horizontalAdvance(text); }

// Both short names share one size, the smaller of the two that fit. The left name fits at 14
// points and the right one at 10, so both are shown at 10. The lower limit is 6 points.
TEST_F(Anzeige, ShortNamesShrinkTogetherToTheSmallerFit)
{
    const QString a = QStringLiteral("Kelbach Eins");
    const QString b = QStringLiteral("Grünwalde an der Mühle");
    // If two neighbouring sizes gave the same width, the larger one would fit as well and the
    // expected size would be ambiguous.
    ASSERT_GT(breite(a, 15), breite(a, 14));
    ASSERT_GT(breite(b, 11), breite(b, 10));
    // 27 pixels are 20 points; "Name-Kurz-Links" shows NAMEKURZRECHTS.
    auto setze = [&](const char* element, std::optional<int> w) {
        k.con.exec(QStringLiteral("update DARSTELLUNG set GROESSE = 27, BREITE = :b where NAME = :n"),
                   {{QStringLiteral("b"), w ? QString::number(*w) : QString()},
                    {QStringLiteral("n"), QString::fromLatin1(element)}});
    };
    setze("Name-Kurz-Links", breite(a, 14));
    setze("Name-Kurz-Rechts", breite(b, 10));
    Zeile z = spiel();
    // The row's right name is the one on the left of the display, so a meets the width that was
    // set for "Name-Kurz-Links".
    z.nkRechts = a;
    z.nkLinks = b;
    k.schreibe(z);
    zeigen();
    EXPECT_EQ(w->LKurznameLinks->SchriftGroesse(), 10);
    EXPECT_EQ(w->LKurznameRechts->SchriftGroesse(), 10);

    // A name that does not fit even at 6 points is shown at 6; the next redraw starts from the layout.
    z.nkLinks = QString(150, QLatin1Char('W'));
    k.schreibe(z);
    k.proc("SPIELSTART1");
    ASSERT_TRUE(warte([&] { return w->LKurznameRechts->Caption().size() == 150; }));
    EXPECT_EQ(w->LKurznameLinks->SchriftGroesse(), 6);
    EXPECT_EQ(w->LKurznameRechts->SchriftGroesse(), 6);

    z.nkLinks = QStringLiteral("B");
    z.nkRechts = QStringLiteral("A");
    k.schreibe(z);
    k.proc("SPIELSTART1");
    ASSERT_TRUE(warte([&] { return w->LKurznameRechts->Caption() == QLatin1String("B"); }));
    // Back at 20 points. A size derived from the one shown before would have stayed at 6.
    EXPECT_EQ(w->LKurznameLinks->SchriftGroesse(), 20);
    EXPECT_EQ(w->LKurznameRechts->SchriftGroesse(), 20);
    // A negative height, as in Delphi fonts, gives the character height in pixels.
    EXPECT_EQ(w->LKurznameLinks->SchriftHoehe(), -27);
    w->close();

    // Labels sized to their captions are never too wide.
    setze("Name-Kurz-Links", std::nullopt);
    setze("Name-Kurz-Rechts", std::nullopt);
    z.nkLinks = b;
    z.nkRechts = a;
    k.schreibe(z);
    zeigen();
    EXPECT_EQ(w->LKurznameLinks->SchriftGroesse(), 20);
    EXPECT_EQ(w->LKurznameRechts->SchriftGroesse(), 20);
}

TEST_F(Anzeige, StandingsWithTheTwoTeamsOnCourtHighlighted)
{
    ergebnis(1, "3", "1"); // Kelbach I - Grünwalde
    ergebnis(2, "2", "2"); // Müller - Kelbach II
    ergebnis(3, "0", "1"); // Kelbach I - Müller
    k.proc("TABELLESPIEL1");
    k.schreibe(spiel());
    zeigen();
    EXPECT_EQ(platzTexte(),
              (QStringList{QStringLiteral("1. RV Müller's Söhne"), QStringLiteral("2. RV Kelbach I"),
                           QStringLiteral("3. RV Kelbach II"), QStringLiteral("4. RSV Grünwalde"), "", "", "", ""}));
    struct Reihe {
        const char* punkte;
        const char* tore;
        const char* diff;
        const char* spiele;
        bool hervor;
        QColor bild;
    };
    const Reihe reihen[] = {
        {"3", "3", "1", "2", false, Qt::green},
        {"2", "3", "1", "2", true, Qt::red},
        {"1", "2", "0", "1", false, Qt::red},
        {"0", "1", "-2", "1", true, Qt::blue},
    };
    for (size_t i = 0; i < 4; ++i) {
        const Reihe& r = reihen[i];
        EXPECT_EQ(w->LPunkte[i]->Caption(), QLatin1String(r.punkte)) << i;
        EXPECT_EQ(w->LTore[i]->Caption(), QLatin1String(r.tore)) << i;
        EXPECT_EQ(w->LTorDiff[i]->Caption(), QLatin1String(r.diff)) << i;
        EXPECT_EQ(w->LAnzSpiele[i]->Caption(), QLatin1String(r.spiele)) << i;
        const QColor farbe = r.hervor ? QColor(Qt::yellow) : QColor(Qt::white);
        // The highlight colours all five labels of a row, not just the name.
        for (TAnzeigeLabel* l : {w->LPlatz[i], w->LPunkte[i], w->LTore[i], w->LTorDiff[i], w->LAnzSpiele[i]}) {
            EXPECT_FALSE(l->isHidden()) << l->objectName().toStdString();
            EXPECT_EQ(l->SchriftFarbe(), farbe) << l->objectName().toStdString();
        }
        EXPECT_FALSE(w->GPlatz[i]->isHidden()) << i;
        EXPECT_EQ(mitte(w->GPlatz[i]), r.bild) << i;
    }
    // Four teams leave rows five to eight unused, and these are hidden with their pictures.
    for (size_t i = 4; i < 8; ++i) {
        for (QWidget* x : std::initializer_list<QWidget*>{w->GPlatz[i], w->LPlatz[i], w->LPunkte[i], w->LTore[i],
                                                          w->LTorDiff[i], w->LAnzSpiele[i]})
            EXPECT_TRUE(x->isHidden()) << x->objectName().toStdString();
    }
    EXPECT_EQ(w->LTextSpiele->Caption(), QStringLiteral("Spiele"));
    EXPECT_EQ(w->LTextDiff->Caption(), QStringLiteral("Diff."));
    for (TAnzeigeLabel* l : {w->LTextSpiele, w->LTextPunkte, w->LTextTore, w->LTextDiff})
        EXPECT_FALSE(l->isHidden());
    w->close();

    // Without the quick table nobody is highlighted; with no match on court neither.
    k.con.exec(QStringLiteral("update OPTIONEN set BLITZTABELLE = '0'"));
    // Options are read on opening, so each variant gets a window of its own.
    zeigen();
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(w->LPlatz[i]->SchriftFarbe(), QColor(Qt::white)) << i;
    w->close();
    k.con.exec(QStringLiteral("update OPTIONEN set BLITZTABELLE = '1'"));
    k.loesche();
    zeigen();
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(w->LPlatz[i]->SchriftFarbe(), QColor(Qt::white)) << i;
}

// Rows are put into TABELLENANZEIGE directly, so that ties can be set up at will. They are sorted
// by place, then goal difference, then goals, then name, and cut after eight.
TEST_F(Anzeige, StandingsOrderAtMostEightRowsAndTeamsLeftOut)
{
    k.con.exec(QStringLiteral("update DARSTELLUNG set TEXT = 'Erster' where NAME = 'Platz1-Spiel'"));
    k.con.exec(QStringLiteral("update DARSTELLUNG set TEXT = 'Pkt' where NAME = 'Punkte1-Spiel'"));
    k.con.exec(QStringLiteral("insert into VEREINE (VEREINE_ID, VEREINSNAME, LV_ID) values (null, 'T-Ohne LV', 99)"));
    struct Mannschaft {
        const char* name;
        // '1' takes a team out of the competition, so it is not listed. NULL counts as taking
        // part, as T-Theta shows.
        const char* ausser; // nullptr: NULL
        const char* verein;
        int platz, punkte, diff, tore;
    };
    // The ties are chosen for the order. Gamma comes before Beta with difference 4 against 2,
    // although Beta has more goals. Epsilon precedes Delta with 15 goals against 12. Eta and Zeta
    // are equal throughout and come out by name, though Zeta is inserted first.
    const Mannschaft ms[] = {
        {"T-Alpha", "0", "RV Kelbach 1908", 1, 10, 5, 20},   {"T-Ausser", "1", "RV Kelbach 1908", 2, 9, 0, 0},
        {"T-Beta", "0", "RV Kelbach 1908", 3, 8, 2, 10},     {"T-Gamma", "0", "RSV Grünwalde", 3, 8, 4, 9},
        {"T-Delta", "0", "RV Kelbach 1908", 4, 6, 0, 12},    {"T-Epsilon", "0", "RV Kelbach 1908", 4, 6, 0, 15},
        {"T-Zeta", "0", "RV Kelbach 1908", 5, 5, 0, 5},      {"T-Eta", "0", "RV Kelbach 1908", 5, 5, 0, 5},
        {"T-Theta", nullptr, "RV Kelbach 1908", 6, 4, 0, 4}, {"T-Ohne", "0", "T-Ohne LV", 7, 3, 0, 3},
        {"T-Iota", "0", "RV Kelbach 1908", 8, 2, 0, 2},      {"T-Kappa", "0", "RV Kelbach 1908", 9, 1, 0, 1},
        {"T-Lambda", "0", "RV Kelbach 1908", 10, 0, 0, 0},
    };
    k.schreibe(spiel());
    zeigen();
    // The window is already open, so the rows that follow are seen first by the direct call of
    // TabelleAnzeigen() below.
    k.con.exec(QStringLiteral("delete from TABELLENANZEIGE"));
    for (const Mannschaft& m : ms) {
        // The id is passed as null and looked up by name afterwards, so the test doesn't need to
        // know the id the database assigns.
        k.con.exec(QStringLiteral("insert into MANNSCHAFTEN (MANNSCHAFTEN_ID, NAME, AUSSERKONKURRENZ, VEREINE_ID) "
                                  "select null, :n, :a, VEREINE_ID from VEREINE where VEREINSNAME = :v"),
                   {{QStringLiteral("n"), QString::fromUtf8(m.name)},
                    {QStringLiteral("a"), m.ausser ? QString::fromLatin1(m.ausser) : QString()},
                    {QStringLiteral("v"), QString::fromUtf8(m.verein)}});
        // Makes sure the column really holds NULL, whatever the empty parameter above has stored.
        if (!m.ausser)
            k.con.exec(QStringLiteral("update MANNSCHAFTEN set AUSSERKONKURRENZ = null where NAME = :n"),
                       {{QStringLiteral("n"), QString::fromUtf8(m.name)}});
        k.con.exec(
            QStringLiteral("insert into TABELLENANZEIGE (FLAECHE, MANNSCHAFTEN_ID, PLATZ, PUNKTE1, TORDIFFERENZ, "
                           "TORE1, ANZSPIELE) select '0', MANNSCHAFTEN_ID, :p, :pk, :d, :t, 3 from MANNSCHAFTEN "
                           "where NAME = :n"),
            {{QStringLiteral("p"), QString::number(m.platz)},
             {QStringLiteral("pk"), QString::number(m.punkte)},
             {QStringLiteral("d"), QString::number(m.diff)},
             {QStringLiteral("t"), QString::number(m.tore)},
             {QStringLiteral("n"), QString::fromUtf8(m.name)}});
    }
    // Called directly, without an event, so the redraw is finished when the call returns and no
    // waiting is needed.
    w->TabelleAnzeigen();
    // TEXT replaces the place and name; in the other row elements the data overwrites it.
    EXPECT_EQ(platzTexte(),
              (QStringList{QStringLiteral("Erster"), QStringLiteral("3. T-Gamma"), QStringLiteral("3. T-Beta"),
                           QStringLiteral("4. T-Epsilon"), QStringLiteral("4. T-Delta"), QStringLiteral("5. T-Eta"),
                           QStringLiteral("5. T-Zeta"), QStringLiteral("6. T-Theta")}));
    // The layout text 'Pkt' is overwritten by the points. Only the label with place and name keeps
    // its layout text.
    EXPECT_EQ(w->LPunkte[0]->Caption(), QStringLiteral("10"));
    EXPECT_FALSE(w->LPlatz[7]->isHidden());
    // The query is closed after drawing, so it holds no result open between redraws.
    EXPECT_FALSE(w->IBQTabellenAnzeige->Active());

    // No rows: every row element and the headers are hidden.
    k.con.exec(QStringLiteral("delete from TABELLENANZEIGE"));
    w->TabelleAnzeigen();
    for (size_t i = 0; i < 8; ++i)
        for (QWidget* x : std::initializer_list<QWidget*>{w->GPlatz[i], w->LPlatz[i], w->LPunkte[i], w->LTore[i],
                                                          w->LTorDiff[i], w->LAnzSpiele[i]})
            EXPECT_TRUE(x->isHidden()) << x->objectName().toStdString();
    for (TAnzeigeLabel* l : {w->LTextSpiele, w->LTextPunkte, w->LTextTore, w->LTextDiff})
        EXPECT_TRUE(l->isHidden()) << l->objectName().toStdString();
}

// LeereTabelle() is not the same as a redraw without rows. It clears the captions and hides the
// pictures and the match counts, but leaves the other row labels and the headers visible.
// TabelleAnzeigen() without rows hides the headers as well.
TEST_F(Anzeige, EmptiedStandingsKeepTheirHeaders)
{
    ergebnis(1, "3", "1");
    k.proc("TABELLESPIEL1");
    zeigen();
    ASSERT_FALSE(w->LPlatz[0]->Caption().isEmpty());
    w->LeereTabelle();
    for (size_t i = 0; i < 8; ++i) {
        for (TAnzeigeLabel* l : {w->LPlatz[i], w->LPunkte[i], w->LTore[i], w->LTorDiff[i], w->LAnzSpiele[i]})
            EXPECT_TRUE(l->Caption().isEmpty()) << l->objectName().toStdString();
        EXPECT_TRUE(w->LAnzSpiele[i]->isHidden());
        EXPECT_TRUE(w->GPlatz[i]->isHidden());
    }
    EXPECT_FALSE(w->LPlatz[0]->isHidden());
    EXPECT_FALSE(w->LPunkte[0]->isHidden());
    EXPECT_FALSE(w->LTextPunkte->isHidden());
    EXPECT_EQ(w->LTextPunkte->Caption(), QStringLiteral("Punkte"));
}

// AUSBLENDEN = 'j' at the match start sets WarEntscheidungsspiel and empties the standings. The
// flag outlasts a stopped clock, a goal, and even the end of the match when the row is gone. An
// ordinary match start clears it and draws the standings again.
TEST_F(Anzeige, ADecidingMatchKeepsTheStandingsEmptyUntilAnOrdinaryMatchStarts)
{
    ergebnis(1, "3", "1");
    k.proc("TABELLESPIEL1");
    k.schreibe(spiel());
    zeigen();
    ASSERT_EQ(w->LPlatz[0]->Caption(), QStringLiteral("1. RV Kelbach I"));

    Zeile e = spiel();
    e.ausblenden = QStringLiteral("j");
    e.nkLinks = QStringLiteral("Finale A");
    k.schreibe(e);
    k.proc("SPIELSTART1");
    // The changed name marks that the event has been handled, since empty standings alone could
    // also be a state in between.
    ASSERT_TRUE(warte([&] { return w->LKurznameRechts->Caption() == QLatin1String("Finale A"); }));
    EXPECT_TRUE(w->WarEntscheidungsspiel);
    EXPECT_EQ(platzTexte(), QStringList(8, QString()));
    EXPECT_TRUE(w->GPlatz[0]->isHidden());

    // The standings change in the database, but stay empty on the display.
    ergebnis(2, "5", "0");
    e.minuten = QStringLiteral("4");
    e.sekunden = QStringLiteral("31");
    k.schreibe(e);
    k.proc("STOPZEIT1");
    ASSERT_TRUE(warte([&] { return w->LZeit->Caption() == QLatin1String("4:31"); }));
    EXPECT_EQ(platzTexte(), QStringList(8, QString()));

    e.toreLinks = QStringLiteral("2");
    k.schreibe(e);
    k.proc("TOR1");
    ASSERT_TRUE(warte([&] { return w->LToreRechts->Caption() == QLatin1String("2"); }));
    EXPECT_EQ(platzTexte(), QStringList(8, QString()));

    k.loesche();
    k.proc("SPIELENDE1");
    ASSERT_TRUE(warte([&] { return w->LZeit->isHidden(); }));
    // The row with the 'j' has been deleted, so from here on the window's own flag alone keeps the
    // standings empty.
    EXPECT_TRUE(w->WarEntscheidungsspiel);
    EXPECT_EQ(platzTexte(), QStringList(8, QString()));

    k.schreibe(spiel());
    k.proc("SPIELSTART1");
    ASSERT_TRUE(warte([&] { return !w->LPlatz[0]->Caption().isEmpty(); }));
    EXPECT_FALSE(w->WarEntscheidungsspiel);
    EXPECT_EQ(w->LPlatz[0]->Caption(), QStringLiteral("1. RV Müller's Söhne"));
}

// With BLITZTABELLE '0' the match start, a goal and the stopped clock leave the standings alone,
// although the results have changed. Each step changes one visible field of the row, and waiting
// for it shows that the event was handled before the standings are compared.
TEST_F(Anzeige, WithoutTheQuickTableOnlyTheMatchEndRedrawsTheStandings)
{
    k.con.exec(QStringLiteral("update OPTIONEN set BLITZTABELLE = '0'"));
    ergebnis(1, "3", "1");
    k.proc("TABELLESPIEL1");
    Zeile z = spiel();
    k.schreibe(z);
    zeigen();
    const QStringList vorher = platzTexte();
    ASSERT_EQ(vorher.first(), QStringLiteral("1. RV Kelbach I"));

    ergebnis(2, "9", "0"); // Müller would now lead
    z.nkLinks = QStringLiteral("Neu");
    k.schreibe(z);
    k.proc("SPIELSTART1");
    ASSERT_TRUE(warte([&] { return w->LKurznameRechts->Caption() == QLatin1String("Neu"); }));
    EXPECT_EQ(platzTexte(), vorher);

    z.toreLinks = QStringLiteral("4");
    k.schreibe(z);
    k.proc("TOR1");
    ASSERT_TRUE(warte([&] { return w->LToreRechts->Caption() == QLatin1String("4"); }));
    EXPECT_EQ(platzTexte(), vorher);

    z.minuten = QStringLiteral("3");
    k.schreibe(z);
    k.proc("STOPZEIT1");
    ASSERT_TRUE(warte([&] { return w->LZeit->Caption() == QLatin1String("3:00"); }));
    EXPECT_EQ(platzTexte(), vorher);

    k.loesche();
    k.proc("SPIELENDE1");
    ASSERT_TRUE(warte([&] { return w->LPlatz[0]->Caption() == QStringLiteral("1. RV Müller's Söhne"); }))
        << platzTexte().join('/').toStdString();
}

// The row written with the goal also has another name, time and period. None of them may appear,
// because a goal reads just the goals, and the running countdown must not be set back.
TEST_F(Anzeige, AGoalChangesOnlyTheGoals)
{
    // Stands in for the millisecond counter. The window sees the new value at its next tick, so
    // the test can move time on without waiting for it.
    uint32_t jetzt = 500000;
    platform::setTickSource([&] { return jetzt; });
    Zeile z = spiel();
    k.schreibe(z);
    zeigen();
    k.proc("STARTZEIT1");
    ASSERT_TRUE(warte([&] { return w->Timer->Enabled(); }));
    jetzt += 2500;
    // The start adds one second: 7:01 minus 2.5 seconds leaves 6:58.5, shown as 6:58.
    ASSERT_TRUE(warte([&] { return w->LZeit->Caption() == QLatin1String("6:58"); }));

    z.toreLinks = QStringLiteral("1");
    z.nkLinks = QStringLiteral("Anders");
    z.minuten = QStringLiteral("2");
    z.halbzeit = QStringLiteral("2");
    k.schreibe(z);
    k.proc("TOR1");
    ASSERT_TRUE(warte([&] { return w->LToreRechts->Caption() == QLatin1String("1"); }));
    EXPECT_EQ(w->LKurznameRechts->Caption(), QStringLiteral("Kelbach I"));
    EXPECT_EQ(w->LHalbzeit->Caption(), QStringLiteral("1"));
    // The countdown goes on from its own start.
    EXPECT_TRUE(w->Timer->Enabled());
    jetzt += 1000;
    // 3.5 seconds since the start leave 6:57.5. A restart from the row's 2 minutes would show
    // something else.
    EXPECT_TRUE(warte([&] { return w->LZeit->Caption() == QLatin1String("6:57"); }));
}

// What happens to the standings' elements: shows, hides and paints, by element.
class Aenderungen : public QObject {
public:
    // Watches the eight rows with their six elements and the four headers. The order is fixed, so
    // two results of stand() can be compared index by index. The window has to outlive its use
    // here, since bare pointers are kept.
    explicit Aenderungen(TFormQuendal& w)
    {
        for (size_t i = 0; i < 8; ++i)
            for (QWidget* x : std::initializer_list<QWidget*>{w.GPlatz[i], w.LPlatz[i], w.LPunkte[i], w.LTore[i],
                                                              w.LTorDiff[i], w.LAnzSpiele[i]})
                beobachte(x);
        for (QWidget* x : std::initializer_list<QWidget*>{w.LTextSpiele, w.LTextPunkte, w.LTextTore, w.LTextDiff})
            beobachte(x);
    }
    // name:visible:colour:caption of every label, name:visible:picture colour of every picture.
    QStringList stand() const
    {
        QStringList l;
        for (QWidget* x : m_elemente) {
            // isHidden() gives the element's own flag, whatever the state of its parents. The
            // caption goes last, so a colon inside it can't shift the fields in front, which the
            // test reads by position.
            QString e = x->objectName() + ':' + (x->isHidden() ? "aus" : "an") + ':';
            if (const auto* label = qobject_cast<TAnzeigeLabel*>(x))
                e += label->SchriftFarbe().name() + ':' + label->Caption();
            else
                e += mitte(static_cast<TAnzeigeBild*>(x)).name();
            l << e;
        }
        return l;
    }
    // Filled by the event filter in order of arrival, as "name Show", "name Hide" or "name Paint".
    // Tests clear it between steps.
    QStringList ereignisse;

protected:
    // Only records. Returning false passes the event on, so the element behaves as it would
    // unwatched.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        const char* art = e->type() == QEvent::Show ? "Show" : e->type() == QEvent::Hide ? "Hide" : e->type() == QEvent::Paint ? "Paint" : nullptr;
        if (art)
            ereignisse << o->objectName() + ' ' + QLatin1String(art);
        return false;
    }

private:
    void beobachte(QWidget* x)
    {
        m_elemente << x;
        x->installEventFilter(this);
    }
    QList<QWidget*> m_elemente;
};

// Guards against flicker: a redraw has to compare with what is shown and touch just what differs.
// Three steps are tested: nothing changed, a new order, fewer rows.
TEST_F(Anzeige, AGoalRedrawChangesOnlyTheStandingsElementsThatChanged)
{
    ergebnis(1, "3", "1");
    k.proc("TABELLESPIEL1");
    Zeile z = spiel();
    k.schreibe(z);
    zeigen();
    // Lets the paints of the opening finish, as they would otherwise be counted as changes.
    ruhe(100);
    Aenderungen a(*w);
    const QStringList vorher = a.stand();
    // Makes sure the starting point is a filled table. value(0) yields an empty string when
    // nothing matches, so a missing label fails here too.
    ASSERT_TRUE(vorher.filter(QStringLiteral("LPlatz1:an:")).value(0).endsWith(QStringLiteral(":1. RV Kelbach I")))
        << vorher.join(' ').toStdString();

    // Unchanged standings: the goal is shown, no element of the standings is touched.
    z.toreLinks = QStringLiteral("1");
    k.schreibe(z);
    k.proc("TOR1");
    ASSERT_TRUE(warte([&] { return w->LToreRechts->Caption() == QLatin1String("1"); }));
    // Paint events arrive later than the caption changes, so the check waits for stragglers.
    ruhe(100);
    EXPECT_EQ(a.stand(), vorher);
    EXPECT_EQ(a.ereignisse, QStringList()) << "the standings did not change";

    // Changed standings: the new rows are shown, the rest stays as it is.
    ergebnis(2, "9", "0"); // Müller leads
    k.proc("TABELLESPIEL1");
    z.toreLinks = QStringLiteral("2");
    k.schreibe(z);
    k.proc("TOR1");
    ASSERT_TRUE(warte([&] { return w->LToreRechts->Caption() == QLatin1String("2"); }));
    ruhe(100);
    const QStringList nachher = a.stand();
    EXPECT_EQ(platzTexte().first(), QStringLiteral("1. RV Müller's Söhne"));
    ASSERT_EQ(nachher.size(), vorher.size());
    for (int i = 0; i < vorher.size(); ++i) {
        const QString name = vorher[i].section(':', 0, 0);
        // The second field of an entry is "an" or "aus". Comparing it before and after gives the
        // exact number of Show and Hide events: one when it changed, otherwise none.
        const bool warAn = vorher[i].section(':', 1, 1) == "an", istAn = nachher[i].section(':', 1, 1) == "an";
        // An element is hidden or shown only when its visibility changes, and one that shows what it
        // showed is not painted again.
        EXPECT_EQ(a.ereignisse.count(name + " Hide"), warAn && !istAn ? 1 : 0) << name.toStdString();
        EXPECT_EQ(a.ereignisse.count(name + " Show"), !warAn && istAn ? 1 : 0) << name.toStdString();
        if (vorher[i] == nachher[i]) {
            // Equal entries mean the same visibility, colour and text or picture, so there is no
            // reason to paint.
            EXPECT_EQ(a.ereignisse.count(name + " Paint"), 0) << name.toStdString();
        }
    }
    EXPECT_TRUE(a.ereignisse.contains(QStringLiteral("LPlatz1 Paint"))) << "the new leader is painted";

    // Fewer rows: the rows that are gone are hidden, once.
    k.con.exec(QStringLiteral("delete from TABELLENANZEIGE where PLATZ > 2"));
    a.ereignisse.clear();
    w->TabelleAnzeigen();
    ruhe(50);
    for (size_t i = 0; i < 4; ++i)
        for (QWidget* x : std::initializer_list<QWidget*>{w->GPlatz[i], w->LPlatz[i], w->LPunkte[i], w->LTore[i],
                                                          w->LTorDiff[i], w->LAnzSpiele[i]}) {
            const QString name = x->objectName();
            EXPECT_EQ(x->isHidden(), i >= 2) << name.toStdString();
            EXPECT_EQ(a.ereignisse.count(name + " Hide"), i >= 2 ? 1 : 0) << name.toStdString();
            EXPECT_EQ(a.ereignisse.count(name + " Show"), 0) << name.toStdString();
        }
}

// The countdown starts from the time the window last read, not from the row as it stands when the
// clock starts. Here that is 7:00, though the row already says 5 minutes.
TEST_F(Anzeige, TheCountdownRunsFromTheTimeLastReadUntilStopZeit)
{
    uint32_t jetzt = 1000000;
    platform::setTickSource([&] { return jetzt; });
    Zeile z = spiel();
    k.schreibe(z);
    zeigen();
    EXPECT_EQ(w->LZeit->Caption(), QStringLiteral("7:00"));
    EXPECT_FALSE(w->Timer->Enabled()) << "no counting before the console's clock starts";

    // "StartZeit1" re-reads nothing.
    z.nkLinks = QStringLiteral("Ungelesen");
    z.minuten = QStringLiteral("5");
    k.schreibe(z);
    k.proc("STARTZEIT1");
    ASSERT_TRUE(warte([&] { return w->Timer->Enabled(); }));
    // Had the start read the row, "Ungelesen" would stand here.
    EXPECT_EQ(w->LKurznameRechts->Caption(), QStringLiteral("Kelbach I"));
    struct Schritt {
        uint32_t plus;
        const char* zeit;
    };
    // 7:00 for the first full second, then down.
    for (const Schritt& s :
         {Schritt{1, "7:00"}, Schritt{998, "7:00"}, Schritt{1, "7:00"}, Schritt{1, "6:59"}, Schritt{60000, "5:59"}}) {
        // The steps add up to 1, 999, 1000, 1001 and 61001 ms. Counting down from 7:01 and
        // dropping the fraction, 1000 ms leave exactly 7:00, 1001 ms leave 6:59 and 61001 ms leave
        // 5:59.
        jetzt += s.plus;
        ASSERT_TRUE(warte([&] { return w->LZeit->Caption() == QLatin1String(s.zeit); }, 2000))
            << s.zeit << " got " << w->LZeit->Caption().toStdString();
        // Several more ticks with the clock standing still must not change the time shown.
        ruhe(70);
        EXPECT_EQ(w->LZeit->Caption(), QLatin1String(s.zeit));
    }

    z.minuten = QStringLiteral("4");
    z.sekunden = QStringLiteral("31");
    k.schreibe(z);
    k.proc("STOPZEIT1");
    ASSERT_TRUE(warte([&] { return !w->Timer->Enabled(); }));
    EXPECT_EQ(w->LZeit->Caption(), QStringLiteral("4:31"));
    // Moving the clock on has no effect now, because the timer no longer ticks.
    jetzt += 5000;
    ruhe(100);
    EXPECT_EQ(w->LZeit->Caption(), QStringLiteral("4:31"));

    // A second start counts from the time shown plus one second.
    k.proc("STARTZEIT1");
    ASSERT_TRUE(warte([&] { return w->Timer->Enabled(); }));
    // 4:31 plus one second, less 1.001 seconds, leaves 4:30.
    jetzt += 1001;
    EXPECT_TRUE(warte([&] { return w->LZeit->Caption() == QLatin1String("4:30"); }));
}

// Covers the edges of the countdown: the 32-bit millisecond counter wrapping, a tick that comes
// after the time has run out, and start times of more than an hour.
TEST_F(Anzeige, TheCountdownStopsAtZeroSurvivesLateTicksAndTheCounterWrap)
{
    // 4096 ms below the wrap of the 32-bit counter, so the next step passes it. The elapsed time
    // still comes out as 30000 if it is computed as an unsigned difference.
    uint32_t jetzt = 0xFFFFF000u;
    platform::setTickSource([&] { return jetzt; });
    Zeile z = spiel();
    z.minuten = QStringLiteral("1");
    k.schreibe(z);
    zeigen();
    k.proc("STARTZEIT1");
    ASSERT_TRUE(warte([&] { return w->Timer->Enabled(); }));
    jetzt += 30000; // wraps past zero
    ASSERT_TRUE(warte([&] { return w->LZeit->Caption() == QLatin1String("0:31"); }));

    // A tick two seconds late near the end goes straight to 0:00; the next one stops.
    jetzt += 29000;
    ASSERT_TRUE(warte([&] { return w->LZeit->Caption() == QLatin1String("0:02"); }));
    // 63 seconds have passed where 61 were available. The rest would be negative, and 0:00 is
    // shown instead.
    jetzt += 4000;
    ASSERT_TRUE(warte([&] { return w->LZeit->Caption() == QLatin1String("0:00"); }));
    // Waited for separately, because the tick that shows 0:00 need not be the one that switches
    // the timer off.
    EXPECT_TRUE(warte([&] { return !w->Timer->Enabled(); }));
    EXPECT_EQ(w->LZeit->Caption(), QStringLiteral("0:00"));
    EXPECT_EQ(w->Minuten, 0);
    EXPECT_EQ(w->Sekunden, 0);

    // Minutes are taken within the hour.
    w->Minuten = 61;
    w->Sekunden = 0;
    // Starts directly from the fields, with no row and no event. 61:01 less one second is 61:00,
    // and without the hour that reads 1:00.
    w->ZeitStarten();
    jetzt += 1000;
    EXPECT_TRUE(warte([&] { return w->LZeit->Caption() == QLatin1String("1:00"); }));
}

// Match row, result and title are all changed before the events are posted, so reading any of them
// again would show. The events are those of TEST_ANDERE1 and the one for new standings.
TEST_F(Anzeige, EventsThatTheDisplayIgnoresChangeNothing)
{
    k.schreibe(spiel());
    zeigen();
    const QStringList plaetze = platzTexte();
    const QString titel = w->LWettbewerb->Caption();
    Zeile z = spiel();
    z.nkLinks = QStringLiteral("Anders");
    z.toreLinks = QStringLiteral("8");
    k.schreibe(z);
    ergebnis(2, "9", "0");
    k.con.exec(QStringLiteral("update WETTBEWERB set NAMEANZEIGE = 'Anders'"));
    k.proc("TEST_ANDERE1");
    k.proc("TABELLESPIEL1");
    // "StartZeit1" re-reads nothing either, and shows that the events before it were handled.
    k.proc("STARTZEIT1");
    ASSERT_TRUE(warte([&] { return w->Timer->Enabled(); }));
    EXPECT_EQ(w->LKurznameRechts->Caption(), QStringLiteral("Kelbach I"));
    EXPECT_EQ(w->LToreRechts->Caption(), QStringLiteral("0"));
    EXPECT_EQ(w->LWettbewerb->Caption(), titel);
    EXPECT_EQ(platzTexte(), plaetze);
}

// Checks activation and its counterpart in pairs: events registered and released, pointer hidden
// and restored. After closing, no transaction and no query may be left open.
TEST_F(Anzeige, ActivationRegistersTheNineEventsHidesThePointerAndDeactivationUndoesIt)
{
    // Overrides of the pointer are stacked. One left over from an earlier window would make the
    // checks below meaningless.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    k.schreibe(spiel());
    zeigen();
    EXPECT_EQ(w->IBEventsQuendal->Events, (QStringList{"Spielstart1", "Tor1", "Spielende1", "StartZeit1", "StopZeit1",
                                                       "Diashow1", "Tabelle1", "LeereBildschirm1", "TabelleSpiel1"}));
    EXPECT_TRUE(w->IBEventsQuendal->Registered());
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    // The colour of the layout row "Hintergrund-Spiel".
    EXPECT_EQ(w->palette().color(QPalette::Window), QColor(10, 26, 48));
    EXPECT_EQ(sorvane::Flaeche, QStringLiteral("0"));
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);

    // Esc closes the window.
    QTest::keyClick(w.get(), Qt::Key_Escape);
    ASSERT_TRUE(warte([&] { return !w->isVisible(); }));
    EXPECT_FALSE(w->IBEventsQuendal->Registered());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(w->IBTrTore->InTransaction());
    EXPECT_FALSE(w->IBQTore->Active());
    Zeile z = spiel();
    z.toreLinks = QStringLiteral("5");
    k.schreibe(z);
    k.proc("TOR1");
    // No change is expected, so there is no condition to wait for. The fixed time gives a wrongly
    // delivered event the chance to alter the goals.
    ruhe(300);
    EXPECT_EQ(w->LToreRechts->Caption(), QStringLiteral("0"));
}

// Black is the fallback for the background when the layout has no row for it.
TEST_F(Anzeige, WithoutABackgroundRowTheWindowIsBlack)
{
    k.con.exec(QStringLiteral("delete from DARSTELLUNG where NAME = 'Hintergrund-Spiel'"));
    zeigen();
    EXPECT_EQ(w->palette().color(QPalette::Window), QColor(Qt::black));
}

// The end-of-time sound of the options row, as the console's court has it.
QByteArray setzeTon(TestConnection& con)
{
    // The length 16 is given because the text contains zero bytes and would otherwise end at the
    // first one. The tests compare bytes, so the beginning of a WAV header is enough.
    const QByteArray ton = QByteArray("RIFF\x24\x00\x00\x00WAVEfmt ", 16) + QByteArray(200, '\x7f');
    TIBTransaction tr(&con.db);
    TIBQuery q(&con.db, &tr, QStringLiteral("update OPTIONEN set SPIELENDETONBLOB = :b"));
    q.SetParamBytes(QStringLiteral("b"), ton);
    q.write();
    return ton;
}


// Two conditions have to hold for a file: a sound in the options and an audio device that opens.
// SDL's "dummy" driver always offers a device, while an unknown driver name gives none.
TEST_F(Anzeige, TheSoundFileIsWrittenOnlyWithASoundAndAnOutputDevice)
{
    const QByteArray ton = setzeTon(k.con);
    const QString laufzeit = qEnvironmentVariable("XDG_RUNTIME_DIR");
    struct Case {
        const char* treiber;
        bool geschrieben;
    };
    for (const Case& c : {Case{"dummy", true}, Case{"keinsolcher", false}}) {
        SCOPED_TRACE(c.treiber);
        {
            // The block limits the changed environment to the opening of the window, where the
            // file is written.
            Umgebung treiber("SDL_AUDIODRIVER", QString::fromLatin1(c.treiber));
            zeigen();
        }
        // Kept in a variable because the path is needed once more after the window is gone.
        const QString datei = w->ZeitEndeDatei();
        EXPECT_EQ(datei.isEmpty(), !c.geschrieben);
        if (c.geschrieben) {
            // A name of its own in the user's private runtime folder, readable by the user only.
            const QFileInfo fi(datei);
            EXPECT_EQ(fi.absolutePath(), QFileInfo(laufzeit).absoluteFilePath());
            EXPECT_TRUE(fi.fileName().startsWith(QStringLiteral("zeitende-")) && fi.fileName().endsWith(QStringLiteral(".wav")))
                << fi.fileName().toStdString();
            // For the current user Qt reports the rights twice, as owner and as user. With the
            // user bits masked out, owner read and write must remain and nothing for group or
            // others.
            EXPECT_EQ(fi.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                      QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            QFile f(datei);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), ton);
        }
        w->close();
        w.reset();
        // Removed with the window: the runtime folder does not fill up showing after showing.
        if (c.geschrieben) {
            EXPECT_FALSE(QFile::exists(datei));
        }
    }

    // No sound in the options: no file.
    k.con.exec(QStringLiteral("update OPTIONEN set SPIELENDETONBLOB = null"));
    zeigen();
    EXPECT_EQ(w->ZeitEndeDatei(), QString());
}

// An entry named zeitende.wav already lies in the temporary folder, once as a directory and once
// as a link to another file. The sound still has to go into a file of its own elsewhere, and
// neither the entry nor the link's target may change.
TEST_F(Anzeige, WhatAnotherUserPlantsInTheSharedTempFolderDoesNotMatter)
{
    // A temporary folder of this test's own, shared as /tmp would be.
    QTemporaryDir temp, anderswo;
    // Set after both folders exist, so they lie in the usual place and only the window sees the
    // redirected folder.
    Umgebung tmpdir("TMPDIR", temp.path());
    const QByteArray ton = setzeTon(k.con);
    const QString alterName = temp.filePath(QStringLiteral("zeitende.wav"));
    const QString opfer = anderswo.filePath(QStringLiteral("opfer"));
    {
        QFile f(opfer);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("OPFER");
    }
    struct Case {
        const char* was;
        // Returns whether the entry could be made, so a case can't pass merely because nothing was
        // there.
        std::function<bool()> pflanze;
    };
    const Case cases[] = {
        {"a directory", [&] { return QDir().mkdir(alterName); }},
        {"a link to another file", [&] { return QFile::link(opfer, alterName); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.was);
        // Clears away the entry of the case before. The first call handles the directory, the
        // second the link, and the one that doesn't apply does nothing. Removing the link leaves
        // its target alone.
        QDir(alterName).removeRecursively();
        QFile::remove(alterName);
        ASSERT_TRUE(c.pflanze());
        zeigen();
        // The whole activation ran: the layout's background and the sound in a file of its own.
        EXPECT_EQ(w->palette().color(QPalette::Window), QColor(10, 26, 48));
        QFile f(w->ZeitEndeDatei());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        EXPECT_EQ(f.readAll(), ton);
        EXPECT_FALSE(f.fileName().startsWith(temp.path()));
        w->close();
        w.reset();
        // Had the sound been written through the link, the content would be different now.
        QFile o(opfer);
        ASSERT_TRUE(o.open(QIODevice::ReadOnly));
        EXPECT_EQ(o.readAll(), QByteArray("OPFER"));
        // Hidden and system entries are listed too, so any additional file in this folder would be
        // found. The single entry is the one the test made.
        EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
                  QStringList{QStringLiteral("zeitende.wav")});
    }
}

// Writing the sound is the one step of the activation that may fail quietly: no dialog, an empty
// file name, and the later steps still run.
TEST_F(Anzeige, ASoundThatCannotBeWrittenCountsAsNoneAndTheActivationGoesOn)
{
    setzeTon(k.con);
    k.schreibe(spiel());
    // No folder can be made inside a plain file: every write of the sound fails.
    QTemporaryDir dir;
    const QString keinOrdner = dir.filePath(QStringLiteral("datei"));
    {
        QFile f(keinOrdner);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    w = neuesFenster();
    // Created after the window, so a resolution warning from the constructor is not recorded.
    DialogRecorder dialoge;
    {
        // Just show() runs with the unusable folder. That is why zeigen() isn't used here.
        Umgebung laufzeit("XDG_RUNTIME_DIR", keinOrdner);
        w->show();
    }
    EXPECT_EQ(dialoge.summary(), QStringList());
    EXPECT_EQ(w->ZeitEndeDatei(), QString());
    // The steps after the sound ran: background, names, countdown timer.
    EXPECT_EQ(w->palette().color(QPalette::Window), QColor(10, 26, 48));
    EXPECT_EQ(w->LLangnameLinks->Caption(), QStringLiteral("RSV Grünwalde"));
    ASSERT_TRUE(w->Timer);
    k.proc("STARTZEIT1");
    EXPECT_TRUE(warte([&] { return w->Timer->Enabled(); })) << "the countdown does not run";
}

// A layout colour that is not a number stops the activation halfway. Events are registered by
// then, but the timer does not exist yet, so the handlers for starting and stopping the clock have
// to cope without it. zeigen() can't be used, since it insists on a timer.
TEST_F(Anzeige, AnActivationErrorIsShownAndTheMissingTimerIsNeverReached)
{
    k.con.exec(QStringLiteral("update DARSTELLUNG set FARBE = 'dunkelblau' where NAME = 'Hintergrund-Spiel'"));
    k.schreibe(spiel());
    w = neuesFenster();
    QString meldung;
    // Armed before show(), because the message box opens inside that call and blocks until it is
    // answered. If another kind of dialog came, the text would stay empty and the comparison below
    // would fail.
    answerNextDialog([&](QWidget* d) {
        if (auto* box = qobject_cast<QMessageBox*>(d))
            meldung = box->text();
        static_cast<QDialog*>(d)->accept();
    });
    w->show();
    EXPECT_EQ(meldung, QStringLiteral("'dunkelblau' ist kein gültiger Integerwert"));
    EXPECT_FALSE(w->Timer);
    ASSERT_TRUE(w->IBEventsQuendal->Registered()) << "the events were registered before the failing step";

    k.proc("STARTZEIT1");
    Zeile z = spiel();
    z.minuten = QStringLiteral("4");
    z.sekunden = QStringLiteral("31");
    k.schreibe(z);
    k.proc("STOPZEIT1");
    // The start event was posted first, so a changed time means that the window got through both
    // events without a timer.
    ASSERT_TRUE(warte([&] { return w->LZeit->Caption() == QLatin1String("4:31"); }));
    EXPECT_FALSE(w->Timer);
    EXPECT_EQ(w->Sekunden, 31);
}

// The error handler is called directly in place of a real listener failure. It has to report the
// error and leave the registration alone.
TEST_F(Anzeige, AListenerErrorIsReportedAndTheEventsStayRegistered)
{
    zeigen();
    SeenDialog gesehen;
    // The handler's dialog is modal, so the click is arranged before the call.
    clickInNextDialog(QStringLiteral("BitBtnAbbrechen"), &gesehen);
    w->IBEventsQuendalError();
    EXPECT_EQ(gesehen.caption, QStringLiteral("Fehler-Meldung"));
    EXPECT_EQ(gesehen.text, QStringLiteral("Fehler bei den Ereignissen !"));
    EXPECT_EQ(gesehen.button, QStringLiteral("Abbrechen"));
    EXPECT_TRUE(w->IBEventsQuendal->Registered());
    Zeile z = spiel();
    z.toreRechts = QStringLiteral("6");
    k.schreibe(z);
    k.proc("TOR1");
    // A goal that still arrives proves that the registration is in working order and not just
    // marked as such.
    EXPECT_TRUE(warte([&] { return w->LToreLinks->Caption() == QLatin1String("6"); }));
}

// A dialog on top takes the focus away and gives it back. This must not run the activation again,
// which would register the events, hide the pointer and read the layout a second time.
TEST_F(Anzeige, AModalShowingIsActivatedOnceEvenWithADialogOnTop)
{
    k.schreibe(spiel());
    w = neuesFenster();
    bool geprueft = false;
    // exec() doesn't return until the window closes, so the steps are queued here and run in its
    // event loop.
    QTimer::singleShot(0, w.get(), [&] {
        // Inside exec(): the layout changes now would only show if the activation ran again.
        k.con.exec(QStringLiteral("update DARSTELLUNG set FARBE = 'clRed' where NAME = 'Hintergrund-Spiel'"));
        clickInNextDialog(QStringLiteral("BitBtnAbbrechen"));
        // Opens the dialog above the window and returns when the click arranged before has closed
        // it.
        w->IBEventsQuendalError();
        Zeile z = spiel();
        z.toreLinks = QStringLiteral("2");
        k.schreibe(z);
        k.proc("TOR1");
        EXPECT_TRUE(warte([&] { return w->LToreRechts->Caption() == QLatin1String("2"); }));
        // Still the colour from the first activation, although the layout has said red since.
        EXPECT_EQ(w->palette().color(QPalette::Window), QColor(10, 26, 48));
        geprueft = true;
        // Ends exec(). Without it the test would hang.
        QTest::keyClick(w.get(), Qt::Key_Escape);
    });
    w->exec();
    EXPECT_TRUE(geprueft);
    // One activation hid the pointer once; the one deactivation shows it again.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(w->IBEventsQuendal->Registered());
}

// --- screens: the test re-runs this binary with an offscreen screen configuration ---

struct Bildschirm {
    QString name;
    // Position in the common desktop. A negative x lies to the left of the primary screen.
    QRect geometrie;
};

// Child side: only runs when the parent passes the expectations.
TEST(Bildschirme, Kind)
{
    // The expectation has the form "message|x,y,width,height". An empty message means that no
    // warning is expected, as in "|0,0,1920,1080".
    const QByteArray erwartung = qgetenv("SORVANE_BILDSCHIRM_ERWARTUNG");
    if (erwartung.isEmpty())
        GTEST_SKIP() << "runs only as a child of Bildschirme.*";
    const QList<QByteArray> teile = erwartung.split('|');
    ASSERT_EQ(teile.size(), 2);
    TDMSorvane dm;
    // Shared with the lambda, which may stay armed after this point when no warning comes. The
    // string then lives as long as either side needs it.
    auto meldung = std::make_shared<QString>();
    answerNextDialog(
        [meldung](QWidget* d) {
            if (auto* box = qobject_cast<QMessageBox*>(d))
                *meldung = box->text();
            static_cast<QDialog*>(d)->accept();
        },
        1000);
    auto w = std::make_unique<TFormQuendal>();
    // The warning belongs to the constructor, so its text is complete before the window is shown.
    EXPECT_EQ(*meldung, QString::fromUtf8(teile[0]));
    w->show();
    const QList<QByteArray> g = teile[1].split(',');
    ASSERT_EQ(g.size(), 4);
    const QRect soll(g[0].toInt(), g[1].toInt(), g[2].toInt(), g[3].toInt());
    // Maximizing may take effect a little after show(), so the geometry is waited for.
    EXPECT_TRUE(warte([&] { return w->geometry() == soll; }, 2000))
        << "geometry " << w->geometry().x() << ',' << w->geometry().y() << ',' << w->geometry().width() << ','
        << w->geometry().height();
    EXPECT_EQ(w->screen()->geometry(), soll);
    w->close();
}

// Qt reads the screen configuration when the application starts, so another arrangement needs
// another process. This writes the arrangement to a file, starts this binary again with just the
// test Kind, passes the expectation in the environment and judges exit code and output.
void pruefeBildschirme(const QList<Bildschirm>& screens, const QString& meldung, QRect fenster)
{
    TestInstallation::instance(); // the child reaches the same database
    QTemporaryDir dir;
    QJsonArray arr;
    for (const Bildschirm& s : screens)
        arr.append(QJsonObject{{"name", s.name},
                               {"x", s.geometrie.x()},
                               {"y", s.geometrie.y()},
                               {"width", s.geometrie.width()},
                               {"height", s.geometrie.height()},
                               {"logicalDpi", 96},
                               {"logicalBaseDpi", 96},
                               {"dpr", 1}});
    const QString json = dir.filePath(QStringLiteral("screens.json"));
    QFile f(json);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(QJsonObject{{"screens", arr}}).toJson());
    // Closed before the child starts, so that the whole content is on disk when it is read.
    f.close();

    QProcess p;
    // Starts from the parent's environment, so the child keeps the settings it needs to run. Two
    // variables are replaced.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + json);
    // The arg() calls belong to the second literal alone, so a percent sign in the message would
    // not be taken for a placeholder.
    env.insert(QStringLiteral("SORVANE_BILDSCHIRM_ERWARTUNG"), meldung + QStringLiteral("|%1,%2,%3,%4")
                                                                             .arg(fenster.x())
                                                                             .arg(fenster.y())
                                                                             .arg(fenster.width())
                                                                             .arg(fenster.height()));
    p.setProcessEnvironment(env);
    // The child's complete output appears in the parent's failure message.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The filter keeps the child to the one test. Without it the child would run the whole suite,
    // including the tests that start children.
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=Bildschirme.Kind")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAll());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    // The exit code is not enough: a skipped test or a filter that matches nothing also ends with
    // 0. The count of one passed test shows that the checks really ran.
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
}

TEST(Bildschirme, OneScreenOfTheRightSize)
{
    pruefeBildschirme({{"Haupt", {0, 0, 1920, 1080}}}, QString(), {0, 0, 1920, 1080});
}

TEST(Bildschirme, OneScreenOfAnotherSizeWarnsAndOpensThere)
{
    // The wrong size leads to a warning but not to a refusal: the window still fills the screen
    // there is, 1280 x 1024.
    pruefeBildschirme({{"Haupt", {0, 0, 1280, 1024}}}, QStringLiteral("Bildschirmauflösung muss 1920 x 1080 sein!"),
                      {0, 0, 1280, 1024});
}

TEST(Bildschirme, TwoScreensTheDisplayGoesToTheOneThatIsNotPrimary)
{
    // The second screen is listed first here and last in the next call, so its place in the list
    // can't be what decides.
    pruefeBildschirme({{"Zweit", {1920, 0, 1920, 1080}}, {"Haupt", {0, 0, 1920, 1080}}}, QString(),
                      {1920, 0, 1920, 1080});
    // The primary screen is the one at the origin, also when the other one lies left of it.
    pruefeBildschirme({{"Haupt", {0, 0, 1920, 1080}}, {"Links", {-1920, 0, 1920, 1080}}}, QString(),
                      {-1920, 0, 1920, 1080});
}

TEST(Bildschirme, ASecondScreenOfAnotherSizeWarns)
{
    // This warning has a text of its own that names the second monitor. The primary screen has the
    // right size, so the screen that is checked is the one the window goes to.
    pruefeBildschirme({{"Zweit", {1920, 0, 1280, 720}}, {"Haupt", {0, 0, 1920, 1080}}},
                      QStringLiteral("Bildschirmauflösung des 2. Monitors muss 1920 x 1080 sein!"),
                      {1920, 0, 1280, 720});
}

} // namespace
