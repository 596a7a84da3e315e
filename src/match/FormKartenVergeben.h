#pragma once
// The cards of one team in one match: up to seven players, each with yellow, yellow-red and red
// card, reason and free-text time, saved row by row by the card row's key.
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <array>

#include "DBLookupComboBox.h"
#include "IBQuery.h"

class TFormKartenVergeben : public QDialog {
    Q_OBJECT
public:
    static constexpr int kZeilen = 7;

    explicit TFormKartenVergeben(QWidget* owner = nullptr);
    ~TFormKartenVergeben() override;

    // --- set by the console ---
    QString KartenMannschaft;
    QString Spielid;
    // --- read by the console after OK: a red card is ticked in row 1 or 2 ---
    bool RoteKarteGesetzt = false;

    // One screen row; its controls and components carry the row number in their names
    // (DBCBRot1, IBQKarten1, IBQKGGelb1 ...).
    struct TKartenZeile {
        QLabel* DBTSpieler;
        QCheckBox* DBCBGelb;
        QLineEdit* DBEZeitGelb;
        TDBLookupComboBox* DBLBGelb;
        QCheckBox* DBCBGelbRot;
        QLineEdit* DBEZeitGelbRot;
        TDBLookupComboBox* DBLBGelbRot;
        QCheckBox* DBCBRot;
        QLineEdit* DBEZeitRot;
        TDBLookupComboBox* DBLBRot;
        TIBTransaction* IBTrKarten;
        TIBQuery* IBQKarten;
        TIBUpdateSQL* IBUKarten;
        TIBTransaction* IBTrKGGelb;
        TIBQuery* IBQKGGelb;
        TIBTransaction* IBTrKGGelbRot;
        TIBQuery* IBQKGGelbRot;
        TIBTransaction* IBTrKGRot;
        TIBQuery* IBQKGRot;
    };
    // Row N of the screen is Zeilen[N - 1].
    std::array<TKartenZeile, kZeilen> Zeilen{};

    // --- controls ---
    QLabel* DBTMannschaft;
    QPushButton* BitBtnOK;
    QPushButton* BitBtnAbbrechen;
    QPushButton* BitBtnHilfe;

    // --- database components ---
    // Active players of a team (parameter Mannschaft); the console reads it before showing.
    TIBTransaction* IBTrPersonenMannschaft;
    TIBQuery* IBQPersonenMannschaft;
    // The team's card rows in the match (parameters Mannschaft, Spiel).
    TIBTransaction* IBTrPersonenSpiel;
    TIBQuery* IBQPersonenSpiel;
    TIBTransaction* IBTrSpiel;
    TIBQuery* IBQSpiel;

    // --- handlers ---
    void FormActivate();
    void BitBtnOKClick();

protected:
    void showEvent(QShowEvent* event) override;
    // Esc and the close box end the dialog like its Cancel button.
    void reject() override;

private:
    void ZeigeZeile(TKartenZeile& z, bool sichtbar);
    void FuelleZeile(TKartenZeile& z);
    // While the controls are filled from the rows, their changes are not edits.
    bool m_fuellen = false;
};

// The dialog while it exists.
extern TFormKartenVergeben* FormKartenVergeben;
