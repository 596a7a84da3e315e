#pragma once
// Adds a referee by name and first name to a competition's referee list; an existing person of
// that name is reused and marked as a referee.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "IBQuery.h"

class TFormPerson : public QDialog {
    Q_OBJECT
public:
    explicit TFormPerson(QWidget* owner = nullptr);

    // The competition's ID; set by the caller.
    QString Wettbew;

    QLabel* LName;
    QLineEdit* EditName;
    QLabel* LVorname;
    QLineEdit* EditVorname;
    QPushButton* BitBtnOK;
    QPushButton* BitBtnAbbrechen;

    TIBTransaction* IBTrPersonVorhanden;
    TIBQuery* IBQPersonVorhanden;
    TIBTransaction* IBTrPersonUpdate;
    TIBQuery* IBQPersonUpdate;
    TIBTransaction* IBTrPersonHinzu;
    TIBQuery* IBQPersonHinzu;
    TIBTransaction* IBTrSpielleiterHinzu;
    TIBQuery* IBQSpielleiterHinzu;

    void FormActivate();
    void BitBtnOKClick();

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override;

private:
    // Re-reads the persons of the entered name; the PERSON_ID of the first whose name and first
    // name equal the entered texts exactly (the database's own comparison ignores trailing blanks).
    QString PersonVorhanden();
};
