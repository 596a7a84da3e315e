/*
 * Runs the small main window from which the scoreboard is started, and ties the database
 * connection to that window's life. The constructor builds the controls and starts the database
 * server; the first show or activation then queues FormActivate, which opens the database and,
 * without program arguments, starts the display at once. Button and menu lead to the same
 * SorvaneStarten, which blocks until the display is closed. The database has to be open before
 * that, because the display's Initialisieren returns without reading anything when there is no
 * connection. Closing the window closes the database.
 */
#include "FormSorvane.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

#include "Anwendungsfehler.h"
#include "DMSorvane.h"
#include "Dialogs.h"
#include "FormAnzeige.h"
#include "FormInfo.h"
#include "Installation.h"
#include "ProcessUtils.h"

namespace sorvane {

TFormSorvane* FormSorvane = nullptr;

TFormSorvane::TFormSorvane(const QStringList& Argumente, QWidget* parent)
    : QMainWindow(parent), m_argumente(Argumente)
{
    FormSorvane = this;
    setObjectName(QStringLiteral("FormSorvane"));
    setWindowTitle(QStringLiteral("Sorvane"));
    setFont(uiFont(13));
    if (!QApplication::windowIcon().isNull())
        setWindowIcon(QApplication::windowIcon());

    auto* client = new QWidget(this);
    setCentralWidget(client);
    auto* layout = new QGridLayout(client);
    Anzeigen = new QPushButton(QStringLiteral("Anzeige Starten"), client);
    Anzeigen->setObjectName(QStringLiteral("Anzeigen"));
    Anzeigen->setFixedSize(140, 25);
    Anzeigen->setDefault(true);
    layout->addWidget(Anzeigen, 0, 0, Qt::AlignCenter);
    connect(Anzeigen, &QPushButton::clicked, this, [this] { abgesichert(this, [this] { AnzeigenClick(); }); });

    Anzeige = menuBar()->addMenu(QStringLiteral("Anzeige"));
    Anzeige->setObjectName(QStringLiteral("Anzeige"));
    AnzeigeStarten = menuEintrag(Anzeige, "AnzeigeStarten", QStringLiteral("Anzeige Starten"));
    Beenden = menuEintrag(Anzeige, "Beenden", QStringLiteral("&Beenden"), QKeySequence(Qt::ALT | Qt::Key_F4));
    Hilfe = menuBar()->addMenu(QStringLiteral("Hilfe"));
    Hilfe->setObjectName(QStringLiteral("Hilfe"));
    Info = menuEintrag(Hilfe, "Info", QStringLiteral("Info"));
    // The shortcut works wherever the focus is in the window, also with the menu closed.
    addAction(Beenden);
    connect(AnzeigeStarten, &QAction::triggered, this, [this] { abgesichert(this, [this] { AnzeigenClick(); }); });
    connect(Beenden, &QAction::triggered, this, [this] { abgesichert(this, [this] { BeendenClick(); }); });
    connect(Info, &QAction::triggered, this, [this] { abgesichert(this, [this] { InfoClick(); }); });

    FormCreate();
}

TFormSorvane::~TFormSorvane()
{
    if (FormSorvane == this)
        FormSorvane = nullptr;
}

// Called at the end of the constructor and outside abgesichert, so an exception from here reaches
// whoever creates the window.
void TFormSorvane::FormCreate()
{
    // The database client reads its configuration from the installation's firebird folder.
    SetzeFirebirdClient();
    // The installation's database server, unless one runs already.
    DatenbankServerStarten(Installationsordner() + QStringLiteral("firebird"));
    // On the second screen when there is one.
    Platzieren();
}

// Leaves a margin of 200 pixels left and right and 100 above and below. On a 1920 x 1080 screen
// whose left edge is at 1920, the window goes to 2120, 100 with 1520 x 880. With a single screen
// the centring gives the same margins.
void TFormSorvane::Platzieren()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (screens.size() > 1) {
        // The scoreboard's monitor is the one that is not the primary screen.
        QScreen* zweiter = screens.at(1);
        for (QScreen* s : screens)
            if (s != primary) {
                // With three or more screens the first one in Qt's order that is not the primary
                // is taken.
                zweiter = s;
                break;
            }
        setScreen(zweiter);
        const QRect g = zweiter->geometry();
        setGeometry(g.left() + 200, g.top() + 100, g.width() - 400, g.height() - 200);
    } else if (primary) {
        const QRect g = primary->geometry();
        const int w = g.width() - 400;
        const int h = g.height() - 200;
        setGeometry(g.left() + (g.width() - w) / 2, g.top() + (g.height() - h) / 2, w, h);
    }
}

bool TFormSorvane::event(QEvent* e)
{
    const bool r = QMainWindow::event(e);
    // Activated once, when first shown; a modal display window closing does not activate it anew.
    if ((e->type() == QEvent::WindowActivate || e->type() == QEvent::Show) && !m_aktivierungGeplant) {
        // Set before the call is queued, since showing a window usually brings both events and the
        // second must not queue another activation.
        m_aktivierungGeplant = true;
        // Deferred until this event has been handled: FormActivate may open the modal display,
        // whose event loop would otherwise run inside this handler. With this window as context,
        // the call is dropped if the window is gone by then.
        QTimer::singleShot(0, this, [this] { abgesichert(this, [this] { FormActivate(); }); });
    }
    return r;
}

void TFormSorvane::FormActivate()
{
    // The scoreboard's database.
    DMSorvane->IBDBVelmar->Open();
    // Started without arguments (as Quendal does): the display at once.
    if (m_argumente.isEmpty())
        SorvaneStarten();
}

// Each showing gets a new window on the stack, so no match state carries over from the last one.
// FormQuendal is a QPointer and becomes null when the window is destroyed.
void TFormSorvane::SorvaneStarten()
{
    TFormQuendal anzeige(this);
    FormQuendal = &anzeige;
    anzeige.exec();
}

void TFormSorvane::AnzeigenClick() { SorvaneStarten(); }

void TFormSorvane::BeendenClick() { close(); }

void TFormSorvane::InfoClick() { TFormInfo::zeige(this, DMSorvane->IBDBInfoVelmar, QStringLiteral("Sorvane")); }

// The data module may already be gone when the window closes, hence the test.
void TFormSorvane::FormClose()
{
    if (DMSorvane)
        DMSorvane->IBDBVelmar->Close();
}

void TFormSorvane::closeEvent(QCloseEvent* e)
{
    abgesichert(this, [this] { FormClose(); });
    QMainWindow::closeEvent(e);
}

} // namespace sorvane
