// The installation's database server after a crash: its supervisor repairs only the installation's own
// databases (not another program's file beside them, nor one reached through a symbolic link or a
// second hard link), and what the repair would not take cannot be named for it. The scripts know the
// installation's own server, not one a stale pid file names, and take no other folder for its root;
// init takes back only what it made, inits of one root take turns, and one cut off is made whole by
// the next; every command refuses a name with a control character.
// The real script and supervisor run on an installation folder of the test's own.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QThread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <utility>
#include <vector>
#include <unistd.h>

#include "Serverstart.h"
#include "VollerLauscher.h"

namespace {

// Who logs in as SYSDBA with PASSWORT at the server of a further root WURZEL (started for it and
// stopped again), as isql answers from its security database.
QString anmeldung(const QString& wurzel, const QString& passwort)
{
    const WeitererServer server(wurzel);
    runScript(QStringLiteral("scripts/fbserver.sh"), {QStringLiteral("start"), wurzel}, {}, passwort);
    const QString antwort = isqlListe(wurzel + QStringLiteral("/client"), passwort, wurzel + QStringLiteral("/security3.fdb"),
                                      QStringLiteral("select current_user from rdb$database"));
    runScript(QStringLiteral("scripts/fbserver.sh"), {QStringLiteral("stop"), wurzel}, {}, passwort);
    return antwort;
}

TEST_F(Serverstart, TheRepairAfterACrashChecksOnlyTheInstallationsOwnDatabases)
{
    // The try-out central database the setup made and named; another program's database and a
    // plain file with a database's name beside them.
    const QString probe = datenbank(QStringLiteral("VELMAREXTERN.GDB"));
    skript({QStringLiteral("createdb"), root(), probe}, QStringLiteral("scripts/central.sh"));
    skript({QStringLiteral("owndb"), root(), probe});
    const QString fremd = datenbank(QStringLiteral("other.gdb"));
    skript({QStringLiteral("createdb"), root(), fremd});
    const QString notiz = datenbank(QStringLiteral("notiz.fdb"));
    QFile n(notiz);
    ASSERT_TRUE(n.open(QIODevice::WriteOnly));
    n.write("keine Datenbank\n");
    n.close();
    const Stand fremdVorher = stand(fremd), notizVorher = stand(notiz);
    langsameReparatur(0);

    // Stopped and started again: nothing to repair, unless the server ignored SIGTERM (Firebird does
    // now and then) and the stop had to kill it, which counts as a crash.
    const QString gestoppt = skript({QStringLiteral("stop"), root()});
    skript({QStringLiteral("start"), root()});
    if (!gestoppt.contains(QStringLiteral("did not end within"))) {
        EXPECT_EQ(reparaturen(), QStringList()) << "a clean stop was taken for a crash";
    }
    langsameReparatur(0);

    absturz();
    skript({QStringLiteral("start"), root()});
    QStringList erwartet{QStringLiteral("begin ") + probe, QStringLiteral("end ") + probe,
                         QStringLiteral("begin ") + datenbank(QStringLiteral("quendal.gdb")),
                         QStringLiteral("end ") + datenbank(QStringLiteral("quendal.gdb"))};
    QStringList gesehen = reparaturen();
    gesehen.sort();
    erwartet.sort();
    EXPECT_EQ(gesehen, erwartet);
    EXPECT_TRUE(stand(fremd) == fremdVorher) << "another program's database was touched";
    EXPECT_TRUE(stand(notiz) == notizVorher);
    const QByteArray ausgabe = lies(root() + QStringLiteral("/server.out"));
    EXPECT_TRUE(ausgabe.contains(("checking " + datenbank(QStringLiteral("quendal.gdb"))).toUtf8())) << ausgabe.toStdString();
    EXPECT_FALSE(ausgabe.contains("other.gdb")) << ausgabe.toStdString();
    EXPECT_FALSE(ausgabe.contains("notiz.fdb")) << ausgabe.toStdString();
    EXPECT_EQ(serverProzesse(), 1);

    // Only databases of the installation folder can be named.
    EXPECT_THROW(skript({QStringLiteral("owndb"), root(), m_dir.filePath(QStringLiteral("anderswo.gdb"))}), std::runtime_error);
}

// What the repair would not take is not named for it: owndb refuses it, and the list stays as it was.
TEST_F(Serverstart, OwndbRefusesWhatTheRepairWouldNotTake)
{
    QDir().mkpath(m_dir.filePath(QStringLiteral("anderswo")));
    const QString draussen = m_dir.filePath(QStringLiteral("anderswo/kasse.fdb"));
    skript({QStringLiteral("createdb"), root(), draussen});
    ASSERT_TRUE(QFile::link(draussen, datenbank(QStringLiteral("kasse.gdb"))));
    ASSERT_TRUE(QFile::link(datenbank(QStringLiteral("quendal.gdb")), datenbank(QStringLiteral("verweis.gdb"))));
    ASSERT_TRUE(QDir().mkpath(datenbank(QStringLiteral("ordner.gdb"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(datenbank(QStringLiteral("rohr.gdb"))).constData(), 0600), 0);
    // Second names of one file: the other program's (ln), and a file of the folder that a copy of
    // the installation made with cp -al shares.
    ASSERT_EQ(::link(QFile::encodeName(draussen).constData(), QFile::encodeName(datenbank(QStringLiteral("hart.gdb"))).constData()), 0);
    {
        QFile f(datenbank(QStringLiteral("geteilt.gdb")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Datei\n");
    }
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("kopie"))));
    ASSERT_EQ(::link(QFile::encodeName(datenbank(QStringLiteral("geteilt.gdb"))).constData(),
                     QFile::encodeName(m_dir.filePath(QStringLiteral("kopie/geteilt.gdb"))).constData()),
              0);
    // Files that exist under these names, and the other program's file a line break would name.
    for (const QString& name : {QStringLiteral("x\nfremd.fdb"), QStringLiteral("fremd.fdb"), QStringLiteral("tab\tname.gdb"),
                                QStringLiteral("glocke\a.gdb")}) {
        QFile f(datenbank(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Datei\n");
    }
    const QByteArray liste = lies(root() + QStringLiteral("/databases"));

    const struct {
        const char* fall;
        QString datei;
    } faelle[] = {
        {"symbolic link out of the folder", datenbank(QStringLiteral("kasse.gdb"))},
        {"symbolic link within the folder", datenbank(QStringLiteral("verweis.gdb"))},
        {"second hard link of a file out of the folder", datenbank(QStringLiteral("hart.gdb"))},
        {"file with a second hard link in a copy of the folder", datenbank(QStringLiteral("geteilt.gdb"))},
        {"folder", datenbank(QStringLiteral("ordner.gdb"))},
        {"folder, with a slash at the end", datenbank(QStringLiteral("ordner.gdb/"))},
        {"named pipe", datenbank(QStringLiteral("rohr.gdb"))},
        {"no file", datenbank(QStringLiteral("fehlt.gdb"))},
        {"line break", datenbank(QStringLiteral("x\nfremd.fdb"))},
        {"line break at the end", datenbank(QStringLiteral("fremd.fdb\n"))},
        {"tab", datenbank(QStringLiteral("tab\tname.gdb"))},
        {"other control character", datenbank(QStringLiteral("glocke\a.gdb"))},
        {"out of the folder", m_dir.filePath(QStringLiteral("anderswo/kasse.fdb"))},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        const SkriptErgebnis e = aufruf({QStringLiteral("owndb"), root(), f.datei});
        EXPECT_EQ(e.code, 2) << e.ausgabe.toStdString();
        EXPECT_TRUE(e.ausgabe.startsWith(QStringLiteral("owndb: "))) << e.ausgabe.toStdString();
        EXPECT_EQ(lies(root() + QStringLiteral("/databases")), liste);
    }
    // A regular file of the folder is named, once; the temporary link of an upgradedb (one cut off
    // left it) is no second name.
    const QString probe = datenbank(QStringLiteral("probe.gdb"));
    skript({QStringLiteral("createdb"), root(), probe});
    ASSERT_TRUE(QDir().mkpath(root() + QStringLiteral("/tmp/upgradedb.abc123")));
    ASSERT_EQ(::link(QFile::encodeName(probe).constData(), QFile::encodeName(root() + QStringLiteral("/tmp/upgradedb.abc123/database.fdb")).constData()), 0);
    skript({QStringLiteral("owndb"), root(), probe});
    skript({QStringLiteral("owndb"), root(), probe});
    EXPECT_EQ(lies(root() + QStringLiteral("/databases")), liste + "probe.gdb\n");
}

// A symbolic link or a second hard link put in place of a named database later, or quendal.gdb kept
// elsewhere behind a symbolic link or sharing its file with a copy of the installation (cp -al): the
// repair after a crash does not take it; the file is not touched nor named. The temporary link of an
// upgradedb (for a name with ':') is the installation's own and does not count.
TEST_F(Serverstart, TheRepairFollowsNoLink)
{
    QDir().mkpath(m_dir.filePath(QStringLiteral("anderswo")));
    const QString kasse = datenbank(QStringLiteral("kasse.gdb"));
    skript({QStringLiteral("createdb"), root(), kasse});
    skript({QStringLiteral("owndb"), root(), kasse});
    const QString draussen = m_dir.filePath(QStringLiteral("anderswo/kasse.fdb"));
    skript({QStringLiteral("createdb"), root(), draussen});
    const QString quendal = datenbank(QStringLiteral("quendal.gdb"));
    auto hartVerweis = [](const QString& ziel, const QString& name) {
        return ::link(QFile::encodeName(ziel).constData(), QFile::encodeName(name).constData()) == 0;
    };
    // A crash and the next start: what the repair took, and what the supervisor wrote meanwhile.
    QByteArray log;
    auto nachAbsturz = [&] {
        langsameReparatur(0);
        const qsizetype bisher = ausgabe().size();
        absturz();
        skript({QStringLiteral("start"), root()});
        log = ausgabe().mid(bisher);
        return reparaturen();
    };

    // Symbolic links.
    ASSERT_TRUE(QFile::remove(kasse));
    ASSERT_TRUE(QFile::link(draussen, kasse));
    skript({QStringLiteral("stop"), root()});
    const QString verlegt = m_dir.filePath(QStringLiteral("anderswo/quendal.fdb"));
    ASSERT_TRUE(QFile::rename(quendal, verlegt));
    ASSERT_TRUE(QFile::link(verlegt, quendal));
    skript({QStringLiteral("start"), root()});
    Stand draussenVorher = stand(draussen), quendalVorher = stand(verlegt);
    EXPECT_EQ(nachAbsturz(), QStringList());
    EXPECT_TRUE(stand(draussen) == draussenVorher) << "the file behind the link was mended";
    EXPECT_TRUE(stand(verlegt) == quendalVorher) << "the file behind the link was mended";
    EXPECT_FALSE(log.contains("anderswo")) << log.toStdString();
    EXPECT_TRUE(log.contains((kasse + " is a symbolic link: not checked").toUtf8())) << log.toStdString();
    EXPECT_TRUE(log.contains((quendal + " is a symbolic link: not checked").toUtf8())) << log.toStdString();
    EXPECT_EQ(serverProzesse(), 1);

    // Second hard links: kasse.gdb another name of the other program's file, quendal.gdb back in
    // place but shared with a copy of the installation.
    skript({QStringLiteral("stop"), root()});
    ASSERT_TRUE(QFile::remove(kasse) && QFile::remove(quendal) && QFile::rename(verlegt, quendal));
    ASSERT_TRUE(hartVerweis(draussen, kasse));
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("kopie"))));
    const QString kopie = m_dir.filePath(QStringLiteral("kopie/quendal.gdb"));
    ASSERT_TRUE(hartVerweis(quendal, kopie));
    skript({QStringLiteral("start"), root()});
    draussenVorher = stand(draussen);
    quendalVorher = stand(quendal);
    EXPECT_EQ(nachAbsturz(), QStringList());
    EXPECT_TRUE(stand(draussen) == draussenVorher) << "the other program's file was mended";
    EXPECT_TRUE(stand(quendal) == quendalVorher) << "the copy's file was mended";
    EXPECT_TRUE(log.contains((kasse + " has another hard link: not checked").toUtf8())) << log.toStdString();
    EXPECT_TRUE(log.contains((quendal + " has another hard link: not checked").toUtf8())) << log.toStdString();
    EXPECT_EQ(serverProzesse(), 1);

    // The copy gone, an upgradedb's temporary link left behind: quendal.gdb is repaired again.
    ASSERT_TRUE(QFile::remove(kopie));
    ASSERT_TRUE(QDir().mkpath(root() + QStringLiteral("/tmp/upgradedb.abc123")));
    ASSERT_TRUE(hartVerweis(quendal, root() + QStringLiteral("/tmp/upgradedb.abc123/database.fdb")));
    EXPECT_EQ(nachAbsturz(), reparaturVonQuendal());
    EXPECT_FALSE(log.contains((quendal + " has another").toUtf8())) << log.toStdString();
    EXPECT_EQ(serverProzesse(), 1);
}

// A database file whose name holds ':' (which Firebird reads as the end of a server's name) is
// upgraded as the file it is.
TEST_F(Serverstart, UpgradedbTakesAFileWithAColonInItsName)
{
    const QString vorher = datenbank(QStringLiteral("alt.gdb"));
    skript({QStringLiteral("createdb"), root(), vorher});
    EXPECT_EQ(isql(vorher, QStringLiteral("drop index IX_SPIELE_WB_REIHE; commit")), QString());
    const QString datei = datenbank(QStringLiteral("saison:2024.gdb"));
    ASSERT_TRUE(QFile::rename(vorher, datei));

    const SkriptErgebnis e = aufruf({QStringLiteral("upgradedb"), root(), datei});
    EXPECT_EQ(e.code, 0) << e.ausgabe.toStdString();
    EXPECT_TRUE(e.ausgabe.contains(datei + QStringLiteral(": the match list's index IX_SPIELE_WB_REIHE is made"))) << e.ausgabe.toStdString();
    EXPECT_EQ(QDir(root() + QStringLiteral("/tmp")).entryList({QStringLiteral("upgradedb*")}, QDir::AllEntries | QDir::Hidden),
              QStringList());

    // The file itself has the index now (looked at under a name without ':').
    const QString nachher = datenbank(QStringLiteral("nachher.gdb"));
    ASSERT_TRUE(QFile::rename(datei, nachher));
    EXPECT_EQ(isql(nachher, QStringLiteral("select count(*) as N from RDB$INDICES where RDB$INDEX_NAME = 'IX_SPIELE_WB_REIHE'")),
              QStringLiteral("N 1"));
}

// A pid file left behind may name a number that another installation's server has taken since:
// that server is none of this installation's. It is not counted nor stopped, and this one starts
// (repairing first, as after any server that ended without stop).
TEST_F(Serverstart, AStalePidFileNamingAnotherInstallationsServerIsNotTakenForTheOwn)
{
    AndereInstallation andere;
    skript({QStringLiteral("start"), andere.serverRoot()});
    const QByteArray fremd = lies(andere.serverRoot() + QStringLiteral("/server.pid")).trimmed();
    const pid_t fremderServer = pid_t(fremd.toLongLong());
    ASSERT_GT(fremderServer, 0);
    skript({QStringLiteral("stop"), root()});
    {
        QFile pid(root() + QStringLiteral("/server.pid"));
        ASSERT_TRUE(pid.open(QIODevice::WriteOnly));
        pid.write(fremd + '\n');
    }

    EXPECT_FALSE(laeuftLautSkript());
    const SkriptErgebnis stop = aufruf({QStringLiteral("stop"), root()});
    EXPECT_EQ(stop.code, 0) << stop.ausgabe.toStdString();
    EXPECT_TRUE(prozessLebt(fremderServer)) << "the other installation's server was stopped";

    langsameReparatur(0);
    const SkriptErgebnis start = aufruf({QStringLiteral("start"), root()});
    EXPECT_EQ(start.code, 0) << start.ausgabe.toStdString();
    EXPECT_TRUE(portOffen());
    EXPECT_EQ(serverProzesse(), 1);
    EXPECT_EQ(reparaturen(), reparaturVonQuendal());
    EXPECT_EQ(serverPids(), QStringList{QString::fromLatin1(lies(root() + QStringLiteral("/server.pid")).trimmed())});
    skript({QStringLiteral("stop"), root()});
    EXPECT_EQ(serverProzesse(), 0);
    EXPECT_TRUE(prozessLebt(fremderServer)) << "the other installation's server was stopped";
}

// A folder that is no server root (the installation folder given for installation/firebird, or any
// other) is refused by every command that takes a root, naming the root meant where there is one;
// nothing is written into it, and the server runs on.
TEST_F(Serverstart, AFolderThatIsNoServerRootIsRefused)
{
    const QString anderer = m_dir.filePath(QStringLiteral("anderer"));
    ASSERT_TRUE(QDir().mkpath(anderer));
    {
        QFile f(anderer + QStringLiteral("/notiz.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keine Wurzel\n");
    }
    const QString allgemein = QStringLiteral(" (a root holds firebird.conf and security3.fdb");
    const struct {
        const char* fall;
        QString ordner;
        QString hinweis;
        bool auchInit; // init takes a folder that does not exist yet
    } ordner[] = {
        {"the installation folder", inst(), QStringLiteral("; did you mean %1?").arg(root()), true},
        {"another folder", anderer, allgemein, true},
        {"no folder", m_dir.filePath(QStringLiteral("fehlt")), allgemein, false},
    };
    const QString db = datenbank(QStringLiteral("quendal.gdb"));
    const QList<QStringList> befehle = {
        {QStringLiteral("start")},
        {QStringLiteral("stop")},
        {QStringLiteral("running")},
        {QStringLiteral("port"), QStringLiteral("3999")},
        {QStringLiteral("createdb"), datenbank(QStringLiteral("neu.gdb"))},
        {QStringLiteral("upgradedb"), db},
        {QStringLiteral("owndb"), db},
        {QStringLiteral("init"), QStringLiteral("3999")},
    };
    const auto eintraege = [](const QString& o) { return QDir(o).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); };
    for (const auto& o : ordner) {
        const QStringList vorher = eintraege(o.ordner);
        for (const QStringList& befehl : befehle) {
            if (befehl.first() == QStringLiteral("init") && !o.auchInit)
                continue;
            SCOPED_TRACE(std::string(o.fall) + ": " + befehl.first().toStdString());
            const SkriptErgebnis e = aufruf(QStringList{befehl.first(), o.ordner} + befehl.mid(1));
            EXPECT_EQ(e.code, 2) << e.ausgabe.toStdString();
            EXPECT_TRUE(e.ausgabe.startsWith(o.ordner + QStringLiteral(" is no database server root"))) << e.ausgabe.toStdString();
            EXPECT_TRUE(e.ausgabe.contains(o.hinweis)) << e.ausgabe.toStdString();
            EXPECT_EQ(eintraege(o.ordner), vorher);
        }
    }
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("fehlt"))));
    EXPECT_EQ(serverProzesse(), 1);
    EXPECT_TRUE(portOffen());

    // An empty folder is where init makes a root.
    const QString leer = m_dir.filePath(QStringLiteral("leer"));
    ASSERT_TRUE(QDir().mkpath(leer));
    const SkriptErgebnis init = aufruf({QStringLiteral("init"), leer, QString::number(freeLoopbackPort())});
    EXPECT_EQ(init.code, 0) << init.ausgabe.toStdString();
    EXPECT_TRUE(QFileInfo::exists(leer + QStringLiteral("/security3.fdb")));
    const SkriptErgebnis laeuft = aufruf({QStringLiteral("running"), leer});
    EXPECT_EQ(laeuft.code, 1) << laeuft.ausgabe.toStdString();
}

// init takes only a port number as the configurations carry it, and refuses a folder whose path the
// server's configuration cannot carry ('#' starts a comment, "$(" a macro that can send the server
// round in circles, ':' reads as a server's name), also where a symbolic link leads there, a name
// with a control character as it is given (a line break at its end would name another folder), and
// a symbolic link that leads nowhere (which it would take for new and remove); before it makes
// anything.
TEST_F(Serverstart, InitRefusesABadPortAndAPathTheConfigurationCannotCarry)
{
    const QString port = QString::number(freeLoopbackPort());
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("Halle 2: Nord"))));
    ASSERT_TRUE(QFile::link(m_dir.filePath(QStringLiteral("Halle 2: Nord")), m_dir.filePath(QStringLiteral("zur-halle"))));
    ASSERT_TRUE(QFile::link(m_dir.filePath(QStringLiteral("nirgends")), m_dir.filePath(QStringLiteral("ins-leere"))));
    const struct {
        const char* ordner;
        QString port;
    } faelle[] = {
        {"neu", QStringLiteral("abc")},   {"neu", QStringLiteral("0")},     {"neu", QStringLiteral("65536")},
        {"neu", QStringLiteral("")},      {"neu", QStringLiteral("043090")}, {"neu", QStringLiteral("99999999999999999999")},
        {"neu", QStringLiteral("+3051")}, {"neu", QStringLiteral(" 3051")}, {"a$(root)b", port},
        {"x$(y", port},                   {"x$(y)z", port},                 {"a$HOME$(id)b", port},
        {"a:b", port},                    {"a#b", port},                    {"zur-halle", port},
        {"zur-halle/neu", port},          {"x\n", port},                   {"x\t", port},
        {"ins-leere", port},
    };
    const auto eintraege = [](const QString& ordner) {
        return QDir(ordner).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).join(QLatin1Char('|')).toStdString();
    };
    const std::string vorher = eintraege(m_dir.path());
    for (const auto& f : faelle) {
        SCOPED_TRACE(std::string(f.ordner) + " " + f.port.toStdString());
        const SkriptErgebnis e = aufruf({QStringLiteral("init"), m_dir.filePath(QString::fromUtf8(f.ordner)), f.port});
        EXPECT_EQ(e.code, 2) << e.ausgabe.toStdString();
        EXPECT_FALSE(e.ausgabe.contains(QStringLiteral("expression"))) << e.ausgabe.toStdString();
        EXPECT_EQ(eintraege(m_dir.path()), vorher);
        EXPECT_EQ(eintraege(m_dir.filePath(QStringLiteral("Halle 2: Nord"))), "");
    }
}

// An init that fails takes back only what it made, decided on the folder the path names: "X/neu/.."
// is X, an existing folder, which keeps what was in it; a folder that init made goes. (isql fails
// here, as on a full disk.)
TEST_F(Serverstart, AFailedInitTakesBackOnlyWhatItMade)
{
    const QString vorhanden = m_dir.filePath(QStringLiteral("vorhanden"));
    const QString behalten = vorhanden + QStringLiteral("/tmp/behalten");
    ASSERT_TRUE(QDir().mkpath(vorhanden + QStringLiteral("/tmp")));
    {
        QFile f(behalten);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("vom Benutzer\n");
    }
    const QString voll = m_dir.filePath(QStringLiteral("voll"));
    ASSERT_TRUE(QDir().mkpath(voll));
    {
        QFile f(voll + QStringLiteral("/notiz.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keine Wurzel\n");
    }
    const Werkzeughuelle isql(QStringLiteral("isql-fb"), QStringLiteral("cat >/dev/null; echo 'I/O error: no space left' >&2; exit 1\n"));
    const QString port = QString::number(freeLoopbackPort());

    // An existing folder, named through one that is not there.
    SkriptErgebnis e = aufruf({QStringLiteral("init"), vorhanden + QStringLiteral("/neu/.."), port});
    EXPECT_NE(e.code, 0) << e.ausgabe.toStdString();
    EXPECT_EQ(lies(behalten), QByteArray("vom Benutzer\n"));
    EXPECT_FALSE(QFileInfo::exists(vorhanden + QStringLiteral("/neu")));
    EXPECT_FALSE(QFileInfo::exists(vorhanden + QStringLiteral("/firebird.conf")));
    EXPECT_FALSE(QFileInfo::exists(vorhanden + QStringLiteral("/security3.fdb")));

    // A folder with other files is no place for a root, however it is named.
    e = aufruf({QStringLiteral("init"), voll + QStringLiteral("/neu/.."), port});
    EXPECT_EQ(e.code, 2) << e.ausgabe.toStdString();
    EXPECT_EQ(QDir(voll).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("notiz.txt")});

    // A new folder goes again and its parent stays; new folders that init made above it go too, up to
    // the folder that was there.
    const QString neu = m_dir.filePath(QStringLiteral("eltern/neu"));
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("eltern"))));
    e = aufruf({QStringLiteral("init"), neu, port});
    EXPECT_NE(e.code, 0) << e.ausgabe.toStdString();
    EXPECT_FALSE(QFileInfo::exists(neu));
    EXPECT_TRUE(QFileInfo::exists(m_dir.filePath(QStringLiteral("eltern"))));
    e = aufruf({QStringLiteral("init"), m_dir.filePath(QStringLiteral("eltern/neu/mitte/wurzel")), port});
    EXPECT_NE(e.code, 0) << e.ausgabe.toStdString();
    EXPECT_EQ(QDir(m_dir.filePath(QStringLiteral("eltern"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(QLatin1Char('|')).toStdString(),
              "");
}

// Inits of one new root at the same moment (two setups, say) take turns: each succeeds, and the root
// is whole, with nothing left of their work in its tmp; neither takes away what the other made.
TEST_F(Serverstart, InitsOfOneNewRootAtOnceLeaveItWhole)
{
    const QString port = QString::number(freeLoopbackPort());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_PASSWORD"), m_passwort);
    for (int runde = 1; runde <= 4; ++runde) {
        SCOPED_TRACE(runde);
        const QString wurzel = m_dir.filePath(QStringLiteral("gleichzeitig-%1/firebird").arg(runde));
        QProcess inits[2];
        for (QProcess& p : inits) {
            p.setProcessEnvironment(env);
            skriptStarten(p, {QStringLiteral("init"), wurzel, port});
        }
        for (QProcess& p : inits) {
            ASSERT_TRUE(p.waitForFinished(120000)) << "an init did not end";
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
        }
        EXPECT_TRUE(QFileInfo::exists(wurzel + QStringLiteral("/firebird.conf")));
        EXPECT_TRUE(QFileInfo::exists(wurzel + QStringLiteral("/security3.fdb")));
        EXPECT_EQ(QDir(wurzel + QStringLiteral("/tmp")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
    // The root of the last round serves with the password.
    EXPECT_TRUE(anmeldung(m_dir.filePath(QStringLiteral("gleichzeitig-4/firebird")), m_passwort).contains(QStringLiteral("USER SYSDBA")));
}

// Every command takes its arguments as given: one with a line break (at its end, where $(...) would
// drop it and name the root) or another control character is refused, and nothing is done.
TEST_F(Serverstart, EveryCommandRefusesANameWithAControlCharacter)
{
    const QString db = datenbank(QStringLiteral("quendal.gdb"));
    const QList<QStringList> befehle = {
        {QStringLiteral("stop"), root() + QStringLiteral("\n")},
        {QStringLiteral("start"), root() + QStringLiteral("\n")},
        {QStringLiteral("running"), root() + QStringLiteral("\n")},
        {QStringLiteral("port"), root() + QStringLiteral("\n"), QString::number(freeLoopbackPort())},
        {QStringLiteral("init"), root() + QStringLiteral("\n"), QString::number(freeLoopbackPort())},
        {QStringLiteral("init"), datenbank(QStringLiteral("neu\n")), QString::number(freeLoopbackPort())},
        {QStringLiteral("createdb"), root(), datenbank(QStringLiteral("neu.gdb\n"))},
        {QStringLiteral("createdb"), root() + QStringLiteral("\t"), datenbank(QStringLiteral("neu.gdb"))},
        {QStringLiteral("upgradedb"), root() + QStringLiteral("\n"), db},
        {QStringLiteral("upgradedb"), root(), db + QStringLiteral("\n")},
        {QStringLiteral("owndb"), root() + QStringLiteral("\n"), db},
    };
    const auto eintraege = [](const QString& o) {
        return QDir(o).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).join(QLatin1Char('|')).toStdString();
    };
    const std::string installation = eintraege(inst()), wurzel = eintraege(root());
    const QByteArray konfiguration = lies(root() + QStringLiteral("/firebird.conf"));
    for (const QStringList& befehl : befehle) {
        SCOPED_TRACE(befehl.join(QLatin1Char(' ')).toStdString());
        const SkriptErgebnis e = aufruf(befehl);
        EXPECT_EQ(e.code, 2) << e.ausgabe.toStdString();
        EXPECT_TRUE(e.ausgabe.startsWith(befehl.first() + QStringLiteral(": the name "))) << e.ausgabe.toStdString();
        EXPECT_TRUE(e.ausgabe.contains(QStringLiteral("holds a line break or another control character"))) << e.ausgabe.toStdString();
        EXPECT_EQ(eintraege(inst()), installation);
        EXPECT_EQ(eintraege(root()), wurzel);
        EXPECT_TRUE(lies(root() + QStringLiteral("/firebird.conf")) == konfiguration) << "firebird.conf was written";
        EXPECT_TRUE(portOffen()) << "the server was stopped";
    }
    EXPECT_EQ(serverProzesse(), 1);
}

// An init cut off (a kill, a power cut) before SYSDBA was committed, or after but before the
// security database got its name, leaves no security database under that name: the next init makes
// it anew, and the server then takes the password.
TEST_F(Serverstart, AnInitCutOffIsMadeWholeByTheNext)
{
    const struct {
        const char* fall;
        const char* eingabe; // what of the init's script reaches isql before the kill
    } faelle[] = {
        {"before SYSDBA is committed", "head -n 1"},
        {"after SYSDBA is committed", "cat"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        const QString wurzel = m_dir.filePath(QStringLiteral("abbruch-%1").arg(QLatin1String(f.eingabe).left(3)));
        const QString port = QString::number(freeLoopbackPort());
        {
            // isql is run by the init's own shell: killing its parent cuts the init off, traps and all.
            const Werkzeughuelle isql(QStringLiteral("isql-fb"),
                                      QStringLiteral("%1 | \"$ECHT\" \"$@\"\nkill -KILL $PPID\nexit 1\n").arg(QLatin1String(f.eingabe)));
            const SkriptErgebnis e = aufruf({QStringLiteral("init"), wurzel, port});
            ASSERT_EQ(e.code, -1) << "the init was not cut off: " << e.ausgabe.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(wurzel + QStringLiteral("/security3.fdb")));

        const SkriptErgebnis init = aufruf({QStringLiteral("init"), wurzel, port});
        ASSERT_EQ(init.code, 0) << init.ausgabe.toStdString();
        EXPECT_EQ(QDir(wurzel + QStringLiteral("/tmp")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        EXPECT_TRUE(anmeldung(wurzel, m_passwort).contains(QStringLiteral("USER SYSDBA")));
    }
}

// The port probes of the scripts (port.sh): a listener whose queue is full holds a connect for
// minutes, so the probe gives up after a few seconds; a port counts as free only when nothing accepts
// and it can be bound (a program may hold it bound without listening).
TEST(Portprobe, GivesUpOnAFullQueueAndCountsABoundPortAsTaken)
{
    const auto offenFrei = [](int port) {
        QProcess p;
        p.start(QStringLiteral("bash"), {QStringLiteral("-c"),
                                          QStringLiteral(". '" QUENDAL_SOURCE_DIR "/scripts/port.sh'; port_open %1 && echo -n offen; port_free %1 && echo -n frei; true").arg(port)});
        p.waitForFinished(60000);
        return QString::fromLatin1(p.readAllStandardOutput());
    };
    const auto gebunden = [](bool lauschen, int rueckstau) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        if (lauschen) {
            EXPECT_EQ(::listen(fd, rueckstau), 0);
        }
        socklen_t n = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        return std::pair{fd, int(ntohs(a.sin_port))};
    };

    auto [lauscher, offen] = gebunden(true, 16);
    auto [nurGebunden, belegt] = gebunden(false, 0);
    const VollerLauscher voll;
    const int ueberlaufen = voll.port();
    const int frei = freeLoopbackPort();

    EXPECT_EQ(offenFrei(offen), QStringLiteral("offen")) << "listening";
    EXPECT_EQ(offenFrei(belegt), QString()) << "bound, not listening";
    EXPECT_EQ(offenFrei(frei), QStringLiteral("frei")) << "nothing there";
    QElapsedTimer uhr;
    uhr.start();
    EXPECT_EQ(offenFrei(ueberlaufen), QString()) << "full queue";
    EXPECT_LT(uhr.elapsed(), 20000);

    for (const int fd : {lauscher, nurGebunden})
        ::close(fd);
}

} // namespace
