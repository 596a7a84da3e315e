#pragma once
// Goal log and 4-metre shoot-out of one match: who scored or shot, hit or miss, the match minute;
// every score change goes at once through the console to the scoreboard row.
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QString>
#include <QToolButton>

#include "IBQuery.h"

class TScrollDBGrid;
class TFormSpielen;

class TFormVierMeter : public QDialog {
    Q_OBJECT
public:
    explicit TFormVierMeter(QWidget* owner = nullptr);
    ~TFormVierMeter() override;

    // --- set by the console before showing ---
    QString Spiel;
    QString MannschaftLinks;
    QString MannschaftRechts;
    // "ja": shoot-out, "nein": goal log.
    QString VierMeterSchiessen;
    // Match minute, decimal text; fixed for one opening.
    QString ZeitTor;
    // --- set by the dialog when it is shown: PERSON_ID of the two shooters per side ---
    QString Spieler1Links;
    QString Spieler2Links;
    QString Spieler1Rechts;
    QString Spieler2Rechts;

    // Match minute from the minutes per half, the remaining whole minutes and the period text
    // ("1", "2", or overtime starting with "V"), capped at the end of that period.
    static int Spielminute(int Spielzeit, int MRest, const QString& Halbzeit);

    // --- controls ---
    QLabel* STMannschaftlinks;
    QLabel* STMannschaftrechts;
    QLabel* STSpielstandlinks;
    QLabel* STSpielstandrechts;
    TScrollDBGrid* DBGridVierMeter;
    QToolButton* SBHoch;
    QToolButton* SBDown;
    QLabel* StMannschaftLinks2;
    QLabel* STSpieler1MannschaftLinks;
    QLabel* STSpieler2MannschaftLinks;
    QLabel* StMannschaftRechts2;
    QLabel* STSpieler1MannschaftRechts;
    QLabel* STSpieler2MannschaftRechts;
    QToolButton* SBTreffer1Links;
    QToolButton* SBTreffer2Links;
    QToolButton* SBTreffer1Rechts;
    QToolButton* SBTreffer2Rechts;
    QToolButton* SBDaneben1Links;
    QToolButton* SBDaneben2Links;
    QToolButton* SBDaneben1Rechts;
    QToolButton* SBDaneben2Rechts;
    QPushButton* BitBtnOK;

    // --- menus ---
    QMenu* PMVierMeter;
    QAction* Torlinks;
    QAction* Torrechts;
    QAction* N1;
    QAction* TorLinkszurueck;
    QAction* Torrechtszurueck;
    QMenu* PMSpieler;
    QAction* VierMeterLoeschen;

    // --- database components, each with its own transaction ---
    TIBTransaction* IBTrVierMeter;
    TIBQuery* IBQVierMeter;
    TIBUpdateSQL* IBUVierMeter;
    TIBTransaction* IBTrVierMeterEinfueg;
    TIBQuery* IBQVierMeterEinfueg;
    TIBTransaction* IBTrSpielerM1;
    TIBQuery* IBQSpielerM1;
    TIBTransaction* IBTrSpielerM2;
    TIBQuery* IBQSpielerM2;
    TIBTransaction* IBTrOptionen;
    TIBQuery* IBQOptionen;

    // --- handlers ---
    void FormActivate();
    void SBTreffer1LinksClick();
    void SBTreffer2LinksClick();
    void SBTreffer1RechtsClick();
    void SBTreffer2RechtsClick();
    void SBDaneben1LinksClick();
    void SBDaneben2LinksClick();
    void SBDaneben1RechtsClick();
    void SBDaneben2RechtsClick();
    void SBHochClick();
    void SBDownClick();
    void VierMeterLoeschenClick();
    void TorlinksClick();
    void TorrechtsClick();
    void TorLinkszurueckClick();
    void TorrechtszurueckClick();
    // Re-reads the list and numbers its rows 1..n.
    void HoleVierMeter();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void reject() override;

private:
    // The console that opened the dialog.
    TFormSpielen* Konsole() const;
    void Versuch(QToolButton* knopf, const QString& spieler, const QString& mannschaft, bool treffer, bool links);
    void Tor(bool links, int delta);
    void SchnellTabelle();
    void Verschiebe(int richtung);
    void Gruppe(QToolButton* gedrueckt, bool checked);
};

// The dialog while it is open.
extern TFormVierMeter* FormVierMeter;
