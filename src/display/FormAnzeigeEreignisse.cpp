// Activation of the scoreboard window, the database events of court 1 and their dispatch,
// deactivation and destruction.
#include <QGuiApplication>

#include "Anwendungsfehler.h"
#include "DMSorvane.h"
#include "DelphiConvert.h"
#include "FormAnzeige.h"
#include "FormFehler.h"

namespace sorvane {

const QStringList TFormQuendal::EreignisNamen = {
    QStringLiteral("Spielstart1"),   QStringLiteral("Tor1"),
    QStringLiteral("Spielende1"),    QStringLiteral("StartZeit1"),
    QStringLiteral("StopZeit1"),     QStringLiteral("Diashow1"),
    QStringLiteral("Tabelle1"),      QStringLiteral("LeereBildschirm1"),
    QStringLiteral("TabelleSpiel1"),
};

void TFormQuendal::FormActivate()
{
    m_aktiviert = true;
    // The spectators see no mouse pointer.
    QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    m_zeigerVersteckt = true;

    // An error ends the sequence at its step; the later steps do not run.
    abgesichert(this, [this] {
        // Layout and its default rows.
        IBQVelmarDarstellung->reread();
        StandardZeilenEinfuegen();
        if (IBTrVelmarDarstellung->InTransaction())
            IBTrVelmarDarstellung->Commit();

        // Start with empty standings.
        WarEntscheidungsspiel = false;
        for (int i = 0; i < 8; ++i) {
            const auto k = size_t(i);
            for (TAnzeigeLabel* l : {LPlatz[k], LPunkte[k], LTore[k], LTorDiff[k], LAnzSpiele[k]})
                l->setCaption(QString());
            GPlatz[k]->hide();
        }
        for (TAnzeigeLabel* l : {LWettbewerb, LSpielname, LTextSpiele, LTextPunkte, LTextTore, LTextDiff})
            l->setCaption(QString());

        // Options, scoreboard row, layout; events.
        Initialisieren();

        // End-of-time sound file.
        SchreibeZeitEndeDatei();

        // Background.
        const int hg = sucheZeile(QStringLiteral("Hintergrund-Spiel"));
        const QString farbe = hg >= 0 ? spalte(hg, QStringLiteral("FARBE")) : QString();
        QPalette p = palette();
        p.setColor(QPalette::Window, farbe.isEmpty() ? QColor(Qt::black) : delphi::farbe(farbe));
        setPalette(p);

        // Static elements.
        SetzeTextFeld(QStringLiteral("Halbzeit"), LHalbzeit, false);
        SetzeTextFeld(QStringLiteral("Name-Lang-Links"), LLangnameLinks, false);
        SetzeTextFeld(QStringLiteral("Name-Lang-Rechts"), LLangnameRechts, false);
        SetzeTextFeld(QStringLiteral("Name-Kurz-Links"), LKurznameLinks, false);
        SetzeTextFeld(QStringLiteral("Name-Kurz-Rechts"), LKurznameRechts, false);
        SetzeTextFeld(QStringLiteral("Tore-Links"), LToreLinks, false);
        SetzeTextFeld(QStringLiteral("Tore-Rechts"), LToreRechts, false);
        SetzeTextFeld(QStringLiteral("Text: Hälfte"), LHaelfte, false);
        SetzeTextFeld(QStringLiteral("Zeit"), LZeit, false);
        SetzeTextFeld(QStringLiteral("Trennung-Tore"), LTrennungTore, false);
        SetzeBild(QStringLiteral("Bild-Spiel"), Bild);
        SetzeBild(QStringLiteral("Logo-Spiel"), Logo);
        SetzeBild(QStringLiteral("Logo2-Spiel"), Logo2);
        SetzeBild(QStringLiteral("Logo3-Spiel"), Logo3);
        SetzeBild(QStringLiteral("Logo4-Spiel"), Logo4);
        SetzeTextFeld(QStringLiteral("Wettbewerb-Spiel"), LWettbewerb, false);
        SetzeTextFeld(QStringLiteral("TextSpiele-Spiel"), LTextSpiele, false);
        SetzeTextFeld(QStringLiteral("TextPunkte-Spiel"), LTextPunkte, false);
        SetzeTextFeld(QStringLiteral("TextTore-Spiel"), LTextTore, false);
        SetzeTextFeld(QStringLiteral("TextDifferenz-Spiel"), LTextDiff, false);
        SetzeLinie(QStringLiteral("Linie-Spiel"), DrawLinie, false);

        // Match and standings; the standings are always drawn here, since the flag is still false.
        HoleTore();
        TabelleAnzeigen();

        // Countdown timer, disabled until "StartZeit1".
        auto* t = new TMyThreadTimer(this);
        t->setObjectName(QStringLiteral("Timer"));
        t->SetInterval(30);
        t->SetOnTimer([this](TMyThreadTimer* sender) { TimerEvent(sender); });
        t->SetEnabled(false);
        Timer = t;
    });
}

void TFormQuendal::Initialisieren()
{
    if (!DMSorvane->IBDBVelmar->Connected())
        return;
    IBQOptionenVelmar->reread();
    IBQTore->reread({{QStringLiteral("flaeche"), Flaeche}});
    IBQVelmarDarstellung->reread();
    IBEventsQuendal->UnRegisterEvents();
    IBEventsQuendal->Events.clear();
    IBEventsQuendal->Events << EreignisNamen;
    IBEventsQuendal->RegisterEvents();
}

void TFormQuendal::IBEventsQuendalEventAlert(const QString& eventName)
{
    abgesichert(this, [&] {
        // After the re-read: empty a deciding match's standings, or redraw them.
        auto tabelle = [this](bool immer) {
            if (WarEntscheidungsspiel)
                LeereTabelle();
            else if (immer || blitzTabelle())
                TabelleAnzeigen();
        };
        auto entscheidungLesen = [this] {
            WarEntscheidungsspiel =
                !IBQTore->IsEmpty() && IBQTore->Field(QStringLiteral("AUSBLENDEN")) == QLatin1String("j");
        };
        if (eventName == QLatin1String("Spielstart1")) {
            HoleTore();
            entscheidungLesen();
            tabelle(false);
        } else if (eventName == QLatin1String("Tor1")) {
            HoleNurTore();
            // The spectators see the goal before the standings are redrawn.
            LToreLinks->repaint();
            LToreRechts->repaint();
            entscheidungLesen();
            tabelle(false);
        } else if (eventName == QLatin1String("StopZeit1")) {
            ZeitAnhalten();
            HoleTore();
            tabelle(false);
        } else if (eventName == QLatin1String("Spielende1")) {
            HoleTore();
            tabelle(true);
        } else if (eventName == QLatin1String("StartZeit1")) {
            ZeitStarten();
        }
        // "Diashow1", "Tabelle1", "LeereBildschirm1" and "TabelleSpiel1" change nothing.
    });
}

void TFormQuendal::IBEventsQuendalError()
{
    TFormFehler dlg(this, true);
    dlg.LFehler->setText(QStringLiteral("Fehler bei den Ereignissen !"));
    m_ereignisFehler = &dlg;
    dlg.exec();
}

void TFormQuendal::IBEventsQuendalReconnect()
{
    // The message is out of date once the events are back; nobody may be at the scoreboard's
    // screen to dismiss it.
    if (m_ereignisFehler)
        m_ereignisFehler->reject();
    abgesichert(this, [this] {
        // Redrawn from the rows as they are now; a running countdown goes on.
        IBQOptionenVelmar->reread();
        HoleTore();
        WarEntscheidungsspiel = !IBQTore->IsEmpty() && IBQTore->Field(QStringLiteral("AUSBLENDEN")) == QLatin1String("j");
        if (WarEntscheidungsspiel)
            LeereTabelle();
        else
            TabelleAnzeigen();
    });
}

void TFormQuendal::FormDeactivate()
{
    m_aktiviert = false;
    abgesichert(this, [this] {
        IBEventsQuendal->UnRegisterEvents();
        if (IBTrTore->InTransaction())
            IBTrTore->Commit();
        IBQTore->Close();
    });
    if (m_zeigerVersteckt) {
        QGuiApplication::restoreOverrideCursor();
        m_zeigerVersteckt = false;
    }
}

void TFormQuendal::FormDestroy()
{
    if (Timer) {
        Timer->SetEnabled(false);
        delete Timer.data();
    }
    // Rows that failed lookups added belong to the layout's transaction: keep them.
    try {
        if (IBTrVelmarDarstellung->InTransaction())
            IBTrVelmarDarstellung->Commit();
    } catch (const std::exception&) {
        // The window is going away; the rows are added again at the next showing.
    }
    if (FormQuendal == this)
        FormQuendal = nullptr;
}

} // namespace sorvane
