#pragma once
// The match protocol information: chief, two referees, a remark and the kick-off right of one match.
#include <QButtonGroup>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "DBLookupComboBox.h"
#include "IBQuery.h"

class TFormSpielleiter : public QDialog {
    Q_OBJECT
public:
    explicit TFormSpielleiter(QWidget* owner = nullptr);
    ~TFormSpielleiter() override;

    // --- set by the caller ---
    QString SpielId;
    QString Wettbewerb; // not used inside
    // --- read by the caller after OK: the kick-off team's name, or empty ---
    QString Anspielrecht;

    QLabel* LChief;
    TDBLookupComboBox* DBLookupComboBoxChief;
    QLabel* LSpielleiter;
    TDBLookupComboBox* DBLookupComboBoxSpielleiter;
    QLabel* LSpielleiter2;
    TDBLookupComboBox* DBLookupComboBoxSpielleiter2;
    QLabel* LVorkommnisse;
    QLineEdit* EVorkommnisse;
    QGroupBox* RGAnspielRecht;
    QButtonGroup* RGAnspielRechtItems;
    QPushButton* BitBtnOK;
    QPushButton* BitBtnAbbrechen;

    TIBTransaction* IBTrChief;
    TIBQuery* IBQChief;
    TIBTransaction* IBTrSpielleiter;
    TIBQuery* IBQSpielleiter;
    TIBTransaction* IBTrSpielleiter2;
    TIBQuery* IBQSpielleiter2;
    TIBTransaction* IBTrSpiel;
    TIBQuery* IBQSpiel;
    TIBTransaction* IBTrSpielleiterEinfueg;
    TIBQuery* IBQSpielleiterEinfueg;

    // Chosen item of RGAnspielRecht (0 team 1, 1 team 2), -1 when none.
    int ItemIndex() const;
    void SetItemIndex(int index);

    void FormActivate();
    void BitBtnOKClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;
};

extern TFormSpielleiter* FormSpielleiter;
