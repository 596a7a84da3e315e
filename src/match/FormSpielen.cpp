/*
 * Runs one match from a console window: play, injury and pause clocks, the score, and the
 * scoreboard row in ANZEIGETORE. The checked button of one exclusive group is the clock state and
 * decides which clock the shared timer advances. Startzeit and Radballzeit hold start tick and
 * duration of the running clock, so each clock command sets both afresh. Commands update fields
 * and labels first, then rewrite the row from them, and then run a stored procedure that announces
 * the change. Handlers run inside abgesichert, so they may throw after restoring the console.
 */
#include "Komponenten.h"
#include "FormSpielen.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QStyle>
#include <algorithm>
#include <memory>

#include "Anwendungsfehler.h"
#include "Audio.h"
#include "Clock.h"
#include "Dialogs.h"
#include "DMQuendal.h"
#include "FormFehler.h"
#include "FormLoeschAbfrage.h"
#include "FormSpielKorrekturen.h"
#include "TMyThreadTimer.h"

// The destructor clears this pointer only while it still refers to the dialog being destroyed, so
// a newer console is not lost.
TFormSpielen* FormSpielen = nullptr;

namespace {

const QString kSpielMeldung = QStringLiteral("Spiel   -   Meldung");
const QString kFehlerMeldung = QStringLiteral("Fehler-Meldung");
const QString kErstAnhalten = QStringLiteral("Erst muß die Zeit angehalten werden !!!");
// The score labels' font, made for two digits.
constexpr int kStandPx = 200;

QLabel* text(QWidget* parent, const char* name, QRect geo, int px, bool bold, Qt::Alignment align, const QString& t = {})
{
    auto* l = new QLabel(t, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(geo);
    l->setFont(arial(px, bold));
    // Top alignment is fixed for every label, because SetzeStand shifts the score digits through
    // the top margin.
    l->setAlignment(align | Qt::AlignTop);
    // Team names come from the database; as plain text, characters that look like markup are shown
    // as they are.
    l->setTextFormat(Qt::PlainText);
    return l;
}

QToolButton* uhrKnopf(QWidget* parent, const char* name, const QString& caption, QRect geo, QStyle::StandardPixmap bild)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setGeometry(geo);
    b->setCheckable(true);
    b->setAutoRaise(false);
    // A click on a clock button must not take the keyboard focus from the dialog's own buttons.
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Two states: the picture is dimmed while the button is up and full while it is down.
    const QPixmap voll = parent->style()->standardIcon(bild).pixmap(32, 32);
    QIcon icon;
    icon.addPixmap(voll, QIcon::Normal, QIcon::On);
    icon.addPixmap(parent->style()->standardIcon(bild).pixmap(32, 32, QIcon::Disabled), QIcon::Normal, QIcon::Off);
    b->setIcon(icon);
    b->setIconSize(QSize(32, 32));
    return b;
}

QToolButton* werkzeug(QToolBar* bar, const char* name, const QString& hint, QStyle::StandardPixmap bild)
{
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setIcon(bar->style()->standardIcon(bild));
    b->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(b);
    return b;
}

void abstand(QToolBar* bar)
{
    // A disabled, flat button eight pixels wide serves as the gap between two tools.
    auto* b = new QToolButton(bar);
    b->setEnabled(false);
    b->setAutoRaise(true);
    b->setFixedWidth(8);
    bar->addWidget(b);
}

QAction* eintrag(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key = {})
{
    // The caption "-" yields a separator, which is an action too and so can be named and kept in a
    // member like the others.
    QAction* a = caption == QLatin1String("-") ? menu->addSeparator() : menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty())
        a->setShortcut(key);
    return a;
}

} // namespace

TFormSpielen::TFormSpielen(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormSpielen"));
    setWindowTitle(QStringLiteral("Spiel"));
    // No border icons: the console ends through OK or Cancel only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(1064, 581);
    setFont(uiFont(13));

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setGeometry(0, 0, 1064, 29);
    ToolBar1->setIconSize(QSize(20, 20));
    SBSpielprotokollinformationen = werkzeug(ToolBar1, "SBSpielprotokollinformationen", QStringLiteral("Spielprotokoll-Informationen"),
                                             QStyle::SP_FileDialogDetailedView);
    abstand(ToolBar1);
    SBKartenvergebenLinks = werkzeug(ToolBar1, "SBKartenvergebenLinks", QStringLiteral("Karten Links"), QStyle::SP_MessageBoxWarning);
    abstand(ToolBar1);
    SBToorLinks = werkzeug(ToolBar1, "SBToorLinks", QStringLiteral("Tor Links"), QStyle::SP_ArrowLeft);
    abstand(ToolBar1);
    SBHalzeitWechseln = werkzeug(ToolBar1, "SBHalzeitWechseln", QStringLiteral("2. Halbzeit Setzen"), QStyle::SP_BrowserReload);
    abstand(ToolBar1);
    SBToorRechts = werkzeug(ToolBar1, "SBToorRechts", QStringLiteral("Tor Rechts"), QStyle::SP_ArrowRight);
    abstand(ToolBar1);
    SBKartenvergebenrechts = werkzeug(ToolBar1, "SBKartenvergebenrechts", QStringLiteral("Karten Rechts"), QStyle::SP_MessageBoxWarning);
    abstand(ToolBar1);
    SBVierMeter = werkzeug(ToolBar1, "SBVierMeter", QStringLiteral("4 Meter-Schiessen"), QStyle::SP_DialogApplyButton);

    const auto links = Qt::AlignLeft;
    const auto rechts = Qt::AlignRight;
    const auto mitte = Qt::AlignHCenter;
    // This text is also the state of the half: SBHalbzeitWechselnClick and MHalbzeitClick compare
    // it with "1", and the scoreboard row takes its first character.
    STHalbzeit = text(this, "STHalbzeit", {178, 40, 26, 49}, 40, false, links, QStringLiteral("1"));
    StaticText3 = text(this, "StaticText3", {204, 40, 146, 49}, 40, false, links, QStringLiteral(". Hälfte"));
    StaticText4 = text(this, "StaticText4", {528, 40, 265, 50}, 40, false, mitte, QStringLiteral(" Restspielzeit"));
    STSpielzeit = text(this, "STSpielzeit", {792, 40, 89, 50}, 40, true, rechts, QStringLiteral("0:00"));
    StAnspiel = text(this, "StAnspiel", {24, 119, 220, 50}, 20, false, links, QStringLiteral("Anspiel:"));
    STMannschaftLinks = text(this, "STMannschaftLinks", {10, 216, 510, 74}, 60, true, rechts);
    StaticText1 = text(this, "StaticText1", {525, 216, 24, 74}, 60, true, mitte, QStringLiteral("-"));
    STMannschaftrechts = text(this, "STMannschaftrechts", {560, 216, 510, 74}, 60, true, links);
    STSpielstandlinks = text(this, "STSpielstandlinks", {280, 284, 220, 217}, kStandPx, true, rechts);
    StaticText2 = text(this, "StaticText2", {510, 288, 60, 227}, kStandPx, false, mitte, QStringLiteral(":"));
    STSpielstandrechts = text(this, "STSpielstandrechts", {580, 284, 220, 229}, kStandPx, true, links);
    StaticText5 = text(this, "StaticText5", {80, 312, 140, 49}, 40, false, mitte, QStringLiteral("Halbzeit"));
    STPausenZeit = text(this, "STPausenZeit", {80, 360, 140, 50}, 40, true, mitte, QStringLiteral("2:00"));
    StaticText6 = text(this, "StaticText6", {860, 312, 140, 49}, 40, false, mitte, QStringLiteral("VL-Zeit"));
    STVLZeitrechts = text(this, "STVLZeitrechts", {860, 360, 140, 50}, 40, true, mitte, QStringLiteral("1:00"));

    SBAnhalten = uhrKnopf(this, "SBAnhalten", QStringLiteral("Sto&p Strg+F6"), {250, 96, 240, 97}, QStyle::SP_MediaStop);
    SBStarten = uhrKnopf(this, "SBStarten", QStringLiteral("&Start Strg+F8"), {590, 96, 240, 97}, QStyle::SP_MediaPlay);
    SBHalbzeit = uhrKnopf(this, "SBHalbzeit", QStringLiteral("Start Strg+F10"), {80, 424, 140, 65}, QStyle::SP_MediaPause);
    SBVLZeitrechts = uhrKnopf(this, "SBVLZeitrechts", QStringLiteral("Start Strg+F12"), {860, 424, 140, 65}, QStyle::SP_MediaSeekForward);
    // The group keeps exactly one of the four buttons down: checking one releases the others, and
    // a click on the pressed one does not release it. With Stop checked below, the console opens
    // in the stopped state.
    Gruppe1 = new QButtonGroup(this);
    Gruppe1->setExclusive(true);
    for (QToolButton* b : {SBAnhalten, SBStarten, SBHalbzeit, SBVLZeitrechts})
        Gruppe1->addButton(b);
    SBAnhalten->setChecked(true);

    BitBtnOK = knopf(this, "BitBtnOK", QStringLiteral("OK"), {250, 531, 120, 25});
    BitBtnOK->setDefault(true);
    BitBtnAbbrechen = knopf(this, "BitBtnAbbrechen", QStringLiteral("Abbrechen"), {470, 531, 120, 25});
    BitBtnHilfe = knopf(this, "BitBtnHilfe", QStringLiteral("Hilfe"), {690, 531, 120, 25});
    // A running clock disables OK and Abbrechen and the focus moves on to Hilfe; it has no action,
    // so Enter there must still press the default button OK once the clock stops.
    BitBtnHilfe->setAutoDefault(false);

    PMSpiel = new QMenu(this);
    PMSpiel->setObjectName(QStringLiteral("PMSpiel"));
    SpielprotokollDruck = eintrag(PMSpiel, "SpielprotokollDruck", QStringLiteral("Spielprotokoll Drucken"));
    N6 = eintrag(PMSpiel, "N6", QStringLiteral("-"));
    N2HalbzeitSetzen1 = eintrag(PMSpiel, "N2HalbzeitSetzen1", QStringLiteral("2. Halbzeit Setzen"));
    Verlaengerung = eintrag(PMSpiel, "Verlaengerung", QStringLiteral("Verlängerung"));
    TorLinks = eintrag(PMSpiel, "TorLinks", QStringLiteral("Tor Links"), QKeySequence(Qt::Key_F5));
    TorRechts = eintrag(PMSpiel, "TorRechts", QStringLiteral("Tor Rechts"), QKeySequence(Qt::Key_F9));
    N4MeterSchiessen1 = eintrag(PMSpiel, "N4MeterSchiessen1", QStringLiteral("4 Meter-Schiessen"));
    N2 = eintrag(PMSpiel, "N2", QStringLiteral("-"));
    TorLinksZurueck = eintrag(PMSpiel, "TorLinksZurueck", QStringLiteral("Tor Links Zurück"), QKeySequence(Qt::SHIFT | Qt::Key_F5));
    TorRechtsZurueck = eintrag(PMSpiel, "TorRechtsZurueck", QStringLiteral("Tor Rechts Zurück"), QKeySequence(Qt::SHIFT | Qt::Key_F9));
    N3 = eintrag(PMSpiel, "N3", QStringLiteral("-"));
    Anhalten = eintrag(PMSpiel, "Anhalten", QStringLiteral("&Anhalten"), QKeySequence(Qt::CTRL | Qt::Key_F6));
    Starten = eintrag(PMSpiel, "Starten", QStringLiteral("&Starten"), QKeySequence(Qt::CTRL | Qt::Key_F8));
    Halbzeit = eintrag(PMSpiel, "Halbzeit", QStringLiteral("&Halbzeit"), QKeySequence(Qt::CTRL | Qt::Key_F10));
    HalbzeitEnde = eintrag(PMSpiel, "HalbzeitEnde", QStringLiteral("Halbzeit &Ende"), QKeySequence(Qt::CTRL | Qt::Key_E));
    N1 = eintrag(PMSpiel, "N1", QStringLiteral("-"));
    VerletzungRechts = eintrag(PMSpiel, "VerletzungRechts", QStringLiteral("Verletzung"), QKeySequence(Qt::CTRL | Qt::Key_F12));
    N4 = eintrag(PMSpiel, "N4", QStringLiteral("-"));
    Restspielzeit = eintrag(PMSpiel, "Restspielzeit", QStringLiteral("Korrektur &Restspielzeit"));
    VLZeitrechts = eintrag(PMSpiel, "VLZeitrechts", QStringLiteral("Korrektur &Verletzungszeit"));
    Pausenzeit = eintrag(PMSpiel, "Pausenzeit", QStringLiteral("Korrektur &Pausenzeit"));
    N5 = eintrag(PMSpiel, "N5", QStringLiteral("-"));
    Seite = eintrag(PMSpiel, "Seite", QStringLiteral("Seite Vertauschen"));
    N7 = eintrag(PMSpiel, "N7", QStringLiteral("-"));
    PMDiashow = eintrag(PMSpiel, "PMDiashow", QStringLiteral("Diashow Starten"));
    TabelleAnzeigen = eintrag(PMSpiel, "TabelleAnzeigen", QStringLiteral("Tabelle Anzeigen"), QKeySequence(Qt::CTRL | Qt::Key_T));
    SpielAnzeigen = eintrag(PMSpiel, "SpielAnzeigen", QStringLiteral("Spiel Anzeigen"), QKeySequence(Qt::CTRL | Qt::Key_S));
    // The window carries the menu's shortcuts while it is active.
    for (QAction* a : PMSpiel->actions()) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }

    // Every handler reports what it could not finish as the general error message.
    auto binde = [this](auto* sender, auto signal, void (TFormSpielen::*handler)()) {
        // The member pointer is captured by value because the connection outlives this helper's
        // call. Arguments of the signals, such as the checked flag, are dropped.
        connect(sender, signal, this, [this, handler] { abgesichert(this, [this, handler] { (this->*handler)(); }); });
    };
    // Start and Stop have two handlers each. A click on the button has already switched the group
    // when its handler runs, while the menu action has to press the button itself. The injury and
    // pause clocks share one handler for both ways, which presses the button in any case.
    binde(SBStarten, &QToolButton::clicked, &TFormSpielen::SBStartenClick);
    binde(Starten, &QAction::triggered, &TFormSpielen::StartenClick);
    binde(SBAnhalten, &QToolButton::clicked, &TFormSpielen::SBAnhaltenClick);
    binde(Anhalten, &QAction::triggered, &TFormSpielen::AnhaltenClick);
    binde(SBVLZeitrechts, &QToolButton::clicked, &TFormSpielen::VerletzungRechtsClick);
    binde(VerletzungRechts, &QAction::triggered, &TFormSpielen::VerletzungRechtsClick);
    binde(SBHalbzeit, &QToolButton::clicked, &TFormSpielen::SBHalbzeitClick);
    binde(Halbzeit, &QAction::triggered, &TFormSpielen::SBHalbzeitClick);
    binde(HalbzeitEnde, &QAction::triggered, &TFormSpielen::HalbzeitEndeClick);
    binde(Verlaengerung, &QAction::triggered, &TFormSpielen::VerlaengerungClick);
    binde(SBHalzeitWechseln, &QToolButton::clicked, &TFormSpielen::SBHalbzeitWechselnClick);
    binde(N2HalbzeitSetzen1, &QAction::triggered, &TFormSpielen::SBHalbzeitWechselnClick);
    binde(Seite, &QAction::triggered, &TFormSpielen::SeiteClick);
    binde(Restspielzeit, &QAction::triggered, &TFormSpielen::RestspielzeitClick);
    binde(VLZeitrechts, &QAction::triggered, &TFormSpielen::VLZeitClick);
    binde(Pausenzeit, &QAction::triggered, &TFormSpielen::PausenzeitClick);
    binde(SpielAnzeigen, &QAction::triggered, &TFormSpielen::SpielAnzeigenClick);
    binde(TabelleAnzeigen, &QAction::triggered, &TFormSpielen::TabelleAnzeigenClick);
    binde(SBToorLinks, &QToolButton::clicked, &TFormSpielen::TorLinksClick);
    binde(TorLinks, &QAction::triggered, &TFormSpielen::TorLinksClick);
    binde(SBToorRechts, &QToolButton::clicked, &TFormSpielen::TorRechtsClick);
    binde(TorRechts, &QAction::triggered, &TFormSpielen::TorRechtsClick);
    binde(TorLinksZurueck, &QAction::triggered, &TFormSpielen::TorLinksZurueckClick);
    binde(TorRechtsZurueck, &QAction::triggered, &TFormSpielen::TorRechtsZurueckClick);
    binde(SBVierMeter, &QToolButton::clicked, &TFormSpielen::SBVierMeterClick);
    binde(N4MeterSchiessen1, &QAction::triggered, &TFormSpielen::SBVierMeterClick);
    binde(SBKartenvergebenLinks, &QToolButton::clicked, &TFormSpielen::SBKartenvergebenLinksClick);
    binde(SBKartenvergebenrechts, &QToolButton::clicked, &TFormSpielen::SBKartenvergebenrechtsClick);
    binde(SBSpielprotokollinformationen, &QToolButton::clicked, &TFormSpielen::SBSpielprotokollinformationenClick);
    binde(SpielprotokollDruck, &QAction::triggered, &TFormSpielen::SpielprotokollDruckClick);
    binde(BitBtnOK, &QPushButton::clicked, &TFormSpielen::BitBtnOKClick);
    binde(BitBtnAbbrechen, &QPushButton::clicked, &TFormSpielen::BitBtnAbbrechenClick);
    // Labels have no click signal; eventFilter turns double clicks on these into commands.
    for (QLabel* l : {STHalbzeit, STMannschaftLinks, STMannschaftrechts, STSpielstandlinks, STSpielstandrechts, StaticText1,
                      StaticText2, STSpielzeit, STVLZeitrechts, STPausenZeit})
        l->installEventFilter(this);

    // Without a data module the components are still created, with no database behind them.
    const Komponenten kit(this, DMQuendal ? DMQuendal->IBDBVelmar : nullptr);
    IBTrWettb = kit.transaktion("IBTrWettb");
    // The alias keeps the discipline's playing time apart from the columns that w.* brings along.
    IBQWettb = kit.query(IBTrWettb, "IBQWettb",
                     QStringLiteral("select w.*, d.TEXT, d.SPIELZEIT as DISZIPLINSPIELZEIT from WETTBEWERB w "
                                    "join DISZIPLIN d on d.DISZI_ID = w.DISZI_ID where w.ID = :Wettbewerb"));
    IBTrSpiel = kit.transaktion("IBTrSpiel");
    IBQSpiel = kit.query(IBTrSpiel, "IBQSpiel", QStringLiteral("select * from SPIELE where SPIEL_ID = :Spiel"));
    IBTrOptionen = kit.transaktion("IBTrOptionen");
    // The print command re-reads the options without a commit and must see them as at the opening.
    IBTrOptionen->Momentaufnahme = true;
    IBQOptionen = kit.query(IBTrOptionen, "IBQOptionen", QStringLiteral("select * from OPTIONEN"));
    IBTrAnzeigeToreLoeschen = kit.transaktion("IBTrAnzeigeToreLoeschen");
    IBQAnzeigeToreLoeschen =
        kit.query(IBTrAnzeigeToreLoeschen, "IBQAnzeigeToreLoeschen", QStringLiteral("delete from ANZEIGETORE where FLAECHE = :Flaeche"));
    IBTrAnzeigeTore = kit.transaktion("IBTrAnzeigeTore");
    IBQAnzeigeTore = kit.query(
        IBTrAnzeigeTore, "IBQAnzeigeTore",
        QStringLiteral("insert into ANZEIGETORE (FLAECHE, NAMELANGLINKS, NAMELANGRECHTS, NAMEKURZLINKS, NAMEKURZRECHTS, "
                       "TORELINKS, TORERECHTS, MINUTEN, SEKUNDEN, HALBZEIT, MANNSCHAFTLINKS, MANNSCHAFTRECHTS, AUSBLENDEN, "
                       "SPIELNAME, SPIEL_ID) values (:Flaeche, :NLLinks, :NLRechts, :NKLinks, :NKRechts, :ToreLinks, "
                       ":Torerechts, :Minuten, :Sekunden, :Halbzeit, :Mannschaftlinks, :Mannschaftrechts, :Ausblenden, "
                       ":Spielname, :Spiel_Id)"));
    IBTrToreUpdate = kit.transaktion("IBTrToreUpdate");
    IBQToreUpdate = kit.query(IBTrToreUpdate, "IBQToreUpdate",
                          QStringLiteral("update SPIELE set TORE1 = :Tore1, TORE2 = :Tore2 where SPIEL_ID = :Spiel"));
    IBTrHalbzeitErgebnis = kit.transaktion("IBTrHalbzeitErgebnis");
    IBQHalbzeitergebnis =
        kit.query(IBTrHalbzeitErgebnis, "IBQHalbzeitergebnis",
              QStringLiteral("update SPIELE set HALBZEITTORE1 = :Tore1, HALBZEITTORE2 = :Tore2 where SPIEL_ID = :Spiel"));
    ErzeugeOeffnenKomponenten();
}

TFormSpielen::~TFormSpielen()
{
    FormDestroy();
    if (FormSpielen == this)
        FormSpielen = nullptr;
}

// --- window ---------------------------------------------------------------------------------------

bool TFormSpielen::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonDblClick)
        return QDialog::eventFilter(watched, event);
    // Half number and the three clocks have corrections of their own; a double click on the other
    // watched labels, names, scores or the characters between them, swaps the sides. The handlers
    // check themselves whether the clock is stopped.
    void (TFormSpielen::*handler)() = nullptr;
    if (watched == STHalbzeit)
        handler = &TFormSpielen::MHalbzeitClick;
    else if (watched == STSpielzeit)
        handler = &TFormSpielen::RestspielzeitClick;
    else if (watched == STVLZeitrechts)
        handler = &TFormSpielen::VLZeitClick;
    else if (watched == STPausenZeit)
        handler = &TFormSpielen::PausenzeitClick;
    else
        handler = &TFormSpielen::SeiteClick;
    abgesichert(this, [this, handler] { (this->*handler)(); });
    // The double click is used up here and does not reach the label.
    return true;
}

void TFormSpielen::contextMenuEvent(QContextMenuEvent* event) { PMSpiel->popup(event->globalPos()); }

void TFormSpielen::closeEvent(QCloseEvent* event)
{
    // Only OK and Cancel end the console, never the window manager.
    if (event->spontaneous())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

// While Cancel is disabled or hidden, Esc does nothing and the dialog stays open.
void TFormSpielen::reject()
{
    // Esc presses the Cancel button, whose handler decides.
    if (BitBtnAbbrechen->isEnabled() && BitBtnAbbrechen->isVisible())
        BitBtnAbbrechen->click();
}

void TFormSpielen::SetzeHalbzeitText(const QString& Text)
{
    STHalbzeit->setText(Text);
    // One digit keeps the designed 26 pixels, which end where ". Hälfte" begins (178 + 26 = 204).
    // A longer text such as "Verlängerung" widens the label beyond that, which is why
    // VerlaengerungClick empties the neighbouring one.
    const int breite = QFontMetrics(STHalbzeit->font()).horizontalAdvance(Text) + 4;
    STHalbzeit->resize(qMax(26, breite), STHalbzeit->height());
}

void TFormSpielen::SetzeStand(QLabel* Stand, const QString& Text)
{
    Stand->setText(Text);
    // Up to two digits keep the font the label was made for (overhanging its width by no more
    // than their side bearings). A longer count shrinks until it fits, with its digits' middle at
    // the height of two digits' middle; the label keeps its place beside the colon.
    const QFont gross = arial(kStandPx, true);
    // Each call starts again from the full size, so a score corrected from three digits back to
    // two regains the large font.
    QFont f = gross;
    const int breite = Stand->contentsRect().width();
    if (const int noetig = QFontMetrics(f).horizontalAdvance(Text); Text.size() > 2 && noetig > breite) {
        // A first estimate by proportion: 330 pixels needed in a label of 220 give 200 * 220 / 330
        // = 133. Text width does not scale exactly with the font size, so the loop takes off
        // single pixels until the text fits.
        f.setPixelSize(std::max(1, kStandPx * breite / noetig));
        while (f.pixelSize() > 1 && QFontMetrics(f).horizontalAdvance(Text) > breite)
            f.setPixelSize(f.pixelSize() - 1);
    }
    // Distance from the top of the text line to the middle of the digits, taking their height as
    // the capital height: an ascent of 180 and a capital height of 140 give 110.
    const auto mitte = [](const QFont& s) {
        const QFontMetrics m(s);
        return m.ascent() - m.capHeight() / 2;
    };
    Stand->setFont(f);
    // The smaller font's middle lies higher, so the difference becomes the top margin. At full
    // size it is 0, which also removes the margin of an earlier long score.
    Stand->setContentsMargins(0, mitte(gross) - mitte(f), 0, 0);
}

// --- state and scoreboard row -------------------------------------------------------------------

TFormSpielen::TUhrZustand TFormSpielen::UhrZustand() const
{
    // The order of these checks does not matter, because the group has only one button down at a
    // time. What remains after the three is Stop.
    if (SBStarten->isChecked())
        return TUhrZustand::RUNNING;
    if (SBVLZeitrechts->isChecked())
        return TUhrZustand::INJURY;
    if (SBHalbzeit->isChecked())
        return TUhrZustand::PAUSE;
    return TUhrZustand::STOPPED;
}

// setChecked releases the other clock buttons through the group but emits no clicked signal, so
// pressing a button from code starts no handler. Callers have to do the clock work themselves.
void TFormSpielen::druecke(QToolButton* button) { button->setChecked(true); }

// OK and Cancel are available only while Stop is down. The state is read from the button, so this
// has to run after the button has changed.
void TFormSpielen::SetzeMenue()
{
    const bool angehalten = SBAnhalten->isChecked();
    BitBtnOK->setEnabled(angehalten);
    BitBtnAbbrechen->setEnabled(angehalten);
}

// Replaces the scoreboard row of this playing area: the old row is deleted, then a new one is
// built from the console's current fields and inserted. With AnzeigeEvent the goal procedure
// follows; the clock and side commands pass false and announce the change through a procedure of
// their own.
void TFormSpielen::SetzeAnzeigeKomplett(bool AnzeigeEvent)
{
    IBQAnzeigeToreLoeschen->write({{QStringLiteral("Flaeche"), Spielflaeche}});

    IBQAnzeigeTore->Close();
    IBQAnzeigeTore->SetParam(QStringLiteral("Flaeche"), Spielflaeche);
    IBQAnzeigeTore->SetParam(QStringLiteral("Minuten"), QString::number(MRest));
    IBQAnzeigeTore->SetParam(QStringLiteral("Sekunden"), QString::number(SRest));
    // Only the first character is stored: "2" stays "2", and "Verlängerung" becomes "V".
    IBQAnzeigeTore->SetParam(QStringLiteral("Halbzeit"), STHalbzeit->text().left(1));
    IBQAnzeigeTore->SetParam(QStringLiteral("Ausblenden"),
                             IBQSpiel->Field(QStringLiteral("ART")) == QLatin1String("e") ? QStringLiteral("j") : QStringLiteral("n"));
    // Sets parameters only, so it has to come before the write() below.
    SetzeAnzeige(QStringLiteral("gedreht1"));
    IBQAnzeigeTore->SetParam(QStringLiteral("Spielname"), IBQSpiel->Field(QStringLiteral("SPIELNAME")));
    IBQAnzeigeTore->write();

    if (AnzeigeEvent)
        DMQuendal->FuehreProzedurAus(DMQuendal->IBStPTor1);
}

void TFormSpielen::SetzeAnzeige(const QString& Spalte)
{
    // Spalte names the option column holding the rotation of one display; an empty or non-numeric
    // value counts as not rotated.
    const bool gedreht = IBQOptionen->Field(Spalte).toInt() != 0;
    // The row's left team is team 1 exactly when the rotation equals the console's side swap.
    const bool team1Links = gedreht == SeitenTausch;
    const QString n1 = IBQSpiel->Field(QStringLiteral("MANNSCHAFT1"));
    const QString n2 = IBQSpiel->Field(QStringLiteral("MANNSCHAFT2"));
    const QString k1 = IBQSpiel->Field(QStringLiteral("ANZEIGE1"));
    const QString k2 = IBQSpiel->Field(QStringLiteral("ANZEIGE2"));
    const QString id1 = IBQSpiel->Field(QStringLiteral("MANNSCHAFT1_ID"));
    const QString id2 = IBQSpiel->Field(QStringLiteral("MANNSCHAFT2_ID"));
    // With neither rotation nor side swap team 1 is on the left, and with both it is on the left
    // again; with just one of them it is on the right. Long name, short name and id follow the
    // same choice, so they always belong to one team.
    IBQAnzeigeTore->SetParam(QStringLiteral("NLLinks"), team1Links ? n1 : n2);
    IBQAnzeigeTore->SetParam(QStringLiteral("NLRechts"), team1Links ? n2 : n1);
    IBQAnzeigeTore->SetParam(QStringLiteral("NKLinks"), team1Links ? k1 : k2);
    IBQAnzeigeTore->SetParam(QStringLiteral("NKRechts"), team1Links ? k2 : k1);
    IBQAnzeigeTore->SetParam(QStringLiteral("Mannschaftlinks"), team1Links ? id1 : id2);
    IBQAnzeigeTore->SetParam(QStringLiteral("Mannschaftrechts"), team1Links ? id2 : id1);
    // Mirrored, the console's right-hand goals stand on the row's left.
    IBQAnzeigeTore->SetParam(QStringLiteral("ToreLinks"), QString::number(gedreht ? TRechts : TLinks));
    // TLinks and TRechts already move with the console's sides in SeitenVertauschen, so for the
    // goals only the rotation counts and not SeitenTausch.
    IBQAnzeigeTore->SetParam(QStringLiteral("Torerechts"), QString::number(gedreht ? TLinks : TRechts));
    IBQAnzeigeTore->SetParam(QStringLiteral("Spiel_Id"), IBQSpiel->Field(QStringLiteral("SPIEL_ID")));
}

// Called after SetzeAnzeigeKomplett, so the procedure finds the new row already written.
void TFormSpielen::SetzeSpielStart() { DMQuendal->FuehreProzedurAus(DMQuendal->IBStPSpiel1); }

// --- clocks -------------------------------------------------------------------------------------

QString TFormSpielen::UhrText(qint32 M, qint32 S)
{
    // Minutes are not padded, seconds are: 7 and 5 give "7:05".
    return QString::number(M) + (S < 10 ? QStringLiteral(":0") : QStringLiteral(":")) + QString::number(S);
}

// Works out the remaining time of the running clock and stores it in M and S. It is computed from
// the start tick instead of counting down, so late or skipped timer calls cause no drift. A clock
// at 0:00 stays there, whatever Startzeit and Radballzeit hold.
QString TFormSpielen::UhrAbwaerts(qint32& M, qint32& S)
{
    if (M > 0 || S > 0) {
        // Unsigned arithmetic keeps the elapsed time right across the wrap of the tick count.
        const quint32 vergangen = platform::GetTickCount() - Startzeit;
        // Clamped at zero, as the unsigned subtraction would otherwise wrap to a huge remaining
        // time once the clock is overdue.
        const quint32 rest = vergangen >= Radballzeit ? 0u : Radballzeit - vergangen;
        M = qint32((rest % 3600000u) / 60000u);
        // Whole seconds, rounded down: 419500 ms left show as 6:59, and 0:00 appears once less
        // than 1000 ms remain.
        S = qint32((rest % 60000u) / 1000u);
    }
    return UhrText(M, S);
}

// An empty or non-numeric value yields 0 minutes.
qint32 TFormSpielen::Spielzeit() const { return DMQuendal->IBQSpielzeit->Field(QStringLiteral("SPIELZEIT")).toInt(); }

// Creates the one timer that serves all three clocks; later calls find it and return. It starts
// disabled, and the clock commands turn it on.
void TFormSpielen::ErzeugeTimer()
{
    if (Timer)
        return;
    Timer = new TMyThreadTimer(this);
    Timer->SetInterval(30);
    Timer->SetOnTimer([this](TMyThreadTimer* sender) { TimerEvent(sender); });
    Timer->SetEnabled(false);
}

void TFormSpielen::SetzeSpielendeTon(const QByteArray& Ton)
{
    // The old sound is dropped before the new one is checked, so a rejected sound leaves none
    // instead of the previous one.
    ZeitStream.clear();
    SoundStream = false;
    // A sound that cannot be decoded counts as none.
    if (Ton.isEmpty() || !SoundVorhanden || !platform::soundPlayable(Ton))
        return;
    ZeitStream = Ton;
    SoundStream = true;
}

void TFormSpielen::GibSpielendeTonFrei()
{
    ZeitStream.clear();
    SoundStream = false;
}

void TFormSpielen::spieleSpielendeTon()
{
    if (!SoundVorhanden || !SoundStream)
        return;
    // From the start, also when the last end is still sounding.
    platform::stopSound();
    platform::playSound(ZeitStream);
}

// Starts or resumes the play clock from MRest and SRest; the start button must already be down.
// Each start also gives the injury clock its full time back. If the scoreboard cannot be told,
// everything changed here is undone and the exception goes on to abgesichert.
void TFormSpielen::UhrStarten()
{
    // The values the catch block restores; MRest is missing because nothing here changes it.
    const qint32 vorher[] = {MVLRechts, SVLRechts, SRest};
    MVLRechts = Verletzungszeit;
    SVLRechts = 0;
    // The added second keeps the start value on display for the first whole second.
    SRest = SRest + 1;
    // From 7:00 this gives 420000 + 1000 = 421000 ms. The display shows 7:00 during the first
    // second and reaches 0:00 just after the full 420000 ms.
    Radballzeit = quint32(MRest) * 60000u + quint32(SRest) * 1000u;
    // Taken before the database call, so the time that call needs already counts as playing time.
    Startzeit = platform::GetTickCount();
    STVLZeitrechts->setText(UhrText(MVLRechts, SVLRechts));
    if (Timer)
        Timer->SetEnabled(true);
    try {
        DMQuendal->FuehreProzedurAus(DMQuendal->IBStPStartZeit1);
    } catch (...) {
        // The scoreboard did not hear of the start: the console does not count on its own.
        if (Timer)
            Timer->SetEnabled(false);
        // Without this, each failed start would leave one more second on the clock.
        MVLRechts = vorher[0];
        SVLRechts = vorher[1];
        SRest = vorher[2];
        STVLZeitrechts->setText(UhrText(MVLRechts, SVLRechts));
        // The button was pressed before the call, so it has to go back to Stop before SetzeMenue
        // reads it.
        druecke(SBAnhalten);
        SetzeMenue();
        throw;
    }
    SetzeMenue();
}

// Stops the timer, writes the row with the time reached and announces the stop. It does not press
// the stop button, since the injury and pause commands also use it to halt play while their own
// button takes over.
void TFormSpielen::UhrAnhalten()
{
    // First of all, so that MRest and SRest no longer change while the row is written.
    if (Timer)
        Timer->SetEnabled(false);
    try {
        SetzeAnzeigeKomplett(false);
        STVLZeitrechts->setText(UhrText(MVLRechts, SVLRechts));
        DMQuendal->FuehreProzedurAus(DMQuendal->IBStPStopZeit1);
    } catch (...) {
        // The clock has stopped on the console, whatever the database says: OK and Cancel follow it.
        STVLZeitrechts->setText(UhrText(MVLRechts, SVLRechts));
        SetzeMenue();
        throw;
    }
    SetzeMenue();
}

// One timer call advances the clock whose button is down. When the injury or pause clock runs out,
// only the stop button is pressed: no stop is announced, and the timer stays on but finds no clock
// to advance.
void TFormSpielen::TimerEvent(TMyThreadTimer* /*Sender*/)
{
    abgesichert(this, [this] {
        if (SBVLZeitrechts->isChecked()) {
            STVLZeitrechts->setText(UhrAbwaerts(MVLRechts, SVLRechts));
            if (MVLRechts == 0 && SVLRechts == 0)
                druecke(SBAnhalten);
        }
        if (SBHalbzeit->isChecked()) {
            STPausenZeit->setText(UhrAbwaerts(MPausenZeit, SPausenZeit));
            if (MPausenZeit == 0 && SPausenZeit == 0)
                druecke(SBAnhalten);
        }
        if (SBStarten->isChecked()) {
            STSpielzeit->setText(UhrAbwaerts(MRest, SRest));
            if (MRest == 0 && SRest == 0) {
                // UhrAnhalten runs while the start button is still down, so its SetzeMenue leaves
                // OK and Cancel disabled. The button is therefore released here and SetzeMenue
                // repeated before the final sound. With timer and button both off, the end comes
                // only once.
                auto ende = [this] {
                    druecke(SBAnhalten);
                    SetzeMenue();
                    spieleSpielendeTon();
                };
                try {
                    UhrAnhalten();
                } catch (...) {
                    // The time is up also when the scoreboard cannot be told.
                    ende();
                    throw;
                }
                ende();
            }
        }
    });
}

// --- clock commands -----------------------------------------------------------------------------

bool TFormSpielen::ZeitAngehalten()
{
    if (SBAnhalten->isChecked())
        return true;
    TFormFehler::zeige(this, kFehlerMeldung,
                       QStringLiteral("Korrekturen können NUR vorgenommen werden, wenn die Zeit angehalten wurde !!!"));
    return false;
}

void TFormSpielen::SBStartenClick() { UhrStarten(); }

void TFormSpielen::StartenClick()
{
    // The menu action does not touch the button group, so the button is pressed first; TimerEvent
    // and SetzeMenue both read it.
    druecke(SBStarten);
    UhrStarten();
}

void TFormSpielen::SBAnhaltenClick() { UhrAnhalten(); }

void TFormSpielen::AnhaltenClick()
{
    druecke(SBAnhalten);
    UhrAnhalten();
}

void TFormSpielen::VerletzungRechtsClick()
{
    // Continues from the injury time still left, 1:00 giving 60000 ms, and adds no extra second.
    // Only UhrStarten resets it to the full time.
    Radballzeit = quint32(MVLRechts) * 60000u + quint32(SVLRechts) * 1000u;
    Startzeit = platform::GetTickCount();
    druecke(SBVLZeitrechts);
    // Called after the injury button is down, so OK and Cancel stay disabled while this clock
    // runs. The play clock's remaining time goes into the row.
    UhrAnhalten();
    // UhrAnhalten has switched the shared timer off; the injury clock needs it again.
    if (Timer)
        Timer->SetEnabled(true);
}

// Halts play and starts the pause clock from the pause time still left. Unlike the injury clock,
// its start tick is taken after UhrAnhalten, so the database work does not shorten the pause.
void TFormSpielen::SBHalbzeitClick()
{
    UhrAnhalten();
    if (Timer)
        Timer->SetEnabled(true);
    // The same extra second as in UhrStarten: 2:00 becomes 121000 ms and stays on display for the
    // first second.
    SPausenZeit = SPausenZeit + 1;
    Radballzeit = quint32(MPausenZeit) * 60000u + quint32(SPausenZeit) * 1000u;
    Startzeit = platform::GetTickCount();
    druecke(SBHalbzeit);
}

void TFormSpielen::HalbzeitEndeClick()
{
    // A running timer stays on and idles; no stop is announced.
    druecke(SBAnhalten);
    // Only the clock and the half number change here; swapping sides and storing the half-time
    // score belong to SBHalbzeitWechselnClick.
    MRest = Spielzeit();
    SRest = 0;
    STSpielzeit->setText(UhrText(MRest, SRest));
    SetzeHalbzeitText(QStringLiteral("2"));
    // Fields and half text are set before this, because the row is built from them.
    SetzeAnzeigeKomplett(false);
    SetzeSpielStart();
}

void TFormSpielen::VerlaengerungClick()
{
    if (!ZeitAngehalten())
        return;
    SetzeHalbzeitText(QStringLiteral("Verlängerung"));
    // The text ". Hälfte" would lie under the widened label; nothing in this method brings it back
    // later.
    StaticText3->setText(QString());
    MRest = Spielzeit();
    SRest = 0;
    STSpielzeit->setText(UhrText(MRest, SRest));
    // Play already stands; the call is made for the row with the fresh period time and the stop
    // announcement.
    UhrAnhalten();
}

// Swaps names, scores, team ids and goal counts between the console's two sides. SeitenTausch is
// left to the callers, which must flip it as well, or SetzeAnzeige would put the teams on the
// wrong side of the row.
void TFormSpielen::SeitenVertauschen()
{
    const QString name = STMannschaftLinks->text();
    STMannschaftLinks->setText(STMannschaftrechts->text());
    STMannschaftrechts->setText(name);
    const QString stand = STSpielstandlinks->text();
    // Scores go through SetzeStand so that the font is fitted to the text each label now holds.
    // The left text was saved above, before it is overwritten.
    SetzeStand(STSpielstandlinks, STSpielstandrechts->text());
    SetzeStand(STSpielstandrechts, stand);
    const QString id1 = IBQSpiel->Field(QStringLiteral("MANNSCHAFT1_ID"));
    const QString id2 = IBQSpiel->Field(QStringLiteral("MANNSCHAFT2_ID"));
    // Each id changes to the other team of the match; a value that is not team 1's becomes team
    // 1's.
    MLinksId = MLinksId == id1 ? id2 : id1;
    MRechtsId = MRechtsId == id1 ? id2 : id1;
    std::swap(TLinks, TRechts);
}

void TFormSpielen::SBHalbzeitWechselnClick()
{
    if (SBStarten->isChecked() || SBVLZeitrechts->isChecked() || SBHalbzeit->isChecked()) {
        TFormFehler::zeige(this, kSpielMeldung, kErstAnhalten);
        return;
    }
    // Only the first half can be followed by the second, so "2" and "Verlängerung" are both
    // refused.
    if (STHalbzeit->text() != QLatin1String("1")) {
        TFormFehler::zeige(this, kSpielMeldung, QStringLiteral("2. Halbzeit oder Verlängerung Halbzeit ist bereits aktiv !!!"));
        return;
    }
    // Only No declines; the close box goes on like Yes.
    if (TFormLoeschAbfrage::frage(this, QStringLiteral("Halbzeit Abfrage"),
                                  QStringLiteral("Wollen sie wirklich die 2. Halbzeit aktivieren?")) == mr::No)
        return;
    SetzeHalbzeitText(QStringLiteral("2"));
    MRest = Spielzeit();
    SRest = 0;
    STSpielzeit->setText(UhrText(MRest, SRest));
    // The labels swap here while SeitenTausch still holds the value from before, and the branch
    // below depends on that.
    SeitenVertauschen();
    // HALBZEITTORE1 always takes team 1's goals, wherever team 1 now stands.
    QString tore1, tore2;
    // A set flag means team 1 stood on the right and is now on the left. Example with the flag
    // clear: 3:1 for team 1 on the left reads 1:3 after the swap, so tore1 takes the right label,
    // 3, tore2 takes 1, and the flag becomes true.
    if (SeitenTausch) {
        tore1 = STSpielstandlinks->text();
        tore2 = STSpielstandrechts->text();
        SeitenTausch = false;
    } else {
        tore2 = STSpielstandlinks->text();
        tore1 = STSpielstandrechts->text();
        SeitenTausch = true;
    }
    IBQHalbzeitergebnis->write({{QStringLiteral("Tore1"), tore1}, {QStringLiteral("Tore2"), tore2}, {QStringLiteral("Spiel"), Spiel}});
    // The clock already stands; this puts half 2, the full time and the swapped sides into the
    // scoreboard row.
    UhrAnhalten();
}

void TFormSpielen::MHalbzeitClick()
{
    if (!ZeitAngehalten())
        return;
    // Any text other than "1" turns to "1", also "Verlängerung". Only the label changes now; the
    // row gets the new half with its next write.
    SetzeHalbzeitText(STHalbzeit->text() == QLatin1String("1") ? QStringLiteral("2") : QStringLiteral("1"));
}

void TFormSpielen::SeiteClick()
{
    if (!ZeitAngehalten())
        return;
    SeitenVertauschen();
    // Flipped before the row is written, because SetzeAnzeige reads the flag to place the teams.
    SeitenTausch = !SeitenTausch;
    SetzeAnzeigeKomplett(false);
    SetzeSpielStart();
}

// Common part of the three clock corrections. M and S are references to the clock's own fields;
// they and the label change only when the dialog ends with OK, so Cancel leaves the clock as it
// was.
void TFormSpielen::Korrektur(const QString& Caption, qint32& M, qint32& S, QLabel* Anzeige, bool AnzeigeUndSpielStart)
{
    if (!ZeitAngehalten())
        return;
    auto dlg = std::make_unique<TFormspielkorrekturen>(this);
    // The shared pointer refers to the dialog only for the length of this call; when the
    // unique_ptr destroys the dialog on return, it turns null.
    Formspielkorrekturen = dlg.get();
    dlg->setWindowTitle(Caption);
    // Set before exec(), whose showing limits the minutes to the period length.
    dlg->UpDownMinuten->SetPosition(M);
    dlg->UpDownSekunden->SetPosition(S);
    if (dlg->exec() == mr::Ok) {
        M = dlg->UpDownMinuten->Position();
        S = dlg->UpDownSekunden->Position();
        Anzeige->setText(UhrText(M, S));
        // The row carries only the play clock, so corrections of injury and pause time stay on the
        // console and are not announced.
        if (AnzeigeUndSpielStart) {
            SetzeAnzeigeKomplett(false);
            SetzeSpielStart();
        }
    }
}

void TFormSpielen::RestspielzeitClick()
{
    Korrektur(QStringLiteral("Korrektur Restspielzeit"), MRest, SRest, STSpielzeit, true);
}

void TFormSpielen::VLZeitClick()
{
    Korrektur(QStringLiteral("Korrektur Verletzungszeit"), MVLRechts, SVLRechts, STVLZeitrechts, false);
}

void TFormSpielen::PausenzeitClick()
{
    // The corrected value is where SBHalbzeitClick starts the pause clock next time.
    Korrektur(QStringLiteral("Korrektur Pausenzeit"), MPausenZeit, SPausenZeit, STPausenZeit, false);
}
