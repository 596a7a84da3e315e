#include "TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QTcpServer>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <stdexcept>

namespace {
QString sourceDir() { return QStringLiteral(QUENDAL_SOURCE_DIR); }
} // namespace

void setzeTestUmgebung()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    static QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
}

int freeLoopbackPort()
{
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("no free loopback port");
    return s.serverPort();
}

SkriptErgebnis skriptAufruf(const QString& script, const QStringList& args, const QByteArray& input, const QString& password)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The password goes in the environment: a command line is visible to every local user.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!password.isEmpty())
        env.insert(QStringLiteral("ISC_PASSWORD"), password);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("bash"), QStringList{sourceDir() + QLatin1Char('/') + script} + args);
    p.write(input);
    p.closeWriteChannel();
    const bool beendet = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit;
    return {beendet ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

QString runScript(const QString& script, const QStringList& args, const QByteArray& input, const QString& password)
{
    const SkriptErgebnis e = skriptAufruf(script, args, input, password);
    if (e.code != 0)
        throw std::runtime_error((script + " " + args.join(' ') + " failed:\n").toStdString() + e.ausgabe.toStdString());
    return e.ausgabe;
}

QString isqlListe(const QString& client, const QString& password, const QString& db, const QString& sql)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), client);
    env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    env.insert(QStringLiteral("ISC_PASSWORD"), password);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), db});
    p.write(("set list on;\n" + sql + ";\n").toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAll()).simplified();
}

TestInstallation& TestInstallation::instance()
{
    static TestInstallation inst;
    return inst;
}

TestInstallation::TestInstallation() : m_dir(std::make_unique<QTemporaryDir>())
{
    m_password = QString::number(QRandomGenerator::global()->generate64(), 36);
    const QString fbRoot = folder() + QStringLiteral("firebird");
    // A port taken between the probe and the server start is retried with another one.
    for (int attempt = 0;; ++attempt) {
        m_port = freeLoopbackPort();
        QDir(fbRoot).removeRecursively();
        runScript(QStringLiteral("scripts/fbserver.sh"), {QStringLiteral("init"), fbRoot, QString::number(m_port)}, {}, m_password);
        try {
            runScript(QStringLiteral("scripts/fbserver.sh"), {QStringLiteral("start"), fbRoot});
            break;
        } catch (...) {
            // A launcher that is slow rather than refused would otherwise outlive its deleted root.
            try {
                runScript(QStringLiteral("scripts/fbserver.sh"), {QStringLiteral("stop"), fbRoot});
            } catch (...) {
            }
            if (attempt == 4)
                throw;
        }
    }
    recreateDatabase();
    QFile ini(folder() + QStringLiteral("quendal.ini"));
    if (!ini.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write quendal.ini");
    ini.write(QStringLiteral("[Datenbank]\nBenutzer=SYSDBA\nPasswort=%1\n").arg(m_password).toUtf8());
    ini.close();
    ini.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    qputenv("QUENDAL_HOME", folder().toLocal8Bit());
    qputenv("FIREBIRD", (fbRoot + QStringLiteral("/client")).toLocal8Bit());
}

TestInstallation::~TestInstallation()
{
    try {
        runScript(QStringLiteral("scripts/fbserver.sh"), {QStringLiteral("stop"), folder() + QStringLiteral("firebird")});
    } catch (...) {
    }
}

QString TestInstallation::folder() const { return m_dir->path() + QLatin1Char('/'); }

QString TestInstallation::databaseFile() const { return folder() + QStringLiteral("quendal.gdb"); }

void TestInstallation::recreateDatabase() const
{
    QFile::remove(databaseFile());
    runScript(QStringLiteral("scripts/fbserver.sh"),
              {QStringLiteral("createdb"), folder() + QStringLiteral("firebird"), databaseFile()}, {}, m_password);
}

void TestInstallation::killServer() const
{
    QFile f(folder() + QStringLiteral("firebird/server.pid"));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("no server pid file");
    const pid_t pid = pid_t(f.readAll().trimmed().toLongLong());
    if (pid <= 0 || ::kill(pid, SIGKILL) != 0)
        throw std::runtime_error("cannot kill the server");
    // Gone once it is a zombie or reaped: its port is free again.
    auto lebt = [pid] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray st = stat.readAll();
        const qsizetype zu = st.lastIndexOf(')');
        return zu >= 0 && st.mid(zu + 2, 1) != "Z";
    };
    for (int i = 0; i < 200 && lebt(); ++i)
        QThread::msleep(25);
    // Its launcher leaves with it and frees the root's lock: a start after this is a new start.
    const QByteArray sperre = QFile::encodeName(folder() + QStringLiteral("firebird/server.lock"));
    for (int i = 0; i < 200; ++i) {
        const int fd = ::open(sperre.constData(), O_RDONLY | O_CLOEXEC);
        const bool frei = fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (fd >= 0)
            ::close(fd);
        if (frei)
            break;
        QThread::msleep(25);
    }
}

void TestInstallation::startServer() const
{
    runScript(QStringLiteral("scripts/fbserver.sh"), {QStringLiteral("start"), folder() + QStringLiteral("firebird")});
}

QString TestInstallation::tool(const QString& program, const QStringList& args, const QByteArray& input) const
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QStringList env = QProcess::systemEnvironment();
    env << QStringLiteral("FIREBIRD=") + folder() + QStringLiteral("firebird/client") << QStringLiteral("ISC_USER=SYSDBA")
        << QStringLiteral("ISC_PASSWORD=") + m_password;
    p.setEnvironment(env);
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    const bool fertig = p.waitForFinished(60000);
    const QByteArray out = p.readAll();
    if (!fertig || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error((program + QLatin1Char(' ') + args.join(QLatin1Char(' ')) + QStringLiteral(" failed: ")).toStdString() +
                                 out.toStdString());
    return QString::fromUtf8(out);
}

void TestInstallation::isql(const QString& script, const QString& dbFile) const
{
    // From a file: isql reads standard input one byte per system call.
    QTemporaryFile datei(QDir::tempPath() + QStringLiteral("/quendal-isql-XXXXXX.sql"));
    if (!datei.open())
        throw std::runtime_error("isql: no script file");
    datei.write(script.toUtf8());
    datei.write("\ncommit;\n");
    datei.close();
    isqlDatei(datei.fileName(), dbFile);
}

void TestInstallation::isqlDatei(const QString& pfad, const QString& dbFile) const
{
    const QString out =
        tool(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-i"), pfad, dbFile.isEmpty() ? databaseFile() : dbFile});
    if (out.contains(QLatin1String("Statement failed")) || out.contains(QLatin1String("SQLSTATE")))
        throw std::runtime_error("isql failed: " + out.toStdString());
}

QString TestInstallation::dbScript(const QString& dbFile)
{
    QFile f(sourceDir() + QStringLiteral("/db/") + dbFile);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read db/" + dbFile).toStdString());
    return QString::fromUtf8(f.readAll());
}

void TestInstallation::isqlFile(const QString& dbFile) const { isql(dbScript(dbFile)); }

AndereInstallation::AndereInstallation() : m_port(freeLoopbackPort())
{
    runScript(QStringLiteral("scripts/fbserver.sh"), {QStringLiteral("init"), serverRoot(), QString::number(m_port)}, {},
              QString::number(QRandomGenerator::global()->generate64(), 36));
}

AndereInstallation::~AndereInstallation()
{
    try {
        runScript(QStringLiteral("scripts/fbserver.sh"), {QStringLiteral("stop"), serverRoot()});
    } catch (...) {
    }
}

QString AndereInstallation::folder() const { return m_dir.path() + QLatin1Char('/'); }
