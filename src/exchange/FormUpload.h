#pragma once
// The upload dialog: the played competition is exported, validated and stored as the results
// file in the central row of its access code.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "IBQuery.h"

class TFormUpload : public QDialog {
    Q_OBJECT
public:
    explicit TFormUpload(QWidget* owner = nullptr);

    QLabel* LToken;
    QLineEdit* EToken;
    QLabel* LVerantwortlich;
    QLineEdit* EVerantwortlich;
    QPushButton* BitBtnUpload;
    QPushButton* BitBtnAbbrechen;

    TIBTransaction* IBTrVerantwortlich;
    TIBQuery* IBQVerantwortlich;

    // Set by the main window.
    QString Wettbewerbsname;
    QString Wettbewerb;
    // The match day whose responsible person is pre-filled: the one of the stored code.
    QString Spieltag;

    void BitBtnUploadClick();
    void FormActivate();

    static QString ErgebnisDatei();

protected:
    void showEvent(QShowEvent* e) override;
};
