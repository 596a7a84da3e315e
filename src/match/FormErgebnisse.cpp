/*
 * Edits the result of one match and steps through the matches of a competition. The caller sets
 * Wettbew and Spiel before showing; FormActivate then reads the match list, and Aktivieren fills
 * the fields for the row IBQSpiele stands on. OK and both arrows go through ErgebnisEintragen,
 * which checks the input, stores it, marks the match as played and sends the live results.
 * IBQSpiele is the shared position, while IBQSpiel holds the stored values of the match shown. The
 * goal fields limit typing but keep longer stored texts.
 */
#include "FormErgebnisse.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QValidator>
#include <algorithm>
#include <functional>
#include <tuple>

#include "Anwendungsfehler.h"
#include "DMQuendal.h"
#include "Dialogs.h"
#include "FormFehler.h"
#include "FormSpielen.h"
#include "Komponenten.h"

// Turns null by itself when the dialog is destroyed; each new dialog puts itself here.
QPointer<TFormErgebnisse> FormErgebnisse;

namespace {

const QString kMeldung = QStringLiteral("Ergebnisse   ---   Meldung");

// Absent box that reports every key or mouse release after the box has taken it.
class TNichtanwesendBox final : public QCheckBox {
public:
    TNichtanwesendBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {}
    std::function<void()> Losgelassen;

protected:
    void keyReleaseEvent(QKeyEvent* e) override
    {
        // The base class goes first because it changes the check state, which Losgelassen then
        // reads.
        QCheckBox::keyReleaseEvent(e);
        if (Losgelassen)
            Losgelassen();
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QCheckBox::mouseReleaseEvent(e);
        if (Losgelassen)
            Losgelassen();
    }
};

// Takes what the operator types, up to two digits, and what is left of the stored text when
// characters are deleted from it (the stored text itself, a long count or the "*" of absent teams,
// included).
class TToreValidator final : public QValidator {
public:
    // The field is parent and source at once: it deletes the validator, so Feld stays valid as
    // long as the validator lives.
    explicit TToreValidator(TTorFeld* feld) : QValidator(feld), Feld(feld) {}

    State validate(QString& input, int&) const override
    {
        static const QRegularExpression getippt(QRegularExpression::anchoredPattern(QStringLiteral("\\d{0,2}")));
        // There is no Intermediate state: an edit either stands or is taken back by QLineEdit.
        // With "123" stored, "13" passes as a remainder, while "321" is neither two digits nor a
        // remainder.
        return getippt.match(input).hasMatch() || ausGespeichert(input) ? Acceptable : Invalid;
    }

private:
    bool ausGespeichert(const QString& input) const
    {
        // Walks the stored text once and advances in the input at each match, so the input must
        // hold stored characters in their stored order. An empty input passes at once.
        qsizetype i = 0;
        for (const QChar c : Feld->gespeichert())
            if (i < input.size() && input[i] == c)
                ++i;
        return i == input.size();
    }
    const TTorFeld* Feld;
};

TTorFeld* torFeld(QWidget* parent, const char* name, QRect geo)
{
    auto* e = new TTorFeld(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(geo);
    e->setAlignment(Qt::AlignCenter);
    return e;
}

QLabel* label(QWidget* parent, const QString& text, QRect geo)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(geo);
    return l;
}

} // namespace

TTorFeld::TTorFeld(QWidget* parent) : QLineEdit(parent) { setValidator(new TToreValidator(this)); }

void TTorFeld::zeige(const QString& gespeichert)
{
    // Before the text, so that the field takes it as acceptable input from the start.
    GespeicherterText = gespeichert;
    setText(gespeichert);
}

// Returns the width the field needs to show its whole text, frame included; TorSpalten sizes the
// columns by it.
int TTorFeld::noetigeBreite() const
{
    // As QLineEdit sizes itself: two pixels of margin a side inside the frame, one for the cursor.
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    const QMargins rand = textMargins();
    const QSize inhalt(fontMetrics().horizontalAdvance(text()) + 2 * 2 + 1 + rand.left() + rand.right(),
                       fontMetrics().height());
    return style()->sizeFromContents(QStyle::CT_LineEdit, &opt, inhalt, this).width();
}

void TTorFeld::keyPressEvent(QKeyEvent* e)
{
    // Typing never makes a text longer than two characters. The validator alone would let a key
    // through whose text deleting could have left too, as "1" typed before "64" of "2147483647".
    const QString getippt = e->text();
    // Shortcuts such as copy and paste are exempt from the length test; what a paste brings is
    // judged by the validator alone.
    const bool befehl = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Selected characters are deducted because the key replaces them. With "12" and nothing
    // selected, a third digit would make 3 and is dropped; with one digit selected the result is 2
    // and passes. Backspace carries no printable text and gets through even in a long stored
    // value.
    if (!befehl && !getippt.isEmpty() && getippt.front().isPrint() &&
        text().size() - selectedText().size() + getippt.size() > 2) {
        // Accepting the dropped key keeps it from travelling on to the dialog.
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

// Borrows the console form for its sending routine without showing it here. Wettbew must be set
// before the call, and the form is gone when the function returns.
void SendeLiveStand(QWidget* owner, const QString& Wettbew)
{
    TFormSpielen konsole(owner);
    konsole.Wettbew = Wettbew;
    konsole.XMLLiveStandard();
}

TFormErgebnisse::TFormErgebnisse(QWidget* owner) : QDialog(owner)
{
    FormErgebnisse = this;
    setObjectName(QStringLiteral("FormErgebnisse"));
    setWindowTitle(QStringLiteral("Ergebnisse"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(585, 322);
    setFont(uiFont(13));

    StSpielmannschaften = new QLabel(this);
    StSpielmannschaften->setObjectName(QStringLiteral("StSpielmannschaften"));
    StSpielmannschaften->setGeometry(0, 16, 585, 24);
    StSpielmannschaften->setAlignment(Qt::AlignCenter);
    StSpielmannschaften->setFont(uiFont(15, true));
    // Left to itself, QLabel guesses the format and could take a name with tags in it for markup.
    StSpielmannschaften->setTextFormat(Qt::PlainText); // team names

    LHalbzeit = label(this, QStringLiteral("Halbzeitstand:"), {48, 64, 140, 21});
    EHalbzeit1 = torFeld(this, "EHalbzeit1", {200, 62, 40, 23});
    LDoppelpunktHalbzeit = label(this, QStringLiteral(":"), {252, 64, 8, 21});
    EHalbzeit2 = torFeld(this, "EHalbzeit2", {268, 62, 40, 23});
    LEndstand = label(this, QStringLiteral("Endstand:"), {48, 104, 140, 21});
    EGesamt1 = torFeld(this, "EGesamt1", {200, 102, 40, 23});
    LDoppelpunktEndstand = label(this, QStringLiteral(":"), {252, 104, 8, 21});
    EGesamt2 = torFeld(this, "EGesamt2", {268, 102, 40, 23});

    auto* box1 = new TNichtanwesendBox(QStringLiteral("Nichtanwesend"), this);
    box1->setGeometry(160, 136, 120, 21);
    auto* box2 = new TNichtanwesendBox(QStringLiteral("Nichtanwesend"), this);
    box2->setGeometry(290, 136, 120, 21);
    // The local pointers are needed because Losgelassen belongs to the derived box; the members
    // hold plain QCheckBox pointers.
    box1->Losgelassen = [this, box1] { abgesichert(this, [&] { Nichtanwesend(box1); }); };
    box2->Losgelassen = [this, box2] { abgesichert(this, [&] { Nichtanwesend(box2); }); };
    CBNichtanwesend1 = box1;
    CBNichtanwesend1->setObjectName(QStringLiteral("CBNichtanwesend1"));
    CBNichtanwesend2 = box2;
    CBNichtanwesend2->setObjectName(QStringLiteral("CBNichtanwesend2"));

    LSpielleiter = label(this, QStringLiteral("Kommissär 1:"), {48, 184, 140, 21});
    DBLookupComboBoxSpielleiter = new TDBLookupComboBox(this);
    DBLookupComboBoxSpielleiter->setObjectName(QStringLiteral("DBLookupComboBoxSpielleiter"));
    DBLookupComboBoxSpielleiter->setGeometry(200, 182, 300, 23);
    LSpielleiter2 = label(this, QStringLiteral("Kommissär 2:"), {48, 220, 140, 21});
    DBLookupComboBoxSpielleiter2 = new TDBLookupComboBox(this);
    DBLookupComboBoxSpielleiter2->setObjectName(QStringLiteral("DBLookupComboBoxSpielleiter2"));
    DBLookupComboBoxSpielleiter2->setGeometry(200, 218, 300, 23);

    SBHoch = new QToolButton(this);
    SBHoch->setObjectName(QStringLiteral("SBHoch"));
    SBHoch->setGeometry(528, 60, 28, 28);
    SBHoch->setArrowType(Qt::UpArrow);
    // Both arrows stay off until SetzeMenu knows the position of the match.
    SBHoch->setEnabled(false);
    SBDown = new QToolButton(this);
    SBDown->setObjectName(QStringLiteral("SBDown"));
    SBDown->setGeometry(528, 100, 28, 28);
    SBDown->setArrowType(Qt::DownArrow);
    SBDown->setEnabled(false);

    BitBtnOK = knopf(this, "BitBtnOK", QStringLiteral("OK"), {160, 276, 120, 27});
    BitBtnOK->setDefault(true);
    BitBtnAbbrechen = knopf(this, "BitBtnAbbrechen", QStringLiteral("Abbrechen"), {304, 276, 120, 27});

    setTabOrder(EHalbzeit1, EHalbzeit2);
    setTabOrder(EHalbzeit2, EGesamt1);
    setTabOrder(EGesamt1, EGesamt2);

    connect(BitBtnOK, &QPushButton::clicked, this, [this] { abgesichert(this, [this] { BitBtnOKClick(); }); });
    connect(BitBtnAbbrechen, &QPushButton::clicked, this, &TFormErgebnisse::reject);
    connect(SBHoch, &QToolButton::clicked, this, [this] { abgesichert(this, [this] { SBHochClick(); }); });
    connect(SBDown, &QToolButton::clicked, this, [this] { abgesichert(this, [this] { SBDownClick(); }); });

    const Komponenten kit(this, DMQuendal->IBDBVelmar);
    IBTrSpiele = kit.transaktion("IBTrSpiele");
    // The order matters: Next and Prior walk these rows, and SetzeMenu compares REIHENFOLGE with
    // their number.
    IBQSpiele = kit.query(IBTrSpiele, "IBQSpiele",
                          QStringLiteral("select spiel_id,reihenfolge from spiele where wettbewerb_id=:wettbewerb "
                                         "order by reihenfolge asc;"));
    IBTrSpiel = kit.transaktion("IBTrSpiel");
    IBQSpiel = kit.query(IBTrSpiel, "IBQSpiel",
                         QStringLiteral("select SPIEL_ID, REIHENFOLGE, MANNSCHAFT1, MANNSCHAFT2, HALBZEITTORE1, "
                                        "HALBZEITTORE2, TORE1, TORE2, NICHTANWESEND1, NICHTANWESEND2, SPIELLEITER_ID, "
                                        "SPIELLEITER2_ID from SPIELE where SPIEL_ID = :Spiel"));
    // Lists persons entered for a match day who also carry the referee flag, one row per entry.
    // Both boxes use the same text, each through a query and transaction of its own.
    const QString schiedsrichter = QStringLiteral("select vollname,person.person_id from spielleiter_spieltage,person "
                                                  "where spielleiter_spieltage.person_id=person.person_id "
                                                  "and istkampfrichter='1' order by vollname;");
    IBTrSpielleiter = kit.transaktion("IBTrSpielleiter");
    IBQSpielleiter = kit.query(IBTrSpielleiter, "IBQSpielleiter", schiedsrichter);
    IBTrSpielleiter2 = kit.transaktion("IBTrSpielleiter2");
    IBQSpielleiter2 = kit.query(IBTrSpielleiter2, "IBQSpielleiter2", schiedsrichter);
    IBTrErgebnisEintragen = kit.transaktion("IBTrErgebnisEintragen");
    // GESPIELT is fixed to 'j', so storing a result also marks the match as played. The key limits
    // the update to one match.
    IBQErgebnisEintragen = kit.query(
        IBTrErgebnisEintragen, "IBQErgebnisEintragen",
        QStringLiteral("update SPIELE set TORE1 = :Tore1, TORE2 = :Tore2, HALBZEITTORE1 = :Halbzeittore1, "
                       "HALBZEITTORE2 = :Halbzeittore2, GESPIELT = 'j', SPIELLEITER_ID = :Spielleiter_id, "
                       "SPIELLEITER2_ID = :Spielleiter2_id, NICHTANWESEND1 = :Nichtanwesend1, "
                       "NICHTANWESEND2 = :Nichtanwesend2 where SPIEL_ID = :Spiel"));
    DBLookupComboBoxSpielleiter->setListSource(IBQSpielleiter, QStringLiteral("PERSON_ID"), QStringLiteral("VOLLNAME"));
    DBLookupComboBoxSpielleiter2->setListSource(IBQSpielleiter2, QStringLiteral("PERSON_ID"), QStringLiteral("VOLLNAME"));
}

void TFormErgebnisse::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Once per showing: the window system's own show events must not replace what was typed.
    if (!e->spontaneous())
        abgesichert(this, [this] { FormActivate(); });
}

// Cancel drops only the input on screen. Results already stored by way of the arrows remain, and
// Gespeichert stays true for them.
void TFormErgebnisse::reject() { done(mr::Cancel); }

void TFormErgebnisse::FormActivate()
{
    IBQSpiele->reread({{QStringLiteral("wettbewerb"), Wettbew}});
    // When the match is not in this competition's list, the dialog begins with the first one.
    if (!IBQSpiele->Locate(QStringLiteral("SPIEL_ID"), Spiel))
        IBQSpiele->First();
    Aktivieren();
}

void TFormErgebnisse::Aktivieren()
{
    // Spiel follows the position, so after a step with the arrows it names the match now shown.
    Spiel = IBQSpiele->Field(QStringLiteral("SPIEL_ID"));
    IBQSpiel->reread({{QStringLiteral("Spiel"), Spiel}});
    StSpielmannschaften->setText(QStringLiteral("Spielpaarung:   ") + IBQSpiel->Field(QStringLiteral("MANNSCHAFT1")) +
                                 QStringLiteral("   -   ") + IBQSpiel->Field(QStringLiteral("MANNSCHAFT2")));
    // zeige instead of setText, since the validator must know the stored text to let a long count
    // or "*" be shortened by hand.
    EHalbzeit1->zeige(IBQSpiel->Field(QStringLiteral("HALBZEITTORE1")));
    EHalbzeit2->zeige(IBQSpiel->Field(QStringLiteral("HALBZEITTORE2")));
    EGesamt1->zeige(IBQSpiel->Field(QStringLiteral("TORE1")));
    EGesamt2->zeige(IBQSpiel->Field(QStringLiteral("TORE2")));
    // Comes after the four texts, because the column widths are measured from them.
    TorSpalten();
    // setChecked causes no key or mouse release, so Nichtanwesend does not run and the stored
    // goals just shown are kept.
    CBNichtanwesend1->setChecked(IBQSpiel->Field(QStringLiteral("NICHTANWESEND1")) == QLatin1String("1"));
    CBNichtanwesend2->setChecked(IBQSpiel->Field(QStringLiteral("NICHTANWESEND2")) == QLatin1String("1"));
    // The final score is locked by this match's own absent flags, not by those of the match before.
    const bool abwesend = CBNichtanwesend1->isChecked() || CBNichtanwesend2->isChecked();
    EGesamt1->setEnabled(!abwesend);
    EGesamt2->setEnabled(!abwesend);
    IBQSpielleiter->reread();
    DBLookupComboBoxSpielleiter->Liste();
    DBLookupComboBoxSpielleiter->SetKeyValue(IBQSpiel->Field(QStringLiteral("SPIELLEITER_ID")));
    IBQSpielleiter2->reread();
    DBLookupComboBoxSpielleiter2->Liste();
    DBLookupComboBoxSpielleiter2->SetKeyValue(IBQSpiel->Field(QStringLiteral("SPIELLEITER2_ID")));
    EHalbzeit1->setFocus();
    setWindowTitle(QStringLiteral("Ergebnisse   Spiel Nr.:   ") + IBQSpiele->Field(QStringLiteral("REIHENFOLGE")));
    SetzeMenu();
}

void TFormErgebnisse::TorSpalten()
{
    // Made for two digits; at most as wide as keeps the second column clear of the arrows.
    const auto breite = [](const TTorFeld* a, const TTorFeld* b) {
        // At the upper limit the second column starts at 200 + 145 + 28 = 373 and ends at 518,
        // short of the arrows at 528. The lower limit 40 is the width set in the constructor.
        return std::clamp(std::max(a->noetigeBreite(), b->noetigeBreite()), 40, 145);
    };
    // Half-time and final score share the wider need of each column, which keeps the two colons
    // below each other.
    const int links = breite(EHalbzeit1, EGesamt1);
    const int rechts = breite(EHalbzeit2, EGesamt2);
    for (auto [feld1, doppelpunkt, feld2] : {std::tuple{EHalbzeit1, LDoppelpunktHalbzeit, EHalbzeit2},
                                             std::tuple{EGesamt1, LDoppelpunktEndstand, EGesamt2}}) {
        feld1->resize(links, feld1->height());
        // With the normal width of 40 the colon lands at 200 + 40 + 12 = 252 and the second field
        // at 200 + 40 + 28 = 268, the places given in the constructor.
        doppelpunkt->move(feld1->x() + links + 12, doppelpunkt->y());
        feld2->setGeometry(feld1->x() + links + 28, feld2->y(), rechts, feld2->height());
    }
}

void TFormErgebnisse::SetzeMenu()
{
    // Assumes that REIHENFOLGE runs from 1 without gaps. Of three matches, number 1 enables only
    // the down arrow, 2 both and 3 only the up arrow. A text that is no number counts as 0, which
    // turns the up arrow off.
    const int nummer = IBQSpiele->Field(QStringLiteral("REIHENFOLGE")).toInt();
    SBHoch->setEnabled(nummer >= 2);
    SBDown->setEnabled(nummer < IBQSpiele->RecordCount());
}

void TFormErgebnisse::Nichtanwesend(QCheckBox* Sender)
{
    // Copies the state of the box just released to the other one, since teams are marked absent
    // only as a pair. The setChecked call reports no release, so the handler does not call itself.
    const bool abwesend = Sender->isChecked();
    (Sender == CBNichtanwesend1 ? CBNichtanwesend2 : CBNichtanwesend1)->setChecked(abwesend);
    for (QLineEdit* e : {EGesamt1, EGesamt2}) {
        e->setEnabled(!abwesend);
        // The "*" counts as an entry, so it passes the empty checks in ErgebnisEintragen and is
        // stored as the goals. Taking the mark away empties both fields, and a score must then be
        // typed.
        e->setText(abwesend ? QStringLiteral("*") : QString());
    }
}

// Returns true only after the result is stored and the live results call has returned. Refused
// input gives false with a message; a database error leaves as an exception, so the calling
// handler neither closes the dialog nor changes the match.
bool TFormErgebnisse::ErgebnisEintragen()
{
    const bool leer1 = EGesamt1->text().isEmpty();
    const bool leer2 = EGesamt2->text().isEmpty();
    const bool ab1 = CBNichtanwesend1->isChecked();
    const bool ab2 = CBNichtanwesend2->isChecked();
    QString fehler;
    // Only the first rule broken is reported. The third is reached when an empty score belongs to
    // a team marked absent while the other has goals; the fourth when both scores are there but
    // just one team is marked, as uneven stored flags can cause.
    if (leer1 && !ab1)
        fehler = QStringLiteral("Endstand Mannschaft1 muss eingetragen sein oder Mannschaft1 Nichtanwesend muss gesetzt sein!");
    else if (leer2 && !ab2)
        fehler = QStringLiteral("Endstand Mannschaft2 muss eingetragen sein oder Mannschaft2 Nichtanwesend muss gesetzt sein!");
    else if (leer1 != leer2)
        fehler = QStringLiteral("Es müssen beide Ergebnisse eingetragen sein!");
    else if (ab1 != ab2)
        fehler = QStringLiteral("Es müssen beide Mannschaften Nichtanwesend gesetzt werden oder keine!");
    if (!fehler.isEmpty()) {
        TFormFehler::zeige(this, kMeldung, fehler);
        return false;
    }

    // Remembered before the list is read again, so that Locate can return to the same match.
    const QString spiel = IBQSpiele->Field(QStringLiteral("SPIEL_ID"));
    const auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    // The half-time goals pass unchecked and may be empty, as may either referee key when no one
    // is chosen.
    IBQErgebnisEintragen->write({{QStringLiteral("Tore1"), EGesamt1->text()},
                                 {QStringLiteral("Tore2"), EGesamt2->text()},
                                 {QStringLiteral("Halbzeittore1"), EHalbzeit1->text()},
                                 {QStringLiteral("Halbzeittore2"), EHalbzeit2->text()},
                                 {QStringLiteral("Spielleiter_id"), DBLookupComboBoxSpielleiter->KeyValue()},
                                 {QStringLiteral("Spielleiter2_id"), DBLookupComboBoxSpielleiter2->KeyValue()},
                                 {QStringLiteral("Nichtanwesend1"), flag(ab1)},
                                 {QStringLiteral("Nichtanwesend2"), flag(ab2)},
                                 {QStringLiteral("Spiel"), spiel}});
    // Set as soon as the write has returned: an error in the steps below does not undo the stored
    // result.
    Gespeichert = true;
    IBQSpiele->reread();
    IBQSpiele->Locate(QStringLiteral("SPIEL_ID"), spiel);
    // Comes after the write, so that the live results can include this match.
    SendeLiveStand(this, Wettbew);
    return true;
}

void TFormErgebnisse::BitBtnOKClick()
{
    // Refused input keeps the dialog open with the fields as typed.
    if (ErgebnisEintragen())
        done(mr::Ok);
}

void TFormErgebnisse::SBDownClick()
{
    // Next counts from the match just stored, to which ErgebnisEintragen has brought IBQSpiele
    // back after reading it again.
    if (ErgebnisEintragen())
        IBQSpiele->Next();
    Aktivieren();
}

void TFormErgebnisse::SBHochClick()
{
    // Stepping back stores the shown match too, under the same checks as OK.
    if (ErgebnisEintragen())
        IBQSpiele->Prior();
    Aktivieren();
}
