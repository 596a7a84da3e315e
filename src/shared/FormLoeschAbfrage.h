#pragma once
// The question dialog: "&Ja" and "&Nein", the No button focused so Enter and Esc both answer No.
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

class TFormLoeschAbfrage : public QDialog {
    Q_OBJECT
public:
    explicit TFormLoeschAbfrage(QWidget* owner = nullptr);

    QLabel* LLoeschAbfrage;
    QPushButton* BitBtnJa;
    QPushButton* BitBtnNein;

    // Creates, shows modally and frees a question dialog; returns Yes (6), No (7) or Cancel (2).
    static int frage(QWidget* owner, const QString& caption, const QString& question);

    void FormActivate();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;
};

extern QPointer<TFormLoeschAbfrage> FormLoeschAbfrage;
