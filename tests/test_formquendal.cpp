// Quendal's start-up and main window on a real database: single instance, version gate, the
// played flags, the match list with its headers, the live-upload question, layout and the display
// commands.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QLockFile>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

#include "DMQuendal.h"
#include "Datei.h"
#include "DialogAnswer.h"
#include "FormQuendal.h"
#include "Pixel.h"
#include "ProcessUtils.h"
#include "LangsameReparatur.h"
#include "Werkzeughuelle.h"
#include "TestConnection.h"
#include "TestDatabase.h"

using quendal::TFormQuendal;

namespace {

// Fixture for the tests that run the window against the shared test database. gtest builds a new
// fixture object per test, while the database rows live on from test to test, so a test that bends
// the competition or its matches has to put them back. Tests mostly go through start(); those that
// need a hook or a special dialog answer before the activation repeat its steps by hand.
class MainWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Loaded once per suite, not per test: a row that one test leaves changed is what the next
        // one finds. The fixtures derived from this one inherit the call and so begin with the
        // sample again.
        TestInstallation::instance().isqlFile(QStringLiteral("sample.sql"));
    }

    void SetUp() override
    {
        ends = 0;
        // The hook is static and its lambda holds this fixture's address, so it has to be set anew
        // for each test. It counts the program's ends instead of carrying them out, which lets a
        // test go on after a refused start.
        TFormQuendal::ProgrammEnde = [this] { ++ends; };
        // With '2' the live-upload question is still open and gets asked; an answer stores '1' or
        // '0'. A '2' found after an activation therefore shows that the start ended before the
        // question or had no reason to ask it.
        c.exec(QStringLiteral("update QUENDAL set LIVEUPLOAD = '2'"));
    }
    void TearDown() override { c.db.Close(); }

    // Creates the window and data module as the program entry does, then activates it,
    // answering the live-upload question with `answer` ("" when none is expected).
    std::unique_ptr<TFormQuendal> start(const QString& answer = QStringLiteral("BitBtnNein"), SeenDialog* seen = nullptr)
    {
        // The order is window, data module, dialog answer, activation. The answer has to be
        // waiting before FormActivate, because the question is put and answered inside that call.
        auto form = std::make_unique<TFormQuendal>();
        dm = std::make_unique<TDMQuendal>();
        if (!answer.isEmpty())
            clickInNextDialog(answer, seen);
        form->FormActivate();
        return form;
    }

    // Reads from the window's own list query, not from the database. Rows count from 0, so row 1
    // is the match with REIHENFOLGE 2 in the sample.
    QString cell(TFormQuendal& f, int row, const char* field)
    {
        TIBQuery* q = f.IBQSpielListe;
        return q->FieldAt(row, q->FieldIndex(QString::fromLatin1(field)));
    }

    // The test's own connection beside the program's; it prepares rows and checks what the program
    // has stored.
    TestConnection c;
    // Held by the fixture rather than by start(), so that it outlives the window returned to the
    // test body: the body's locals are destroyed before the fixture's members.
    std::unique_ptr<TDMQuendal> dm;
    int ends = 0;
};

TEST_F(MainWindow, SecondInstanceIsRefusedAndOpensNoDatabase)
{
    // The test holds the lock in the place of a first instance. tryLock(0) does not wait, so a
    // lock left held elsewhere fails the test at once.
    QLockFile first(quendal::InstanzSperre());
    ASSERT_TRUE(first.tryLock(0));
    SeenDialog seen;
    // Has to come before the window is built, since the refusal is shown by the constructor and
    // not by the activation.
    clickInNextDialog(QStringLiteral("BitBtnAbbrechen"), &seen);
    TFormQuendal second;
    EXPECT_EQ(seen.caption, "Quendal   ---   Meldung");
    EXPECT_EQ(seen.text, "Quendal ist bereits gestartet!!!");
    EXPECT_EQ(seen.button, "Abbrechen");
    EXPECT_TRUE(second.Beendet);
    EXPECT_EQ(ends, 1);
    // The module exists before the activation, so an unconnected database can be put down to the
    // window: once Beendet is set, FormActivate has to return without opening anything.
    TDMQuendal module;
    second.FormActivate();
    EXPECT_FALSE(module.IBDBVelmar->Connected());
    first.unlock();
    // Once the first one is gone, a new start goes through.
    TFormQuendal third;
    // The refused window still exists here, so this also shows that it holds no lock of its own.
    EXPECT_FALSE(third.Beendet);
}

TEST_F(MainWindow, StartUpMarksEveryMatchUnplayedAndShowsTheTournament)
{
    // Matches 1 to 4 get the values that start-up has to reset: 'j', 'b', null and the empty
    // string. Matches 5 and 6 are 'N' already and serve as the rows to be left alone.
    c.exec(QStringLiteral("update SPIELE set GESPIELT = 'j' where REIHENFOLGE = 1"));
    c.exec(QStringLiteral("update SPIELE set GESPIELT = 'b' where REIHENFOLGE = 2"));
    c.exec(QStringLiteral("update SPIELE set GESPIELT = null where REIHENFOLGE = 3"));
    c.exec(QStringLiteral("update SPIELE set GESPIELT = '' where REIHENFOLGE = 4"));
    c.exec(QStringLiteral("update SPIELE set GESPIELT = 'N' where REIHENFOLGE > 4"));
    // The transaction that wrote each row's current version.
    const QString versionen =
        QStringLiteral("select REIHENFOLGE || '=' || RDB$RECORD_VERSION from SPIELE order by REIHENFOLGE");
    // Read after the updates above, since these write new row versions themselves; from here on a
    // changed version comes from the start-up.
    const QStringList vorher = c.rows(versionen);
    // The installation's server runs already: a server started now would write its own pid
    // into server.pid. Watched from before the start, so that no write can pass unseen.
    const QString pidDatei = TestInstallation::instance().folder() + QStringLiteral("firebird/server.pid");
    const QByteArray serverPid = lies(pidDatei);
    ASSERT_FALSE(serverPid.isEmpty());
    QFileSystemWatcher waechter({pidDatei});
    bool geschrieben = false;
    // The change is reported through the event loop, which the qWaitFor near the end keeps
    // running. Being expected to fail, that wait lasts its full second and so gives a late write
    // time to arrive.
    QObject::connect(&waechter, &QFileSystemWatcher::fileChanged, [&] { geschrieben = true; });
    auto f = start();
    EXPECT_EQ(ends, 0);
    // "is distinct from" counts a null as different from 'N'; with <> a null left in match 3 would
    // go unnoticed.
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from SPIELE where GESPIELT is distinct from 'N'")), "0");
    // Rows that were unplayed already are left as they were: no new versions for nothing.
    const QStringList nachher = c.rows(versionen);
    ASSERT_EQ(nachher.size(), 6);
    // Index 0 is match 1. Indexes 0 to 3 were reset and must carry a new version; 4 and 5 were 'N'
    // before and must carry the old one, hence equality exactly when i >= 4.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(nachher[i] == vorher[i], i >= 4) << vorher[i].toStdString() << " -> " << nachher[i].toStdString();
    EXPECT_EQ(f->STWettbewerb->text(), "Kreispokal Radball 2026");
    EXPECT_EQ(f->StDatum->text(), "16.05.2026");
    EXPECT_EQ(f->StOrt->text(), "Kelbach");
    ASSERT_EQ(f->IBQSpielListe->RecordCount(), 6);
    EXPECT_EQ(cell(*f, 1, "MANNSCHAFT1"), "RV Müller's Söhne"); // shown as stored
    EXPECT_EQ(f->DBGridSpiele->model()->data(f->DBGridSpiele->model()->index(1, 1)).toString(), "RV Müller's Söhne");
    EXPECT_EQ(f->IBQSpielleiter->RecordCount(), 2);
    EXPECT_TRUE(f->BitBtnSpielen->isEnabled());
    EXPECT_TRUE(f->isVisible());
    // With the installation's server already running nothing is started: a server would have
    // been named in server.pid within moments of its start.
    EXPECT_FALSE(QTest::qWaitFor([&] { return geschrieben; }, 1000)) << "a server was started";
    EXPECT_EQ(lies(pidDatei), serverPid);
}

// The list follows the match order, a match without a number first, whatever order the rows were
// stored in; the server reads it along the index, without sorting the rows.
TEST_F(MainWindow, TheMatchListFollowsTheMatchOrderWithoutASort)
{
    // The rows are stored in the order 9, 7, null, 8, so a list in storage order would fail. arg()
    // fills both %1: "null" becomes an SQL null as the number and plain text in the name 'Nachtrag
    // null'.
    for (const char* nr : {"9", "7", "null", "8"})
        c.exec(QStringLiteral("insert into SPIELE (WETTBEWERB_ID, REIHENFOLGE, MANNSCHAFT1, GESPIELT) "
                              "select ID, %1, 'Nachtrag %1', 'N' from WETTBEWERB").arg(QString::fromLatin1(nr)));
    auto f = start();
    // The window has read its list by now, so the added rows can leave the database before the
    // checks and still be part of what is compared.
    c.exec(QStringLiteral("delete from SPIELE where MANNSCHAFT1 starting with 'Nachtrag '"));
    QStringList liste;
    for (int i = 0; i < f->IBQSpielListe->RecordCount(); ++i)
        liste << cell(*f, i, "REIHENFOLGE") + QLatin1Char('|') + cell(*f, i, "MANNSCHAFT1");
    // Six sample matches and four added ones. The match without a number has nothing before the
    // bar and comes first.
    EXPECT_EQ(liste, (QStringList{"|Nachtrag null", "1|RV Kelbach I", "2|RV Müller's Söhne", "3|RV Kelbach I", "4|RSV Grünwalde",
                                  "5|RV Kelbach II", "6|RSV Grünwalde", "7|Nachtrag 7", "8|Nachtrag 8", "9|Nachtrag 9"}));
    EXPECT_EQ(f->DBGridSpiele->model()->data(f->DBGridSpiele->model()->index(9, 0)).toString(), "9");

    auto& inst = TestInstallation::instance();
    // "set planonly" makes isql print the access plan without running the query. The program's
    // named parameter becomes "?", the form of parameter the server itself understands.
    const QString plan = inst.tool(QStringLiteral("isql-fb"), {QStringLiteral("-q"), inst.databaseFile()},
                                   "set planonly;\n" + f->IBQSpielListe->SQL().replace(QStringLiteral(":Wettbewerb"), QStringLiteral("?")).toUtf8() + ";\n");
    // In a Firebird plan ORDER followed by an index name means that the rows are fetched in index
    // order; sorting them after reading would show up as SORT.
    EXPECT_TRUE(plan.contains(QStringLiteral("ORDER IX_SPIELE_WB_REIHE"))) << plan.toStdString();
    EXPECT_FALSE(plan.contains(QStringLiteral("SORT"))) << plan.toStdString();
}

TEST_F(MainWindow, TheHeaderShowsTheCompetitionNameAsTextNeverAsMarkup)
{
    const QString markup = QStringLiteral("<b style=\"color:red;font-size:60px\">ABGESAGT</b>");
    const QString vorher = c.scalar(QStringLiteral("select WETTBEWERBSNAME from WETTBEWERB"));
    // Bound as a parameter, so the quotes in the markup reach the column unchanged and need no
    // escaping.
    c.exec(QStringLiteral("update WETTBEWERB set WETTBEWERBSNAME = :n"), {{"n", markup}});
    auto f = start();
    // The label keeps its text, so the real name can go back before the checks; a failing check
    // then leaves no changed competition to the next test.
    c.exec(QStringLiteral("update WETTBEWERB set WETTBEWERBSNAME = :n"), {{"n", vorher}});
    // Drawn as the header stands: the name in black letters, nothing red as the markup would be.
    EXPECT_GT(dunklePixel(f->STWettbewerb), 0) << "the name is not drawn";
    EXPECT_FALSE(zeigtRot(f->STWettbewerb)) << "shown as markup";
    for (QLabel* l : {f->STWettbewerb, f->StDatum, f->StOrt, f->LUploadAnzeige})
        EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->objectName().toStdString();
}

TEST_F(MainWindow, GridsShowTheirColumnsInOrder)
{
    auto f = start();
    QStringList titles;
    for (int i = 0; i < f->DBGridSpiele->model()->columnCount(); ++i)
        titles << f->DBGridSpiele->model()->headerData(i, Qt::Horizontal).toString();
    // The titles are compared exactly; the blank at the start of the second " Tore" belongs to it.
    EXPECT_EQ(titles, (QStringList{"SpielNr.", "Mannschaft1", "Mannschaft2", "Tore", " Tore", "Spielname"}));
    EXPECT_EQ(f->DBGridSpiele->columnWidth(0), 70);
    EXPECT_EQ(f->DBGridKommissaere->model()->headerData(1, Qt::Horizontal).toString(), "Kommissär");
    EXPECT_EQ(f->DBGridKommissaere->model()->data(f->DBGridKommissaere->model()->index(0, 0)).toString(), "Kommissär");
}

TEST_F(MainWindow, LiveUploadQuestionStoresTheAnswer)
{
    struct Case {
        const char* button; // "" = close box
        const char* stored;
        const char* label;
    };
    const Case cases[] = {{"BitBtnJa", "1", ""}, {"BitBtnNein", "0", "Upload ist NICHT aktiv!"}, {"", "0", "Upload ist NICHT aktiv!"}};
    for (const Case& k : cases) {
        // The previous case has stored its answer, and without the open value the question would
        // not come again.
        c.exec(QStringLiteral("update QUENDAL set LIVEUPLOAD = '2'"));
        SeenDialog seen;
        // Built by hand instead of with start(): there an empty answer means that no dialog is
        // expected, here it stands for the close box.
        auto form = std::make_unique<TFormQuendal>();
        dm = std::make_unique<TDMQuendal>();
        // Closing the question without a button has to count as a no: '0' is stored and the label
        // says that the upload is not active.
        if (*k.button)
            clickInNextDialog(QString::fromLatin1(k.button), &seen);
        else
            answerNextDialog([&](QWidget* w) {
                seen.caption = w->windowTitle();
                w->close();
            });
        form->FormActivate();
        EXPECT_EQ(seen.caption, "Live-Upload ");
        EXPECT_EQ(c.scalar(QStringLiteral("select LIVEUPLOAD from QUENDAL")), k.stored) << k.button;
        EXPECT_EQ(form->LUploadAnzeige->text(), k.label) << k.button;
        // The settings row is re-read after the question, so it carries the answer.
        EXPECT_EQ(DMQuendal->IBQQuendal->Field(QStringLiteral("LIVEUPLOAD")), k.stored);
        // The window goes before the module, the reverse of their creation, so that the next case
        // begins with neither.
        form.reset();
        dm.reset();
    }
}

TEST_F(MainWindow, LeagueMatchDayHeader)
{
    // For a league the header draws on the match day: its number is added to the competition's
    // name, and date and place come from SPIELTAGE and the hall it refers to. The competition's
    // own date and place would give 16.05.2026 and Kelbach.
    c.exec(QStringLiteral("update WETTBEWERB set ART = 'Liga'"));
    const QString before = c.scalar(QStringLiteral("select count(*) from SPIELTAGE"));
    // Removes the sample's match day, so that the one added below is the only one the header can
    // find.
    c.exec(QStringLiteral("delete from SPIELTAGE"));
    c.exec(QStringLiteral("insert into AUSTRAGUNGSORTE (HALLENNAME, ORT) values ('Halle Nord', 'Obertal')"));
    c.exec(QStringLiteral("insert into SPIELTAGE (SPIELTAG, DATUM, AUSTRAGUNGSORTE_ID) select '3', '2026-11-07', "
                          "AUSTRAGUNGSORTE_ID from AUSTRAGUNGSORTE where HALLENNAME = 'Halle Nord'"));
    auto f = start();
    EXPECT_EQ(f->STWettbewerb->text(), "Kreispokal Radball 2026 Spieltag 3");
    EXPECT_EQ(f->StDatum->text(), "07.11.2026");
    EXPECT_EQ(f->StOrt->text(), "Obertal");
    f.reset();
    c.exec(QStringLiteral("update WETTBEWERB set ART = 'Turnier'"));
    c.exec(QStringLiteral("delete from SPIELTAGE"));
    c.exec(QStringLiteral("delete from AUSTRAGUNGSORTE where HALLENNAME = 'Halle Nord'"));
    // Rebuilds the deleted match day from the competition's own date and place. The count taken at
    // the start confirms that as many rows exist as before.
    TestInstallation::instance().isql(
        QStringLiteral("insert into SPIELTAGE (WETTBEWERB_ID, SPIELTAG, DATUM, AUSTRAGUNGSORTE_ID) "
                       "select W.ID, '1', W.DATUM, W.ORT from WETTBEWERB W;"));
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from SPIELTAGE")), before);
}

TEST_F(MainWindow, WithoutMatchesNothingIsAskedAndPlayIsDisabled)
{
    // Negating the key detaches the matches from the competition without deleting them; negating
    // it once more at the end restores it, as -(-7) is 7.
    c.exec(QStringLiteral("update SPIELE set WETTBEWERB_ID = -WETTBEWERB_ID"));
    // An empty answer prepares no dialog. The unchanged '2' checked below confirms that the
    // question was left out.
    auto f = start(QString());
    EXPECT_EQ(f->STWettbewerb->text(), "");
    EXPECT_EQ(f->StDatum->text(), "");
    EXPECT_EQ(f->StOrt->text(), "");
    EXPECT_FALSE(f->BitBtnSpielen->isEnabled());
    EXPECT_EQ(c.scalar(QStringLiteral("select LIVEUPLOAD from QUENDAL")), "2");
    c.exec(QStringLiteral("update SPIELE set WETTBEWERB_ID = -WETTBEWERB_ID"));
}

TEST_F(MainWindow, NoCompetitionRunsTheStartUpDownloadThenListsNothing)
{
    const QStringList saved = c.rows(QStringLiteral("select ID, WETTBEWERBSNAME, DATUM, ORT, ART, DISZI_ID from WETTBEWERB"));
    // Checked before the delete, because just one row is written back at the end.
    ASSERT_EQ(saved.size(), 1);
    c.exec(QStringLiteral("delete from WETTBEWERB"));
    auto form = std::make_unique<TFormQuendal>();
    dm = std::make_unique<TDMQuendal>();
    int downloads = 0;
    // Has to be set between construction and activation, which is why start() is not used. The
    // counter takes the place of the download, so the competition table stays empty.
    form->StartupDownload = [&](TFormQuendal*) { ++downloads; };
    form->FormActivate();
    EXPECT_EQ(downloads, 1);
    EXPECT_EQ(form->IBQSpielListe->RecordCount(), 0);
    EXPECT_FALSE(form->BitBtnSpielen->isEnabled());
    // The columns come joined with '|', so the split relies on none of the values containing that
    // character. The ID is written back as it was, since the matches refer to the competition by
    // it.
    const QStringList v = saved[0].split('|');
    c.exec(QStringLiteral("insert into WETTBEWERB (ID, WETTBEWERBSNAME, DATUM, ORT, ART, DISZI_ID) "
                          "values (:id, :n, :d, :o, :a, :z)"),
           {{"id", v[0]}, {"n", v[1]}, {"d", v[2]}, {"o", v[3]}, {"a", v[4]}, {"z", v[5]}});
}

TEST_F(MainWindow, OtherVersionEndsTheProgramWithoutTouchingATable)
{
    struct Case {
        const char* setup;
        const char* undo;
    };
    // The first case differs from the expected version by a single blank at the end, the second
    // leaves no version row for this application. Both have to be refused.
    const Case cases[] = {
        {"update SOFTWAREVERSION set DATENBANK = DATENBANK || ' ' where APPLICATION = 'quendal'",
         "update SOFTWAREVERSION set DATENBANK = trim(DATENBANK) where APPLICATION = 'quendal'"},
        {"update SOFTWAREVERSION set APPLICATION = 'anders' where APPLICATION = 'quendal'",
         "update SOFTWAREVERSION set APPLICATION = 'quendal' where APPLICATION = 'anders'"},
    };
    for (const Case& k : cases) {
        c.exec(QString::fromLatin1(k.setup));
        // Every match is set to played first, since a start-up that went on past the version check
        // would turn these into 'N'.
        c.exec(QStringLiteral("update SPIELE set GESPIELT = 'j'"));
        SeenDialog seen;
        auto form = std::make_unique<TFormQuendal>();
        dm = std::make_unique<TDMQuendal>();
        clickInNextDialog(QStringLiteral("BitBtnAbbrechen"), &seen);
        form->FormActivate();
        EXPECT_EQ(seen.caption, "Kelbrand   ---   Meldung");
        EXPECT_EQ(seen.text, "Bitte downloaden und installieren Sie den Kelbrand neu!");
        EXPECT_TRUE(form->Beendet);
        EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from SPIELE where GESPIELT <> 'j'")), "0");
        EXPECT_EQ(c.scalar(QStringLiteral("select LIVEUPLOAD from QUENDAL")), "2");
        c.exec(QString::fromLatin1(k.undo));
        form.reset();
        dm.reset();
        ends = 0;
    }
}

TEST_F(MainWindow, LayoutFollowsTheScreenWidth)
{
    TFormQuendal f;
    struct Case {
        int width, grid, buttons, left;
    };
    // The positions hang on half the width: the grid stands at half - 300, the buttons at half +
    // 440, the left column at half - 780. For 1920 the half is 960, giving 660, 1400 and 180; for
    // 1280 it is 640, giving 340, 1080 and -140. 1281 also halves to 640 in whole numbers, so it
    // expects the same.
    for (const Case k : {Case{1920, 660, 1400, 180}, Case{1280, 340, 1080, -140}, Case{1281, 340, 1080, -140}}) {
        f.SetzeLayout(k.width);
        EXPECT_EQ(f.DBGridSpiele->x(), k.grid) << k.width;
        for (QWidget* b : {f.BitBtnSpielen, f.BitBtnAnzeigeStarten, f.BitBtnAnzeigeBeenden})
            EXPECT_EQ(b->x(), k.buttons) << k.width;
        for (QWidget* w : std::initializer_list<QWidget*>{f.DBGridKommissaere, f.LUploadAnzeige, f.StDatum, f.StOrt})
            EXPECT_EQ(w->x(), k.left) << k.width;
        EXPECT_EQ(f.STWettbewerb->width(), k.width);
        EXPECT_EQ(f.STWettbewerb->x(), 0);
        // The heights do not depend on the width.
        EXPECT_EQ(f.DBGridSpiele->y(), 80);
        EXPECT_EQ(f.BitBtnAnzeigeBeenden->y(), 447);
    }
}

TEST_F(MainWindow, MenusCarryTheirCaptionsAndShortcuts)
{
    TFormQuendal f;
    struct Case {
        QAction* a;
        const char* caption;
        QKeySequence key;
    };
    // An empty key means that the entry must have no shortcut.
    const Case cases[] = {
        {f.Download, "Download Spiele", {}},
        {f.Upload, "Ergebnisse zu Staffelleiter", {}},
        {f.Bemerkungen, "Bemerkungen", {}},
        {f.DatenLoeschen, "Daten Löschen", {}},
        {f.Beenden, "&Beenden", QKeySequence(Qt::ALT | Qt::Key_F4)},
        {f.Optionen, "Optionen", {}},
        {f.Fernwartung, "Fernwartung", {}},
        {f.Info, "Info", {}},
        {f.SpielErgebnisse, "Ergebnis &Eintragen", QKeySequence(Qt::CTRL | Qt::Key_E)},
        {f.Spielloeschen, "Ergebnis &Löschen", QKeySequence(Qt::CTRL | Qt::Key_L)},
        {f.PMSpielleiterEinfuegen, "Spielleiter &Einfügen", QKeySequence(Qt::CTRL | Qt::Key_E)},
        {f.PMSpielleiterLoeschen, "Spielleiter &Löschen", QKeySequence(Qt::CTRL | Qt::Key_L)},
    };
    for (const Case& k : cases) {
        // The captions hold umlauts, which take two bytes in UTF-8; fromLatin1 would turn each
        // into two characters.
        EXPECT_EQ(k.a->text(), QString::fromUtf8(k.caption));
        EXPECT_EQ(k.a->shortcut(), k.key) << k.caption;
    }
    EXPECT_EQ(f.windowTitle(), "Velmar Kelbrand");
    EXPECT_EQ(f.BitBtnSpielen->text(), "&Spielen");
    // Both deleting actions use Ctrl+L, so each belongs to its own list. Qt treats a key claimed
    // by two enabled actions in the same context as ambiguous and triggers neither.
    EXPECT_TRUE(f.DBGridSpiele->actions().contains(f.Spielloeschen));
    EXPECT_TRUE(f.DBGridKommissaere->actions().contains(f.PMSpielleiterLoeschen));
}

// The display program, played by copies of small system programs: a script that notes its start
// and copies of sleep that keep running. Another installation's display lies in `andere`.
class DisplayCommands : public MainWindow {
protected:
    void SetUp() override
    {
        MainWindow::SetUp();
        script = TestInstallation::instance().folder() + "sorvane";
        schreibeSkript();
        // The existence of this file is the sign of a start, so one from an earlier test would be
        // taken for a new start.
        QFile::remove(out());
    }
    void TearDown() override
    {
        // The processes are ended and waited for before the files go, so no display of this test
        // is running when the next one counts them.
        for (const auto& p : laufende)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(3000);
            }
        QFile::remove(script);
        QFile::remove(out());
        MainWindow::TearDown();
    }
    void schreibeSkript()
    {
        // Removed rather than overwritten: Linux refuses to open the file of a running program for
        // writing. The running process keeps the removed file, and the new one takes over the
        // name.
        QFile::remove(script);
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Notes the working folder and the number of arguments next to the script, which lets a
        // test check how the display was started and not just that it was.
        f.write("#!/bin/sh\n{ pwd; echo \"$#\"; } > \"$(dirname \"$0\")/sorvane.out\"\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QString out() { return TestInstallation::instance().folder() + "sorvane.out"; }
    // A running process whose image is the file `exe`, called sorvane; copied there unless `neu` is false.
    QProcess& runDisplay(const QString& exe, bool neu = true)
    {
        if (neu) {
            // QFile::copy does not overwrite, so an existing file has to go first, here the script
            // from SetUp.
            QFile::remove(exe);
            EXPECT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), exe));
        }
        // Each process has its own allocation, so the returned reference stays valid when the
        // vector grows with the next call.
        QProcess& p = *laufende.emplace_back(std::make_unique<QProcess>());
        p.start(exe, {"30"});
        EXPECT_TRUE(p.waitForStarted()) << exe.toStdString();
        return p;
    }
    QString fremd() { return andere.filePath("sorvane"); }
    // Returns as soon as the note exists. A test that expects no start waits the whole time, so
    // its limit is kept short.
    bool startetBinnen(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(out()) && t.elapsed() < ms)
            QThread::msleep(20);
        return QFile::exists(out());
    }
    QString script;
    QTemporaryDir andere;
    std::vector<std::unique_ptr<QProcess>> laufende;
};

TEST_F(DisplayCommands, StartRunsTheDisplayFromTheInstallationFolderAlsoWhileAnotherInstallationsRuns)
{
    QProcess& fremde = runDisplay(fremd());
    TFormQuendal f;
    f.BitBtnAnzeigeStartenClick();
    ASSERT_TRUE(startetBinnen(5000));
    QFile o(out());
    ASSERT_TRUE(o.open(QIODevice::ReadOnly));
    // The installation folder as working folder and no arguments. The path is the canonical one,
    // with links resolved.
    EXPECT_EQ(QString::fromUtf8(o.readAll()),
              QDir(TestInstallation::instance().folder()).canonicalPath() + "\n0\n");
    EXPECT_EQ(fremde.state(), QProcess::Running);
}

TEST_F(DisplayCommands, StartWhileTheDisplayRunsShowsTheMessageAndStartsNothing)
{
    runDisplay(script);
    // The running display's file replaced by a new one, as a new setup does: it still is the display.
    schreibeSkript();
    TFormQuendal f;
    SeenDialog seen;
    clickInNextDialog(QStringLiteral("BitBtnAbbrechen"), &seen);
    f.BitBtnAnzeigeStartenClick();
    EXPECT_EQ(seen.caption, "Anzeige Starten   ---   Meldung");
    EXPECT_EQ(seen.text, "Die Anzeige ist bereits gestartet !");
    // The same BitBtnAbbrechen as in the message about a second instance, but captioned OK here.
    EXPECT_EQ(seen.button, "OK");
    // The path holds the noting script again, so a display started by mistake would leave its
    // note.
    EXPECT_FALSE(startetBinnen(300));
}

TEST_F(DisplayCommands, EndTerminatesEveryDisplayProcessOfThisInstallationOnly)
{
    TFormQuendal f;
    QProcess& fremde = runDisplay(fremd());
    f.BitBtnAnzeigeBeendenClick(); // none of ours running: nothing happens
    EXPECT_FALSE(fremde.waitForFinished(300)) << "another installation's display was ended";
    QProcess& a = runDisplay(script);
    // Started from the file already there: copying it again would remove the one that the first
    // process runs from, and the two would no longer share an image.
    QProcess& b = runDisplay(script, false);
    f.BitBtnAnzeigeBeendenClick();
    EXPECT_TRUE(a.waitForFinished(3000));
    EXPECT_TRUE(b.waitForFinished(3000));
    // Looked up by full path, which tells this installation's display from the other one of the
    // same name.
    EXPECT_FALSE(processExists(script));
    EXPECT_FALSE(fremde.waitForFinished(300)) << "another installation's display was ended";
    EXPECT_TRUE(processExists(fremd()));
}

TEST_F(MainWindow, StartsTheInstallationsOwnServerAlsoWhileAnotherServerRuns)
{
    // This binary's test server is a process named firebird, as the system's own service would be.
    ASSERT_TRUE(processExists(QStringLiteral("firebird")));
    AndereInstallation andere;
    ASSERT_FALSE(DatenbankServerLaeuft(andere.serverRoot()));
    // Both variables apply to the whole test process, so they are kept here and put back at the
    // end for the tests that follow.
    const QByteArray home = qgetenv("QUENDAL_HOME");
    const QByteArray client = qgetenv("FIREBIRD");
    qputenv("QUENDAL_HOME", andere.folder().toLocal8Bit());
    QByteArray pid;
    auto pidDatei = [&] {
        QFile f(andere.serverRoot() + "/server.pid");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    {
        // Constructing the window is enough to start the server; no activation and no data module
        // are needed.
        TFormQuendal f;
        EXPECT_FALSE(f.Beendet);
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(andere.port()));
        EXPECT_TRUE(s.waitForConnected(3000)) << "the installation's server does not listen";
        pid = pidDatei();
        EXPECT_FALSE(pid.isEmpty());
    }
    {
        // Running now: not started a second time.
        TFormQuendal f;
        // A second server would have written a pid of its own, so the unchanged one shows that the
        // running server was kept.
        EXPECT_EQ(pidDatei(), pid);
    }
    qputenv("QUENDAL_HOME", home);
    qputenv("FIREBIRD", client);
}

// After a crash the supervisor repairs the database before its server starts. A repair that takes
// longer than the pause after the start (a large database, a slow disk) is waited for under the
// hourglass, also one that Sorvane (or the setup) started just before, and the competition is shown
// rather than the server's "Unable to complete network request".
TEST_F(MainWindow, AStartAfterACrashWaitsForASlowRepairAndShowsTheCompetition)
{
    struct Case {
        const char* was;
        bool andererStart; // another program's supervisor is repairing when Quendal starts
        bool spaeteSperre; // the supervisor takes its lock only after seconds (a busy machine)
    };
    const Case cases[] = {{"Quendal starts the supervisor", false, false},
                          {"another program started it", true, false},
                          {"the supervisor takes its lock late", false, true}};
    auto& inst = TestInstallation::instance();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.was);
        const LangsameReparatur reparatur(4);
        // The supervisor program's start held up: a script in its place that waits, then runs it.
        const QString programm = inst.folder() + QStringLiteral("firebird/supervise");
        // The waiting script finds the real program as "$0.echt", so this ending and the one in
        // the script have to agree.
        const QString echt = programm + QStringLiteral(".echt");
        if (k.spaeteSperre) {
            ASSERT_TRUE(QFile::rename(programm, echt));
            QFile f(programm);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // exec lets the real supervisor take over the shell's process and its arguments after
            // the three seconds.
            f.write("#!/bin/sh\nsleep 3\nexec \"$0.echt\" \"$@\"\n");
            f.close();
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        // Runs on every way out of the round, also when an ASSERT leaves the test, so that later
        // tests find the real supervisor. In the rounds without a late lock the second file does
        // not exist and nothing is moved.
        const auto zurueck = qScopeGuard([&] {
            if (QFile::exists(echt))
                QFile::remove(programm) && QFile::rename(echt, programm);
        });
        c.db.Close();
        // Killed rather than stopped, so that the next start has a crash to repair.
        inst.killServer();
        if (k.andererStart) {
            ASSERT_TRUE(QProcess::startDetached(inst.folder() + QStringLiteral("firebird/supervise"),
                                                {QStringLiteral("run"), inst.folder() + QStringLiteral("firebird")}));
            // Waits until the repair has really begun; otherwise Quendal might come first and
            // start the supervisor itself, which is the first case.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !reparatur.protokoll().isEmpty(); }, 10000)) << "the repair did not begin";
            ASSERT_TRUE(DatenbankServerLaeuft(inst.folder() + QStringLiteral("firebird"))) << "a repair in progress counts as running";
        } else {
            ASSERT_FALSE(DatenbankServerLaeuft(inst.folder() + QStringLiteral("firebird")));
        }

        QElapsedTimer uhr;
        uhr.start();
        auto f = start();
        // With the other program's start a part of the repair's 4 s has passed before the clock
        // starts, so no lower limit holds there. With the late lock it takes about 3 + 4 s, which
        // the limit covers as well.
        if (!k.andererStart) {
            EXPECT_GE(uhr.elapsed(), 4000) << "not waited for the repair";
        }
        // Exactly one begin and one end: a missing end means that the window did not wait, a
        // further pair that the database was repaired twice.
        EXPECT_EQ(reparatur.protokoll(), (QStringList{"begin " + inst.databaseFile(), "end " + inst.databaseFile()}))
            << "not waited for the repair, or a second one ran";
        EXPECT_EQ(ends, 0);
        EXPECT_EQ(f->STWettbewerb->text(), "Kreispokal Radball 2026");
        EXPECT_EQ(f->IBQSpielListe->RecordCount(), 6);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the hourglass stayed";
    }
}

// Points the program at a folder that holds just the client's configuration, with neither settings
// file nor database, so that an activation fails. The tests then read the message the user would
// see.
class Unreachable : public MainWindow {
protected:
    void SetUp() override
    {
        MainWindow::SetUp();
        old = qgetenv("QUENDAL_HOME");
        qputenv("QUENDAL_HOME", dir.path().toLocal8Bit());
        QDir(dir.path()).mkpath("firebird/client");
        QFile::copy(TestInstallation::instance().folder() + "firebird/client/firebird.conf",
                    dir.filePath("firebird/client/firebird.conf"));
    }
    void TearDown() override
    {
        qputenv("QUENDAL_HOME", old);
        // The later tests connect through the shared installation's client folder again.
        qputenv("FIREBIRD", (TestInstallation::instance().folder() + "firebird/client").toLocal8Bit());
        MainWindow::TearDown();
    }
    // Returns the text of the message box, or an empty string when another kind of dialog came.
    // The answer is prepared before the activation, because the message is shown within it, and
    // the window is checked to be still empty afterwards.
    QString activateAndCatchError()
    {
        auto form = std::make_unique<TFormQuendal>();
        dm = std::make_unique<TDMQuendal>();
        QString shown;
        answerNextDialog([&](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w))
                shown = box->text();
            w->close();
        });
        // As the running program does: the error of the activation reaches the general message.
        abgesichertAktivieren(*form);
        EXPECT_EQ(form->IBQSpielListe->RecordCount(), 0);
        EXPECT_EQ(form->STWettbewerb->text(), "");
        return shown;
    }
    static void abgesichertAktivieren(TFormQuendal& f);
    QTemporaryDir dir;
    QByteArray old;
};

} // namespace

#include "Anwendungsfehler.h"

namespace {

void Unreachable::abgesichertAktivieren(TFormQuendal& f)
{
    // Routes an error thrown by the activation into the general message, as in the running
    // program; without it the exception would leave the test body.
    abgesichert(&f, [&] { f.FormActivate(); });
}

TEST_F(Unreachable, MissingDatabaseShowsTheServersErrorAndTheWindowStaysEmpty)
{
    QFile ini(dir.filePath("quendal.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // With the settings file and its password in place the start gets as far as the database, so
    // that the missing database is what fails.
    ini.write(("[Datenbank]\nPasswort=" + TestInstallation::instance().password() + "\n").toUtf8());
    ini.close();
    const QString shown = activateAndCatchError();
    // The rest of the text is the server's, so just the database's name is looked for.
    EXPECT_TRUE(shown.contains("quendal.gdb")) << shown.toStdString();
}

TEST_F(Unreachable, MissingSettingsFileIsNamed)
{
    // No settings file is written here, so the start fails on that first, and the message has to
    // give its full path.
    const QString shown = activateAndCatchError();
    EXPECT_TRUE(shown.contains(QDir(dir.path()).absolutePath() + "/quendal.ini")) << shown.toStdString();
}

} // namespace
