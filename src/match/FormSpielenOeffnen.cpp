// The console's opening and closing: a match gets onto the console, the scoreboard and the
// standings request, and off again; the two display commands of its menu.
#include <QHideEvent>
#include <QMetaObject>
#include <QShowEvent>
#include <stdexcept>

#include "Komponenten.h"
#include "Anwendungsfehler.h"
#include "DMQuendal.h"
#include "Dialogs.h"
#include "FormFehler.h"
#include "FormSpielen.h"
#include "Spielwerte.h"
#include "TMyThreadTimer.h"

namespace {

const QString kFehlerMeldung = QStringLiteral("Fehler-Meldung");

// Stored goals: empty or "*" (both teams absent) count as none.
qint32 Tore(const QString& gespeichert)
{
    if (gespeichert.isEmpty() || gespeichert == QLatin1String("*"))
        return 0;
    bool ok = false;
    const qint32 n = gespeichert.trimmed().toInt(&ok);
    if (!ok)
        throw std::runtime_error(("'" + gespeichert + "' ist kein gültiger ganzzahliger Wert").toStdString());
    return n;
}

// What in the match's rows the console cannot count with, as the message that refuses it; empty
// when everything fits.
QString UngueltigeSpielwerte(const TIBQuery& Spiel, const TIBQuery& Wettb)
{
    const QString nicht = QStringLiteral("Das Spiel kann nicht geöffnet werden: ");
    for (const char* spalte : {"TORE1", "TORE2"}) {
        const QString name = QString::fromLatin1(spalte);
        if (const QString fehler = spielwerte::ungueltigeTore(name, Spiel.Field(name)); !fehler.isEmpty())
            return nicht + fehler;
    }
    for (const char* spalte : {"DISZIPLINSPIELZEIT", "VERLETZUNGSZEIT", "PAUSENZEIT"}) {
        const QString name = QString::fromLatin1(spalte);
        const QString gezeigt = name == QLatin1String("DISZIPLINSPIELZEIT") ? QStringLiteral("SPIELZEIT") : name;
        if (const QString fehler = spielwerte::ungueltigeMinuten(gezeigt, Wettb.Field(name)); !fehler.isEmpty())
            return nicht + fehler;
    }
    return {};
}

} // namespace

void TFormSpielen::ErzeugeOeffnenKomponenten()
{
    const Komponenten kit(this, DMQuendal ? DMQuendal->IBDBVelmar : nullptr);
    IBTrSpielBlitz = kit.transaktion("IBTrSpielBlitz");
    IBQSpielBlitz = kit.query(IBTrSpielBlitz, "IBQSpielBlitz", QStringLiteral("update SPIELE set GESPIELT = :Gespielt where SPIEL_ID = :Spiel"));

    IBTrSportlerSpiel = kit.transaktion("IBTrSportlerSpiel");
    IBQSportlerSpiel = kit.query(IBTrSportlerSpiel, "IBQSportlerSpiel", QStringLiteral("select * from KARTEVERGEBEN where SPIEL_ID = :Spiel"));
    IBUSportlerSpiel = new TIBUpdateSQL(this);
    IBUSportlerSpiel->setObjectName(QStringLiteral("IBUSportlerSpiel"));
    IBUSportlerSpiel->InsertSQL =
        QStringLiteral("insert into KARTEVERGEBEN (KARTEVERGEBEN_ID, PERSON_ID, MANNSCHAFT_ID, WETTBEWERB_ID, SPIEL_ID) "
                       "values (:KARTEVERGEBEN_ID, :PERSON_ID, :MANNSCHAFT_ID, :WETTBEWERB_ID, :SPIEL_ID)");
    IBQSportlerSpiel->UpdateObject = IBUSportlerSpiel;

    // The active players of one team of the match; PERSON rows that are gone leave their roster row out.
    auto spieler = [](const char* mannschaft) {
        return QStringLiteral("select p.VOLLNAME, s.SPIEL_ID, mp.MANNSCHAFT_ID, mp.PERSON_ID "
                              "from SPIELE s "
                              "join MANNSCHAFT_PERSON mp on mp.MANNSCHAFT_ID = s.%1 "
                              "join PERSON p on p.PERSON_ID = mp.PERSON_ID "
                              "where s.SPIEL_ID = :Spiel and mp.AKTIV = 'ja'")
            .arg(QString::fromLatin1(mannschaft));
    };
    IBTrSportlerSpielNichtVorhanden = kit.transaktion("IBTrSportlerSpielNichtVorhanden");
    IBQSportlerSpielNichtVorhanden = kit.query(IBTrSportlerSpielNichtVorhanden, "IBQSportlerSpielNichtVorhanden", spieler("MANNSCHAFT1_ID"));
    IBTrSportlerSpielNichtVorhanden2 = kit.transaktion("IBTrSportlerSpielNichtVorhanden2");
    IBQSportlerSpielNichtVorhanden2 = kit.query(IBTrSportlerSpielNichtVorhanden2, "IBQSportlerSpielNichtVorhanden2", spieler("MANNSCHAFT2_ID"));

    IBTrAnzeigeTabelleSpielLoeschen = kit.transaktion("IBTrAnzeigeTabelleSpielLoeschen");
    IBQAnzeigeTabelleSpielLoeschen =
        kit.query(IBTrAnzeigeTabelleSpielLoeschen, "IBQAnzeigeTabelleSpielLoeschen",
              QStringLiteral("delete from ANZEIGE where FLAECHE = :Flaeche and ART = 'TabelleSpiel'"));
    IBTrAnzeigeTabelleSpiel = kit.transaktion("IBTrAnzeigeTabelleSpiel");
    // SEITE and BLAETTERN are never given and go in as NULL.
    IBQAnzeigeTabelleSpiel = kit.query(IBTrAnzeigeTabelleSpiel, "IBQAnzeigeTabelleSpiel",
                                   QStringLiteral("insert into ANZEIGE (FLAECHE, ART, WETTBEWERB_ID, SEITE, BLAETTERN) "
                                                  "values (:Flaeche, 'TabelleSpiel', :Wettbewerb, :Seite, :Blaettern)"));
    IBTrTabelleSpiel = kit.transaktion("IBTrTabelleSpiel");
    IBStPTabelleSpiel = new TIBStoredProc(DMQuendal ? DMQuendal->IBDBVelmar : nullptr, IBTrTabelleSpiel, QStringLiteral("TABELLESPIEL1"), this);
    IBStPTabelleSpiel->setObjectName(QStringLiteral("IBStPTabelleSpiel"));
}

// --- showing and closing ----------------------------------------------------------------------

void TFormSpielen::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The modal console opens once per showing, once it is on the screen; its own dialogs
    // do not hide it, so returning from them does not open it again.
    if (event->spontaneous() || !isModal() || m_oeffnungAngestossen)
        return;
    m_oeffnungAngestossen = true;
    QMetaObject::invokeMethod(
        this, [this] { abgesichert(this, [this] { FormActivate(); }); }, Qt::QueuedConnection);
}

void TFormSpielen::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        m_oeffnungAngestossen = false;
}

void TFormSpielen::done(int r)
{
    // A closing that fails is reported, and the console closes all the same: without the
    // database OK and Cancel would fail again and the operator could never leave it.
    if (m_offen) {
        m_offen = false;
        abgesichert(this, [this] { FormClose(); });
    }
    QDialog::done(r);
}

// --- opening ------------------------------------------------------------------------------------

void TFormSpielen::FormActivate()
{
    m_offen = true;
    // Visible while the database work runs.
    repaint();
    // The settings row, the competition, the match and the court's options as they are now.
    DMQuendal->IBQQuendal->reread();
    IBQWettb->reread({{QStringLiteral("Wettbewerb"), Wettbew}});
    IBQSpiel->reread({{QStringLiteral("Spiel"), Spiel}});
    StAnspiel->setText(QStringLiteral("Anspiel:\r\n") + IBQSpiel->Field(QStringLiteral("ANSPIEL")));
    IBQOptionen->reread();
    // Values the clocks or the score cannot hold refuse the match before anything is written.
    if (const QString fehler = UngueltigeSpielwerte(*IBQSpiel, *IBQWettb); !fehler.isEmpty()) {
        m_offen = false;
        TFormFehler::zeige(this, kFehlerMeldung, fehler);
        QDialog::done(mr::Cancel);
        return;
    }
    // End-of-time sound of the court, when it has one.
    SetzeSpielendeTon(IBQOptionen->FieldIsNull(QStringLiteral("SPIELENDETONBLOB"))
                          ? QByteArray()
                          : IBQOptionen->FieldBytes(QStringLiteral("SPIELENDETONBLOB")));
    // The match is open ("b"); the live results below already carry that.
    IBQSpielBlitz->write({{QStringLiteral("Gespielt"), QStringLiteral("b")}, {QStringLiteral("Spiel"), Spiel}});
    // Live mode "2" sends the results at the opening too.
    if (DMQuendal->IBQQuendal->Field(QStringLiteral("LIVEUPLOAD")) == QLatin1String("2"))
        XMLLiveStandard();
    // Clocks from the competition's game, injury and pause times.
    DMQuendal->IBQSpielzeit->reread({{QStringLiteral("Wettbewerb"), Wettbew}});
    MRest = DMQuendal->IBQSpielzeit->Field(QStringLiteral("SPIELZEIT")).toInt();
    SRest = 0;
    const qint32 vl = IBQWettb->Field(QStringLiteral("VERLETZUNGSZEIT")).toInt();
    MVLRechts = vl;
    SVLRechts = 0;
    MPausenZeit = IBQWettb->Field(QStringLiteral("PAUSENZEIT")).toInt();
    SPausenZeit = 0;
    Verletzungszeit = vl;
    // Teams, with the short or the long names as the competition shows them.
    MLinksId = IBQSpiel->Field(QStringLiteral("MANNSCHAFT1_ID"));
    MRechtsId = IBQSpiel->Field(QStringLiteral("MANNSCHAFT2_ID"));
    const bool kurz = IBQWettb->Field(QStringLiteral("ANZEIGEINSPIEL")) == QLatin1String("0");
    STMannschaftLinks->setText(IBQSpiel->Field(kurz ? QStringLiteral("ANZEIGE1") : QStringLiteral("MANNSCHAFT1")));
    STMannschaftrechts->setText(IBQSpiel->Field(kurz ? QStringLiteral("ANZEIGE2") : QStringLiteral("MANNSCHAFT2")));
    // Sides as stored; the clocks stand still.
    SeitenTausch = false;
    SBAnhalten->setChecked(true);
    // Goals as stored.
    TLinks = Tore(IBQSpiel->Field(QStringLiteral("TORE1")));
    SetzeStand(STSpielstandlinks, QString::number(TLinks));
    TRechts = Tore(IBQSpiel->Field(QStringLiteral("TORE2")));
    SetzeStand(STSpielstandrechts, QString::number(TRechts));
    // Clock texts, first half.
    STSpielzeit->setText(UhrText(MRest, SRest));
    STVLZeitrechts->setText(UhrText(MVLRechts, SVLRechts));
    STPausenZeit->setText(UhrText(MPausenZeit, SPausenZeit));
    SetzeHalbzeitText(QStringLiteral("1"));
    // Card rows, applied but not yet committed.
    ErzeugeKartenzeilen();
    // Standings request for the court.
    IBQAnzeigeTabelleSpielLoeschen->write({{QStringLiteral("Flaeche"), Spielflaeche}});
    IBQAnzeigeTabelleSpiel->write({{QStringLiteral("Flaeche"), Spielflaeche}, {QStringLiteral("Wettbewerb"), Wettbew}});
    // The new card rows are committed before the standings are computed.
    if (IBTrSportlerSpiel->InTransaction())
        IBTrSportlerSpiel->Commit();
    repaint();
    // The procedure computes the standings and tells the scoreboard to show them.
    IBStPTabelleSpiel->execute();
    repaint();
    // Caption: match number and teams.
    setWindowTitle(QStringLiteral("Spiel   ---   ") + IBQSpiel->Field(QStringLiteral("REIHENFOLGE")) + QStringLiteral("   ") +
                   IBQSpiel->Field(QStringLiteral("MANNSCHAFT1")) + QStringLiteral(" - ") + IBQSpiel->Field(QStringLiteral("MANNSCHAFT2")));
    // The countdown timer, then the first row, announced as a goal change, as a start of the match
    // and as a stop.
    ErzeugeTimer();
    SetzeAnzeigeKomplett(true);
    SetzeSpielStart();
    UhrAnhalten();
}

void TFormSpielen::ErzeugeKartenzeilen()
{
    IBQSportlerSpiel->reread({{QStringLiteral("Spiel"), Spiel}});
    // Players who become active later get no row from the console.
    if (!IBQSportlerSpiel->IsEmpty())
        return;
    for (TIBQuery* spieler : {IBQSportlerSpielNichtVorhanden, IBQSportlerSpielNichtVorhanden2}) {
        spieler->reread({{QStringLiteral("Spiel"), Spiel}});
        for (spieler->First(); !spieler->Eof(); spieler->Next()) {
            IBQSportlerSpiel->Append();
            IBQSportlerSpiel->SetField(QStringLiteral("MANNSCHAFT_ID"), spieler->Field(QStringLiteral("MANNSCHAFT_ID")));
            IBQSportlerSpiel->SetField(QStringLiteral("PERSON_ID"), spieler->Field(QStringLiteral("PERSON_ID")));
            IBQSportlerSpiel->SetField(QStringLiteral("SPIEL_ID"), spieler->Field(QStringLiteral("SPIEL_ID")));
            IBQSportlerSpiel->SetField(QStringLiteral("WETTBEWERB_ID"), Wettbew);
            IBQSportlerSpiel->Post();
        }
    }
    IBQSportlerSpiel->ApplyUpdates();
}

// --- display commands ---------------------------------------------------------------------------

void TFormSpielen::SpielAnzeigenClick()
{
    if (SBStarten->isChecked()) {
        TFormFehler::zeige(this, kFehlerMeldung, QStringLiteral("Spiel kann NUR angezeigt werden, wenn die Zeit angehalten wurde!!!"));
        return;
    }
    SetzeAnzeigeKomplett(false);
    SetzeSpielStart();
}

void TFormSpielen::TabelleAnzeigenClick()
{
    // With the clock stopped there is nothing to do: the display draws the standings on the console's events.
    if (SBStarten->isChecked())
        TFormFehler::zeige(this, kFehlerMeldung, QStringLiteral("Tabelle kann NUR angezeigt werden, wenn die Zeit angehalten wurde!!!"));
}

// --- closing ------------------------------------------------------------------------------------

void TFormSpielen::FormClose()
{
    IBQSpielBlitz->write({{QStringLiteral("Gespielt"), Bereitsgespielt ? QStringLiteral("j") : QStringLiteral("N")},
                          {QStringLiteral("Spiel"), Spiel}});
    // The court has no scoreboard row any more; its standings request stays.
    IBQAnzeigeToreLoeschen->write({{QStringLiteral("Flaeche"), Spielflaeche}});
    DMQuendal->FuehreProzedurAus(DMQuendal->IBStPSpielende1);
    GibSpielendeTonFrei();
}

void TFormSpielen::FormDestroy()
{
    // The worker must end before the window it ticks for goes away.
    if (Timer) {
        Timer->SetEnabled(false);
        delete Timer;
        Timer = nullptr;
    }
}
