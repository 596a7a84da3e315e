#pragma once
// The central competition database for tests: a second database on the test installation's own
// server, made by scripts/central.sh, with quendal.ini's [Zentral] pointing at it, the reachability
// host on this machine, no schema address, and the shipped schema in the installation folder.
#include <QByteArray>
#include <QString>

#include "TestConnection.h"

// scalar(), rows(), exec() and proc() as on the local database.
class TestZentrale : public TestConnection {
public:
    // Created once per test binary; the rows are emptied by leeren().
    static TestZentrale& instance();

    QString datei() const;

    // Removes every offered competition; the version row is set to the program's own values.
    void leeren();
    // Offers a competition file under a code.
    void anbieten(const QString& code, const QString& name, const QByteArray& xml, const QString& art = QStringLiteral("Spieltag"),
                  const QString& abgelaufen = QStringLiteral("0"), const QString& apiLink = QString());
    QByteArray blob(const QString& sql, const Params& params = {});

private:
    TestZentrale();
};

// The competition tables of the local database emptied (master data stays).
void leereLokaleWettbewerbsdaten();
// "TABLE=rows" for every competition table of the local database.
QStringList lokaleZeilen();
// The same tables, each empty.
QStringList leereZeilen();
