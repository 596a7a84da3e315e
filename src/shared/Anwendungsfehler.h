#pragma once
// The program's general error message: what a handler could not finish reaches the user here.
#include <QApplication>
#include <QString>
#include <QWidget>
#include <exception>

void ZeigeAnwendungsfehler(QWidget* parent, const QString& text);

// Runs a handler; an error ends it and is shown as the general error message. False on error.
template <class F>
bool abgesichert(QWidget* parent, F&& handler)
{
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        ZeigeAnwendungsfehler(parent, QString::fromUtf8(e.what()));
    }
    return false;
}

// Application object that shows what escapes an event handler instead of ending the program.
class TApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};
