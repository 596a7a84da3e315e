// The console's end: OK takes the result over, Cancel puts the old one back; the print command.
#include <QTime>

#include "DMQuendal.h"
#include "Dialogs.h"
#include "FormFehler.h"
#include "FormLoeschAbfrage.h"
#include "FormSpielen.h"

namespace {

const QString kSpielMeldung = QStringLiteral("Spiel   -   Meldung");
const QString kErstAnhalten = QStringLiteral("Erst muß die Zeit angehalten werden !!!");
const QString kSpielendeAbfrage = QStringLiteral("Spielende Abfrage");

// The end time as the operator reads it off a German clock.
QString jetzt() { return QTime::currentTime().toString(QStringLiteral("HH:mm:ss")); }

// Writes the result; a write that fails leaves no transaction behind whose old view would make
// the operator's retry fail again.
void schreibeErgebnis(const Params& werte)
{
    try {
        DMQuendal->IBQSpielErgebnis->write(werte);
    } catch (...) {
        try {
            if (DMQuendal->IBTrSpielErgebnis->InTransaction())
                DMQuendal->IBTrSpielErgebnis->Rollback();
        } catch (...) {
        }
        throw;
    }
}

} // namespace

bool TFormSpielen::UhrLaeuftNicht()
{
    if (!SBStarten->isChecked() && !SBVLZeitrechts->isChecked() && !SBHalbzeit->isChecked())
        return true;
    TFormFehler::zeige(this, kSpielMeldung, kErstAnhalten);
    setResult(mr::None);
    return false;
}

void TFormSpielen::BitBtnOKClick()
{
    if (!UhrLaeuftNicht())
        return;
    const bool vorher = Bereitsgespielt;
    setResult(mr::Ok);
    Bereitsgespielt = true;
    try {
        TIBQuery* ergebnis = DMQuendal->IBQSpielErgebnis;
        ergebnis->Close();
        // The stored end time stays unless the operator sets it anew; NULL stays NULL.
        bool altesEnde = false;
        if (IBQSpiel->Field(QStringLiteral("GESPIELT")) == QLatin1String("j"))
            altesEnde = TFormLoeschAbfrage::frage(this, kSpielendeAbfrage, QStringLiteral("Wollen sie das Spielende neu setzen?")) != mr::Yes;
        if (altesEnde && IBQSpiel->FieldIsNull(QStringLiteral("SPIELENDE")))
            ergebnis->SetParamNull(QStringLiteral("Spielende"));
        else
            ergebnis->SetParam(QStringLiteral("Spielende"), altesEnde ? IBQSpiel->Field(QStringLiteral("SPIELENDE")) : jetzt());
        schreibeErgebnis(ToreNachMannschaft() << Params{{QStringLiteral("Spiel"), Spiel}, {QStringLiteral("Gespielt"), QStringLiteral("j")}});
    } catch (...) {
        // Nothing was saved: the console stays open as it was, so the operator can retry or cancel.
        Bereitsgespielt = vorher;
        setResult(mr::None);
        throw;
    }
    // The result is saved; what follows cannot take that back, so the console closes whatever happens.
    try {
        DMQuendal->IBQSpielzeit->Close();
        const QString live = DMQuendal->IBQQuendal->Field(QStringLiteral("LIVEUPLOAD"));
        if (live == QLatin1String("1") || live == QLatin1String("2"))
            XMLLiveStandard();
    } catch (...) {
        done(mr::Ok);
        throw;
    }
    done(mr::Ok);
}

void TFormSpielen::BitBtnAbbrechenClick()
{
    if (!UhrLaeuftNicht())
        return;
    if (TFormLoeschAbfrage::frage(this, kSpielendeAbfrage, QStringLiteral("Wollen Sie wirklich ohne Übernahme der Daten beenden?")) !=
        mr::Yes) {
        setResult(mr::None);
        return;
    }
    TIBQuery* ergebnis = DMQuendal->IBQSpielErgebnis;
    ergebnis->Close();
    if (IBQSpiel->FieldIsNull(QStringLiteral("SPIELENDE")))
        ergebnis->SetParamNull(QStringLiteral("Spielende"));
    else
        ergebnis->SetParam(QStringLiteral("Spielende"), IBQSpiel->Field(QStringLiteral("SPIELENDE")));
    schreibeErgebnis({{QStringLiteral("Spiel"), Spiel},
                      {QStringLiteral("Tore1"), Tore1Alt},
                      {QStringLiteral("Tore2"), Tore2Alt},
                      {QStringLiteral("Gespielt"), Bereitsgespielt ? QStringLiteral("j") : QStringLiteral("N")}});
    done(mr::Cancel);
}

void TFormSpielen::SpielprotokollDruckClick()
{
    // Nothing is printed: the options are only opened again, in the view kept since the opening.
    IBQOptionen->Close();
    IBQOptionen->Prepare();
    IBQOptionen->Open();
}
