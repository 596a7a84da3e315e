// Quendal: the operator's program of the match day.
#include <QStyleFactory>

#include "Anwendungsfehler.h"
#include "Programmende.h"
#include "DMQuendal.h"
#include "FormQuendal.h"

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Quendal"));
    // The look the venue's operators know; without it the standard look stays.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(style);

    auto* form = new quendal::TFormQuendal;
    if (form->Beendet) {
        delete form;
        return 0;
    }
    TDMQuendal dm;
    // After the start-up has pointed the database client at the installation's configuration.
    ProgrammendeBeiSignal();
    form->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, form, [form](Qt::ApplicationState s) {
        // Only the main window's own loss of activation closes the connection, not a modal dialog.
        if (s == Qt::ApplicationInactive && !QApplication::activeModalWidget())
            abgesichert(form, [form] { form->FormDeactivate(); });
    });
    // Maximised already while the start-up asks its questions, so the list is laid out in full behind them.
    form->ZeigeMaximiert();
    const int rc = app.exec();
    return rc;
}
