#pragma once
// Shared look of the message and question dialogs, and the modal results they return.
#include <QAction>
#include <QFont>
#include <QKeySequence>
#include <QMenu>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <memory>

namespace mr {
constexpr int None = 0;
constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int Yes = 6;
constexpr int No = 7;
} // namespace mr

// The family used where the dialogs ask for Segoe UI.
QString uiFontFamily();
// Font of the given pixel height (negative values are not used here).
QFont uiFont(int pixelSize, bool bold = false);
// Arial's stand-in at the given pixel height, for the big texts of the main window and the console.
QFont arial(int pixelSize, bool bold = false);
// Width in pixels of a text drawn in Segoe UI 11 point, the font the dialogs measure with.
int messTextBreite(const QString& text);

// The platform's plain message box (a few notices use it instead of the message dialog).
void ZeigeMeldung(QWidget* parent, const QString& text);

// Hourglass cursor for a long operation, restored however the operation ends.
class Sanduhr {
public:
    Sanduhr();
    ~Sanduhr();
    Sanduhr(const Sanduhr&) = delete;
    Sanduhr& operator=(const Sanduhr&) = delete;
};

// While it lives, the user's input to one window (clicks, keys, wheel, its close box) is dropped;
// painting, timers and other windows go on. For a handler that waits with the event loop running:
// a click or Esc arriving meanwhile would otherwise run in the middle of it.
class EingabeSperre {
public:
    explicit EingabeSperre(QWidget* fenster);
    ~EingabeSperre();
    EingabeSperre(const EingabeSperre&) = delete;
    EingabeSperre& operator=(const EingabeSperre&) = delete;

private:
    std::unique_ptr<QObject> m_filter;
};

// A push button with its component name, caption and geometry.
QPushButton* knopf(QWidget* parent, const char* name, const QString& caption, QRect geometry);

// A menu item with its component name, caption and shortcut.
QAction* menuEintrag(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key = {});

// Input fields and grids in the tool-tip colour, as the windows show them.
void tooltipHintergrund(QWidget* w);

// Sunken panel with the program's icon, as in all three dialogs.
QFrame* makeDialogPanel(QWidget* parent, QRect geometry);
