// Standings: up to eight rows of the table the database keeps for the court.
#include "FormAnzeige.h"

namespace sorvane {

void TFormQuendal::TabelleAnzeigen()
{
    for (int i = 0; i < 8; ++i) {
        for (TAnzeigeLabel* l :
             {LPlatz[size_t(i)], LPunkte[size_t(i)], LTore[size_t(i)], LTorDiff[size_t(i)], LAnzSpiele[size_t(i)]})
            l->hide();
        GPlatz[size_t(i)]->hide();
    }
    for (TAnzeigeLabel* l : {LTextSpiele, LTextPunkte, LTextTore, LTextDiff})
        l->hide();

    IBQTabellenAnzeige->reread({{QStringLiteral("Flaeche"), Flaeche}});
    if (!IBQTabellenAnzeige->IsEmpty()) {
        SetzeTextFeld(QStringLiteral("TextSpiele-Spiel"), LTextSpiele, false);
        SetzeTextFeld(QStringLiteral("TextPunkte-Spiel"), LTextPunkte, false);
        SetzeTextFeld(QStringLiteral("TextTore-Spiel"), LTextTore, false);
        SetzeTextFeld(QStringLiteral("TextDifferenz-Spiel"), LTextDiff, false);
    }

    const QString links = IBQTore->Field(QStringLiteral("MANNSCHAFTLINKS"));
    const QString rechts = IBQTore->Field(QStringLiteral("MANNSCHAFTRECHTS"));
    IBQTabellenAnzeige->First();
    // Rows after the eighth are not shown.
    for (int i = 0; i < 8 && i < IBQTabellenAnzeige->RecordCount(); ++i) {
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
