#pragma once
// The options dialog: live-upload mode and address of the live API, with a test of the address.
#include <QButtonGroup>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "IBQuery.h"

class TFormOptionen : public QDialog {
    Q_OBJECT
public:
    explicit TFormOptionen(QWidget* owner = nullptr);

    // Set by the main window; not used inside.
    QString Wettbewerb;

    QGroupBox* RGLiveUpload;
    QButtonGroup* RGLiveUploadItems;
    QLabel* LAPILink;
    QLineEdit* EAPILink;
    QToolButton* SBAPITest;
    QPushButton* BitBtnOK;
    QPushButton* BitBtnAbbrechen;

    TIBTransaction* IBTrQuendalOptionenUpdate;
    TIBQuery* IBQQuendalOptionenUpdate;

    // Index of the chosen item of RGLiveUpload (0 to 2), -1 when none is chosen.
    int ItemIndex() const;
    void SetItemIndex(int index);

    void FormActivate();
    void BitBtnOKClick();
    void SBAPITestClick();

protected:
    void showEvent(QShowEvent* e) override;
    // The close box answers Cancel.
    void reject() override;
};
