#pragma once
// The match console: state, scoreboard row and the three countdown clocks of one match.
#include <QAction>
#include <QButtonGroup>
#include <QByteArray>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QString>
#include <QToolBar>
#include <QToolButton>

#include "IBQuery.h"

class TMyThreadTimer;

class TFormSpielen : public QDialog {
    Q_OBJECT
public:
    explicit TFormSpielen(QWidget* parent = nullptr);
    ~TFormSpielen() override;

    // Which button of the clock group is down.
    enum class TUhrZustand { STOPPED, RUNNING, INJURY, PAUSE };

    // --- inputs set by the caller ---
    QString Wettbew;
    QString Spiel;
    QString Tore1Alt;
    QString Tore2Alt;
    bool Bereitsgespielt = false;

    // --- clocks: minutes and seconds as their displays show them ---
    qint32 MRest = 0;
    qint32 SRest = 0;
    qint32 MVLRechts = 0;
    qint32 SVLRechts = 0;
    qint32 MPausenZeit = 0;
    qint32 SPausenZeit = 0;
    qint32 Verletzungszeit = 0;
    // Tick count at the start of the countdown that runs now, and its length in ms.
    quint32 Startzeit = 0;
    quint32 Radballzeit = 0;

    // --- teams as the console shows them ---
    QString MLinksId;
    QString MRechtsId;
    qint32 TLinks = 0;
    qint32 TRechts = 0;
    bool SeitenTausch = false;

    // Thread timer driving TimerEvent; made by ErzeugeTimer at the opening.
    TMyThreadTimer* Timer = nullptr;

    // End-of-time sound: the copy of OPTIONEN.SPIELENDETONBLOB, and whether it may be played.
    QByteArray ZeitStream;
    bool SoundStream = false;

    // --- controls ---
    QToolBar* ToolBar1;
    QToolButton* SBSpielprotokollinformationen;
    QToolButton* SBKartenvergebenLinks;
    QToolButton* SBToorLinks;
    QToolButton* SBHalzeitWechseln;
    QToolButton* SBToorRechts;
    QToolButton* SBKartenvergebenrechts;
    QToolButton* SBVierMeter;

    QLabel* STHalbzeit;
    QLabel* StaticText3;
    QLabel* StaticText4;
    QLabel* STSpielzeit;
    QToolButton* SBAnhalten;
    QToolButton* SBStarten;
    QLabel* StAnspiel;
    QLabel* STMannschaftLinks;
    QLabel* StaticText1;
    QLabel* STMannschaftrechts;
    QLabel* STSpielstandlinks;
    QLabel* StaticText2;
    QLabel* STSpielstandrechts;
    QLabel* StaticText5;
    QLabel* STPausenZeit;
    QToolButton* SBHalbzeit;
    QLabel* StaticText6;
    QLabel* STVLZeitrechts;
    QToolButton* SBVLZeitrechts;
    QPushButton* BitBtnOK;
    QPushButton* BitBtnAbbrechen;
    QPushButton* BitBtnHilfe;
    // Button group 1: exactly one of the four clock buttons is down.
    QButtonGroup* Gruppe1;

    // --- context menu; its actions also sit on the window so that their shortcuts work ---
    QMenu* PMSpiel;
    QAction* SpielprotokollDruck;
    QAction* N6;
    QAction* N2HalbzeitSetzen1;
    QAction* Verlaengerung;
    QAction* TorLinks;
    QAction* TorRechts;
    QAction* N4MeterSchiessen1;
    QAction* N2;
    QAction* TorLinksZurueck;
    QAction* TorRechtsZurueck;
    QAction* N3;
    QAction* Anhalten;
    QAction* Starten;
    QAction* Halbzeit;
    QAction* HalbzeitEnde;
    QAction* N1;
    QAction* VerletzungRechts;
    QAction* N4;
    QAction* Restspielzeit;
    QAction* VLZeitrechts;
    QAction* Pausenzeit;
    QAction* N5;
    QAction* Seite;
    QAction* N7;
    QAction* PMDiashow;
    QAction* TabelleAnzeigen;
    QAction* SpielAnzeigen;

    // --- database components, each with its own transaction ---
    TIBTransaction* IBTrWettb;
    TIBQuery* IBQWettb;
    TIBTransaction* IBTrSpiel;
    TIBQuery* IBQSpiel;
    TIBTransaction* IBTrOptionen;
    TIBQuery* IBQOptionen;
    TIBTransaction* IBTrAnzeigeToreLoeschen;
    TIBQuery* IBQAnzeigeToreLoeschen;
    TIBTransaction* IBTrAnzeigeTore;
    TIBQuery* IBQAnzeigeTore;
    TIBTransaction* IBTrToreUpdate;
    TIBQuery* IBQToreUpdate;
    TIBTransaction* IBTrHalbzeitErgebnis;
    TIBQuery* IBQHalbzeitergebnis;
    // Opening and closing: played flag, card rows, standings request.
    TIBTransaction* IBTrSpielBlitz;
    TIBQuery* IBQSpielBlitz;
    TIBTransaction* IBTrSportlerSpiel;
    TIBQuery* IBQSportlerSpiel;
    TIBUpdateSQL* IBUSportlerSpiel;
    TIBTransaction* IBTrSportlerSpielNichtVorhanden;
    TIBQuery* IBQSportlerSpielNichtVorhanden;
    TIBTransaction* IBTrSportlerSpielNichtVorhanden2;
    TIBQuery* IBQSportlerSpielNichtVorhanden2;
    TIBTransaction* IBTrAnzeigeTabelleSpielLoeschen;
    TIBQuery* IBQAnzeigeTabelleSpielLoeschen;
    TIBTransaction* IBTrAnzeigeTabelleSpiel;
    TIBQuery* IBQAnzeigeTabelleSpiel;
    TIBTransaction* IBTrTabelleSpiel;
    TIBStoredProc* IBStPTabelleSpiel;

    // --- opening and closing (FormSpielenOeffnen.cpp) ---
    // Runs once per showing, when the modal console first appears.
    void FormActivate();
    // Runs when the console closes, after OK or Cancel.
    void FormClose();
    void FormDestroy();
    void SpielAnzeigenClick();
    void TabelleAnzeigenClick();

    // --- state and scoreboard row ---
    TUhrZustand UhrZustand() const;
    void SetzeMenue();
    void SetzeAnzeigeKomplett(bool AnzeigeEvent);
    void SetzeAnzeige(const QString& Spalte);
    void SetzeSpielStart();

    // --- clocks ---
    static QString UhrText(qint32 M, qint32 S);
    QString UhrAbwaerts(qint32& M, qint32& S);
    void UhrStarten();
    void UhrAnhalten();
    void TimerEvent(TMyThreadTimer* Sender);
    // Creates the disabled 30 ms thread timer that drives TimerEvent (once, at the opening).
    void ErzeugeTimer();
    // Takes the court's end-of-time sound; kept only when a sound exists and audio is available.
    void SetzeSpielendeTon(const QByteArray& Ton);
    // Releases the sound copy when the console closes.
    void GibSpielendeTonFrei();
    // Period text; the label grows with its text, so overtime covers the blanked ". Hälfte".
    void SetzeHalbzeitText(const QString& Text);
    // A goal count into its score label, whole: a count wider than the label gets a smaller font.
    static void SetzeStand(QLabel* Stand, const QString& Text);

    // --- clock commands ---
    void SBStartenClick();
    void StartenClick();
    void SBAnhaltenClick();
    void AnhaltenClick();
    void VerletzungRechtsClick();
    void SBHalbzeitClick();
    void HalbzeitEndeClick();
    void VerlaengerungClick();
    void SBHalbzeitWechselnClick();
    void MHalbzeitClick();
    void SeiteClick();
    void RestspielzeitClick();
    void VLZeitClick();
    void PausenzeitClick();

    // --- goals (FormSpielenTore.cpp) ---
    void TorLinksClick();
    void TorRechtsClick();
    void TorLinksZurueckClick();
    void TorRechtsZurueckClick();
    void SBVierMeterClick();
    // Quick-table write: TORE1/TORE2 of the match from the two score texts, team 1 first.
    void SchreibeBlitzTore();
    // The same from score texts shown elsewhere (the goal log's), left and right as on the console.
    void SchreibeBlitzTore(const QString& Links, const QString& Rechts);

    // --- cards (FormSpielenKarten.cpp) and protocol information (FormSpielenProtokoll.cpp) ---
    void SBKartenvergebenLinksClick();
    void SBKartenvergebenrechtsClick();
    void SBSpielprotokollinformationenClick();

    // --- match end (FormSpielenEnde.cpp) ---
    void BitBtnOKClick();
    void BitBtnAbbrechenClick();
    void SpielprotokollDruckClick();

    // --- goal log and 4-metre shoot-out (FormSpielenVierMeter.cpp) ---
    // Opens the goal-log dialog (VierMeter false; Spielseite "links", "rechts" or empty)
    // or the shoot-out (VierMeter true).
    void ToreProtokollieren(bool VierMeter, const QString& Spielseite);

    // --- live results (defined with the live upload) ---
    void XMLLiveStandard();
    void SchreibeAPI(const QString& Url, const QString& St);

    // Closes the console with the given result; an opened console runs its closing first.
    void done(int r) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void druecke(QToolButton* button);
    bool ZeitAngehalten();
    qint32 Spielzeit() const;
    void SeitenVertauschen();
    void Korrektur(const QString& Caption, qint32& M, qint32& S, QLabel* Anzeige, bool AnzeigeUndSpielStart);
    void spieleSpielendeTon();
    void ErzeugeOeffnenKomponenten();
    void ErzeugeKartenzeilen();
    void Tor(qint32& Zaehler, QLabel* Stand, qint32 Schritt, const QString& Spielseite);
    // The parameters Tore1 and Tore2 from the two score texts: team 1's goals first, wherever it stands.
    Params ToreNachMannschaft() const;
    Params ToreNachMannschaft(const QString& Links, const QString& Rechts) const;
    void KartenVergeben(const QString& Mannschaft, bool Links);
    // OK and Cancel refuse while a clock runs.
    bool UhrLaeuftNicht();

    // The opening of this showing has been queued or has run.
    bool m_oeffnungAngestossen = false;
    // Opened and not yet closed: the closing has something to undo.
    bool m_offen = false;
};

// The console that the main window shows.
extern TFormSpielen* FormSpielen;
