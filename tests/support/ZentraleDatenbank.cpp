/*
 * Sets up a second database beside the local one of the test installation and offers helpers to
 * fill, read and empty it, with free functions that clear or count the local competition tables.
 * The constructor creates the database file, writes the settings that point to it and installs the
 * connect hook, so callers of instance() find all of that done. One table list drives the
 * clearing, the counting and the expected empty result.
 */
#include "ZentraleDatenbank.h"

#include <QFile>
#include <QSettings>

#include "TestConnection.h"
#include "TestDatabase.h"

namespace {

// Also the order of deletion and of the lines in both result lists, so a table added here reaches
// all three functions.
const char* const kWettbewerbsTabellen[] = {
    "WETTBEWERB",       "AUSTRAGUNGSORTE",        "VEREINE",         "MANNSCHAFTEN",
    "PERSON",           "MANNSCHAFT_PERSON",      "SPIELE",          "SPIELTAGE",
    "WETTBEWERB_SPIELLEITER", "SPIELLEITER_SPIELTAGE", "QUENDAL_SPIELLEITER", "QUENDAL",
};

} // namespace

TestZentrale& TestZentrale::instance()
{
    // Built on the first call, so a test program that never asks for it creates no database.
    static TestZentrale z;
    return z;
}

TestZentrale::TestZentrale()
{
    auto& inst = TestInstallation::instance();
    QFile::remove(datei());
    runScript(QStringLiteral("scripts/central.sh"),
              {QStringLiteral("createdb"), inst.folder() + QStringLiteral("firebird"), datei()}, {}, inst.password());
    QSettings s(inst.folder() + QStringLiteral("quendal.ini"), QSettings::IniFormat);
    s.setValue(QStringLiteral("Zentral/Host"), QStringLiteral("127.0.0.1"));
    s.setValue(QStringLiteral("Zentral/Pfad"), datei());
    s.setValue(QStringLiteral("Zentral/Benutzer"), QStringLiteral("SYSDBA"));
    s.setValue(QStringLiteral("Zentral/Passwort"), inst.password());
    s.setValue(QStringLiteral("Internet/StandardZiel"), QStringLiteral("www.kelbrand-velmar.de"));
    s.setValue(QStringLiteral("Internet/ErreichbarkeitsHost"), QStringLiteral("127.0.0.1"));
    s.setValue(QStringLiteral("Internet/SchemaServer"), QString());
    // Writes the values to the file now, not only when s is destroyed.
    s.sync();
    const QString schema = inst.folder() + QStringLiteral("velmarwettbewerb.xsd");
    // QFile::copy does not overwrite, so an older schema left in the folder would otherwise stay
    // in use.
    QFile::remove(schema);
    QFile::copy(QStringLiteral(QUENDAL_SOURCE_DIR "/src/exchange/velmarwettbewerb.xsd"), schema);
    // The hook keeps this, which stays valid because the one object is static and owns db.
    db.BeforeConnect = [this](TIBDatabase* d) {
        d->DatabaseName = QStringLiteral("127.0.0.1:") + datei();
        d->UserName = QStringLiteral("SYSDBA");
        d->Password = TestInstallation::instance().password();
    };
}

QString TestZentrale::datei() const { return TestInstallation::instance().folder() + QStringLiteral("VELMAREXTERN.GDB"); }

QByteArray TestZentrale::blob(const QString& sql, const Params& params)
{
    TIBTransaction tr(&db);
    TIBQuery q(&db, &tr, sql);
    q.reread(params);
    // Reads the first column under whatever name the query gives it, so the caller needs no fixed
    // alias.
    const QByteArray v = q.FieldBytes(q.FieldNames().value(0));
    tr.Commit();
    return v;
}

void TestZentrale::leeren()
{
    exec(QStringLiteral("delete from WETTBEWERBEXTERN"));
    const QString version = QStringLiteral(QUENDAL_FILE_VERSION_TEXT);
    exec(QStringLiteral("delete from SOFTWAREVERSION"));
    exec(QStringLiteral("insert into SOFTWAREVERSION (APPLICATION, VERSION, DATENBANK) values ('quendal', :v, :d)"),
         {{QStringLiteral("v"), version}, {QStringLiteral("d"), version.section(QLatin1Char('.'), 0, 2)}});
}

void TestZentrale::anbieten(const QString& code, const QString& name, const QByteArray& xml, const QString& art,
                            const QString& abgelaufen, const QString& apiLink)
{
    TIBTransaction tr(&db);
    TIBQuery q(&db, &tr,
               QStringLiteral("insert into WETTBEWERBEXTERN (TOKEN, ART, WETTBEWERBSNAME, APILINK, XMLDATEI, TOKENABGELAUFEN) "
                              "values (:t, :a, :n, :l, :x, :g)"));
    q.SetParam(QStringLiteral("t"), code);
    q.SetParam(QStringLiteral("a"), art);
    q.SetParam(QStringLiteral("n"), name);
    q.SetParam(QStringLiteral("l"), apiLink);
    // Tests for null, not for empty: an empty but non-null array is passed on as bytes, so a test
    // can offer a missing file and an empty one.
    if (xml.isNull())
        q.SetParamNull(QStringLiteral("x"));
    else
        q.SetParamBytes(QStringLiteral("x"), xml);
    if (abgelaufen.isNull())
        q.SetParamNull(QStringLiteral("g"));
    else
        q.SetParam(QStringLiteral("g"), abgelaufen);
    q.ExecSQL();
    tr.Commit();
}

void leereLokaleWettbewerbsdaten()
{
    TestConnection c;
    for (const char* t : kWettbewerbsTabellen)
        c.exec(QStringLiteral("delete from ") + QString::fromLatin1(t));
    c.db.Close();
}

QStringList leereZeilen()
{
    QStringList out;
    for (const char* t : kWettbewerbsTabellen)
        out << QString::fromLatin1(t) + QStringLiteral("=0");
    return out;
}

QStringList lokaleZeilen()
{
    TestConnection c;
    QStringList out;
    // Gives lines such as SPIELE=0, in the form and order of leereZeilen(), so that a test can
    // compare the two lists as a whole.
    for (const char* t : kWettbewerbsTabellen)
        out << QString::fromLatin1(t) + QLatin1Char('=') + c.scalar(QStringLiteral("select count(*) from ") + QString::fromLatin1(t));
    c.db.Close();
    return out;
}
