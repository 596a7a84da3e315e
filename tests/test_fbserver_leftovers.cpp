// What earlier runs of the installation's database server left behind: a log grown large is put
// aside, and a stop marker left behind stops no later start. The real script and launcher run on an
// installation folder of the test's own.
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include "Serverstart.h"

namespace {

// A log grown past 1 MiB is put aside as server.out.1 by the next launcher, which writes a new one.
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
    // (The ended launcher's shell adds its word on the killed server to the old log.)
    const QByteArray beiseite = lies(root() + QStringLiteral("/server.out.1"));
    EXPECT_TRUE(beiseite.startsWith(alt)) << beiseite.size() << " bytes, ending in " << beiseite.right(60).toStdString();
    const QByteArray neu = ausgabe();
    EXPECT_LT(neu.size(), 64 * 1024);
    EXPECT_TRUE(neu.contains(("checking " + datenbank(QStringLiteral("quendal.gdb"))).toUtf8())) << neu.toStdString();
}

// A stop marker left behind by a stop that was cut off (as an older stop wrote it, empty, or naming
// a launcher that has ended) keeps no later start from starting: a launcher started as the programs
// start it repairs and starts the server.
TEST_F(Serverstart, AStopMarkerLeftBehindStopsNoLaterStart)
{
    QProcess beendet;
    beendet.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
    ASSERT_TRUE(beendet.waitForFinished());
    const QByteArray faelle[] = {"", "launcher " + beendet.readAll().trimmed() + "\n"};
    for (const QByteArray& marke : faelle) {
        SCOPED_TRACE(marke.toStdString());
        langsameReparatur(0);
        absturz();
        QFile f(root() + QStringLiteral("/server.nostart"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(marke);
        f.close();

        ASSERT_TRUE(QProcess::startDetached(root() + QStringLiteral("/firebird"), {}));
        ASSERT_TRUE(warte([&] { return portOffen(); }, 60000)) << lies(root() + QStringLiteral("/server.out")).toStdString();
        const QString db = datenbank(QStringLiteral("quendal.gdb"));
        EXPECT_EQ(reparaturen(), (QStringList{QStringLiteral("begin ") + db, QStringLiteral("end ") + db}));
        EXPECT_TRUE(warte([&] { return serverProzesse() == 1; }, 10000));
        EXPECT_FALSE(QFile::exists(root() + QStringLiteral("/server.nostart")));
    }
    skript({QStringLiteral("stop"), root()});
    EXPECT_EQ(serverProzesse(), 0);
}

} // namespace
