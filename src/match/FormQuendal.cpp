/*
 * Builds the main window and takes the program through its start: instance lock, database server,
 * audio, version check, loading of a competition, and then the match and referee lists. The
 * constructor and FormCreate do what needs no database. FormActivate runs once from the event loop
 * after the first showing, creates the queries, opens the database and fills the window through
 * HoleSpiele. From then on IBQSpielListe is the shared state: its current row decides which match
 * BitBtnSpielenClick opens. Beendet marks a program that is ending and stops the later start-up
 * steps.
 */
#include "Komponenten.h"
#include "FormQuendal.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

#include "Anwendungsfehler.h"
#include "Audio.h"
#include "Dialogs.h"
#include "DMQuendal.h"
#include "FormFehler.h"
#include "FormLoeschAbfrage.h"
#include "FormSpielen.h"
#include "Installation.h"
#include "ProcessUtils.h"
#include "VersionInfo.h"

namespace quendal {

// Set by the constructor and cleared by the destructor, so it is null while no main window exists.
TFormQuendal* FormQuendal = nullptr;

// Held as a replaceable function, and beenden tolerates an empty one. The default asks the event
// loop to stop and then returns to its caller.
std::function<void()> TFormQuendal::ProgrammEnde = [] { QCoreApplication::exit(0); };

// The path lies in the user's own runtime directory, so the single-instance rule applies per user,
// not to the whole machine.
QString InstanzSperre()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)).filePath(QStringLiteral("Quendal.exe.lock"));
}

namespace {

// Grid pop-up menu whose shortcuts act while the grid has the focus.
void popup(TScrollDBGrid* grid, QMenu* menu)
{
    // The position in this signal is given in viewport coordinates for scroll areas, hence the
    // mapping through viewport() and not through the grid itself.
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(grid, &QWidget::customContextMenuRequested, menu,
                     [grid, menu](const QPoint& p) { menu->popup(grid->viewport()->mapToGlobal(p)); });
    // A shortcut works only if its action belongs to a widget, so the actions are added to the
    // grid as well as to the menu. The context ties them to the grid with the focus: Ctrl+E and
    // Ctrl+L occur in both pop-up menus and would be ambiguous with a window-wide context.
    for (QAction* a : menu->actions()) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        grid->addAction(a);
    }
}

// Runs a handler on every double-click into a grid, on a row or beside the rows.
class Doppelklick final : public QObject {
public:
    // The grid is the parent and deletes this object, so callers create it with new and keep no
    // pointer.
    Doppelklick(QAbstractScrollArea* grid, std::function<void()> handler) : QObject(grid), m_handler(std::move(handler))
    {
        // A scroll area gets its mouse events on the viewport, so a filter on the grid itself
        // would miss the double-clicks.
        grid->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonDblClick)
            return QObject::eventFilter(watched, event);
        m_handler();
        // The event counts as handled, so the grid's own reaction to a double-click does not take
        // place.
        return true;
    }

private:
    std::function<void()> m_handler;
};

} // namespace

TFormQuendal::TFormQuendal(QWidget* parent) : QMainWindow(parent)
{
    FormQuendal = this;
    setObjectName(QStringLiteral("FormQuendal"));
    setWindowTitle(QStringLiteral("Velmar Kelbrand"));
    setFont(uiFont(13));
    auto* client = new QWidget(this);
    setCentralWidget(client);
    // The height of the menu bar is added so that 777 pixels remain for the controls below it.
    resize(940, 777 + menuBar()->sizeHint().height());

    STWettbewerb = new QLabel(client);
    STWettbewerb->setObjectName(QStringLiteral("STWettbewerb"));
    STWettbewerb->setGeometry(0, 8, 940, 50);
    STWettbewerb->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    STWettbewerb->setFont(arial(40));
    StDatum = new QLabel(client);
    StDatum->setObjectName(QStringLiteral("StDatum"));
    StDatum->setGeometry(0, 112, 360, 50);
    StDatum->setFont(arial(40));
    StOrt = new QLabel(client);
    StOrt->setObjectName(QStringLiteral("StOrt"));
    StOrt->setGeometry(0, 192, 360, 50);
    StOrt->setFont(arial(40));
    // The header shows the competition, its date and venue as the central database sent them.
    for (QLabel* l : {STWettbewerb, StDatum, StOrt})
        l->setTextFormat(Qt::PlainText);

    DBGridSpiele = new TScrollDBGrid(client);
    DBGridSpiele->setObjectName(QStringLiteral("DBGridSpiele"));
    DBGridSpiele->setGeometry(0, 80, 580, 625);
    DBGridSpiele->SetAlwaysShowVScroll(true);
    tooltipHintergrund(DBGridSpiele);
    DBGridKommissaere = new TScrollDBGrid(client);
    DBGridKommissaere->setObjectName(QStringLiteral("DBGridKommissaere"));
    DBGridKommissaere->setGeometry(0, 288, 360, 273);
    DBGridKommissaere->SetAlwaysShowVScroll(true);
    // Tab passes this grid by. Its shortcuts therefore need a click into the grid first.
    DBGridKommissaere->setFocusPolicy(Qt::ClickFocus);
    tooltipHintergrund(DBGridKommissaere);

    BitBtnSpielen = knopf(client, "BitBtnSpielen", QStringLiteral("&Spielen"), QRect(0, 231, 140, 25));
    BitBtnAnzeigeStarten = knopf(client, "BitBtnAnzeigeStarten", QStringLiteral("Anzeige Starten"), QRect(0, 391, 140, 25));
    BitBtnAnzeigeBeenden = knopf(client, "BitBtnAnzeigeBeenden", QStringLiteral("Anzeige Beenden"), QRect(0, 447, 140, 25));
    connect(BitBtnAnzeigeStarten, &QPushButton::clicked, this, [this] { abgesichert(this, [this] { BitBtnAnzeigeStartenClick(); }); });
    connect(BitBtnAnzeigeBeenden, &QPushButton::clicked, this, [this] { abgesichert(this, [this] { BitBtnAnzeigeBeendenClick(); }); });
    // One handler serves the button and the double-clicks on both grids. A double-click can arrive
    // while the button is disabled, so BitBtnSpielenClick tests the match list itself.
    const auto spielen = [this] { abgesichert(this, [this] { BitBtnSpielenClick(); }); };
    connect(BitBtnSpielen, &QPushButton::clicked, this, spielen);

    LUploadAnzeige = new QLabel(client);
    LUploadAnzeige->setObjectName(QStringLiteral("LUploadAnzeige"));
    LUploadAnzeige->setGeometry(0, 623, 569, 52);
    LUploadAnzeige->setWordWrap(true);
    LUploadAnzeige->setTextFormat(Qt::PlainText);
    LUploadAnzeige->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LUploadAnzeige->setFont(uiFont(15, true));
    QPalette red = LUploadAnzeige->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    LUploadAnzeige->setPalette(red);

    MenuSpielen = menuBar()->addMenu(QStringLiteral("Spielen"));
    Download = menuEintrag(MenuSpielen, "Download", QStringLiteral("Download Spiele"));
    Upload = menuEintrag(MenuSpielen, "Upload", QStringLiteral("Ergebnisse zu Staffelleiter"));
    Bemerkungen = menuEintrag(MenuSpielen, "Bemerkungen", QStringLiteral("Bemerkungen"));
    DatenLoeschen = menuEintrag(MenuSpielen, "DatenLoeschen", QStringLiteral("Daten Löschen"));
    MenuSpielen->addSeparator();
    Beenden = menuEintrag(MenuSpielen, "Beenden", QStringLiteral("&Beenden"), QKeySequence(Qt::ALT | Qt::Key_F4));
    MenuExtras = menuBar()->addMenu(QStringLiteral("Extras"));
    Optionen = menuEintrag(MenuExtras, "Optionen", QStringLiteral("Optionen"));
    Fernwartung = menuEintrag(MenuExtras, "Fernwartung", QStringLiteral("Fernwartung"));
    MenuHilfe = menuBar()->addMenu(QStringLiteral("Hilfe"));
    Info = menuEintrag(MenuHilfe, "Info", QStringLiteral("Info"));
    AustauschVerbinden();

    PMSpiele = new QMenu(this);
    PMSpiele->setObjectName(QStringLiteral("PMSpiele"));
    SpielErgebnisse = menuEintrag(PMSpiele, "SpielErgebnisse", QStringLiteral("Ergebnis &Eintragen"), QKeySequence(Qt::CTRL | Qt::Key_E));
    Spielloeschen = menuEintrag(PMSpiele, "Spielloeschen", QStringLiteral("Ergebnis &Löschen"), QKeySequence(Qt::CTRL | Qt::Key_L));
    popup(DBGridSpiele, PMSpiele);
    PMSpielleiter = new QMenu(this);
    PMSpielleiter->setObjectName(QStringLiteral("PMSpielleiter"));
    PMSpielleiterEinfuegen = menuEintrag(PMSpielleiter, "PMSpielleiterEinfuegen", QStringLiteral("Spielleiter &Einfügen"),
                                    QKeySequence(Qt::CTRL | Qt::Key_E));
    PMSpielleiterLoeschen = menuEintrag(PMSpielleiter, "PMSpielleiterLoeschen", QStringLiteral("Spielleiter &Löschen"),
                                   QKeySequence(Qt::CTRL | Qt::Key_L));
    popup(DBGridKommissaere, PMSpielleiter);
    new Doppelklick(DBGridSpiele, spielen);
    new Doppelklick(DBGridKommissaere, spielen);
    VerbindeBefehle();

    // The data module does not exist yet: the queries are made when the window is first activated.
    IBQSoftwareversion = nullptr;

    FormCreate();
}

TFormQuendal::~TFormQuendal()
{
    // The pointer is cleared only if it still refers to this window, so a window created later
    // keeps its entry.
    if (FormQuendal == this)
        FormQuendal = nullptr;
}

// Returns to the caller, since the exit takes effect in the event loop. Callers have to return by
// themselves, and Beendet tells later steps such as FormActivate to do nothing.
void TFormQuendal::beenden()
{
    Beendet = true;
    if (ProgrammEnde)
        ProgrammEnde();
}

// Runs at the end of the constructor, when the controls exist but no query does. If another
// instance holds the lock, it ends before the database server, audio and layout are touched.
void TFormQuendal::FormCreate()
{
    // One instance only.
    m_instanz = std::make_unique<QLockFile>(InstanzSperre());
    // Zero means that a lock never becomes stale through age. With Qt's default of 30 seconds, a
    // second start could take the lock of a long-running program for a leftover.
    m_instanz->setStaleLockTime(0);
    // The timeout of 0 gives an immediate answer instead of waiting for the other instance to end.
    // The lock is kept in m_instanz, so it is held as long as that member lives.
    if (!m_instanz->tryLock(0)) {
        m_instanz.reset();
        TFormFehler::zeige(this, QStringLiteral("Quendal   ---   Meldung"), QStringLiteral("Quendal ist bereits gestartet!!!"));
        beenden();
        return;
    }
    // The database client reads its configuration from the installation's firebird folder.
    SetzeFirebirdClient();
    // The installation's database server, unless one runs already.
    DatenbankServerStarten(Installationsordner() + QStringLiteral("firebird"));
    // Audio; without it the console plays no end-of-time sound.
    SoundVorhanden = platform::audioInit(44100);
    // Missing audio is reported but does not stop the start; SoundVorhanden keeps the result.
    if (!SoundVorhanden)
        TFormFehler::zeige(this, QStringLiteral("Velmar   ---   Meldung"),
                           QStringLiteral("Fehler beim Initialisieren des Audiosystems!"));
    // Layout from the width of the primary screen.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The width comes from the screen because the window is not maximised yet. Without a screen,
    // the 940 pixels of the initial window size are used.
    SetzeLayout(screen ? screen->geometry().width() : 940);
    // Nothing to show before a competition is read; the console runs court 1 ("0").
    STWettbewerb->clear();
    StDatum->clear();
    StOrt->clear();
    Spielflaeche = QStringLiteral("0");
    LUploadAnzeige->clear();
}

// Moves the controls horizontally and keeps the y positions set in the constructor. For W = 1920
// the match grid starts at (1920 - 600) / 2 = 660, the buttons at 900 + 500 = 1400 and the left
// column at 780 - 600 = 180. The left column is 360 wide and ends at 540, the grid is 580 wide and
// ends at 1240, so the three groups stay apart.
void TFormQuendal::SetzeLayout(int W)
{
    DBGridSpiele->move((W - 600) / 2, DBGridSpiele->y());
    const int buttons = (W - 120) / 2 + 500;
    for (QPushButton* b : {BitBtnSpielen, BitBtnAnzeigeStarten, BitBtnAnzeigeBeenden})
        b->move(buttons, b->y());
    STWettbewerb->setGeometry(0, STWettbewerb->y(), W, STWettbewerb->height());
    const int links = (W - 360) / 2 - 600;
    for (QWidget* w : std::initializer_list<QWidget*>{DBGridKommissaere, LUploadAnzeige, StDatum, StOrt})
        w->move(links, w->y());
}

// Show and WindowActivate can both arrive for the same showing. m_aktivierungGeplant lets the
// first of them schedule FormActivate and makes the other do nothing.
bool TFormQuendal::event(QEvent* e)
{
    const bool r = QMainWindow::event(e);
    // The first showing activates the window, also where no window manager hands out activation.
    if ((e->type() == QEvent::WindowActivate || e->type() == QEvent::Show) && !m_aktiviert && !m_aktivierungGeplant) {
        m_aktivierungGeplant = true;
        // The zero timer lets the current event finish first. FormActivate opens modal dialogs and
        // may run for some time, which should not happen inside the delivery of a show event.
        QTimer::singleShot(0, this, [this] { abgesichert(this, [this] { FormActivate(); }); });
    }
    return r;
}

// The order matters: queries, opening the database, version check, then the first write, and only
// then the competition and its matches. Each step relies on the one before.
void TFormQuendal::FormActivate()
{
    if (m_aktiviert || Beendet)
        return;
    // Set before the work starts, because the dialogs opened below run their own event loops and
    // can activate the window again.
    m_aktiviert = true;
    // IBQSoftwareversion doubles as the mark that the queries exist; the constructor sets it to
    // null for this test.
    if (!IBQSoftwareversion) {
        const Komponenten kit(this, DMQuendal->IBDBVelmar);
        IBTrSoftwareversion = kit.transaktion("IBTrSoftwareversion");
        IBQSoftwareversion = kit.query(IBTrSoftwareversion, "IBQSoftwareversion",
                                   QStringLiteral("select * from SOFTWAREVERSION where APPLICATION = 'quendal'"));
        IBTrSpieleNichtgespieltSetzen = kit.transaktion("IBTrSpieleNichtgespieltSetzen");
        // "is distinct from" also catches rows where GESPIELT is null, which a plain <> would
        // skip. Rows that already hold 'N' are left alone.
        IBQSpieleNichtgespieltSetzen = kit.query(IBTrSpieleNichtgespieltSetzen, "IBQSpieleNichtgespieltSetzen",
                                             QStringLiteral("update SPIELE set GESPIELT = 'N' where GESPIELT is distinct from 'N'"));
        IBTrWettbewerb = kit.transaktion("IBTrWettbewerb");
        IBQWettbewerb = kit.query(IBTrWettbewerb, "IBQWettbewerb", QStringLiteral("select * from WETTBEWERB"));
        IBTrSpielListe = kit.transaktion("IBTrSpielListe");
        // Other methods read these columns by name: SPIEL_ID, TORE1, TORE2 and GESPIELT go to the
        // console, and the grid shows several more. A column dropped here is missing there. The
        // limit 2147483647 is the largest signed 32-bit integer, so in practice it cuts nothing
        // off.
        IBQSpielListe = kit.query(
            IBTrSpielListe, "IBQSpielListe",
            QStringLiteral("select MANNSCHAFT1, MANNSCHAFT2, REIHENFOLGE, HALBZEITTORE1, HALBZEITTORE2, TORE1, TORE2, "
                           "GESPIELT, MANNSCHAFT1_ID, MANNSCHAFT2_ID, SPIELLEITER_ID, SPIELLEITER, BEMERKUNG, SPIELNAME, "
                           "SPIEL_ID, WETTBEWERB_ID, ANZEIGE1, ANZEIGE2, SPIELTAG, SPIELTAG2, LIGA, SPIELENDE, ANSPIEL, "
                           "ART, NICHTANWESEND1, NICHTANWESEND2 "
                           // Read along IX_SPIELE_WB_REIHE instead of sorting the wide rows; the ROWS
                           // clause makes the optimizer prefer the index. Same order: the competition is fixed.
                           "from SPIELE where WETTBEWERB_ID = :Wettbewerb order by WETTBEWERB_ID, REIHENFOLGE rows 2147483647"));
        IBTrSpieltage = kit.transaktion("IBTrSpieltage");
        // The inner join drops a matchday whose venue is not in AUSTRAGUNGSORTE. HoleSpiele takes
        // matchday, date and place for the header from the current row of this result.
        IBQSpieltage = kit.query(IBTrSpieltage, "IBQSpieltage",
                             QStringLiteral("select t.DATUM, o.ORT, t.SPIELTAGE_ID, t.SPIELTAG from SPIELTAGE t "
                                            "join AUSTRAGUNGSORTE o on o.AUSTRAGUNGSORTE_ID = t.AUSTRAGUNGSORTE_ID"));
        IBTrSpielleiter = kit.transaktion("IBTrSpielleiter");
        // The inner joins leave out entries without a matching person or type. The order groups
        // the referees by type and sorts them by full name within it.
        IBQSpielleiter = kit.query(IBTrSpielleiter, "IBQSpielleiter",
                               QStringLiteral("select q.PERSON_ID, k.TYP, p.VOLLNAME, q.KOMMISSAER_ID, p.NAME, p.VORNAME "
                                              "from QUENDAL_SPIELLEITER q "
                                              "join PERSON p on p.PERSON_ID = q.PERSON_ID "
                                              "join KOMMISSAER k on k.KOMMISSAER_ID = q.KOMMISSAER_ID "
                                              "where q.WETTBEWERB_ID = :Wettbewerb order by k.TYP, p.VOLLNAME"));
        IBTrAustragungsort = kit.transaktion("IBTrAustragungsort");
        IBQAustragungsort = kit.query(IBTrAustragungsort, "IBQAustragungsort",
                                  QStringLiteral("select * from AUSTRAGUNGSORTE where AUSTRAGUNGSORTE_ID = :Austragungsort"));
        IBTrLiveUpload = kit.transaktion("IBTrLiveUpload");
        IBQLiveUpload = kit.query(IBTrLiveUpload, "IBQLiveUpload", QStringLiteral("update QUENDAL set LIVEUPLOAD = :LiveUpload"));
        ErzeugeBefehlsKomponenten();

        const Qt::Alignment mitte = Qt::AlignCenter;
        // The columns add up to 548 of the grid's 580 pixels, and in the referee grid below to 328
        // of 360. Both leave 32 pixels for the frame and the vertical scroll bar, which is set to
        // show at all times.
        DBGridSpiele->setDataSet(IBQSpielListe, {{"REIHENFOLGE", "SpielNr.", 70, mitte},
                                                 {"MANNSCHAFT1", "Mannschaft1", 152},
                                                 {"MANNSCHAFT2", "Mannschaft2", 152},
                                                 {"TORE1", "Tore", 40, mitte},
                                                 {"TORE2", " Tore", 40, mitte},
                                                 {"SPIELNAME", "Spielname", 94, mitte}});
        DBGridKommissaere->setDataSet(IBQSpielleiter, {{"TYP", "Art", 100}, {"VOLLNAME", "Kommissär", 228}});
    }

    // The local database.
    DMQuendal->IBDBVelmar->Open();
    // The local database must be of this program's version.
    IBQSoftwareversion->reread();
    const QString datenbank = IBQSoftwareversion->Field(QStringLiteral("DATENBANK"));
    // The texts must be equal, so a newer database is refused just like an older one. The test
    // stands before the first write, which keeps a database of another version unchanged.
    if (datenbank != DateiVersionKurz(ProgramFile())) {
        TFormFehler::zeige(this, QStringLiteral("Kelbrand   ---   Meldung"),
                           QStringLiteral("Bitte downloaden und installieren Sie den Kelbrand neu!"));
        beenden();
        return;
    }
    // Every match counts as unplayed at each start.
    IBQSpieleNichtgespieltSetzen->write();
    // The loaded competition, if any.
    IBQWettbewerb->reread();
    // No competition loaded: the start-up download.
    if (IBQWettbewerb->IsEmpty() && StartupDownload) {
        // The download may itself end the program, hence the test of Beendet directly after it.
        StartupDownload(this);
        if (Beendet)
            return;
    }
    // Read again, since the download may have loaded one; then its matches, days and referees.
    IBQWettbewerb->reread();
    // Without a competition, "-1" is passed as the ID. The queries still run, and an empty match
    // list makes HoleSpiele clear the header and skip the upload question.
    HoleSpiele(IBQWettbewerb->IsEmpty() ? QStringLiteral("-1") : IBQWettbewerb->Field(QStringLiteral("ID")));
    // The settings row (live-upload mode and address).
    DMQuendal->IBQQuendal->reread();
    // The window is maximised only now, after the version check and the questions, so a start that
    // ends early never gets this far.
    ZeigeMaximiert();
    raise();
    activateWindow();
    // "Spielen" only with matches; the match list takes the focus.
    SetzeMenu();
    DBGridSpiele->setFocus();
}

// Closes the connection that FormActivate opened. The queries created there all work on it.
void TFormQuendal::FormDeactivate() { DMQuendal->IBDBVelmar->Close(); }

void TFormQuendal::ZeigeMaximiert()
{
    // Where no window manager maximises, the screen's working area is taken directly.
    if (const QScreen* sc = screen())
        setGeometry(sc->availableGeometry());
    showMaximized();
}

// Loads matches, matchdays and referees for one competition and fills the header from them.
// IBQWettbewerb must have been read before, because the type, name, date and place of the
// competition come from its current row.
void TFormQuendal::HoleSpiele(const QString& Wettb)
{
    IBQSpielListe->reread({{QStringLiteral("Wettbewerb"), Wettb}});
    IBQSpieltage->reread();
    IBQSpielleiter->reread({{QStringLiteral("Wettbewerb"), Wettb}});
    if (!IBQSpielListe->IsEmpty()) {
        // A tournament has its date in WETTBEWERB itself, and its ORT is the ID of a venue that
        // needs its own query. Other competitions take both from the matchday and add its number
        // to the title, for example "Liga Spieltag 3" for the name "Liga" and matchday 3.
        if (IBQWettbewerb->Field(QStringLiteral("ART")) == QLatin1String("Turnier")) {
            STWettbewerb->setText(IBQWettbewerb->Field(QStringLiteral("WETTBEWERBSNAME")));
            StDatum->setText(IBQWettbewerb->Field(QStringLiteral("DATUM")));
            IBQAustragungsort->reread({{QStringLiteral("Austragungsort"), IBQWettbewerb->Field(QStringLiteral("ORT"))}});
            StOrt->setText(IBQAustragungsort->Field(QStringLiteral("ORT")));
        } else {
            STWettbewerb->setText(IBQWettbewerb->Field(QStringLiteral("WETTBEWERBSNAME")) + QStringLiteral(" Spieltag ") +
                                  IBQSpieltage->Field(QStringLiteral("SPIELTAG")));
            StDatum->setText(IBQSpieltage->Field(QStringLiteral("DATUM")));
            StOrt->setText(IBQSpieltage->Field(QStringLiteral("ORT")));
        }
        // The labels were created with a fixed width of 360 pixels; sizing them to their text
        // keeps a long place name from being cut at that width.
        StDatum->adjustSize();
        StOrt->adjustSize();
        // Asked each time a list with matches is loaded, whatever mode was stored before. Any
        // answer but Yes counts as no.
        const bool ja = TFormLoeschAbfrage::frage(this, QStringLiteral("Live-Upload "),
                                                  QStringLiteral("Wollen Sie den Live-Upload starten?")) == mr::Yes;
        // This replaces the mode chosen in the options dialog. FormActivate reads the settings row
        // after HoleSpiele, so that it holds the answer given here.
        IBQLiveUpload->write({{QStringLiteral("LiveUpload"), ja ? QStringLiteral("1") : QStringLiteral("0")}});
        LUploadAnzeige->setText(ja ? QString() : QStringLiteral("Upload ist NICHT aktiv!"));
    } else {
        STWettbewerb->clear();
        StDatum->clear();
        StOrt->clear();
    }
    SetzeMenu();
}

// A list that has not been created yet counts as empty, so the button is disabled in both cases.
void TFormQuendal::SetzeMenu() { BitBtnSpielen->setEnabled(IBQSpielListe && !IBQSpielListe->IsEmpty()); }

// Looks for a running process instead of remembering an own start, so a display started in some
// other way is found too and no second one is launched.
void TFormQuendal::BitBtnAnzeigeStartenClick()
{
    if (processExists(SorvaneProgramm())) {
        TFormFehler::zeige(this, QStringLiteral("Anzeige Starten   ---   Meldung"),
                           QStringLiteral("Die Anzeige ist bereits gestartet !"), TFormFehler::ButtonKind::Ok);
        return;
    }
    ExecuteFile(SorvaneProgramm(), QString(), Installationsordner(), false);
}

void TFormQuendal::BitBtnAnzeigeBeendenClick()
{
    // If the display is not running, the click has no effect and brings no message.
    if (processExists(SorvaneProgramm()))
        KillTask(SorvaneProgramm());
}

// Opens the console for the current match and waits until it closes. With mr::Ok the match list is
// read again and the same match is selected; with any other result the list stays as it was.
void TFormQuendal::BitBtnSpielenClick()
{
    if (!IBQSpielListe || IBQSpielListe->IsEmpty())
        return;
    // Freed whatever the console's result.
    auto form = std::make_unique<TFormSpielen>(this);
    // The fields of the form are filled before exec, since exec returns only after the console has
    // been closed.
    FormSpielen = form.get();
    form->Wettbew = IBQWettbewerb->Field(QStringLiteral("ID"));
    form->Spiel = IBQSpielListe->Field(QStringLiteral("SPIEL_ID"));
    form->Tore1Alt = IBQSpielListe->Field(QStringLiteral("TORE1"));
    form->Tore2Alt = IBQSpielListe->Field(QStringLiteral("TORE2"));
    const QString gespielt = IBQSpielListe->Field(QStringLiteral("GESPIELT"));
    // Only "j" and "J" count as played. FormActivate sets every match to 'N', so this is false
    // until a played mark has been written after the start.
    form->Bereitsgespielt = gespielt == QLatin1String("j") || gespielt == QLatin1String("J");
    if (form->exec() != mr::Ok)
        return;
    // The ID is taken from the form after exec, so the selection follows the match that the form
    // names at that moment.
    HoleSpielListe(form->Spiel, {{QStringLiteral("Wettbewerb"), IBQWettbewerb->Field(QStringLiteral("ID"))}});
    DBGridSpiele->setFocus();
}

// Reads the match list again and brings the cursor and the visible selection back to one match.
// The ID is used because a row number may belong to a different match after reading.
void TFormQuendal::HoleSpielListe(const QString& SpielId, const Params& params)
{
    // This object lives until the end of the method and so spans both the reading and the new
    // selection.
    const KeinNeuzeichnen sperre(DBGridSpiele);
    IBQSpielListe->reread(params);
    IBQSpielListe->Locate(QStringLiteral("SPIEL_ID"), SpielId);
    // A negative record number means there is no current row, for example in an empty list, and
    // then nothing is selected.
    if (IBQSpielListe->RecNo() >= 0)
        DBGridSpiele->selectRow(IBQSpielListe->RecNo());
}

} // namespace quendal
