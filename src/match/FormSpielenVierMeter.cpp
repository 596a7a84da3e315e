// The console's side of the goal log and the 4-metre shoot-out.
#include <memory>

#include "Dialogs.h"
#include "DMQuendal.h"
#include "FormSpielen.h"
#include "FormVierMeter.h"

void TFormSpielen::ToreProtokollieren(bool VierMeter, const QString& Spielseite)
{
    auto dlg = std::make_unique<TFormVierMeter>(this);
    dlg->ZeitTor = QString::number(TFormVierMeter::Spielminute(Spielzeit(), MRest, STHalbzeit->text()));

    // The match's own team order, whatever the sides.
    const QString spielteile = QStringLiteral("   ---   Spiel-Nr:  ") + IBQSpiel->Field(QStringLiteral("REIHENFOLGE")) +
                               QStringLiteral("   ---   Mannschaften:  ") + IBQSpiel->Field(QStringLiteral("MANNSCHAFT1")) +
                               QStringLiteral(" - ") + IBQSpiel->Field(QStringLiteral("MANNSCHAFT2"));
    if (VierMeter) {
        dlg->setWindowTitle(QStringLiteral("4 Meter Schießen") + spielteile);
        dlg->VierMeterSchiessen = QStringLiteral("ja");
    } else {
        dlg->setWindowTitle(QStringLiteral("Tore Protokollieren") + spielteile);
        // Only the scoring side's hit buttons; a goal log records no misses.
        dlg->SBTreffer1Links->setEnabled(Spielseite != QLatin1String("rechts"));
        dlg->SBTreffer2Links->setEnabled(Spielseite != QLatin1String("rechts"));
        dlg->SBTreffer1Rechts->setEnabled(Spielseite != QLatin1String("links"));
        dlg->SBTreffer2Rechts->setEnabled(Spielseite != QLatin1String("links"));
        for (QToolButton* b : {dlg->SBDaneben1Links, dlg->SBDaneben2Links, dlg->SBDaneben1Rechts, dlg->SBDaneben2Rechts})
            b->setEnabled(false);
        dlg->VierMeterSchiessen = QStringLiteral("nein");
    }
    // Names as the console shows them, side swap included.
    dlg->STMannschaftlinks->setText(STMannschaftLinks->text());
    dlg->StMannschaftLinks2->setText(STMannschaftLinks->text());
    dlg->STMannschaftrechts->setText(STMannschaftrechts->text());
    dlg->StMannschaftRechts2->setText(STMannschaftrechts->text());
    dlg->STSpielstandlinks->setText(STSpielstandlinks->text());
    dlg->STSpielstandrechts->setText(STSpielstandrechts->text());
    dlg->Spiel = Spiel;
    dlg->MannschaftLinks = MLinksId;
    dlg->MannschaftRechts = MRechtsId;

    // The counters and the scoreboard row followed every change; the console's own score
    // texts take the dialog's at OK.
    if (dlg->exec() == mr::Ok) {
        SetzeStand(STSpielstandlinks, dlg->STSpielstandlinks->text());
        SetzeStand(STSpielstandrechts, dlg->STSpielstandrechts->text());
    }
}
