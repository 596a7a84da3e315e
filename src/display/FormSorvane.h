#pragma once
// Sorvane's start window: starts the database server when needed, opens the local database and
// shows the scoreboard at once (no argument) or when "Anzeige Starten" is pressed.
#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QStringList>

namespace sorvane {

class TFormSorvane : public QMainWindow {
    Q_OBJECT
public:
    // Argumente: the program's command-line arguments; any argument leaves the window waiting.
    explicit TFormSorvane(const QStringList& Argumente, QWidget* parent = nullptr);
    ~TFormSorvane() override;

    QPushButton* Anzeigen;
    QMenu* Anzeige;
    QAction* AnzeigeStarten;
    QAction* Beenden;
    QMenu* Hilfe;
    QAction* Info;

    void FormCreate();
    void FormActivate();
    void FormClose();
    void AnzeigenClick();
    void BeendenClick();
    void InfoClick();
    // Shows a new display window modally and frees it when its showing ends.
    void SorvaneStarten();

    // Size and place for the given screens: on the second one when there are two or more.
    void Platzieren();

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QStringList m_argumente;
    bool m_aktivierungGeplant = false;
};

// The program's main window.
extern TFormSorvane* FormSorvane;

} // namespace sorvane
