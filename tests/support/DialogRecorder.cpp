#include "DialogRecorder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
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
        auto* text = w->findChild<QLabel*>(QStringLiteral("LFehler"));
        auto* button = w->findChild<QPushButton*>(QStringLiteral("BitBtnAbbrechen"));
        auto* frage = w->findChild<QLabel*>(QStringLiteral("LLoeschAbfrage"));
        if (frage && qobject_cast<QDialog*>(w)) {
            if (answers.isEmpty())
                return;
            seen.append({QStringLiteral("TFormLoeschAbfrage"), w->windowTitle(), frage->text()});
            const QString antwort = answers.takeFirst();
            if (auto* b = w->findChild<QPushButton*>(antwort))
                b->click();
            else
                qobject_cast<QDialog*>(w)->reject();
        } else if (text && button) {
            seen.append({QStringLiteral("TFormFehler"), w->windowTitle(), text->text()});
            button->click();
        } else if (auto* b = qobject_cast<QMessageBox*>(w)) {
            seen.append({QStringLiteral("QMessageBox"), b->windowTitle(), b->text()});
            if (QAbstractButton* ok = b->button(QMessageBox::Ok))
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
