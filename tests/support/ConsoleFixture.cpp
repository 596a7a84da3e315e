/*
 * Prepares what the console's tests and benchmarks stand on: a sample database built once per
 * process, a data module, and a tick count that moves when a test moves it. einrichten goes first
 * and abbauen last; in between a test clears the tables with grundzustand, looks up a match with
 * Spiel::nummer and passes its ids to konsole or geoeffnet. Results are read back from the
 * scoreboard row with zeile, and from a listener's events with Ereignisse.
 */
#include "ConsoleFixture.h"

#include <atomic>

#include "Clock.h"
#include "DMQuendal.h"
#include "TestDatabase.h"
#include "Xml.h"

namespace konsole {

namespace {

// Atomic, so a test can step it while another thread reads it. abbauen does not reset it: the
// value carries over to the next einrichten.
std::atomic<uint32_t> g_jetzt{100000};
TDMQuendal* g_dm = nullptr;

// The terminator is switched to ^ because the procedure's body holds a semicolon, which would
// otherwise end the statement early.
const char* kMarke = R"(
set term ^ ;
create procedure MARKE as begin post_event 'Marke'; end^
set term ; ^
commit;
)";

} // namespace

void datenbank(const QString& skript)
{
    static bool fertig = false;
    if (fertig)
        return;
    auto& inst = TestInstallation::instance();
    // The order counts: skript comes last, so it can build on the sample's tables.
    inst.isqlFile(QStringLiteral("sample.sql"));
    inst.isql(QString::fromUtf8(kMarke));
    if (!skript.isEmpty())
        inst.isql(skript);
    fertig = true;
}

void einrichten(const QString& skript)
{
    datenbank(skript);
    // zeile looks for FLAECHE '0', so the two must stay the same.
    Spielflaeche = QStringLiteral("0");
    g_dm = new TDMQuendal();
    platform::setTickSource([] { return g_jetzt.load(); });
}

void abbauen()
{
    platform::setTickSource({});
    delete g_dm;
    // Null again, so that a second abbauen deletes nothing.
    g_dm = nullptr;
}

// Unsigned, so it wraps: at 4294967290, weiter(10) gives 4.
void weiter(uint32_t ms) { g_jetzt += ms; }
uint32_t jetzt() { return g_jetzt.load(); }
void setzeJetzt(uint32_t tick) { g_jetzt = tick; }

Spiel Spiel::nummer(TestConnection& db, int reihenfolge)
{
    const QStringList r = db.rows("select WETTBEWERB_ID, SPIEL_ID, MANNSCHAFT1_ID, MANNSCHAFT2_ID from SPIELE where REIHENFOLGE = :n",
                                  {{"n", QString::number(reihenfolge)}});
    // Without such a match value(0) is an empty string, and all four fields come out empty.
    const QStringList f = r.value(0).split('|');
    return {f.value(0), f.value(1), f.value(2), f.value(3)};
}

void grundzustand(TestConnection& db)
{
    db.exec("delete from KARTEVERGEBEN");
    db.exec("delete from VIERMETER");
    db.exec("delete from ANZEIGETORE");
    db.exec("update SPIELE set GESPIELT = 'N', TORE1 = '', TORE2 = '', HALBZEITTORE1 = null, HALBZEITTORE2 = null, "
            "SPIELENDE = null, ART = 'n', SPIELNAME = 'Vorrunde Spiel ' || REIHENFOLGE");
    db.exec("update OPTIONEN set GEDREHT1 = 0, BLITZTABELLE = '0', PROTOKOLLTORE = '0', SPIELENDETONBLOB = null");
    db.exec("update QUENDAL set LIVEUPLOAD = '0', APILINK = ''");
}

void setzeSpielendeTon(TestConnection& db, const QByteArray& ton)
{
    TIBTransaction tr(&db.db);
    TIBQuery q(&db.db, &tr, QStringLiteral("update OPTIONEN set SPIELENDETONBLOB = :Ton"));
    // No sound is stored as null, the state grundzustand leaves, not as an empty blob.
    if (ton.isEmpty())
        q.SetParamNull(QStringLiteral("Ton"));
    else
        q.SetParamBytes(QStringLiteral("Ton"), ton);
    q.write();
}

std::unique_ptr<TFormSpielen> konsole(TestConnection& db, const QString& wettbewerb, const QString& spiel, QWidget* parent)
{
    const QStringList f = db.rows("select coalesce(TORE1, ''), coalesce(TORE2, ''), coalesce(GESPIELT, '') from SPIELE where SPIEL_ID = :s",
                                  {{"s", spiel}})
                              .value(0)
                              .split('|');
    auto k = std::make_unique<TFormSpielen>(parent);
    // FormSpielen merely points at the console. The caller owns it through the returned pointer,
    // and FormSpielen dangles once that is gone.
    FormSpielen = k.get();
    k->Wettbew = wettbewerb;
    k->Spiel = spiel;
    k->Tore1Alt = f.value(0);
    k->Tore2Alt = f.value(1);
    // A null, read as an empty string, and the 'N' of grundzustand both count as not played.
    k->Bereitsgespielt = f.value(2) == QLatin1String("j") || f.value(2) == QLatin1String("J");
    return k;
}

std::unique_ptr<TFormSpielen> geoeffnet(TestConnection& db, const QString& wettbewerb, const QString& spiel, QWidget* parent)
{
    auto k = konsole(db, wettbewerb, spiel, parent);
    // Comes after the ids and old goals are set, since the opening works from them.
    k->FormActivate();
    return k;
}

QString zeile(TestConnection& db)
{
    const QStringList r = db.rows("select MINUTEN || ':' || SEKUNDEN, HALBZEIT, NAMELANGLINKS, NAMEKURZLINKS, "
                                  "NAMELANGRECHTS, NAMEKURZRECHTS, TORELINKS, TORERECHTS, MANNSCHAFTLINKS, "
                                  "MANNSCHAFTRECHTS, AUSBLENDEN, SPIELNAME, SPIEL_ID from ANZEIGETORE where FLAECHE = '0'");
    return r.size() == 1 ? r.first() : QStringLiteral("%1 rows").arg(r.size());
}

QString zeilenId(TestConnection& db) { return db.scalar("select max(ANZEIGETORE_ID) from ANZEIGETORE"); }

Ereignisse::Ereignisse(const QStringList& namen) : m_listener(namen + QStringList{QStringLiteral("Marke")}) {}

QStringList Ereignisse::neue(TestConnection& db)
{
    db.proc("MARKE");
    QStringList alle;
    // The listener's list grows over all calls, so one more than already seen is asked for. The
    // size check keeps the previous batch's marker, still last in the list, from ending the wait
    // at once.
    QElapsedTimer t;
    t.start();
    do
        alle = m_listener.waitFor(int(std::max<qsizetype>(alle.size(), m_gesehen)) + 1, 3000);
    while ((alle.size() <= m_gesehen || alle.last() != "Marke") && t.elapsed() < 10000);
    // Skips what was seen and drops the closing marker. With Tor1, StopZeit1, Marke on the first
    // call, mid(0, 2) gives two events and m_gesehen becomes 3; if just Marke follows, mid(3, 0)
    // is empty.
    const QStringList neu = alle.mid(m_gesehen, alle.size() - m_gesehen - 1);
    m_gesehen = int(alle.size());
    return neu;
}

void liveUpload(TestConnection& db, const LiveApi& api, const QString& modus)
{
    api.eintragen(db);
    db.exec("update QUENDAL set LIVEUPLOAD = :m", {{"m", modus}});
}

QMap<QString, QMap<QString, QString>> liveSpiele(const QByteArray& body)
{
    QMap<QString, QMap<QString, QString>> r;
    QStringList fehler;
    const xml::Document doc = xml::Document::parse(body, &fehler);
    // An unreadable document gives the same empty map as one without matches.
    if (doc.isNull())
        return r;
    for (const xml::Node& kopf : doc.root().elements()) {
        if (kopf.name() != QLatin1String("Spiele"))
            continue;
        for (const xml::Node& spiel : kopf.elements()) {
            QMap<QString, QString> felder;
            for (const xml::Node& f : spiel.elements())
                felder.insert(f.name(), f.text());
            // A repeated order number replaces the earlier match; a match without one lands under
            // the empty key.
            r.insert(felder.value(QStringLiteral("Reihenfolge")), felder);
        }
    }
    return r;
}

} // namespace konsole
