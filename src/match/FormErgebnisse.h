#pragma once
// Manual result entry: half-time and final score, absent teams and the two referees, match after
// match of the competition; every saved result is sent to the live API.
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include "DBLookupComboBox.h"
#include "IBQuery.h"

// Goal field: typing takes up to two digits, while the stored text of the shown match is shown whole
// (the console counts on past 99) and kept until the operator changes it; digits can be deleted
// from it.
class TTorFeld final : public QLineEdit {
public:
    explicit TTorFeld(QWidget* parent);
    void zeige(const QString& gespeichert);
    const QString& gespeichert() const { return GespeicherterText; }
    // Width that shows the text whole.
    int noetigeBreite() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QString GespeicherterText;
};

class TFormErgebnisse : public QDialog {
    Q_OBJECT
public:
    explicit TFormErgebnisse(QWidget* owner = nullptr);

    // --- inputs set by the caller; Spiel follows the match shown ---
    QString Wettbew;
    QString Spiel;
    // --- output: set once a result was saved (also by the arrow buttons before a Cancel) ---
    bool Gespeichert = false;

    QLabel* StSpielmannschaften;
    QLabel* LHalbzeit;
    TTorFeld* EHalbzeit1;
    TTorFeld* EHalbzeit2;
    QLabel* LEndstand;
    TTorFeld* EGesamt1;
    TTorFeld* EGesamt2;
    QLabel* LDoppelpunktHalbzeit;
    QLabel* LDoppelpunktEndstand;
    QCheckBox* CBNichtanwesend1;
    QCheckBox* CBNichtanwesend2;
    QLabel* LSpielleiter;
    TDBLookupComboBox* DBLookupComboBoxSpielleiter;
    QLabel* LSpielleiter2;
    TDBLookupComboBox* DBLookupComboBoxSpielleiter2;
    QToolButton* SBHoch;
    QToolButton* SBDown;
    QPushButton* BitBtnOK;
    QPushButton* BitBtnAbbrechen;

    TIBTransaction* IBTrSpiele;
    TIBQuery* IBQSpiele;
    TIBTransaction* IBTrSpiel;
    TIBQuery* IBQSpiel;
    TIBTransaction* IBTrSpielleiter;
    TIBQuery* IBQSpielleiter;
    TIBTransaction* IBTrSpielleiter2;
    TIBQuery* IBQSpielleiter2;
    TIBTransaction* IBTrErgebnisEintragen;
    TIBQuery* IBQErgebnisEintragen;

    void FormActivate();
    // Shows the current match of the navigation list.
    void Aktivieren();
    void SetzeMenu();
    // Widens a goal column for a stored count longer than two digits; the colon and the second
    // column move along.
    void TorSpalten();
    // Checks and saves the shown match; true when saved.
    bool ErgebnisEintragen();
    // Both absent boxes follow the one released; ticked boxes lock the final score at "*".
    void Nichtanwesend(QCheckBox* Sender);

    void BitBtnOKClick();
    void SBHochClick();
    void SBDownClick();

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override;
};

// The instance the main window shows (nullptr when none).
extern QPointer<TFormErgebnisse> FormErgebnisse;

// Sends the live results of the competition through a console that is never shown, whatever the
// live-upload mode says.
void SendeLiveStand(QWidget* owner, const QString& Wettbew);
