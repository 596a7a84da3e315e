/*
 * Lets the operator choose three referees, a remark and the team that kicks off for one match, and
 * stores them in its SPIELE row. The caller sets SpielId before showing the dialog; each showing
 * then reads the match and the referee lists afresh and fills the fields from them. OK writes the
 * fields back with one update and leaves the chosen team's name in Anspielrecht, which the caller
 * may read after mr::Ok. The match query serves both ends: it fills the fields at the showing and
 * supplies the team name at OK.
 */
#include "FormSpielleiter.h"

#include <QKeyEvent>

#include "Anwendungsfehler.h"
#include "DMQuendal.h"
#include "Dialogs.h"
#include "Komponenten.h"

// Set by the code that opens the dialog, not by the constructor; the destructor resets it.
TFormSpielleiter* FormSpielleiter = nullptr;

namespace {

// Every referee offered to match control, of any competition.
const QString kSchiedsrichter = QStringLiteral("select vollname,person.person_id\n"
                                               "from quendal_spielleiter,person\n"
                                               "where quendal_spielleiter.person_id=person.person_id\n"
                                               "and istkampfrichter='1'\n"
                                               "order by vollname;");

} // namespace

TFormSpielleiter::TFormSpielleiter(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormSpielleiter"));
    setWindowTitle(QStringLiteral("Spielprotollinformationen"));
    setFixedSize(449, 305);
    setFont(uiFont(13));

    // The 4 pixels centre the label on its field: with top 24 the label spans 28 to 45 and the 25
    // pixel high field 24 to 49, both around 36.5.
    auto beschriftung = [this](const char* name, const QString& text, int top) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(16, top + 4, 96, 17);
        return l;
    };
    auto liste = [this](const char* name, int top) {
        auto* b = new TDBLookupComboBox(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(120, top, 305, 25);
        // Routes the box's key presses through eventFilter(), where Ctrl+Delete empties it.
        b->installEventFilter(this);
        return b;
    };
    LChief = beschriftung("LChief", QStringLiteral("Chief:"), 24);
    DBLookupComboBoxChief = liste("DBLookupComboBoxChief", 24);
    LSpielleiter = beschriftung("LSpielleiter", QStringLiteral("Kommissär 1:"), 60);
    DBLookupComboBoxSpielleiter = liste("DBLookupComboBoxSpielleiter", 60);
    LSpielleiter2 = beschriftung("LSpielleiter2", QStringLiteral("Kommissär 2:"), 96);
    DBLookupComboBoxSpielleiter2 = liste("DBLookupComboBoxSpielleiter2", 96);
    LVorkommnisse = beschriftung("LVorkommnisse", QStringLiteral("Bemerkung:"), 132);
    EVorkommnisse = new QLineEdit(this);
    EVorkommnisse->setObjectName(QStringLiteral("EVorkommnisse"));
    EVorkommnisse->setGeometry(120, 132, 305, 25);
    EVorkommnisse->setMaxLength(100);
    LChief->setBuddy(DBLookupComboBoxChief);
    LSpielleiter->setBuddy(DBLookupComboBoxSpielleiter);
    LSpielleiter2->setBuddy(DBLookupComboBoxSpielleiter2);
    LVorkommnisse->setBuddy(EVorkommnisse);

    RGAnspielRecht = new QGroupBox(QStringLiteral("Anspiel-Recht"), this);
    RGAnspielRecht->setObjectName(QStringLiteral("RGAnspielRecht"));
    RGAnspielRecht->setGeometry(16, 172, 409, 65);
    // The ids 0 and 1 given below stand for MANNSCHAFT1 and MANNSCHAFT2; ItemIndex(),
    // FormActivate() and BitBtnOKClick() rely on that.
    RGAnspielRechtItems = new QButtonGroup(this);
    // The buttons start without text, since the team names are known only once FormActivate() has
    // read the match.
    for (int i = 0; i < 2; ++i) {
        auto* r = new QRadioButton(RGAnspielRecht);
        r->setObjectName(QStringLiteral("RGAnspielRecht%1").arg(i));
        // Two columns.
        r->setGeometry(12 + i * 200, 28, 190, 21);
        RGAnspielRechtItems->addButton(r, i);
    }

    BitBtnOK = knopf(this, "BitBtnOK", QStringLiteral("OK"), {96, 260, 120, 25});
    BitBtnOK->setDefault(true);
    BitBtnAbbrechen = knopf(this, "BitBtnAbbrechen", QStringLiteral("Abbrechen"), {240, 260, 120, 25});
    // Each call places its second widget directly after its first, so the chain has to be built
    // from top to bottom.
    setTabOrder(DBLookupComboBoxChief, DBLookupComboBoxSpielleiter);
    setTabOrder(DBLookupComboBoxSpielleiter, DBLookupComboBoxSpielleiter2);
    setTabOrder(DBLookupComboBoxSpielleiter2, EVorkommnisse);
    setTabOrder(EVorkommnisse, RGAnspielRechtItems->button(0));
    setTabOrder(RGAnspielRechtItems->button(0), RGAnspielRechtItems->button(1));
    setTabOrder(RGAnspielRechtItems->button(1), BitBtnOK);
    setTabOrder(BitBtnOK, BitBtnAbbrechen);

    // Without the data module the components are created with a null database, so the window
    // itself can still be built.
    const Komponenten kit(this, DMQuendal ? DMQuendal->IBDBVelmar : nullptr);
    // The three lists share one select but not one query, so each box has a row set and a
    // transaction of its own.
    IBTrChief = kit.transaktion("IBTrChief");
    IBQChief = kit.query(IBTrChief, "IBQChief", kSchiedsrichter);
    IBTrSpielleiter = kit.transaktion("IBTrSpielleiter");
    IBQSpielleiter = kit.query(IBTrSpielleiter, "IBQSpielleiter", kSchiedsrichter);
    IBTrSpielleiter2 = kit.transaktion("IBTrSpielleiter2");
    IBQSpielleiter2 = kit.query(IBTrSpielleiter2, "IBQSpielleiter2", kSchiedsrichter);
    IBTrSpiel = kit.transaktion("IBTrSpiel");
    // The team names are fetched for the radio buttons and the caption; the update below leaves
    // them alone.
    IBQSpiel = kit.query(IBTrSpiel, "IBQSpiel",
                         QStringLiteral("select spielleiter_id,bemerkung,anspiel,\n"
                                        "spiel_id,spielleiter2_id,chief_id,\n"
                                        "mannschaft1,mannschaft2,datum,uhrzeit\n"
                                        "from spiele\n"
                                        "where spiel_id=:Spiel"));
    IBTrSpielleiterEinfueg = kit.transaktion("IBTrSpielleiterEinfueg");
    // Only the columns the dialog has values for; the match's date, time and referee name stay.
    IBQSpielleiterEinfueg = kit.query(IBTrSpielleiterEinfueg, "IBQSpielleiterEinfueg",
                                      QStringLiteral("update spiele\n"
                                                     "set spielleiter_id=:Spielleiter,\n"
                                                     "spielleiter2_id=:Spielleiter2,\n"
                                                     "chief_id=:Chief,\n"
                                                     "bemerkung=:Bemerkung,\n"
                                                     "anspiel=:Anspiel\n"
                                                     "where spiel_id=:Spiel"));

    DBLookupComboBoxChief->setListSource(IBQChief, QStringLiteral("PERSON_ID"), QStringLiteral("VOLLNAME"));
    DBLookupComboBoxSpielleiter->setListSource(IBQSpielleiter, QStringLiteral("PERSON_ID"), QStringLiteral("VOLLNAME"));
    DBLookupComboBoxSpielleiter2->setListSource(IBQSpielleiter2, QStringLiteral("PERSON_ID"), QStringLiteral("VOLLNAME"));

    // A write that fails is reported by abgesichert(), and the dialog stays open because done() is
    // not reached.
    connect(BitBtnOK, &QPushButton::clicked, this, [this] { abgesichert(this, [this] { BitBtnOKClick(); }); });
    connect(BitBtnAbbrechen, &QPushButton::clicked, this, &TFormSpielleiter::reject);
}

TFormSpielleiter::~TFormSpielleiter()
{
    // Clears the pointer only if it still means this dialog; one set to another instance in the
    // meantime stays.
    if (FormSpielleiter == this)
        FormSpielleiter = nullptr;
}

// Gives 0 for team 1, 1 for team 2 and -1 when neither is chosen.
int TFormSpielleiter::ItemIndex() const { return RGAnspielRechtItems->checkedId(); }

// Takes 0 or 1 to choose a team; -1 matches no id and so switches both buttons off.
void TFormSpielleiter::SetItemIndex(int index)
{
    // An exclusive group cannot be emptied button by button.
    RGAnspielRechtItems->setExclusive(false);
    for (QAbstractButton* b : RGAnspielRechtItems->buttons())
        b->setChecked(RGAnspielRechtItems->id(b) == index);
    // Exclusive again, so that the operator's click on one team releases the other.
    RGAnspielRechtItems->setExclusive(true);
}

void TFormSpielleiter::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Once per showing: the window system's own show events (restored, back from another desktop)
    // must not replace what the operator typed.
    if (!e->spontaneous())
        abgesichert(this, [this] { FormActivate(); });
}

// Returning true swallows the key press, so the box does not handle it as well; other events take
// the normal way.
bool TFormSpielleiter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // The modifiers must be exactly Ctrl; with Shift held down too, the choice stays.
        if (k->key() == Qt::Key_Delete && k->modifiers() == Qt::ControlModifier) {
            if (auto* box = qobject_cast<TDBLookupComboBox*>(watched)) {
                box->setCurrentIndex(-1);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Escape and the window's close button come through here as well as Abbrechen, so they all end
// with mr::Cancel and write nothing.
void TFormSpielleiter::reject() { done(mr::Cancel); }

// Replaces whatever the fields held with the stored values, so it must not run while the operator
// is editing.
void TFormSpielleiter::FormActivate()
{
    // A choice left from an earlier showing must not remain when this one is cancelled.
    Anspielrecht.clear();
    // Comes before the lists, because the loop takes the stored referee keys from this row.
    IBQSpiel->reread({{QStringLiteral("Spiel"), SpielId}});
    const std::pair<TIBQuery*, TDBLookupComboBox*> listen[] = {
        {IBQChief, DBLookupComboBoxChief}, {IBQSpielleiter, DBLookupComboBoxSpielleiter}, {IBQSpielleiter2, DBLookupComboBoxSpielleiter2}};
    // Goes by the same index as listen: entry 0 pairs the Chief box with CHIEF_ID. A change of
    // order in one array needs the same change in the other.
    const char* schluessel[] = {"CHIEF_ID", "SPIELLEITER_ID", "SPIELLEITER2_ID"};
    for (int i = 0; i < 3; ++i) {
        auto [query, box] = listen[i];
        // The stored key is set last, once the query and the box hold the current referees.
        query->reread();
        box->Liste();
        box->SetKeyValue(IBQSpiel->Field(QString::fromLatin1(schluessel[i])));
    }
    EVorkommnisse->setText(IBQSpiel->Field(QStringLiteral("BEMERKUNG")));
    const QString m1 = IBQSpiel->Field(QStringLiteral("MANNSCHAFT1")), m2 = IBQSpiel->Field(QStringLiteral("MANNSCHAFT2"));
    RGAnspielRechtItems->button(0)->setText(m1);
    RGAnspielRechtItems->button(1)->setText(m2);
    // Starts from no choice, so an ANSPIEL that equals neither team name leaves both buttons off
    // and the earlier showing's choice does not survive.
    SetItemIndex(-1);
    // In this order, so that equal team names choose team 2.
    const QString anspiel = IBQSpiel->Field(QStringLiteral("ANSPIEL"));
    if (anspiel == m1)
        SetItemIndex(0);
    // Deliberately no else: with both teams named alike, this second test overrides the first.
    if (anspiel == m2)
        SetItemIndex(1);
    DBLookupComboBoxChief->setFocus();
    setWindowTitle(QStringLiteral("Spielprotollinformationen   ---   ") + m1 + QStringLiteral(" - ") + m2);
}

// Saves first and closes afterwards, so mr::Ok tells the caller that the update went through.
void TFormSpielleiter::BitBtnOKClick()
{
    const int item = ItemIndex();
    // The name itself is stored, not the index: item 1 gives the text of MANNSCHAFT2, and no
    // choice gives an empty text. FormActivate() finds the button again by comparing that name.
    Anspielrecht = item == 0   ? IBQSpiel->Field(QStringLiteral("MANNSCHAFT1"))
                   : item == 1 ? IBQSpiel->Field(QStringLiteral("MANNSCHAFT2"))
                               : QString();
    // All five columns are written whether changed or not, so a remark the operator has emptied
    // replaces the stored one. A remark of blanks alone is trimmed to an empty text.
    IBQSpielleiterEinfueg->write({{QStringLiteral("Spielleiter"), DBLookupComboBoxSpielleiter->KeyValue()},
                                  {QStringLiteral("Spielleiter2"), DBLookupComboBoxSpielleiter2->KeyValue()},
                                  {QStringLiteral("Chief"), DBLookupComboBoxChief->KeyValue()},
                                  {QStringLiteral("Bemerkung"), EVorkommnisse->text().trimmed()},
                                  {QStringLiteral("Anspiel"), Anspielrecht},
                                  {QStringLiteral("Spiel"), SpielId}});
    done(mr::Ok);
}
