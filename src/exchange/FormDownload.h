#pragma once
// The download dialog: the competition offered under an access code is fetched from the central
// database, imported into the local database, and the code is stored in the settings row.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "IBQuery.h"

class TFormDownload : public QDialog {
    Q_OBJECT
public:
    explicit TFormDownload(QWidget* owner = nullptr);

    QLabel* LToken;
    QLineEdit* EToken;
    QPushButton* BitBtnDownLoad;
    QPushButton* BitBtnAbbrechen;

    TIBTransaction* IBTrSoftwareVersionExtern;
    TIBQuery* IBQSoftwareVersionExtern;
    TIBTransaction* IBTrWettbewerbExtern;
    TIBQuery* IBQWettbewerbExtern;
    // Whether the local database holds a competition.
    TIBTransaction* IBTrWettbewerbLokal;
    TIBQuery* IBQWettbewerbLokal;

    void BitBtnDownLoadClick();
    void FormActivate();

    // The fetched competition file in the program folder.
    static QString DownloadDatei();

    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    // The one row the code stands for (lowest WETTBEWERBEXTERN_ID); false when there is none.
    bool sucheWettbewerb(const QString& code);
};

// Edits of both exchange dialogs: 265 x 25 on teal, the label to their left.
QLineEdit* austauschFeld(QWidget* parent, const char* name, const QString& label, int top, int maxLength, QLabel** labelOut);
// Centres a dialog on its owner window.
void zentriereAufBesitzer(QWidget* dialog);
