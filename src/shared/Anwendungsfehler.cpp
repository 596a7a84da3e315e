/*
 * Shows exceptions that escape an event handler in a modal box, or only logs them once
 * ProgrammEndet() reports true.
 */
#include "Anwendungsfehler.h"

#include <QMessageBox>

#include "Programmende.h"

void ZeigeAnwendungsfehler(QWidget* parent, const QString& text)
{
    if (ProgrammEndet()) {
        qWarning("%s", qPrintable(text));
        return;
    }
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("Anwendungsfehler"));
    box.setTextFormat(Qt::PlainText); // error texts quote the database, files and servers
    box.exec();
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ZeigeAnwendungsfehler(nullptr, QString::fromUtf8(e.what()));
    }
    // Reached only after a std::exception was caught: the event counts as not handled. Other
    // exception types pass through.
    return false;
}
