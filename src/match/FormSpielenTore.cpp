// The console's goal commands and the quick-table write.
#include "DMQuendal.h"
#include "FormSpielen.h"
#include "Spielwerte.h"

namespace {

// A text other than "1", an empty one included, counts as off.
bool an(TIBQuery* optionen, const char* spalte) { return optionen->Field(QString::fromLatin1(spalte)) == QLatin1String("1"); }

} // namespace

void TFormSpielen::TorLinksClick() { Tor(TLinks, STSpielstandlinks, 1, QStringLiteral("links")); }

void TFormSpielen::TorRechtsClick() { Tor(TRechts, STSpielstandrechts, 1, QStringLiteral("rechts")); }

void TFormSpielen::TorLinksZurueckClick() { Tor(TLinks, STSpielstandlinks, -1, QString()); }

void TFormSpielen::TorRechtsZurueckClick() { Tor(TRechts, STSpielstandrechts, -1, QString()); }

// Zaehler is the caller's TLinks or TRechts itself, so Stand must be the label of the same side.
// With Schritt 1 the last goal counted is the one that brings Zaehler to MaxTore.
void TFormSpielen::Tor(qint32& Zaehler, QLabel* Stand, qint32 Schritt, const QString& Spielseite)
{
    // With the goal log the dialog records, counts, writes and announces; the console sends nothing.
    if (an(IBQOptionen, "PROTOKOLLTORE")) {
        // Schritt plays no part here: a take-back command opens the dialog too, and its empty
        // Spielseite leaves the hit buttons of both sides enabled.
        ToreProtokollieren(false, Spielseite);
        return;
    }
    if (Schritt < 0 && Zaehler <= 0)
        return;
    // A goal beyond the most the counter and the columns hold is not counted.
    if (Schritt > 0 && Zaehler > spielwerte::MaxTore - Schritt)
        return;
    Zaehler += Schritt;
    // The text must be set before SchreibeBlitzTore() runs, which reads it.
    SetzeStand(Stand, QString::number(Zaehler));
    if (an(IBQOptionen, "BLITZTABELLE"))
        SchreibeBlitzTore();
    SetzeAnzeigeKomplett(true);
    if (DMQuendal->IBQQuendal->Field(QStringLiteral("LIVEUPLOAD")) == QLatin1String("2"))
        XMLLiveStandard();
}

Params TFormSpielen::ToreNachMannschaft() const { return ToreNachMannschaft(STSpielstandlinks->text(), STSpielstandrechts->text()); }

Params TFormSpielen::ToreNachMannschaft(const QString& Links, const QString& Rechts) const
{
    // After a side swap, 3 on the left and 1 on the right give Tore1 = 1 and Tore2 = 3.
    return {{QStringLiteral("Tore1"), SeitenTausch ? Rechts : Links}, {QStringLiteral("Tore2"), SeitenTausch ? Links : Rechts}};
}

void TFormSpielen::SchreibeBlitzTore() { SchreibeBlitzTore(STSpielstandlinks->text(), STSpielstandrechts->text()); }

void TFormSpielen::SchreibeBlitzTore(const QString& Links, const QString& Rechts)
{
    IBQToreUpdate->write(ToreNachMannschaft(Links, Rechts) << Params{{QStringLiteral("Spiel"), Spiel}});
}

void TFormSpielen::SBVierMeterClick() { ToreProtokollieren(true, QStringLiteral("alle")); }
