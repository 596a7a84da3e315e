// What earlier runs of the installation's database server left behind: a log grown large is put
// aside, and the mark of a supervisor that was killed makes the next start repair. The real script
// and supervisor run on an installation folder of the test's own.
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <csignal>

#include "Aufsicht.h"
#include "Serverstart.h"

namespace {

// A log grown past 1 MiB is put aside as server.out.1 by the next supervisor, which writes a new one.
TEST_F(Serverstart, AGrownLogIsPutAsideByTheNextLauncher)
{
    const QByteArray alt = QByteArray(1100 * 1024, 'x') + "\nletzte alte Zeile\n";
    {
        QFile log(root() + QStringLiteral("/server.out"));
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        ASSERT_EQ(log.write(alt), alt.size());
    }
    langsameReparatur(0);
    absturz();
    skript({QStringLiteral("start"), root()});
    EXPECT_EQ(reparaturen(), reparaturVonQuendal());
    // (The ended supervisor adds its word on the killed server to the old log.)
    const QByteArray beiseite = lies(root() + QStringLiteral("/server.out.1"));
    EXPECT_TRUE(beiseite.startsWith(alt)) << beiseite.size() << " bytes, ending in " << beiseite.right(60).toStdString();
    const QByteArray neu = ausgabe();
    EXPECT_LT(neu.size(), 64 * 1024);
    EXPECT_TRUE(neu.contains(("checking " + datenbank(QStringLiteral("quendal.gdb"))).toUtf8())) << neu.toStdString();
}

// A supervisor killed takes its server or its repair with it, and what it wrote last (serving,
// repairing) stays as the mark of an end without a stop: the next start, as the programs start it,
// repairs the databases and starts the server.
TEST_F(Serverstart, ASupervisorKilledLeavesItsMarkAndTheNextStartRepairs)
{
    const struct {
        const char* fall;
        bool inDerReparatur;
    } faelle[] = {{"while its server serves", false}, {"during its repair", true}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        QProcess start;
        if (f.inDerReparatur) {
            langsameReparatur(3);
            absturz();
            skriptStarten(start, {QStringLiteral("start"), root()});
            ASSERT_TRUE(warte([&] { return !reparaturen().isEmpty(); }, 10000)) << "no repair began";
        } else {
            skript({QStringLiteral("start"), root()});
            langsameReparatur(0);
        }
        const pid_t aufseher = aufsicht::halter(QFile::encodeName(root()).toStdString());
        ASSERT_GT(aufseher, 0);
        ASSERT_EQ(::kill(aufseher, SIGKILL), 0);
        EXPECT_TRUE(warte([&] { return serverProzesse() == 0 && !DatenbankServerLaeuft(root()); }, 10000))
            << "the server outlived its supervisor";
        if (f.inDerReparatur) {
            ASSERT_TRUE(start.waitForFinished(30000));
            EXPECT_NE(start.exitCode(), 0) << start.readAll().toStdString();
        }

        langsameReparatur(0);
        DatenbankServerStarten(root());
        EXPECT_TRUE(portOffen());
        EXPECT_EQ(reparaturen(), reparaturVonQuendal());
        EXPECT_EQ(serverProzesse(), 1);
    }
    skript({QStringLiteral("stop"), root()});
    EXPECT_EQ(serverProzesse(), 0);
}

} // namespace
