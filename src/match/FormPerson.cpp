/*
 * Takes a name and first name, finds or creates that person, and enters the person as a referee of
 * the competition in Wettbew. The work is done in BitBtnOKClick, with PersonVorhanden as the
 * lookup before and after the person is written. The caller must set Wettbew before OK can be
 * pressed, and the data module must exist before the dialog is built. The person is written first
 * because the list entry needs the PERSON_ID.
 */
#include "FormPerson.h"

#include "Anwendungsfehler.h"
#include "DMQuendal.h"
#include "Dialogs.h"
#include "Komponenten.h"

namespace {

// Both name fields come from here, so they share the same limit of 30 characters.
QLineEdit* namensFeld(QWidget* parent, const char* name, QRect geo)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(geo);
    e->setMaxLength(30);
    tooltipHintergrund(e);
    return e;
}

} // namespace

TFormPerson::TFormPerson(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormPerson"));
    setWindowTitle(QStringLiteral("Spielleiter Einfügen"));
    // CustomizeWindowHint switches off the default title bar hints, so just the title and the
    // close button named here are requested.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(510, 262);
    setFont(uiFont(13));

    LName = new QLabel(QStringLiteral("Name:"), this);
    LName->setGeometry(48, 60, 90, 21);
    EditName = namensFeld(this, "EditName", {144, 56, 300, 23});
    LName->setBuddy(EditName);
    LVorname = new QLabel(QStringLiteral("Vorname:"), this);
    LVorname->setGeometry(48, 108, 90, 21);
    EditVorname = namensFeld(this, "EditVorname", {144, 104, 300, 23});
    LVorname->setBuddy(EditVorname);

    BitBtnOK = knopf(this, "BitBtnOK", QStringLiteral("OK"), {115, 208, 120, 27});
    BitBtnOK->setDefault(true);
    BitBtnAbbrechen = knopf(this, "BitBtnAbbrechen", QStringLiteral("&Abbrechen"), {275, 208, 120, 27});
    connect(BitBtnOK, &QPushButton::clicked, this, [this] { abgesichert(this, [this] { BitBtnOKClick(); }); });
    connect(BitBtnAbbrechen, &QPushButton::clicked, this, &TFormPerson::reject);

    // DMQuendal is used without a fallback here, so the data module has to exist at this point.
    // Each of the four statements gets a transaction of its own.
    const Komponenten kit(this, DMQuendal->IBDBVelmar);
    IBTrPersonVorhanden = kit.transaktion("IBTrPersonVorhanden");
    IBQPersonVorhanden = kit.query(IBTrPersonVorhanden, "IBQPersonVorhanden",
                                   QStringLiteral("select NAME, VORNAME, PERSON_ID from PERSON "
                                                  "where NAME = :Name and VORNAME = :Vorname"));
    IBTrPersonUpdate = kit.transaktion("IBTrPersonUpdate");
    IBQPersonUpdate = kit.query(IBTrPersonUpdate, "IBQPersonUpdate",
                                QStringLiteral("update PERSON set ISTKAMPFRICHTER = '1' where PERSON_ID = :Person_Id"));
    IBTrPersonHinzu = kit.transaktion("IBTrPersonHinzu");
    // No PERSON_ID is passed, so the database has to supply it. That is why BitBtnOKClick looks
    // the person up again after this insert.
    IBQPersonHinzu = kit.query(IBTrPersonHinzu, "IBQPersonHinzu",
                               QStringLiteral("insert into PERSON (NAME, VORNAME, ISTKAMPFRICHTER) "
                                              "values (:Name, :Vorname, '1')"));
    IBTrSpielleiterHinzu = kit.transaktion("IBTrSpielleiterHinzu");
    // KOMMISSAER_ID is fixed at '2' in the statement, so each entry made by this dialog gets the
    // same type. The main window joins KOMMISSAER on this column to show the type in its referee
    // grid.
    IBQSpielleiterHinzu = kit.query(IBTrSpielleiterHinzu, "IBQSpielleiterHinzu",
                                    QStringLiteral("insert into QUENDAL_SPIELLEITER (PERSON_ID, WETTBEWERB_ID, KOMMISSAER_ID) "
                                                   "values (:Person_id, :Wettbewerb_Id, '2')"));
}

void TFormPerson::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Runs at every show event, also after a restore from the taskbar. That does no harm to typed
    // text, since FormActivate just moves the focus.
    FormActivate();
}

void TFormPerson::reject() { done(mr::Cancel); }

void TFormPerson::FormActivate() { EditName->setFocus(); }

// The query narrows the rows down and the loop then compares the texts exactly. If "Berg " is
// entered and "Berg" is stored, the database may return the row, but the loop passes over it and
// the result is empty. With several exact matches the first row wins. An empty result means that
// no such person exists.
QString TFormPerson::PersonVorhanden()
{
    const QString name = EditName->text();
    const QString vorname = EditVorname->text();
    IBQPersonVorhanden->reread({{QStringLiteral("Name"), name}, {QStringLiteral("Vorname"), vorname}});
    for (IBQPersonVorhanden->First(); !IBQPersonVorhanden->Eof(); IBQPersonVorhanden->Next())
        if (IBQPersonVorhanden->Field(QStringLiteral("NAME")) == name &&
            IBQPersonVorhanden->Field(QStringLiteral("VORNAME")) == vorname)
            return IBQPersonVorhanden->Field(QStringLiteral("PERSON_ID"));
    return {};
}

// A known person is just marked as a referee, an unknown one is inserted with that mark already
// set. Then the list entry is written, and done is reached when all the steps have gone through.
void TFormPerson::BitBtnOKClick()
{
    // A failing step below leaves the dialog open.
    setResult(mr::None);
    const QString vorhanden = PersonVorhanden();
    if (!vorhanden.isEmpty())
        IBQPersonUpdate->write({{QStringLiteral("Person_Id"), vorhanden}});
    else
        IBQPersonHinzu->write({{QStringLiteral("Name"), EditName->text()}, {QStringLiteral("Vorname"), EditVorname->text()}});
    // The lookup is repeated because a person inserted above has an ID that is not known here yet.
    // For a known person it finds the same row again.
    IBQSpielleiterHinzu->write({{QStringLiteral("Person_id"), PersonVorhanden()}, {QStringLiteral("Wettbewerb_Id"), Wettbew}});
    done(mr::Ok);
}
