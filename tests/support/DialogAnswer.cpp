/*
 * Handles modal dialogs from inside their own exec(): that call blocks the test, but its event
 * loop still fires timers, so each helper sets up a polling timer on qApp beforehand.
 * answerNextDialog hands the first visible modal widget to an action, and clickInNextDialog uses
 * it to press a button by name. installDialogGuard closes dialogs that stay open too long.
 */
#include "DialogAnswer.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

void answerNextDialog(std::function<void(QWidget*)> action, int timeoutMs)
{
    auto* timer = new QTimer(qApp);
    timer->setObjectName(QLatin1String(kWartendeAntwort));
    // Shared, because the lambda still needs it after this function has returned.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, action, timeoutMs] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w->isVisible()) {
            // Stopped before the action, which may run an event loop of its own where this timer
            // would fire again.
            timer->stop();
            timer->deleteLater();
            action(w);
        } else if (clock->elapsed() > timeoutMs) {
            // No dialog came in time: the wait ends without a test failure.
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

int wartendeAntworten()
{
    // The guard's timer has no object name and so is not counted.
    int n = 0;
    // A timer that has answered or given up is stopped at once and freed later.
    for (const QTimer* t : qApp->findChildren<QTimer*>(QLatin1String(kWartendeAntwort), Qt::FindDirectChildrenOnly))
        n += t->isActive() ? 1 : 0;
    return n;
}

void clickInNextDialog(const QString& buttonName, SeenDialog* seen, int timeoutMs)
{
    // seen is filled when the dialog appears, after this function has returned, so it must live
    // until then.
    answerNextDialog(
        [buttonName, seen](QWidget* w) {
            if (seen) {
                seen->caption = w->windowTitle();
                for (const char* n : {"LFehler", "LLoeschAbfrage"})
                    if (auto* l = w->findChild<QLabel*>(QString::fromLatin1(n)))
                        seen->text = l->text();
            }
            auto* b = w->findChild<QPushButton*>(buttonName);
            // Read before the click, which may close the dialog.
            if (seen && b)
                seen->button = b->text();
            if (b)
                b->click();
            else if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
        },
        timeoutMs);
}

void installDialogGuard(int maxSeconds)
{
    auto* timer = new QTimer(qApp);
    auto since = std::make_shared<QElapsedTimer>();
    // A QPointer turns null when its dialog is destroyed, so a new one at the same address is not
    // taken for it.
    auto last = std::make_shared<QPointer<QWidget>>();
    timer->setInterval(100);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        QWidget* w = QApplication::activeModalWidget();
        // Each change of the active dialog restarts the time, so a chain of short dialogs does not
        // add up.
        if (w != last->data()) {
            *last = w;
            since->restart();
            return;
        }
        if (w && since->elapsed() > maxSeconds * 1000) {
            ADD_FAILURE() << "modal dialog \"" << w->windowTitle().toStdString() << "\" was left open; closed by the guard";
            if (auto* d = qobject_cast<QDialog*>(w))
                d->done(0);
            else
                w->close();
            *last = nullptr;
        }
    });
    since->start();
    timer->start();
}
