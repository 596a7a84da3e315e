/*
 * Runs the dialog that logs attempts at goal for two players per side of one match and keeps the
 * score next to them. On each show by the program, FormActivate() loads the attempts, the players
 * and the options for the match and team ids that the caller has already put into the public
 * fields. A hit or miss button ends in Versuch(), which stores a row, re-reads the list and, for a
 * hit, raises both the score label and the console's counter. Tor() changes the same two counts
 * without storing a row, while Verschiebe() and the delete handler change rows without touching
 * the score. Handlers are connected through one wrapper that catches their errors.
 */
#include "FormVierMeter.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QShowEvent>
#include <QStyle>
#include <stdexcept>

#include "Anwendungsfehler.h"
#include "Dialogs.h"
#include "DMQuendal.h"
#include "FormLoeschAbfrage.h"
#include "FormSpielen.h"
#include "Komponenten.h"
#include "ScrollDBGrid.h"
#include "Spielwerte.h"

// Set by the constructor and cleared by the destructor, so it is null before the first dialog and
// after the current one is gone.
TFormVierMeter* FormVierMeter = nullptr;

namespace {

// Arial Narrow's stand-in.
QFont schmal(int px, bool bold)
{
    // The size is in pixels, not points, because the labels sit in fixed pixel rectangles that
    // would not grow with the screen's resolution.
    QFont f(QStringLiteral("Liberation Sans Narrow"));
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

// Builds a label at a fixed place. A null name is for plain separators that nobody looks up. Plain
// text format matters because team and player names come from data: a name containing markup
// characters is shown literally and not rendered.
QLabel* text(QWidget* parent, const char* name, QRect geo, const QFont& font, Qt::Alignment align, const QString& t = {})
{
    auto* l = new QLabel(t, parent);
    if (name)
        l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(geo);
    l->setFont(font);
    l->setAlignment(align | Qt::AlignTop);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// Builds a hit or miss button. It is checkable so that Gruppe() can keep the last one down, and it
// takes no focus, so a click leaves the keyboard where it was, for example in the grid.
QToolButton* versuchKnopf(QWidget* parent, const char* name, const QString& caption, QRect geo)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setGeometry(geo);
    b->setFont(uiFont(13, true));
    b->setCheckable(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QToolButton* pfeil(QWidget* parent, const char* name, QRect geo, Qt::ArrowType arrow)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(geo);
    b->setArrowType(arrow);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// An empty or non-numeric label counts as 0, because toInt() returns 0 on failure. The score
// labels are thus storage as well as display, and their text must stay a bare number.
int zahl(const QLabel* l) { return l->text().toInt(); }

// Whether one more goal for the side would go beyond the most its counter holds.
bool voll(const QLabel* stand, qint32 zaehler) { return zahl(stand) >= spielwerte::MaxTore || zaehler >= spielwerte::MaxTore; }

} // namespace

TFormVierMeter::TFormVierMeter(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormVierMeter"));
    // A second dialog would take over this pointer, which is why the destructor compares before
    // clearing it.
    FormVierMeter = this;
    // No title-bar buttons: OK is the only way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The size is fixed because the children are placed by absolute coordinates and no layout
    // would move them.
    setFixedSize(913, 607);
    setFont(uiFont(13));

    const auto links = Qt::AlignLeft;
    const auto rechts = Qt::AlignRight;
    const auto mitte = Qt::AlignHCenter;
    STMannschaftlinks = text(this, "STMannschaftlinks", {0, 24, 433, 81}, schmal(60, true), rechts);
    text(this, nullptr, {440, 24, 20, 73}, schmal(60, false), links, QStringLiteral("-"));
    STMannschaftrechts = text(this, "STMannschaftrechts", {464, 24, 433, 81}, schmal(60, true), links);
    STSpielstandlinks = text(this, "STSpielstandlinks", {226, 104, 192, 65}, schmal(60, true), rechts);
    text(this, nullptr, {440, 96, 18, 73}, schmal(60, false), mitte, QStringLiteral(":"));
    STSpielstandrechts = text(this, "STSpielstandrechts", {488, 104, 192, 65}, schmal(60, true), links);

    DBGridVierMeter = new TScrollDBGrid(this);
    DBGridVierMeter->setObjectName(QStringLiteral("DBGridVierMeter"));
    DBGridVierMeter->setGeometry(20, 200, 337, 305);
    DBGridVierMeter->SetAlwaysShowVScroll(true);
    tooltipHintergrund(DBGridVierMeter);
    SBHoch = pfeil(this, "SBHoch", {120, 511, 33, 25}, Qt::UpArrow);
    SBDown = pfeil(this, "SBDown", {184, 511, 33, 25}, Qt::DownArrow);

    StMannschaftLinks2 = text(this, "StMannschaftLinks2", {376, 184, 401, 33}, schmal(27, true), mitte);
    STSpieler1MannschaftLinks = text(this, "STSpieler1MannschaftLinks", {376, 232, 256, 33}, uiFont(15, true), rechts);
    STSpieler2MannschaftLinks = text(this, "STSpieler2MannschaftLinks", {376, 296, 256, 33}, uiFont(15, true), rechts);
    StMannschaftRechts2 = text(this, "StMannschaftRechts2", {376, 360, 401, 33}, schmal(27, true), mitte);
    {
        QPalette pal = StMannschaftRechts2->palette();
        pal.setColor(QPalette::WindowText, Qt::red);
        StMannschaftRechts2->setPalette(pal);
    }
    STSpieler1MannschaftRechts = text(this, "STSpieler1MannschaftRechts", {376, 408, 256, 33}, uiFont(15, true), rechts);
    STSpieler2MannschaftRechts = text(this, "STSpieler2MannschaftRechts", {376, 472, 256, 33}, uiFont(15, true), rechts);

    const QString treffer = QStringLiteral("Treffer");
    const QString daneben = QStringLiteral("Kein Treffer");
    SBTreffer1Links = versuchKnopf(this, "SBTreffer1Links", treffer, {664, 232, 89, 33});
    SBTreffer2Links = versuchKnopf(this, "SBTreffer2Links", treffer, {664, 296, 89, 33});
    SBTreffer1Rechts = versuchKnopf(this, "SBTreffer1Rechts", treffer, {664, 408, 89, 33});
    SBTreffer2Rechts = versuchKnopf(this, "SBTreffer2Rechts", treffer, {664, 472, 89, 33});
    SBDaneben1Links = versuchKnopf(this, "SBDaneben1Links", daneben, {776, 232, 89, 33});
    SBDaneben2Links = versuchKnopf(this, "SBDaneben2Links", daneben, {776, 296, 89, 33});
    SBDaneben1Rechts = versuchKnopf(this, "SBDaneben1Rechts", daneben, {776, 408, 89, 33});
    SBDaneben2Rechts = versuchKnopf(this, "SBDaneben2Rechts", daneben, {776, 472, 89, 33});

    BitBtnOK = knopf(this, "BitBtnOK", QStringLiteral("OK"), {313, 544, 120, 25});
    BitBtnOK->setDefault(true);
    // Calls done() directly, which does not pass through the empty reject() below, so the dialog
    // can really end here.
    connect(BitBtnOK, &QPushButton::clicked, this, [this] { done(mr::Ok); });

    PMVierMeter = new QMenu(this);
    PMVierMeter->setObjectName(QStringLiteral("PMVierMeter"));
    Torlinks = menuEintrag(PMVierMeter, "Torlinks", QStringLiteral("Tor Links"), QKeySequence(Qt::Key_F5));
    Torrechts = menuEintrag(PMVierMeter, "Torrechts", QStringLiteral("Tor Rechts"), QKeySequence(Qt::Key_F9));
    N1 = PMVierMeter->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    TorLinkszurueck = menuEintrag(PMVierMeter, "TorLinkszurueck", QStringLiteral("Tor Links zurück"), QKeySequence(Qt::SHIFT | Qt::Key_F5));
    Torrechtszurueck =
        menuEintrag(PMVierMeter, "Torrechtszurueck", QStringLiteral("Tor Rechts zurück"), QKeySequence(Qt::SHIFT | Qt::Key_F9));
    // While the dialog is open these keys act on it, not on the console.
    for (QAction* a : PMVierMeter->actions()) {
        a->setShortcutContext(Qt::WindowShortcut);
        // An action that sits only in a popup menu does not react to its keys while the menu is
        // closed. Adding it to the dialog as well makes F5, F9 and their Shift forms work at any
        // time; the separator goes through the loop too and has no key.
        addAction(a);
    }

    PMSpieler = new QMenu(this);
    PMSpieler->setObjectName(QStringLiteral("PMSpieler"));
    VierMeterLoeschen = menuEintrag(PMSpieler, "VierMeterLoeschen", QStringLiteral("Tor Löschen"), QKeySequence(Qt::Key_Delete));
    // With the widget context the Delete key works only while the grid itself has the focus, so
    // pressing it elsewhere in the dialog cannot start a deletion.
    VierMeterLoeschen->setShortcutContext(Qt::WidgetShortcut);
    DBGridVierMeter->addAction(VierMeterLoeschen);
    DBGridVierMeter->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridVierMeter, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PMSpieler->popup(DBGridVierMeter->viewport()->mapToGlobal(p)); });

    // Every handler reports what it could not finish as the general error message.
    auto binde = [this](auto* sender, auto signal, void (TFormVierMeter::*handler)()) {
        // The inner lambda takes no arguments, so the same helper fits clicked(bool) and
        // triggered(bool), whose flag is dropped. Handlers may throw, as Konsole() does; the
        // wrapper is needed because an exception must not escape into Qt's event loop.
        connect(sender, signal, this, [this, handler] { abgesichert(this, [this, handler] { (this->*handler)(); }); });
    };
    binde(SBTreffer1Links, &QToolButton::clicked, &TFormVierMeter::SBTreffer1LinksClick);
    binde(SBTreffer2Links, &QToolButton::clicked, &TFormVierMeter::SBTreffer2LinksClick);
    binde(SBTreffer1Rechts, &QToolButton::clicked, &TFormVierMeter::SBTreffer1RechtsClick);
    binde(SBTreffer2Rechts, &QToolButton::clicked, &TFormVierMeter::SBTreffer2RechtsClick);
    binde(SBDaneben1Links, &QToolButton::clicked, &TFormVierMeter::SBDaneben1LinksClick);
    binde(SBDaneben2Links, &QToolButton::clicked, &TFormVierMeter::SBDaneben2LinksClick);
    binde(SBDaneben1Rechts, &QToolButton::clicked, &TFormVierMeter::SBDaneben1RechtsClick);
    binde(SBDaneben2Rechts, &QToolButton::clicked, &TFormVierMeter::SBDaneben2RechtsClick);
    binde(SBHoch, &QToolButton::clicked, &TFormVierMeter::SBHochClick);
    binde(SBDown, &QToolButton::clicked, &TFormVierMeter::SBDownClick);
    binde(VierMeterLoeschen, &QAction::triggered, &TFormVierMeter::VierMeterLoeschenClick);
    binde(Torlinks, &QAction::triggered, &TFormVierMeter::TorlinksClick);
    binde(Torrechts, &QAction::triggered, &TFormVierMeter::TorrechtsClick);
    binde(TorLinkszurueck, &QAction::triggered, &TFormVierMeter::TorLinkszurueckClick);
    binde(Torrechtszurueck, &QAction::triggered, &TFormVierMeter::TorrechtszurueckClick);
    // The eight buttons form one group: the last one pressed stays down until pressed again.
    for (QToolButton* b : {SBTreffer1Links, SBTreffer2Links, SBTreffer1Rechts, SBTreffer2Rechts, SBDaneben1Links,
                           SBDaneben2Links, SBDaneben1Rechts, SBDaneben2Rechts})
        connect(b, &QToolButton::toggled, this, [this, b](bool checked) { Gruppe(b, checked); });

    // Without a data module the components are given a null database instead of dereferencing a
    // null pointer here.
    const Komponenten kit(this, DMQuendal ? DMQuendal->IBDBVelmar : nullptr);
    IBTrVierMeter = kit.transaktion("IBTrVierMeter");
    // Only rows with a player are listed.
    IBQVierMeter = kit.query(IBTrVierMeter, "IBQVierMeter",
                             QStringLiteral("select v.REIHENFOLGE, p.VOLLNAME, v.GETROFFEN, v.VIERMETER_ID, v.MANNSCHAFTEN_ID, "
                                            "v.ZEIT, v.ART from VIERMETER v join PERSON p on p.PERSON_ID = v.PERSON_ID "
                                            "where v.SPIEL_ID = :Spiel order by v.REIHENFOLGE, v.VIERMETER_ID"));
    // The list joins two tables, so its changes are written by explicit statements. Only
    // REIHENFOLGE is ever updated; the player's name, the result and the minute cannot be altered
    // through this query. The OLD_ parameter carries the key of the row as it was read.
    IBUVierMeter = benannt<TIBUpdateSQL>("IBUVierMeter", this);
    IBUVierMeter->ModifySQL = QStringLiteral("update VIERMETER set REIHENFOLGE = :REIHENFOLGE where VIERMETER_ID = :OLD_VIERMETER_ID");
    IBUVierMeter->DeleteSQL = QStringLiteral("delete from VIERMETER where VIERMETER_ID = :OLD_VIERMETER_ID");
    IBQVierMeter->UpdateObject = IBUVierMeter;
    // Inserting has its own query and transaction, since the update object above has statements
    // for changing and deleting only.
    IBTrVierMeterEinfueg = kit.transaktion("IBTrVierMeterEinfueg");
    IBQVierMeterEinfueg =
        kit.query(IBTrVierMeterEinfueg, "IBQVierMeterEinfueg",
                  QStringLiteral("insert into VIERMETER (SPIEL_ID, REIHENFOLGE, PERSON_ID, GETROFFEN, MANNSCHAFTEN_ID, ZEIT, ART) "
                                 "values (:Spiel, :Reihenfolge, :Person, :Getroffen, :Mannschaft, :Zeit, :Art)"));
    // The whole roster, whatever its flags say.
    const QString kader = QStringLiteral("select p.PERSON_ID, p.VOLLNAME2 from MANNSCHAFT_PERSON mp "
                                         "join PERSON p on p.PERSON_ID = mp.PERSON_ID "
                                         "where mp.MANNSCHAFT_ID = :Mannschaft order by p.NAME, p.VORNAME");
    // Each side gets its own query with the same statement, so both rosters can stay open
    // together. The sort by name decides who appears in the dialog, because FormActivate() takes
    // the first two rows.
    IBTrSpielerM1 = kit.transaktion("IBTrSpielerM1");
    IBQSpielerM1 = kit.query(IBTrSpielerM1, "IBQSpielerM1", kader);
    IBTrSpielerM2 = kit.transaktion("IBTrSpielerM2");
    IBQSpielerM2 = kit.query(IBTrSpielerM2, "IBQSpielerM2", kader);
    IBTrOptionen = kit.transaktion("IBTrOptionen");
    IBQOptionen = kit.query(IBTrOptionen, "IBQOptionen", QStringLiteral("select * from OPTIONEN"));

    // VIERMETER_ID is selected but not shown. It must stay in the select, as the update and delete
    // statements and the search in Verschiebe() depend on it.
    DBGridVierMeter->setDataSet(IBQVierMeter, {{QStringLiteral("REIHENFOLGE"), QStringLiteral("\u00A0"), 30},
                                               {QStringLiteral("VOLLNAME"), QStringLiteral("Spieler"), 200},
                                               {QStringLiteral("GETROFFEN"), QStringLiteral("Treffer"), 45, Qt::AlignCenter},
                                               {QStringLiteral("ZEIT"), QStringLiteral("Min."), 30, Qt::AlignCenter}});
}

TFormVierMeter::~TFormVierMeter()
{
    // Clears the pointer only if it still names this dialog; a newer one may have replaced it.
    if (FormVierMeter == this)
        FormVierMeter = nullptr;
}

int TFormVierMeter::Spielminute(int Spielzeit, int MRest, const QString& Halbzeit)
{
    // Overtime counts as the third period.
    const int periode = Halbzeit.startsWith(QLatin1Char('V')) ? 3 : Halbzeit == QLatin1String("2") ? 2 : 1;
    // With 15 minutes per half and 4 remaining, the first half gives 11, the second 11 + 15 = 26
    // and overtime 11 + 30 = 41. Any period text other than "2" or one starting with "V" is
    // treated as the first half.
    const int minute = (Spielzeit - MRest) + (periode - 1) * Spielzeit;
    // The cap takes effect when the remaining time is negative: 15 minutes with -2 remaining would
    // give 17 in the first half and is cut to 15. There is no lower limit, so MRest should not
    // exceed Spielzeit.
    return qMin(minute, periode * Spielzeit);
}

TFormSpielen* TFormVierMeter::Konsole() const
{
    // The parent is preferred, so the goals go to the console that owns this dialog even if the
    // global pointer names another. The cast also yields null when there is no parent at all.
    if (auto* k = qobject_cast<TFormSpielen*>(parentWidget()))
        return k;
    // Throwing lets the callers use the result without a null check; the message reaches the user
    // through the wrapper around the handlers.
    if (!FormSpielen)
        throw std::runtime_error("Keine Spielkonsole geöffnet.");
    return FormSpielen;
}

// --- window ---------------------------------------------------------------------------------------

void TFormVierMeter::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. They must not reload the data; only a show requested by the program does.
    QDialog::showEvent(event);
    if (!event->spontaneous())
        abgesichert(this, [this] { FormActivate(); });
}

void TFormVierMeter::closeEvent(QCloseEvent* event)
{
    // No close box: only OK ends the dialog.
    if (event->spontaneous())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

// Reached for right clicks outside the grid. The grid uses a custom menu policy and opens
// PMSpieler instead.
void TFormVierMeter::contextMenuEvent(QContextMenuEvent* event) { PMVierMeter->popup(event->globalPos()); }

// QDialog sends Esc here, and its own closeEvent() calls this as well, so the empty body keeps a
// visible dialog open in both cases.
void TFormVierMeter::reject()
{
    // No cancel: Esc does nothing.
}

void TFormVierMeter::Gruppe(QToolButton* gedrueckt, bool checked)
{
    // Releasing a button below emits toggled(false) and comes back here; returning at once ends
    // that chain. Since setChecked() emits no clicked signal, releasing the others records no
    // attempt. A click on the button that is already down releases it but still emits clicked, so
    // it records a further attempt.
    if (!checked)
        return;
    for (QToolButton* b : {SBTreffer1Links, SBTreffer2Links, SBTreffer1Rechts, SBTreffer2Rechts, SBDaneben1Links,
                           SBDaneben2Links, SBDaneben1Rechts, SBDaneben2Rechts})
        if (b != gedrueckt)
            b->setChecked(false);
}

// --- showing --------------------------------------------------------------------------------------

void TFormVierMeter::FormActivate()
{
    HoleVierMeter();
    // The ids are references, so the loop writes straight into the dialog's own members, which the
    // button handlers read later. Reordering the fields means reordering both initialisers below.
    struct Seite {
        TIBQuery* kader;
        const QString& mannschaft;
        QLabel* name1;
        QString& id1;
        QLabel* name2;
        QString& id2;
    };
    for (const Seite& s : {Seite{IBQSpielerM1, MannschaftLinks, STSpieler1MannschaftLinks, Spieler1Links, STSpieler2MannschaftLinks, Spieler2Links},
                           Seite{IBQSpielerM2, MannschaftRechts, STSpieler1MannschaftRechts, Spieler1Rechts, STSpieler2MannschaftRechts,
                                 Spieler2Rechts}}) {
        // The team id comes from the caller's field, which therefore has to be set before the
        // dialog is shown.
        s.kader->reread({{QStringLiteral("Mannschaft"), s.mannschaft}});
        // First row, then the next one; a roster of one fills both places, an empty one neither.
        s.kader->First();
        s.name1->setText(s.kader->Field(QStringLiteral("VOLLNAME2")));
        s.id1 = s.kader->Field(QStringLiteral("PERSON_ID"));
        s.kader->Next();
        s.name2->setText(s.kader->Field(QStringLiteral("VOLLNAME2")));
        s.id2 = s.kader->Field(QStringLiteral("PERSON_ID"));
    }
    // The options are read once per show. Versuch() uses this copy, so a change made elsewhere
    // takes effect only at the next opening.
    IBQOptionen->reread();
}

void TFormVierMeter::HoleVierMeter()
{
    // Painting is held back so that the grid does not show the intermediate states of two reads
    // and the renumbering between them.
    DBGridVierMeter->setUpdatesEnabled(false);
    IBQVierMeter->reread({{QStringLiteral("Spiel"), Spiel}});
    int nr = 1;
    for (IBQVierMeter->First(); !IBQVierMeter->Eof(); IBQVierMeter->Next(), ++nr) {
        // The rows arrive sorted by REIHENFOLGE and then by key, so the position is the wanted
        // number. Stored numbers 1, 3, 3 become 1, 2, 3, the lower key coming first. Rows that
        // already fit are skipped and cause no write.
        if (IBQVierMeter->Field(QStringLiteral("REIHENFOLGE")) != QString::number(nr)) {
            IBQVierMeter->SetField(QStringLiteral("REIHENFOLGE"), QString::number(nr));
            IBQVierMeter->Post();
        }
    }
    // The changes have to be committed before the next line, because that reads the list again
    // from the database.
    IBQVierMeter->applyAndCommit();
    IBQVierMeter->reread({{QStringLiteral("Spiel"), Spiel}});
    DBGridVierMeter->setUpdatesEnabled(true);
}

// --- attempts -------------------------------------------------------------------------------------

void TFormVierMeter::Versuch(QToolButton* /*knopf*/, const QString& spieler, const QString& mannschaft, bool treffer, bool links)
{
    // A hit that cannot be counted is not recorded either: the list would name a goal the score lacks.
    if (treffer) {
        // Fetched before the insert, so a missing console stops a hit before a row is stored. A
        // miss needs no console and skips this.
        TFormSpielen* konsole = Konsole();
        // The label and the console's counter are separate counts, and both must have room. The
        // check comes before the insert, as a row already written would remain.
        if (voll(links ? STSpielstandlinks : STSpielstandrechts, links ? konsole->TLinks : konsole->TRechts))
            return;
    }
    // REIHENFOLGE goes in as a whole number; the next free place at the end of the list.
    IBQVierMeterEinfueg->write({{QStringLiteral("Spiel"), Spiel},
                                {QStringLiteral("Reihenfolge"), QString::number(IBQVierMeter->RecordCount() + 1)},
                                {QStringLiteral("Person"), spieler},
                                {QStringLiteral("Getroffen"), treffer ? QStringLiteral("ja") : QStringLiteral("nein")},
                                {QStringLiteral("Mannschaft"), mannschaft},
                                {QStringLiteral("Zeit"), ZeitTor},
                                {QStringLiteral("Art"), VierMeterSchiessen == QLatin1String("ja") ? QStringLiteral("v") : QStringLiteral("t")}});
    // Brings the new row into the list, so that the next RecordCount() + 1 includes it: with four
    // rows the insert used 5, and the following one will use 6. For a miss the work ends after
    // this.
    HoleVierMeter();
    if (!treffer)
        return;
    TFormSpielen* konsole = Konsole();
    QLabel* stand = links ? STSpielstandlinks : STSpielstandrechts;
    // The label has to change before SchnellTabelle() is called, because that reads the score from
    // the label texts.
    stand->setText(QString::number(zahl(stand) + 1));
    (links ? konsole->TLinks : konsole->TRechts) += 1;
    // Applies to goals in the goal log only; a shoot-out hit raises the score but does not go into
    // this table. Both conditions compare text, so the option must read exactly "1".
    if (VierMeterSchiessen == QLatin1String("nein") && IBQOptionen->Field(QStringLiteral("BLITZTABELLE")) == QLatin1String("1"))
        SchnellTabelle();
    // Comes last, when the console's counter already holds the new goal.
    konsole->SetzeAnzeigeKomplett(true);
}

void TFormVierMeter::SchnellTabelle()
{
    // The dialog's own score is ahead of the console's until it closes.
    Konsole()->SchreibeBlitzTore(STSpielstandlinks->text(), STSpielstandrechts->text());
}

// Each button stands for a fixed place: player id, team id, hit or miss, and left or right side.
// The last flag selects the score label and the counter, so it must match the team. The ids are
// those FormActivate() stored at the last show.
void TFormVierMeter::SBTreffer1LinksClick() { Versuch(SBTreffer1Links, Spieler1Links, MannschaftLinks, true, true); }
void TFormVierMeter::SBTreffer2LinksClick() { Versuch(SBTreffer2Links, Spieler2Links, MannschaftLinks, true, true); }
void TFormVierMeter::SBTreffer1RechtsClick() { Versuch(SBTreffer1Rechts, Spieler1Rechts, MannschaftRechts, true, false); }
void TFormVierMeter::SBTreffer2RechtsClick() { Versuch(SBTreffer2Rechts, Spieler2Rechts, MannschaftRechts, true, false); }
void TFormVierMeter::SBDaneben1LinksClick() { Versuch(SBDaneben1Links, Spieler1Links, MannschaftLinks, false, true); }
void TFormVierMeter::SBDaneben2LinksClick() { Versuch(SBDaneben2Links, Spieler2Links, MannschaftLinks, false, true); }
void TFormVierMeter::SBDaneben1RechtsClick() { Versuch(SBDaneben1Rechts, Spieler1Rechts, MannschaftRechts, false, false); }
void TFormVierMeter::SBDaneben2RechtsClick() { Versuch(SBDaneben2Rechts, Spieler2Rechts, MannschaftRechts, false, false); }

// --- manual score ---------------------------------------------------------------------------------

void TFormVierMeter::Tor(bool links, int delta)
{
    // Corrects the score by hand. Unlike Versuch() it writes no row to the list and does not call
    // SchnellTabelle().
    QLabel* stand = links ? STSpielstandlinks : STSpielstandrechts;
    // Taking back at 0 does nothing at all.
    if (delta < 0 && zahl(stand) <= 0)
        return;
    TFormSpielen* konsole = Konsole();
    // The upper limit is tested only when adding, so a score that has reached it can still be
    // taken back.
    if (delta > 0 && voll(stand, links ? konsole->TLinks : konsole->TRechts))
        return;
    // Both counts move by the same step and neither is copied from the other. If the label shows 3
    // and the counter 5, taking one back leaves 2 and 4.
    stand->setText(QString::number(zahl(stand) + delta));
    (links ? konsole->TLinks : konsole->TRechts) += delta;
    konsole->SetzeAnzeigeKomplett(true);
}

void TFormVierMeter::TorlinksClick() { Tor(true, 1); }
void TFormVierMeter::TorrechtsClick() { Tor(false, 1); }
void TFormVierMeter::TorLinkszurueckClick() { Tor(true, -1); }
void TFormVierMeter::TorrechtszurueckClick() { Tor(false, -1); }

// --- the list -------------------------------------------------------------------------------------

void TFormVierMeter::Verschiebe(int richtung)
{
    // Swaps the selected attempt with its neighbour: -1 moves it up, 1 moves it down. An empty
    // list, or a row already at that end, is left alone.
    TIBQuery* q = IBQVierMeter;
    if (q->IsEmpty())
        return;
    // Rows count from 0 here while REIHENFOLGE counts from 1, so the last row is RecordCount() -
    // 1.
    const int zeile = q->RecNo();
    const int nr = q->Field(QStringLiteral("REIHENFOLGE")).toInt();
    if (richtung < 0 && nr <= 1)
        return;
    if (richtung > 0 && zeile >= q->RecordCount() - 1)
        return;
    // Needed besides the number check above: a first row numbered 3 would pass that one, and the
    // cursor would then be sent to row -1.
    if (richtung < 0 && zeile <= 0)
        return;
    // Remembered because after the re-read the row stands at another position and the cursor has
    // to find it by key.
    const QString id = q->Field(QStringLiteral("VIERMETER_ID"));
    q->SetField(QStringLiteral("REIHENFOLGE"), QString::number(nr + richtung));
    q->Post();
    // Steps to the neighbour by position. This relies on the rows keeping their places until the
    // re-read, although the first number has already changed. Moving the row numbered 2 up sets it
    // to 1, and then the neighbour goes from 1 to 2.
    q->SetRecNo(zeile + richtung);
    const int nachbar = q->Field(QStringLiteral("REIHENFOLGE")).toInt();
    q->SetField(QStringLiteral("REIHENFOLGE"), QString::number(nachbar - richtung));
    q->Post();
    // Both together; moving does not renumber.
    q->applyAndCommit();
    q->reread({{QStringLiteral("Spiel"), Spiel}});
    // Puts the cursor back on the moved attempt, so repeated clicks on an arrow carry the same row
    // further.
    q->Locate(QStringLiteral("VIERMETER_ID"), id);
    emit q->dataChanged();
}

void TFormVierMeter::SBHochClick() { Verschiebe(-1); }
void TFormVierMeter::SBDownClick() { Verschiebe(1); }

void TFormVierMeter::VierMeterLoeschenClick()
{
    TIBQuery* q = IBQVierMeter;
    const QString caption = QStringLiteral("Torschütze --- ") + q->Field(QStringLiteral("REIHENFOLGE")) + QStringLiteral(" - ") +
                            q->Field(QStringLiteral("VOLLNAME")) + QStringLiteral(" - ") + q->Field(QStringLiteral("GETROFFEN"));
    // Any answer other than Yes leaves the list untouched.
    if (TFormLoeschAbfrage::frage(this, caption, QStringLiteral("Wollen Sie diesen 4 Meter wirklich löschen?")) != mr::Yes)
        return;
    // The exception ends the handler before Delete() and is reported by the wrapper set up in the
    // constructor.
    if (q->IsEmpty())
        throw std::runtime_error("Die Liste ist leer: es gibt keine Zeile zum Löschen.");
    // The score stays as it is; only the row goes and the numbering closes up.
    q->Delete();
    // Committed first, because HoleVierMeter() reads from the database again. Deleting 2 from 1,
    // 2, 3 leaves 1 and 3, and the renumbering turns the 3 into 2.
    q->applyAndCommit();
    HoleVierMeter();
}
