#pragma once
// The message dialog: a caption, a text and one button (Cancel, or OK for success and information).
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

class TFormFehler : public QDialog {
    Q_OBJECT
public:
    enum class ButtonKind { Cancel, Ok };

    explicit TFormFehler(QWidget* owner = nullptr, bool einzeilig = false);

    QLabel* LFehler;
    QPushButton* BitBtnAbbrechen;

    void setButtonKind(ButtonKind kind);
    ButtonKind buttonKind() const { return m_kind; }

    // Creates, shows modally and frees a message dialog; returns its modal result.
    static int zeige(QWidget* owner, const QString& caption, const QString& text,
                     ButtonKind kind = ButtonKind::Cancel, bool rot = false);

    void FormActivate();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;

private:
    ButtonKind m_kind = ButtonKind::Cancel;
    bool m_einzeilig = false;
};

// The instance the current caller created (nullptr when none is shown).
extern QPointer<TFormFehler> FormFehler;
