// The console's cards commands, with the final score after a red card.
#include <memory>

#include "Dialogs.h"
#include "FormFehler.h"
#include "FormKartenVergeben.h"
#include "FormLoeschAbfrage.h"
#include "FormSpielen.h"

// The flag must match the team: MLinksId goes with true and MRechtsId with false.
void TFormSpielen::SBKartenvergebenLinksClick() { KartenVergeben(MLinksId, true); }

void TFormSpielen::SBKartenvergebenrechtsClick() { KartenVergeben(MRechtsId, false); }

// Links must name the side Mannschaft stands on, since it picks both the wording of the question
// and the side that gets the five goals: true gives TLinks 5 and TRechts 0.
void TFormSpielen::KartenVergeben(const QString& Mannschaft, bool Links)
{
    auto dlg = std::make_unique<TFormKartenVergeben>(this);
    FormKartenVergeben = dlg.get();
    dlg->KartenMannschaft = Mannschaft;
    dlg->IBQPersonenMannschaft->reread({{QStringLiteral("Mannschaft"), Mannschaft}});
    if (dlg->IBQPersonenMannschaft->IsEmpty()) {
        TFormFehler::zeige(this, QStringLiteral("Karten Vergeben   ---   Meldung"), QStringLiteral("Es sind keine Sportler zugeordnet!!!"),
                           TFormFehler::ButtonKind::Cancel, true);
        return;
    }
    dlg->Spielid = Spiel;
    // Cancel, or OK without a red card, leaves the score as it is.
    if (dlg->exec() != mr::Ok || !dlg->RoteKarteGesetzt)
        return;
    // The five goals go to the side whose cards were given, as the operator has always known it.
    if (TFormLoeschAbfrage::frage(this, QStringLiteral("Spielstand Abfrage"),
                                  Links ? QStringLiteral("Wollen sie den Spielendstand 5:0 setzen?")
                                        : QStringLiteral("Wollen sie den Spielendstand 0:5 setzen?")) != mr::Yes)
        return;
    TLinks = Links ? 5 : 0;
    TRechts = Links ? 0 : 5;
    // Both score texts are set before the write, because SchreibeBlitzTore() reads the goals from
    // them and not from the counters.
    SetzeStand(STSpielstandlinks, QString::number(TLinks));
    SetzeStand(STSpielstandrechts, QString::number(TRechts));
    if (IBQOptionen->Field(QStringLiteral("BLITZTABELLE")) == QLatin1String("1"))
        SchreibeBlitzTore();
    // Outside the option, so the new score is announced with BLITZTABELLE off too.
    SetzeAnzeigeKomplett(true);
}
