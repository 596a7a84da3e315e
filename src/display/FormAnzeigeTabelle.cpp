// Standings: up to eight rows of the table the database keeps for the court.
#include <algorithm>

#include "FormAnzeige.h"

namespace sorvane {

void TFormQuendal::TabelleAnzeigen()
{
    // Every element is set once to what it shows now, so one that stays as it was costs nothing:
    // hiding all and showing them again made each redraw ask the X server for every label.
    const auto zeileVerbergen = [this](size_t k) {
        for (TAnzeigeLabel* l : {LPlatz[k], LPunkte[k], LTore[k], LTorDiff[k], LAnzSpiele[k]})
            l->hide();
        GPlatz[k]->hide();
    };
    const auto kopfVerbergen = [this] {
        for (TAnzeigeLabel* l : {LTextSpiele, LTextPunkte, LTextTore, LTextDiff})
            l->hide();
    };
    try {
        IBQTabellenAnzeige->reread({{QStringLiteral("Flaeche"), Flaeche}});
    } catch (...) {
        // Standings that cannot be read are not shown.
        for (size_t k = 0; k < 8; ++k)
            zeileVerbergen(k);
        kopfVerbergen();
        throw;
    }
    if (!IBQTabellenAnzeige->IsEmpty()) {
        SetzeTextFeld(QStringLiteral("TextSpiele-Spiel"), LTextSpiele, false);
        SetzeTextFeld(QStringLiteral("TextPunkte-Spiel"), LTextPunkte, false);
        SetzeTextFeld(QStringLiteral("TextTore-Spiel"), LTextTore, false);
        SetzeTextFeld(QStringLiteral("TextDifferenz-Spiel"), LTextDiff, false);
    } else {
        kopfVerbergen();
    }

    const QString links = IBQTore->Field(QStringLiteral("MANNSCHAFTLINKS"));
    const QString rechts = IBQTore->Field(QStringLiteral("MANNSCHAFTRECHTS"));
    IBQTabellenAnzeige->First();
    // Rows after the eighth are not shown.
    const int zeilen = std::min(8, IBQTabellenAnzeige->RecordCount());
    for (int i = 0; i < zeilen; ++i) {
        IBQTabellenAnzeige->SetRecNo(i);
        const QString nr = QString::number(i + 1);
        const auto k = size_t(i);
        SetzeBildTabelle(QStringLiteral("Grafik%1-Spiel").arg(nr), GPlatz[k]);
        LPlatz[k]->setCaption(IBQTabellenAnzeige->Field(QStringLiteral("PLATZ")) + QStringLiteral(". ") +
                              IBQTabellenAnzeige->Field(QStringLiteral("NAME")));
        const QString id = IBQTabellenAnzeige->Field(QStringLiteral("MANNSCHAFTEN_ID"));
        const bool highlight = !IBQTore->IsEmpty() && (id == links || id == rechts);
        SetzeTextFeld(QStringLiteral("Platz%1-Spiel").arg(nr), LPlatz[k], highlight);
        SetzeTextFeld(QStringLiteral("Punkte%1-Spiel").arg(nr), LPunkte[k], highlight);
        SetzeTextFeld(QStringLiteral("Tore%1-Spiel").arg(nr), LTore[k], highlight);
        SetzeTextFeld(QStringLiteral("Tordifferenz%1-Spiel").arg(nr), LTorDiff[k], highlight);
        SetzeTextFeld(QStringLiteral("Anzahlspiele%1-Spiel").arg(nr), LAnzSpiele[k], highlight);
        LTore[k]->setCaption(IBQTabellenAnzeige->Field(QStringLiteral("TORE1")));
        LTorDiff[k]->setCaption(IBQTabellenAnzeige->Field(QStringLiteral("TORDIFFERENZ")));
        LAnzSpiele[k]->setCaption(IBQTabellenAnzeige->Field(QStringLiteral("ANZSPIELE")));
        LPunkte[k]->setCaption(IBQTabellenAnzeige->Field(QStringLiteral("PUNKTE1")));
    }
    for (int i = zeilen; i < 8; ++i)
        zeileVerbergen(size_t(i));
    IBQTabellenAnzeige->Close();
}

void TFormQuendal::LeereTabelle()
{
    for (int i = 0; i < 8; ++i) {
        const auto k = size_t(i);
        for (TAnzeigeLabel* l : {LPlatz[k], LTore[k], LTorDiff[k], LAnzSpiele[k], LPunkte[k]})
            l->setCaption(QString());
        LAnzSpiele[k]->hide();
        GPlatz[k]->hide();
    }
}

} // namespace sorvane
