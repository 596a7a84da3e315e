// The scoreboard window: creation, screen placement, closing and the match view.
#include "Komponenten.h"
#include "FormAnzeige.h"

#include <QAction>
#include <QGuiApplication>
#include <QHideEvent>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>
#include <QTemporaryFile>
#include <algorithm>
#include <stdexcept>

#include "DMSorvane.h"
#include "DelphiConvert.h"

namespace sorvane {

// Key of the display area whose rows the queries select. FormCreate sets it to "0" for a new
// window.
QString Flaeche;
// Becomes null by itself when the window is destroyed, so code that uses it has to test it first.
QPointer<TFormQuendal> FormQuendal;

namespace {

// The plain message box of the screen-size warnings; the display opens anyway afterwards.
void bildschirmMeldung(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("Bildschirmmeldung"));
    box.setTextFormat(Qt::PlainText);
    // Blocks until the box is dismissed. FormCreate runs inside the constructor, so building the
    // window waits here too.
    box.exec();
}

} // namespace

TFormQuendal::TFormQuendal(QWidget* owner) : QDialog(owner)
{
    // The components are bound to the data module's database, so a missing module is reported
    // before any of them is built.
    if (!DMSorvane)
        throw std::logic_error("Das Datenmodul der Anzeige fehlt");
    FormQuendal = this;
    setObjectName(QStringLiteral("FormQuendal"));
    // FormCreate comes last because it may run the event loop of a message box; by then the
    // controls and components have to exist.
    erzeugeSteuerelemente();
    erzeugeKomponenten();
    FormCreate();
}

TFormQuendal::~TFormQuendal()
{
    // Covers a window destroyed while still active. Once this destructor has finished, a hide
    // triggered by the base class no longer reaches this class's hideEvent, so deactivation has to
    // happen here, and before FormDestroy.
    if (m_aktiviert)
        FormDeactivate();
    FormDestroy();
}

TAnzeigeLabel* TFormQuendal::neuesLabel(const QString& name, QRect geometrie, int hoehe, bool transparent,
                                        Qt::Alignment ausrichtung, const QString& caption)
{
    auto* l = new TAnzeigeLabel(name, this, transparent);
    // A new label starts with auto-size on. Left on, setting the font height or the caption would
    // shrink the design rectangle to the size of the text.
    l->setAutoSize(false);
    l->setGeometry(geometrie);
    l->setAusrichtung(ausrichtung);
    l->setSchriftHoehe(hoehe);
    l->setCaption(caption);
    return l;
}

TAnzeigeBild* TFormQuendal::neuesBild(const QString& name, QRect geometrie, bool stretch)
{
    auto* b = new TAnzeigeBild(name, this, stretch);
    // No picture is loaded yet, so the full rectangle applies. An element without stretching keeps
    // this position but takes the image's size at the first setBild.
    b->setGeometry(geometrie);
    return b;
}

// Design places for a 1920 x 1080 screen; the layout table moves every element at activation.
void TFormQuendal::erzeugeSteuerelemente()
{
    // Qt stacks a later child above its earlier siblings, so the creation order decides which
    // element covers another where they overlap.
    LWettbewerb = neuesLabel(QStringLiteral("LWettbewerb"), {0, 10, 1920, 60}, -48, false, Qt::AlignHCenter);
    DrawLinie = new TAnzeigeBalken(QStringLiteral("DrawLinie"), this, Qt::red);
    DrawLinie->setGeometry(40, 78, 1840, 5);
    LSpielname = neuesLabel(QStringLiteral("LSpielname"), {0, 90, 1920, 44}, -34, false, Qt::AlignHCenter);
    GrafikLinks = neuesBild(QStringLiteral("GrafikLinks"), {60, 150, 150, 150});
    GrafikRechts = neuesBild(QStringLiteral("GrafikRechts"), {1710, 150, 150, 150});
    LKurznameLinks = neuesLabel(QStringLiteral("LKurznameLinks"), {230, 150, 700, 90}, -72, false, Qt::AlignHCenter);
    LKurznameRechts = neuesLabel(QStringLiteral("LKurznameRechts"), {990, 150, 700, 90}, -72, false, Qt::AlignHCenter);
    LLangnameLinks = neuesLabel(QStringLiteral("LLangnameLinks"), {230, 245, 700, 40}, -30, false, Qt::AlignHCenter);
    LLangnameRechts = neuesLabel(QStringLiteral("LLangnameRechts"), {990, 245, 700, 40}, -30, false, Qt::AlignHCenter);
    // The left score is right-aligned and the right score left-aligned, so the digits stay next to
    // the colon whether a score has one digit or two.
    LToreLinks = neuesLabel(QStringLiteral("LToreLinks"), {560, 290, 330, 210}, -200, false, Qt::AlignRight);
    LTrennungTore = neuesLabel(QStringLiteral("LTrennungTore"), {900, 280, 120, 210}, -200, true, Qt::AlignHCenter,
                               QStringLiteral(":"));
    LToreRechts = neuesLabel(QStringLiteral("LToreRechts"), {1030, 290, 330, 210}, -200, false, Qt::AlignLeft);
    LZeit =
        neuesLabel(QStringLiteral("LZeit"), {710, 500, 500, 110}, -100, true, Qt::AlignHCenter, QStringLiteral("0:00"));
    // Right-aligned and ending at 1300 + 80 = 1380, exactly where LHaelfte begins, so the two
    // labels read as one text, "1. Halbzeit".
    LHalbzeit =
        neuesLabel(QStringLiteral("LHalbzeit"), {1300, 520, 80, 64}, -56, true, Qt::AlignRight, QStringLiteral("1"));
    LHaelfte = neuesLabel(QStringLiteral("LHaelfte"), {1380, 520, 300, 64}, -56, true, Qt::AlignLeft,
                          QStringLiteral(". Halbzeit"));
    Bild = neuesBild(QStringLiteral("Bild"), {20, 20, 100, 100}, false);
    Logo = neuesBild(QStringLiteral("Logo"), {20, 150, 100, 100});
    Logo2 = neuesBild(QStringLiteral("Logo2"), {1800, 150, 100, 100});
    Logo3 = neuesBild(QStringLiteral("Logo3"), {20, 960, 100, 100});
    Logo4 = neuesBild(QStringLiteral("Logo4"), {1800, 960, 100, 100});

    LTextSpiele = neuesLabel(QStringLiteral("LTextSpiele"), {1060, 640, 140, 44}, -34, false, Qt::AlignHCenter);
    LTextPunkte = neuesLabel(QStringLiteral("LTextPunkte"), {1220, 640, 140, 44}, -34, false, Qt::AlignHCenter);
    LTextTore = neuesLabel(QStringLiteral("LTextTore"), {1380, 640, 140, 44}, -34, false, Qt::AlignHCenter);
    LTextDiff = neuesLabel(QStringLiteral("LTextDiff"), {1540, 640, 160, 44}, -34, false, Qt::AlignHCenter);
    for (int i = 0; i < 8; ++i) {
        // Object names count from 1 while the arrays count from 0: GPlatz[0] is named "GPlatz1".
        const QString n = QString::number(i + 1);
        // Rows are 46 pixels apart. The first starts at 690 and the eighth at 690 + 7 * 46 = 1012,
        // so its 44-pixel labels end at 1056, still inside the 1080-pixel screen.
        const int y = 690 + i * 46;
        GPlatz[size_t(i)] = neuesBild(QStringLiteral("GPlatz") + n, {250, y, 40, 40});
        LPlatz[size_t(i)] = neuesLabel(QStringLiteral("LPlatz") + n, {300, y, 740, 44}, -36, true);
        LAnzSpiele[size_t(i)] =
            neuesLabel(QStringLiteral("LAnzSpiele") + n, {1060, y, 140, 44}, -36, true, Qt::AlignHCenter);
        LPunkte[size_t(i)] = neuesLabel(QStringLiteral("LPunkte") + n, {1220, y, 140, 44}, -36, true, Qt::AlignHCenter);
        LTore[size_t(i)] = neuesLabel(QStringLiteral("LTore") + n, {1380, y, 140, 44}, -36, true, Qt::AlignHCenter);
        LTorDiff[size_t(i)] =
            neuesLabel(QStringLiteral("LTorDiff") + n, {1540, y, 160, 44}, -36, true, Qt::AlignHCenter);
    }

    PMQuendal = new QMenu(this);
    PMQuendal->setObjectName(QStringLiteral("PMQuendal"));
    Schliessen1 = new QAction(QStringLiteral("Schliessen"), this);
    Schliessen1->setObjectName(QStringLiteral("Schliessen1"));
    // As a shortcut, Escape is handled before QDialog's own key handling and ends in close().
    Schliessen1->setShortcut(QKeySequence(Qt::Key_Escape));
    PMQuendal->addAction(Schliessen1);
    addAction(Schliessen1); // the shortcut works without the menu being open
    connect(Schliessen1, &QAction::triggered, this, [this] { Schliessen1Click(); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal reports the point in widget coordinates, but a popup menu is placed in global
    // ones.
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PMQuendal->popup(mapToGlobal(p)); });
}

void TFormQuendal::erzeugeKomponenten()
{
    const Komponenten kit(this, DMSorvane->IBDBVelmar);
    // Each query below gets a transaction of its own, so ending one transaction does not close the
    // cursors of the other queries.
    auto tr = [&](const char* name) { return kit.transaktion(name); };
    auto query = [&](const char* name, TIBTransaction* t, const char* sql) {
        return kit.query(t, name, QString::fromUtf8(sql));
    };
    IBTrTore = tr("IBTrTore");
    // The parameter is lower case here but capitalised in IBQWettbewerb. HoleTore and HoleNurTore
    // pass each name in the spelling of its statement, so change both places together.
    IBQTore = query("IBQTore", IBTrTore, "select * from ANZEIGETORE where FLAECHE = :flaeche");
    IBTrWettbewerb = tr("IBTrWettbewerb");
    // The inner join yields no row when the area has no matching ANZEIGE entry or its competition
    // is missing; HoleTore then blanks the heading.
    IBQWettbewerb = query("IBQWettbewerb", IBTrWettbewerb,
                          "select W.WETTBEWERBSNAME, W.NAMEANZEIGE, W.ID from ANZEIGE A "
                          "join WETTBEWERB W on A.WETTBEWERB_ID = W.ID "
                          "where A.FLAECHE = :Flaeche and A.ART = 'TabelleSpiel'");
    // Shared by the left and right picture queries. The left join keeps a team whose VEREINE row
    // has no LV row: BILDBLOB is then null, but GRAFIKBLOB can still be shown.
    const char* grafik = "select V.GRAFIKBLOB, L.BILDBLOB from MANNSCHAFTEN M "
                         "join VEREINE V on V.VEREINE_ID = M.VEREINE_ID "
                         "left join LV L on L.LV_ID = V.LV_ID "
                         "where M.MANNSCHAFTEN_ID = :Mannschaft";
    IBTrGrafikLinks = tr("IBTrGrafikLinks");
    IBQGrafikLinks = query("IBQGrafikLinks", IBTrGrafikLinks, grafik);
    IBTrGrafikRechts = tr("IBTrGrafikRechts");
    IBQGrafikRechts = query("IBQGrafikRechts", IBTrGrafikRechts, grafik);
    IBTrOptionenVelmar = tr("IBTrOptionenVelmar");
    IBQOptionenVelmar = query("IBQOptionenVelmar", IBTrOptionenVelmar, "select * from OPTIONEN");
    IBTrVelmarDarstellung = tr("IBTrVelmarDarstellung");
    IBQVelmarDarstellung =
        query("IBQVelmarDarstellung", IBTrVelmarDarstellung, "select * from DARSTELLUNG order by NAME");
    IBUVelmarDarstellung = new TIBUpdateSQL(this);
    IBUVelmarDarstellung->setObjectName(QStringLiteral("IBUVelmarDarstellung"));
    // The parameters carry the names of their columns, so a new column has to be added to both
    // lists.
    IBUVelmarDarstellung->InsertSQL = QStringLiteral(
        "insert into DARSTELLUNG (DARSTELLUNG_ID, NAME, SICHTBAR, AUSBLENDEN, LINKS, OBEN, BREITE, HOEHE, FARBE, "
        "FARBEBLITZTABELLE, GROESSE, AUSRICHTUNG, TEXT, BILDBLOB, BILD, EINBLENDEN) values (:DARSTELLUNG_ID, :NAME, "
        ":SICHTBAR, :AUSBLENDEN, :LINKS, :OBEN, :BREITE, :HOEHE, :FARBE, :FARBEBLITZTABELLE, :GROESSE, :AUSRICHTUNG, "
        ":TEXT, :BILDBLOB, :BILD, :EINBLENDEN)");
    IBQVelmarDarstellung->UpdateObject = IBUVelmarDarstellung;
    IBTrVelmarDarstellungEinfueg = tr("IBTrVelmarDarstellungEinfueg");
    // Adds a layout row that has just a name and starts switched off, since elements are shown for
    // SICHTBAR '1'. Columns not listed take the table's defaults.
    IBQVelmarDarstellungEinfueg = query("IBQVelmarDarstellungEinfueg", IBTrVelmarDarstellungEinfueg,
                                        "insert into darstellung(name,ausblenden,sichtbar) values(:text,'0','0')");
    IBTrTabellenAnzeige = tr("IBTrTabellenAnzeige");
    // The explicit null test is needed because in SQL a null AUSSERKONKURRENZ does not equal '0',
    // and such teams would drop out. Equal places are ordered by points, goal difference and
    // goals, with the name last so that full ties keep a steady order.
    IBQTabellenAnzeige =
        query("IBQTabellenAnzeige", IBTrTabellenAnzeige,
              "select T.PLATZ, T.PUNKTE1, T.TORDIFFERENZ, T.TORE1, T.ANZSPIELE, T.MANNSCHAFTEN_ID, T.PUNKTE2, T.TORE2, "
              "T.WETTBEWERB_ID, T.FLAECHE, M.NAME, V.GRAFIKBLOB, V.GRAFIK, L.BILDBLOB "
              "from TABELLENANZEIGE T "
              "join MANNSCHAFTEN M on M.MANNSCHAFTEN_ID = T.MANNSCHAFTEN_ID "
              "join VEREINE V on V.VEREINE_ID = M.VEREINE_ID "
              "join LV L on L.LV_ID = V.LV_ID "
              "where T.FLAECHE = :Flaeche and (M.AUSSERKONKURRENZ = '0' or M.AUSSERKONKURRENZ is null) "
              "order by T.PLATZ, T.PUNKTE1 desc, T.TORDIFFERENZ desc, T.TORE1 desc, M.NAME");
    IBEventsQuendal = benannt<TIBEvents>("IBEventsQuendal", DMSorvane->IBDBVelmar, this);
    // The handlers capture this window, so the events object must not deliver anything once the
    // window is gone.
    IBEventsQuendal->OnEventAlert = [this](TIBEvents*, const QString& name, int) { IBEventsQuendalEventAlert(name); };
    IBEventsQuendal->OnError = [this](TIBEvents*, const QString&) { IBEventsQuendalError(); };
    IBEventsQuendal->OnReconnect = [this](TIBEvents*) { IBEventsQuendalReconnect(); };
}

void TFormQuendal::FormCreate()
{
    Flaeche = QStringLiteral("0");
    // Removes the frame and title bar so the content can fill the screen; closing is left to the
    // context menu and Escape.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    if (screens.size() > 1) {
        // The spectators' screen is the one that is not the primary.
        QScreen* zweiter = *std::find_if(screens.begin(), screens.end(), [&](QScreen* s) { return s != primary; });
        // With two or more screens at least one differs from the primary, so the search finds an
        // entry. With three or more it is the first such screen in Qt's list.
        setScreen(zweiter);
        move(zweiter->geometry().topLeft());
        // Another size is reported but not corrected, because the design places are absolute and
        // are not scaled. The geometry is in device-independent pixels, so where Qt scales by 2, a
        // 3840 x 2160 panel counts as 1920 x 1080.
        if (zweiter->geometry().size() != QSize(1920, 1080))
            bildschirmMeldung(QStringLiteral("Bildschirmauflösung des 2. Monitors muss 1920 x 1080 sein!"));
    } else if (primary && primary->geometry().size() != QSize(1920, 1080)) {
        bildschirmMeldung(QStringLiteral("Bildschirmauflösung muss 1920 x 1080 sein!"));
    }
    // Without a window manager "maximised" means nothing: cover the screen ourselves as well.
    if (QScreen* s = screens.size() > 1 ? screen() : primary)
        setGeometry(s->geometry());
    setWindowState(Qt::WindowMaximized);
    QPalette p = palette();
    // The labels inherit this palette, so those that are not transparent fill their rectangle with
    // the same white as the window.
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
}

// Closing hides the window, and hideEvent then runs FormDeactivate if the window was active.
void TFormQuendal::Schliessen1Click() { close(); }

void TFormQuendal::showEvent(QShowEvent* e)
{
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. The test below leaves them out, so restoring does not activate the display a
    // second time.
    QDialog::showEvent(e);
    // A modal showing activates the window once; dialogs on top of it do not activate it again.
    if (!m_aktiviert && !e->spontaneous())
        FormActivate();
}

void TFormQuendal::hideEvent(QHideEvent* e)
{
    // Counterpart of showEvent: minimising through the window system is spontaneous and leaves the
    // display active, while close() or hide() deactivates it.
    if (m_aktiviert && !e->spontaneous())
        FormDeactivate();
    QDialog::hideEvent(e);
}

// Pads the seconds but not the minutes: 5 and 7 give "5:07", 75 and 30 give "75:30".
QString TFormQuendal::ZeitText(qint32 minuten, qint32 sekunden)
{
    return QString::number(minuten) + (sekunden <= 9 ? QStringLiteral(":0") : QStringLiteral(":")) +
           QString::number(sekunden);
}

void TFormQuendal::zeigeZeit() { LZeit->setCaption(ZeitText(Minuten, Sekunden)); }

// Rebuilds the complete match view for the current Flaeche: heading, label layout, match row,
// captions, clock and team pictures. For a change of score alone, HoleNurTore does less work.
void TFormQuendal::HoleTore()
{
    // A non-empty NAMEANZEIGE takes precedence over WETTBEWERBSNAME as the heading.
    IBQWettbewerb->reread({{QStringLiteral("Flaeche"), Flaeche}});
    if (IBQWettbewerb->IsEmpty())
        LWettbewerb->setCaption(QString());
    else if (!IBQWettbewerb->Field(QStringLiteral("NAMEANZEIGE")).isEmpty())
        LWettbewerb->setCaption(IBQWettbewerb->Field(QStringLiteral("NAMEANZEIGE")));
    else
        LWettbewerb->setCaption(IBQWettbewerb->Field(QStringLiteral("WETTBEWERBSNAME")));

    // The early return for a missing match row hides other elements but not these six. Blanking
    // them first keeps names and scores of the previous match off the board.
    for (TAnzeigeLabel* l : {LKurznameLinks, LKurznameRechts, LLangnameLinks, LLangnameRechts, LToreLinks, LToreRechts})
        l->setCaption(QString());

    // The match-hide rule here still sees the row as read before.
    SetzeTextFeld(QStringLiteral("Text: Hälfte"), LHaelfte, false);
    SetzeTextFeld(QStringLiteral("Zeit"), LZeit, false);
    SetzeTextFeld(QStringLiteral("Halbzeit"), LHalbzeit, false);
    SetzeTextFeld(QStringLiteral("Trennung-Tore"), LTrennungTore, false);
    SetzeTextFeld(QStringLiteral("Name-Kurz-Links"), LKurznameLinks, false);
    SetzeTextFeld(QStringLiteral("Name-Kurz-Rechts"), LKurznameRechts, false);

    IBQTore->reread({{QStringLiteral("flaeche"), Flaeche}});
    if (IBQTore->IsEmpty()) {
        for (QWidget* w : std::initializer_list<QWidget*>{LZeit, LHaelfte, LTrennungTore, LSpielname, GrafikLinks,
                                                          GrafikRechts, LHalbzeit})
            w->hide();
        return;
    }

    // "V" stands for overtime. The label that normally holds a single number now has to carry a
    // word, so it moves to x 50, grows to 600 pixels and aligns left, while the text after the
    // number is hidden.
    if (IBQTore->Field(QStringLiteral("HALBZEIT")) == QLatin1String("V")) {
        LHaelfte->hide();
        LHalbzeit->setAusrichtung(Qt::AlignLeft);
        LHalbzeit->move(50, LHalbzeit->y());
        LHalbzeit->resize(600, LHalbzeit->height());
        LHalbzeit->setCaption(QStringLiteral("Overtime"));
    } else {
        // An earlier call may have hidden this label for overtime or for a missing match row.
        LHaelfte->show();
        LHalbzeit->setCaption(IBQTore->Field(QStringLiteral("HALBZEIT")));
    }

    const QString spielname = IBQTore->Field(QStringLiteral("SPIELNAME"));
    // The match title is optional. The label is not transparent, so it is hidden when there is no
    // title instead of leaving a blank band.
    if (!spielname.isEmpty()) {
        SetzeTextFeld(QStringLiteral("Spielname"), LSpielname, false);
        LSpielname->setCaption(spielname);
    } else {
        LSpielname->hide();
    }

    // The row's right-hand team stands on the display's left.
    LKurznameLinks->setCaption(IBQTore->Field(QStringLiteral("NAMEKURZRECHTS")));
    LKurznameRechts->setCaption(IBQTore->Field(QStringLiteral("NAMEKURZLINKS")));
    LLangnameLinks->setCaption(IBQTore->Field(QStringLiteral("NAMELANGRECHTS")));
    LLangnameRechts->setCaption(IBQTore->Field(QStringLiteral("NAMELANGLINKS")));
    // Scores follow the same swap as the names: TORELINKS 3 and TORERECHTS 1 read 1:3 on the
    // board. HoleNurTore repeats this swap, so the two must stay in step.
    LToreLinks->setCaption(IBQTore->Field(QStringLiteral("TORERECHTS")));
    LToreRechts->setCaption(IBQTore->Field(QStringLiteral("TORELINKS")));

    // Has to follow the new captions, because the fit measures the text the labels hold at that
    // moment.
    SetzeAnzeigeMannschaftenNamen();

    // toInt() gives 0 for empty or unreadable text, so missing values show as "0:00". Both members
    // are set before zeigeZeit(), which reads them.
    Sekunden = IBQTore->Field(QStringLiteral("SEKUNDEN")).toInt();
    Minuten = IBQTore->Field(QStringLiteral("MINUTEN")).toInt();
    zeigeZeit();

    // The pictures are not swapped: "Grafik-Links" shows the row's left-hand team.
    zeigeMannschaftsbild(QStringLiteral("Grafik-Links"), GrafikLinks, IBQTore->Field(QStringLiteral("MANNSCHAFTLINKS")),
                         IBQGrafikLinks);
    zeigeMannschaftsbild(QStringLiteral("Grafik-Rechts"), GrafikRechts,
                         IBQTore->Field(QStringLiteral("MANNSCHAFTRECHTS")), IBQGrafikRechts);
}

// Decides in two steps whether a team picture appears: the layout row must exist and be visible,
// and the picture chosen by the options must not be null. If either fails, the element is hidden.
void TFormQuendal::zeigeMannschaftsbild(const QString& name, TAnzeigeBild* picture, const QString& mannschaft,
                                        TIBQuery* query)
{
    const int z = sucheZeile(name);
    // Without a layout row the team picture stays hidden; no row is added for it.
    if (z < 0 || spalte(z, QStringLiteral("SICHTBAR")) != QLatin1String("1")) {
        picture->hide();
        return;
    }
    // Read only after the visibility test, so no picture data is fetched for an element that stays
    // hidden.
    query->reread({{QStringLiteral("Mannschaft"), mannschaft}});
    // "0" selects GRAFIKBLOB and "1" selects BILDBLOB. Neither falls back to the other: with "1"
    // and a null BILDBLOB the element is hidden even if GRAFIKBLOB is filled. The options query is
    // not read here, so its row has to be loaded beforehand.
    const QString lvInBild = IBQOptionenVelmar->Field(QStringLiteral("LVINBILD"));
    QByteArray blob;
    if (lvInBild == QLatin1String("0") && !query->FieldIsNull(QStringLiteral("GRAFIKBLOB")))
        blob = query->FieldBytes(QStringLiteral("GRAFIKBLOB"));
    else if (lvInBild == QLatin1String("1") && !query->FieldIsNull(QStringLiteral("BILDBLOB")))
        blob = query->FieldBytes(QStringLiteral("BILDBLOB"));
    else {
        picture->hide();
        return;
    }
    const QImage img = dekodiere(blob);
    if (!img.isNull())
        picture->setBild(img);
    picture->show();
    // Comes after setBild because setzeGrenzen takes the size from the loaded image when the
    // element does not stretch.
    picture->setzeGrenzen(spalteZahl(z, "LINKS", 1), spalteZahl(z, "OBEN", 1), spalteZahl(z, "BREITE", 10),
                          spalteZahl(z, "HOEHE", 10));
}

// Light refresh for a changed score: rereads the match row but replaces just the two scores,
// leaving names, clock, layout and pictures as they are.
void TFormQuendal::HoleNurTore()
{
    IBQTore->reread({{QStringLiteral("flaeche"), Flaeche}});
    LToreLinks->setCaption(IBQTore->Field(QStringLiteral("TORERECHTS")));
    LToreRechts->setCaption(IBQTore->Field(QStringLiteral("TORELINKS")));
}

// Gives both short names one common size, the smaller of their two fits. If the left name fits at
// 54 points and the right one only at 40, both are drawn at 40. The long names are not touched.
void TFormQuendal::SetzeAnzeigeMannschaftenNamen()
{
    // Largest size (not below 6 points) at which the caption fits the label's width.
    auto passendeGroesse = [](TAnzeigeLabel* l) {
        // The search starts at the label's current size and only goes down. A short name that
        // follows a long one therefore needs its layout height restored before this runs.
        int groesse = l->SchriftGroesse();
        QFont f = l->font();
        // Measures with a copy of the font, so neither label changes until both sizes are known.
        // At 6 points the loop stops even if the text is still too wide.
        while (groesse > 6 && QFontMetrics(f).horizontalAdvance(l->Caption()) > l->width()) {
            --groesse;
            // The height passed on is negative, meaning character height: 40 points become -53,
            // from 40 * 96 / 72 rounded.
            delphi::setzeSchriftHoehe(f, delphi::hoeheAusGroesse(groesse));
        }
        return groesse;
    };
    // Sizes are whole points, so converting a height there and back can shift it: -70 reads as 53
    // points, which would return as -71. This is why an unchanged size is not set again below.
    const int kleinere = std::min(passendeGroesse(LKurznameLinks), passendeGroesse(LKurznameRechts));
    // A label that already has that size keeps its layout height exactly.
    for (TAnzeigeLabel* l : {LKurznameLinks, LKurznameRechts})
        if (l->SchriftGroesse() != kleinere)
            l->setSchriftGroesse(kleinere);
}

} // namespace sorvane
