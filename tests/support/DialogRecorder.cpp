/*
 * Polls every 5 ms for the active modal widget; the timer keeps firing inside the dialog's own
 * event loop, so dialogs get answered while the code that opened them is still blocked in exec().
 */
#include "DialogRecorder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

DialogRecorder::DialogRecorder()
{
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible())
            return;
        // With frageKnopf set but no such button in the dialog, nothing is recorded and the next
        // tick looks again.
        if (auto* frage = w->findChild<QLabel*>(QStringLiteral("LLoeschAbfrage")); frage && !frageKnopf.isEmpty()) {
            if (auto* knopf = w->findChild<QPushButton*>(frageKnopf)) {
                // The entry is taken before the click, since the click may close the dialog.
                seen.append({QStringLiteral("TFormLoeschAbfrage"), w->windowTitle(), frage->text(), knopf->text()});
                knopf->click();
            }
            return;
        }
        auto* text = w->findChild<QLabel*>(QStringLiteral("LFehler"));
        auto* button = w->findChild<QPushButton*>(QStringLiteral("BitBtnAbbrechen"));
        if (text && button) {
            seen.append({QStringLiteral("TFormFehler"), w->windowTitle(), text->text(), button->text()});
            button->click();
        } else if (auto* b = qobject_cast<QMessageBox*>(w)) {
            // A box without an OK button is ended with done(0), and its button text is recorded
            // empty.
            QAbstractButton* ok = b->button(QMessageBox::Ok);
            seen.append({QStringLiteral("QMessageBox"), b->windowTitle(), b->text(), ok ? ok->text() : QString()});
            if (ok)
                ok->click();
            else
                b->done(0);
        }
    });
    m_timer.start();
}

DialogRecorder::~DialogRecorder() { m_timer.stop(); }

QStringList DialogRecorder::summary() const
{
    QStringList out;
    for (const Seen& s : seen)
        out << s.caption + QStringLiteral(" | ") + s.text;
    return out;
}
