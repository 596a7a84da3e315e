// Sorvane: the spectators' scoreboard on the second screen.
#include <QStringList>

#include "Anwendungsfehler.h"
#include "Programmende.h"
#include "DMSorvane.h"
#include "FormSorvane.h"

int main(int argc, char** argv)
{
    // Taken before the application object strips the arguments it knows itself: any argument counts.
    QStringList argumente;
    for (int i = 1; i < argc; ++i)
        argumente << QString::fromLocal8Bit(argv[i]);

    TApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Sorvane"));

    sorvane::TFormSorvane form(argumente);
    TDMSorvane dm;
    // After the start-up has pointed the database client at the installation's configuration.
    ProgrammendeBeiSignal();
    form.show();
    return app.exec();
}
