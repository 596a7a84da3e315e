#pragma once
// Correction of one of the console's clocks: minutes and seconds, at most the period length.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

// Up-down arrows bound to an edit: the number lives in the edit's text; a typed number outside
// the range leaves the position where it was.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    TUpDown(QLineEdit* Associate, int Min, int Max, int Position, QWidget* parent);

    int Min() const { return m_min; }
    int Max() const { return m_max; }
    int Position() const { return m_position; }
    void SetRange(int Min, int Max);
    // Clamped to the range; writes the number into the edit.
    void SetPosition(int Value);

    QToolButton* Hoch;
    QToolButton* Runter;

private:
    void textGeaendert(const QString& text);
    QLineEdit* m_edit;
    int m_min;
    int m_max;
    int m_position;
};

class TFormspielkorrekturen : public QDialog {
    Q_OBJECT
public:
    explicit TFormspielkorrekturen(QWidget* owner = nullptr);

    QLabel* Label1;
    QLineEdit* EMinuten;
    TUpDown* UpDownMinuten;
    QLabel* Label2;
    QLineEdit* ESekunden;
    TUpDown* UpDownSekunden;
    QPushButton* BitBtnOK;
    QPushButton* BitBtnAbbrechen;
    QPushButton* BitBtnHilfe;

    void FormActivate();
    void BitBtnOKClick();

protected:
    void showEvent(QShowEvent* e) override;
};

// The correction dialog while it is shown.
extern QPointer<TFormspielkorrekturen> Formspielkorrekturen;
