// The competition file against a real database: the export's file and its schema, the round trip
// export - import - export, and the import's handling of every kind of file it may be given.
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "DMQuendal.h"
#include "Datei.h"
#include "DialogRecorder.h"
#include "FifoTrap.h"
#include "FormWettbewerbImport.h"
#include "TestConnection.h"
#include "TestDatabase.h"
#include "WettbewerbsDatei.h"
#include "Xml.h"
#include "ZentraleDatenbank.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

const QString kName = QStringLiteral("Kreispokal Radball 2026");
const QString kImportiert = QStringLiteral("Wettbewerb Importieren - Meldung | Turnier wurde erfolgreich importiert !");
const QString kKeineDatei = QStringLiteral("Wettbewerb Importieren - Meldung | Keine Wettbewerbsdatei");
const QString kKlasse =
    QStringLiteral("Wettbewerb Importieren - Meldung | Spielklasse ist NICHT in den Stammdaten vorhanden - Kein Import möglich!");

void schreibe(const QString& pfad, const QByteArray& inhalt)
{
    QFile f(pfad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(inhalt);
}

QByteArray probeDatei() { return lies(QStringLiteral(QUENDAL_SOURCE_DIR "/db/probewettbewerb.xml")); }

// Leaves of the tree as "path=text", elements with children as "path/", in document order.
void flach(const xml::Node& n, const QString& pfad, QStringList& out)
{
    const QString hier = pfad + QLatin1Char('/') + n.name();
    const QList<xml::Node> kinder = n.elements();
    if (kinder.isEmpty()) {
        out << hier + QLatin1Char('=') + n.text();
        return;
    }
    out << hier + QLatin1Char('/');
    for (const xml::Node& k : kinder)
        flach(k, hier, out);
}

QStringList flach(const QString& datei)
{
    QStringList out;
    const xml::Document d = xml::Document::load(datei);
    flach(d.root(), QString(), out);
    return out;
}

class Exchange : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TestZentrale::instance();
        dm = new TDMQuendal;
    }
    static void TearDownTestSuite()
    {
        delete dm;
        dm = nullptr;
    }
    void SetUp() override
    {
        dm->IBDBVelmar->Close();
        leereLokaleWettbewerbsdaten();
    }

    QStringList importiere(const QByteArray& inhalt, const QString& name = kName)
    {
        const QString pfad = dir.filePath(QStringLiteral("wettbewerb.xml"));
        schreibe(pfad, inhalt);
        DialogRecorder dialogs;
        TFormWettbewerbImport imp;
        imp.WettbewerbImport(pfad, name, true);
        return dialogs.summary();
    }
    void exportiere(const QString& pfad, const QString& verantwortlich = QString())
    {
        TFormWettbewerbImport e;
        e.Wettbewerb = c.scalar(QStringLiteral("select ID from WETTBEWERB"));
        e.Verantwortlich = verantwortlich;
        e.WettbewerbExport(pfad, false);
    }
    bool gueltig(const QString& pfad)
    {
        const auto schema = xml::Schema::load(QStringLiteral(QUENDAL_SOURCE_DIR "/src/exchange/velmarwettbewerb.xsd"));
        const auto r = schema->validate(xml::Document::load(pfad));
        if (!r.valid)
            ADD_FAILURE() << r.messages.join('\n').toStdString();
        return r.valid;
    }

    static TDMQuendal* dm;
    TestConnection c;
    QTemporaryDir dir;
};
TDMQuendal* Exchange::dm = nullptr;

TEST_F(Exchange, ExportWritesTheTreeInOrderAndItValidatesAgainstTheShippedSchema)
{
    TestInstallation::instance().isqlFile(QStringLiteral("sample.sql"));
    c.exec(QStringLiteral("update MANNSCHAFTEN set NAME = '  ' || NAME || ' ' where GESETZT = 1"));
    c.exec(QStringLiteral("update AUSTRAGUNGSORTE set HALLENNAME = ' ' || HALLENNAME || ' '"));
    const QString pfad = dir.filePath(QStringLiteral("export.xml"));
    exportiere(pfad, QStringLiteral(" Jürgen Weiß "));
    const QByteArray text = lies(pfad);
    ASSERT_TRUE(gueltig(pfad));
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VelmarWettbewerb ")) << text.left(80).constData();
    EXPECT_TRUE(text.contains("\n  <Hauptversion>1</Hauptversion>\n  <Nebenversion>2</Nebenversion>\n"));
    EXPECT_TRUE(text.contains("\n      <Sportler>\n        <Nachname>Albrecht</Nachname>\n"));
    const xml::Document d = xml::Document::load(pfad);
    const xml::Node w = d.root();
    EXPECT_EQ(w.attribute(QStringLiteral("xsi:noNamespaceSchemaLocation")), QStringLiteral("velmarwettbewerb.xsd"));
    EXPECT_EQ(w.attribute(QStringLiteral("xmlns:xsi")), QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"))
                    .match(wettbewerbsdatei::wert(w, "DatumZeit"))
                    .hasMatch());
    const xml::Node daten = w.firstElement(QStringLiteral("Wettbewerbsdaten"));
    EXPECT_EQ(wettbewerbsdatei::wert(daten, "Verantwortlicher"), QStringLiteral(" Jürgen Weiß ")) << "written as typed";
    EXPECT_EQ(wettbewerbsdatei::wert(daten.firstElement(QStringLiteral("Austragungsort")), "Hallenname"),
              QStringLiteral(" Sporthalle am Mühlbach ")) << "venue values are not trimmed";
    QStringList teams;
    for (const xml::Node& m : w.firstElement(QStringLiteral("Mannschaften")).elements())
        teams << wettbewerbsdatei::wert(m, "Mannschaftsname") + QLatin1Char('/') + wettbewerbsdatei::wert(m, "LV");
    EXPECT_EQ(teams, (QStringList{"RV Kelbach I/Landesverband", "RSV Grünwalde/Landesverband",
                                  "RV Müller's Söhne/Landesverband", "RV Kelbach II/Landesverband"}))
        << "by seeding, names trimmed";
    EXPECT_TRUE(text.contains("RSV Gr\xc3\xbcnwalde")) << "UTF-8";
    // A competition without a row writes no file.
    QFile::remove(pfad);
    TFormWettbewerbImport e;
    e.Wettbewerb = QStringLiteral("-7");
    e.WettbewerbExport(pfad, false);
    EXPECT_FALSE(QFile::exists(pfad));
}

TEST_F(Exchange, PlayedCompetitionSurvivesExportImportExport)
{
    TestInstallation::instance().isqlFile(QStringLiteral("sample.sql"));
    c.exec(QStringLiteral("update SPIELE set TORE1 = '3', TORE2 = '1', GESPIELT = 'j' where REIHENFOLGE = 1"));
    c.exec(QStringLiteral("update SPIELE set TORE1 = '*', TORE2 = '*', GESPIELT = 'j' where REIHENFOLGE = 2"));
    c.exec(QStringLiteral("update SPIELTAGE set TOKEN = 'K-1', BEMERKUNGEN = 'Halle ab 9 Uhr geöffnet'"));
    const QString erste = dir.filePath(QStringLiteral("erste.xml"));
    const QString zweite = dir.filePath(QStringLiteral("zweite.xml"));
    exportiere(erste, QStringLiteral("Jürgen"));
    ASSERT_TRUE(gueltig(erste));

    leereLokaleWettbewerbsdaten();
    EXPECT_EQ(importiere(lies(erste)), QStringList{kImportiert});
    exportiere(zweite, QStringLiteral("Jürgen"));
    ASSERT_TRUE(gueltig(zweite));

    // Apart from DatumZeit, the file differs only in elements the import does not read.
    const QStringList nichtGelesen = {"/VelmarWettbewerb/DatumZeit", "/Spiel/Gespielt", "/Spiel/Nichtanwesend1",
                                      "/Spiel/Nichtanwesend2", "/Wettbewerbsdaten/DateinameLive", "/Wettbewerbsdaten/Code",
                                      "/Wettbewerbsdaten/Bemerkungen", "/Austragungsort/TelNr", "/Mannschaft/LV"};
    const auto ohne = [&](QStringList l) {
        for (QString& s : l)
            for (const QString& n : nichtGelesen)
                if (s.section('=', 0, 0).endsWith(n))
                    s = s.section('=', 0, 0) + QStringLiteral("=?");
        return l;
    };
    const QStringList a = flach(erste), b = flach(zweite);
    EXPECT_EQ(ohne(a), ohne(b));
    EXPECT_GT(a.size(), 200);
    EXPECT_TRUE(a.contains("/VelmarWettbewerb/Spiele/Spiel/Tore1=3"));
    EXPECT_TRUE(b.contains("/VelmarWettbewerb/Spiele/Spiel/Tore1=*"));
    EXPECT_TRUE(b.contains("/VelmarWettbewerb/Spieltage/Spieltag/Bemerkungen=Halle ab 9 Uhr geöffnet"));
    QStringList verschieden;
    for (int i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            verschieden << a[i].section('=', 0, 0).section('/', -2);
    verschieden.removeDuplicates();
    // The import stores every match unplayed, with neither team absent.
    EXPECT_EQ(verschieden, (QStringList{"VelmarWettbewerb/DatumZeit", "Spiel/Gespielt"}));
    EXPECT_EQ(b.filter(QStringLiteral("/Spiel/Gespielt=")), QStringList(6, QStringLiteral("/VelmarWettbewerb/Spiele/Spiel/Gespielt=N")));
}

TEST_F(Exchange, TheTryOutFileImportsAsATournamentAndValidates)
{
    const QString pfad = dir.filePath(QStringLiteral("probe.xml"));
    schreibe(pfad, probeDatei());
    EXPECT_TRUE(gueltig(pfad)) << "a file with every element validates";
    EXPECT_EQ(importiere(probeDatei(), QStringLiteral("Probe")), QStringList{kImportiert});
    EXPECT_EQ(c.scalar(QStringLiteral("select WETTBEWERBSNAME || '|' || ART || '|' || VERLETZUNGSZEIT || '|' || PAUSENZEIT || '|' "
                                      "|| SPIELZEIT || '|' || DISZI_ID || '|' || DATUM from WETTBEWERB")),
              QStringLiteral("Probe|Turnier|1|2|7|1|2026-05-16"));
    EXPECT_EQ(c.rows(QStringLiteral("select NAME from MANNSCHAFTEN order by MANNSCHAFTEN_ID")),
              (QStringList{"RV Kelbach I", "RSV Grünwalde", "RV Müller's Söhne", "RC Öhringen-Süd"}));
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from MANNSCHAFT_PERSON")), QStringLiteral("8"));
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from SPIELE where MANNSCHAFT1_ID > 0 and MANNSCHAFT2_ID > 0")),
              QStringLiteral("6"));
    EXPECT_EQ(c.rows(QStringLiteral("select distinct GESPIELT || '|' || NICHTANWESEND1 || '|' || NICHTANWESEND2 from SPIELE")),
              QStringList{QStringLiteral("N|0|0")});
    // A tournament's referees are those of match control; the match day keeps its own.
    EXPECT_EQ(c.rows(QStringLiteral("select p.VOLLNAME || ':' || k.TYP from QUENDAL_SPIELLEITER q join PERSON p on "
                                    "p.PERSON_ID = q.PERSON_ID join KOMMISSAER k on k.KOMMISSAER_ID = q.KOMMISSAER_ID "
                                    "order by 1")),
              (QStringList{"Hoffmann, Klaus:Kommissär", "Schäfer, Birgit:Zeitnehmer"}));
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from SPIELLEITER_SPIELTAGE")), QStringLiteral("2"));
    EXPECT_EQ(c.scalar(QStringLiteral("select LV_ID from VEREINE where VEREINSNAME = 'RC Öhringen-Süd 1921'")), QStringLiteral("1"));
}

TEST_F(Exchange, ImportOfEveryKindOfFile)
{
    const QByteArray probe = probeDatei();
    const auto ersetze = [&](const char* alt, const char* neu) {
        QByteArray b = probe;
        EXPECT_TRUE(b.contains(alt)) << alt;
        return b.replace(alt, neu);
    };
    FifoTrap falle(dir.filePath(QStringLiteral("falle")));
    QByteArray umgestellt = probe;
    // Children of a match and of a player in another order.
    umgestellt.replace("<Spielname>Spiel 1</Spielname>\n      <Reihenfolge>1</Reihenfolge>",
                       "<Reihenfolge>1</Reihenfolge>\n      <Spielname>Spiel 1</Spielname>");
    umgestellt.replace("<Nachname>Albrecht</Nachname>\n        <Vorname>Jonas</Vorname>",
                       "<Vorname>Jonas</Vorname>\n        <Nachname>Albrecht</Nachname>");
    // The seeding of the third team is free text in the format, but a number in the database.
    QByteArray abgebrochen = probe;
    abgebrochen.replace("<Gesetzt>3</Gesetzt>", "<Gesetzt>drei</Gesetzt>");

    struct Case {
        const char* what;
        QByteArray datei;
        QStringList meldungen; // empty: the import ends with an error
        const char* pruefung;  // SQL whose answer is checked (empty: nothing written at all)
        const char* erwartet;
    };
    const Case cases[] = {
        {"root of another name", ersetze("<VelmarWettbewerb ", "<Velmarwettbewerb ").replace("</VelmarWettbewerb>", "</Velmarwettbewerb>"),
         {kKeineDatei}, "", ""},
        {"root with a prefix",
         ersetze("<VelmarWettbewerb ", "<v:VelmarWettbewerb xmlns:v=\"urn:velmar\" ").replace("</VelmarWettbewerb>", "</v:VelmarWettbewerb>"),
         {kKeineDatei}, "", ""},
        {"class missing", ersetze("<Spielklasse>2er Radball</Spielklasse>", ""), {kKlasse}, "", ""},
        {"class differing in case", ersetze("<Spielklasse>2er Radball</Spielklasse>", "<Spielklasse>2er radball</Spielklasse>"),
         {kKlasse}, "", ""},
        {"unknown team name", ersetze("<Mannschaft1>RV Kelbach I</Mannschaft1>", "<Mannschaft1>RV Kelbach III</Mannschaft1>"),
         {kImportiert}, "select MANNSCHAFT1 || '|' || MANNSCHAFT1_ID || '|' || ANZEIGE1 from SPIELE where REIHENFOLGE = 1",
         "RV Kelbach III|-1|RV Kelbach III"},
        {"unknown referee function", ersetze("<Eingesetzt>Zeitnehmer</Eingesetzt>\n    </Kommissaer>",
                                             "<Eingesetzt>Schiri</Eingesetzt>\n    </Kommissaer>"),
         {kImportiert},
         "select coalesce(s.KOMMISSAER_ID, 'NULL') from WETTBEWERB_SPIELLEITER s join PERSON p on p.PERSON_ID = s.PERSON_ID "
         "where p.NAME = 'Schäfer'",
         "NULL"},
        {"reordered children", umgestellt, {kImportiert},
         "select s.SPIELNAME || '|' || s.REIHENFOLGE || '|' || p.GEBDAT from SPIELE s, PERSON p "
         "where s.REIHENFOLGE = 1 and p.NAME = 'Albrecht'",
         "Spiel 1|1|1998-03-14"},
        {"missing and empty elements read alike",
         ersetze("<Ausserkonkurrenz>0</Ausserkonkurrenz>", "").replace("<Gruppe1>A</Gruppe1>", "").replace("<Tore1/>", ""),
         {kImportiert},
         "select count(*) || '|' || (select coalesce(GRUPPE1, 'NULL') || coalesce(GRUPPE2, 'NULL') from SPIELTAGE) || '|' || "
         "(select count(*) from SPIELE where TORE1 = '' and TORE2 = '') from MANNSCHAFTEN where AUSSERKONKURRENZ is null",
         "4||6"},
        {"text outside ASCII stored as read",
         ersetze("<Nachname>Weiß</Nachname>", "<Nachname>Weiß-Ærø 東京</Nachname>"), {kImportiert},
         "select NAME || '|' || VORNAME from PERSON where VORNAME = 'Jörg'", "Weiß-Ærø 東京|Jörg"},
        {"malformed file", probe.left(probe.size() / 2), {}, "", ""},
        {"database error part-way", abgebrochen, {}, "", ""},
        {"external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE VelmarWettbewerb [<!ENTITY x SYSTEM \"file://" + falle.path().toUtf8() +
             "\">]><VelmarWettbewerb><Wettbewerbsdaten><Spielklasse>2er Radball</Spielklasse><Art>&x;</Art>"
             "</Wettbewerbsdaten></VelmarWettbewerb>",
         {}, "", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        leereLokaleWettbewerbsdaten();
        const QStringList vorher = lokaleZeilen();
        QStringList meldungen;
        bool fehler = false;
        try {
            meldungen = importiere(k.datei);
        } catch (const std::exception& e) {
            fehler = true;
        }
        EXPECT_EQ(fehler, k.meldungen.isEmpty());
        EXPECT_EQ(meldungen, k.meldungen);
        if (*k.pruefung)
            EXPECT_EQ(c.scalar(QString::fromUtf8(k.pruefung)), QString::fromUtf8(k.erwartet));
        else
            EXPECT_EQ(lokaleZeilen(), vorher) << "nothing written";
    }
    EXPECT_FALSE(falle.opened()) << "the entity's file was never opened";
}

// A file that names a team twice, or brings match values the console would refuse when it opens the
// match, is refused whole with a message that names the value; values at the limits import.
TEST_F(Exchange, ATeamTwiceOrMatchValuesTheConsoleRefusesAreRefusedBeforeAnythingIsStored)
{
    const QByteArray probe = probeDatei();
    const QString vorne = QStringLiteral("Die Wettbewerbsdatei wird nicht importiert: ");
    struct Case {
        const char* alt;
        const char* neu;
        QString meldung; // empty: imports
    };
    const Case cases[] = {
        {"<Mannschaftsname>RSV Grünwalde</Mannschaftsname>", "<Mannschaftsname>RV Kelbach I</Mannschaftsname>",
         vorne + QStringLiteral("Die Mannschaft \"RV Kelbach I\" steht mehr als einmal darin.")},
        {"<Verletzungszeit>1</Verletzungszeit>", "<Verletzungszeit>-1</Verletzungszeit>",
         vorne + QStringLiteral("Verletzungszeit -1 liegt nicht zwischen 0 und 60000 Minuten.")},
        {"<Pausenzeit>2</Pausenzeit>", "<Pausenzeit>60001</Pausenzeit>",
         vorne + QStringLiteral("Pausenzeit 60001 liegt nicht zwischen 0 und 60000 Minuten.")},
        {"<Pausenzeit>2</Pausenzeit>", "<Pausenzeit>zwei</Pausenzeit>",
         vorne + QStringLiteral("Pausenzeit zwei liegt nicht zwischen 0 und 60000 Minuten.")},
        {"<Reihenfolge>3</Reihenfolge>\n      <Mannschaft1>RV Kelbach I</Mannschaft1>\n      <Mannschaft2>RV Müller&apos;s Söhne</Mannschaft2>\n      <Tore1/>",
         "<Reihenfolge>3</Reihenfolge>\n      <Mannschaft1>RV Kelbach I</Mannschaft1>\n      <Mannschaft2>RV Müller&apos;s Söhne</Mannschaft2>\n      <Tore1>-2</Tore1>",
         vorne + QStringLiteral("Spiel 3: Tore1 enthält '-2' statt einer Toranzahl.")},
        {"<Tore2/>", "<Tore2>2147483648</Tore2>", vorne + QStringLiteral("Spiel 1: Tore2 enthält '2147483648' statt einer Toranzahl.")},
        {"<Tore2/>", "<Tore2>x</Tore2>", vorne + QStringLiteral("Spiel 1: Tore2 enthält 'x' statt einer Toranzahl.")},
        // At the limits of the console's rule.
        {"<Verletzungszeit>1</Verletzungszeit>", "<Verletzungszeit>60000</Verletzungszeit>", {}},
        {"<Pausenzeit>2</Pausenzeit>", "<Pausenzeit>0</Pausenzeit>", {}},
        {"<Tore1/>\n      <Tore2/>", "<Tore1>2147483647</Tore1>\n      <Tore2>*</Tore2>", {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.neu);
        QByteArray datei = probe;
        ASSERT_TRUE(datei.contains(k.alt));
        datei.replace(datei.indexOf(k.alt), qstrlen(k.alt), k.neu);
        leereLokaleWettbewerbsdaten();
        const QStringList vorher = lokaleZeilen();
        QString fehler;
        QStringList meldungen;
        try {
            meldungen = importiere(datei);
        } catch (const std::exception& e) {
            fehler = QString::fromUtf8(e.what());
        }
        EXPECT_EQ(fehler, k.meldung);
        if (k.meldung.isEmpty())
            EXPECT_EQ(meldungen, QStringList{kImportiert});
        else
            EXPECT_EQ(lokaleZeilen(), vorher) << "nothing written";
    }
}

// The shipped schema holds every value set of the format and accepts all the format allows.
TEST_F(Exchange, TheShippedSchemaHoldsTheValueSetsOfTheFormat)
{
    const QByteArray probe = probeDatei();
    struct Case {
        const char* alt;
        const char* neu;
        bool gueltig;
    };
    const Case cases[] = {
        {"<Gespielt>N</Gespielt>", "<Gespielt>j</Gespielt>", true},
        {"<Gespielt>N</Gespielt>", "<Gespielt>b</Gespielt>", true},
        {"<Gespielt>N</Gespielt>", "<Gespielt></Gespielt>", false},
        {"<Gespielt>N</Gespielt>", "<Gespielt>n</Gespielt>", false},
        {"<Tore1/>", "<Tore1>12</Tore1>", true},
        {"<Tore1/>", "<Tore1>*</Tore1>", true},
        {"<Tore1/>", "<Tore1>-1</Tore1>", false},
        {"<Tore2/>", "<Tore2>drei</Tore2>", false},
        {"<Nichtanwesend1>0</Nichtanwesend1>", "<Nichtanwesend1>1</Nichtanwesend1>", true},
        {"<Nichtanwesend1>0</Nichtanwesend1>", "<Nichtanwesend1/>", true},
        {"<Nichtanwesend2>0</Nichtanwesend2>", "<Nichtanwesend2>ja</Nichtanwesend2>", false},
        {"<IstSportler>1</IstSportler>", "<IstSportler/>", true},
        {"<IstKampfrichter>0</IstKampfrichter>", "<IstKampfrichter>2</IstKampfrichter>", false},
        {"<Reihenfolge>1</Reihenfolge>", "<Reihenfolge/>", true},
        {"<Reihenfolge>1</Reihenfolge>", "<Reihenfolge>eins</Reihenfolge>", false},
        {"<Art>Turnier</Art>", "<Art>Liga</Art>", true},
        {"<Art>Turnier</Art>", "<Art>Pokal</Art>", false},
        {"<Spielt>0</Spielt>", "<Spielt>1</Spielt>", false},
        {"<Hauptversion>1</Hauptversion>", "<Hauptversion>2</Hauptversion>", false},
        {"<DatumZeit>2026-05-01T09:30:00.000Z</DatumZeit>", "<DatumZeit>2026-05-01 09:30</DatumZeit>", false},
        {"<Verletzungszeit>1</Verletzungszeit>", "<Verletzungszeit/>", true},
        {"<Pausenzeit>2</Pausenzeit>", "<Pausenzeit>-2</Pausenzeit>", false},
    };
    const auto schema = xml::Schema::load(QStringLiteral(QUENDAL_SOURCE_DIR "/src/exchange/velmarwettbewerb.xsd"));
    for (const Case& k : cases) {
        QByteArray datei = probe;
        ASSERT_TRUE(datei.contains(k.alt)) << k.alt;
        datei.replace(datei.indexOf(k.alt), qstrlen(k.alt), k.neu);
        EXPECT_EQ(schema->validate(xml::Document::parse(datei)).valid, k.gueltig) << k.neu;
    }
}

// The probe file with one element's text replaced: the first element of that name after `nach`.
QByteArray mitWert(QByteArray datei, const QByteArray& nach, const QByteArray& element, const QByteArray& wert)
{
    const qsizetype satz = datei.indexOf(nach);
    EXPECT_GE(satz, 0) << nach.constData();
    const QRegularExpression re(QStringLiteral("<%1(/>|>[^<]*</%1>)").arg(QString::fromUtf8(element)));
    const QRegularExpressionMatch m = re.match(QString::fromUtf8(datei), QString::fromUtf8(datei.left(satz)).size());
    EXPECT_TRUE(m.hasMatch()) << element.constData();
    const qsizetype anfang = QString::fromUtf8(datei).left(m.capturedStart()).toUtf8().size();
    const qsizetype laenge = m.captured().toUtf8().size();
    return datei.replace(anfang, laenge, "<" + element + ">" + wert + "</" + element + ">");
}

// The value sets the import holds elements to are exactly those of the shipped schema: every element
// the schema restricts has a set in the import's table and no other has, and for each of them the
// import refuses a text exactly when the schema refuses the file that carries it.
TEST(Wettbewerbsdatei, TheImportsValueSetsAreThoseOfTheShippedSchema)
{
    namespace wd = wettbewerbsdatei;
    const QString xsd = QStringLiteral(QUENDAL_SOURCE_DIR "/src/exchange/velmarwettbewerb.xsd");
    const xml::Document schemaText = xml::Document::load(xsd);
    ASSERT_FALSE(schemaText.isNull());
    // Type of each element of each record, as the schema names it.
    QMap<QString, QMap<QString, QString>> typen;
    QSet<QString> wertebereiche; // the schema's own simple types
    for (const xml::Node& t : schemaText.root().elements()) {
        if (t.name() == QLatin1String("simpleType"))
            wertebereiche << t.attribute(QStringLiteral("name"));
        if (t.name() == QLatin1String("complexType"))
            for (const xml::Node& e : t.firstElement(QStringLiteral("sequence")).elements())
                typen[t.attribute(QStringLiteral("name"))][e.attribute(QStringLiteral("name"))] = e.attribute(QStringLiteral("type"));
    }
    const struct {
        const char* satz;
        QList<const QList<wd::Feld>*> listen;
        QByteArray anfang; // the record in the probe file
    } saetze[] = {
        {"Wettbewerbsdaten", {&wd::Wettbewerbsdaten, &wd::WettbewerbsdatenNurGelesen}, "<Wettbewerbsdaten>"},
        {"Austragungsort", {&wd::Austragungsort}, "<Austragungsort>"},
        {"Mannschaft", {&wd::Mannschaft}, "<Mannschaft>"},
        {"Sportler", {&wd::Sportler}, "<Sportler>"},
        {"Spiel", {&wd::Spiel}, "<Spiel>"},
        {"Kommissaer", {&wd::Kommissaer}, "<Kommissaer>"},
        {"Spieltag", {&wd::SpieltagKopf, &wd::SpieltagRest}, "<Spieltag>"},
    };
    const QList<QByteArray> texte = {"",  "0",    "1",   "2",       "-1",   "-0",    "+3",    " 3\n",   "007", "*",
                                     " * ", "j", "N",   "b",       "n",    "ja",    "Turnier", "Liga", "Pokal", " Liga",
                                     "turnier", "1.5", "3 4", "٣", "2147483647", "-2147483648"};
    const auto schema = xml::Schema::load(xsd);
    const QByteArray probe = probeDatei();
    int eingeschraenkt = 0;
    for (const auto& s : saetze) {
        const QMap<QString, QString> soll = typen.value(QString::fromLatin1(s.satz));
        ASSERT_FALSE(soll.isEmpty()) << s.satz;
        QSet<QString> inDerListe;
        for (const QList<wd::Feld>* liste : s.listen)
            for (const wd::Feld& f : *liste)
                inDerListe << QString::fromLatin1(f.element);
        for (auto it = soll.begin(); it != soll.end(); ++it)
            EXPECT_TRUE(!wertebereiche.contains(it.value()) || inDerListe.contains(it.key()))
                << s.satz << "/" << it.key().toStdString() << " has no entry";
        for (const QList<wd::Feld>* liste : s.listen)
            for (const wd::Feld& f : *liste) {
                SCOPED_TRACE(std::string(s.satz) + "/" + f.element);
                const QString typ = soll.value(QString::fromLatin1(f.element));
                ASSERT_FALSE(typ.isEmpty()) << "not in the schema";
                ASSERT_EQ(f.werte != nullptr, wertebereiche.contains(typ)) << typ.toStdString();
                if (!f.werte)
                    continue;
                ++eingeschraenkt;
                for (const QByteArray& text : texte) {
                    const QByteArray datei = mitWert(probe, s.anfang, f.element, text);
                    EXPECT_EQ(wd::ausserhalb(f, QString::fromUtf8(text)).isEmpty(), schema->validate(xml::Document::parse(datei)).valid)
                        << '\'' << text.constData() << '\'';
                }
            }
    }
    // Art, the three times, Spielt, four flags of a player, Reihenfolge, goals, Gespielt, the two absences.
    EXPECT_EQ(eingeschraenkt, 15);
    // Beyond what the schema says, numbers must fit the database's integer columns.
    EXPECT_EQ(wd::ausserhalb(wd::feld(wd::Spiel, "Reihenfolge"), QStringLiteral("2147483648")),
              QStringLiteral("Reihenfolge enthält '2147483648' statt einer ganzen Zahl von -2147483648 bis 2147483647."));
}

// A file with a text outside the format's value sets, in an element the import stores, is refused
// whole before anything is stored, with the element, where it stands and the text.
TEST_F(Exchange, ValuesOutsideTheFormatsSetsAreRefusedBeforeAnythingIsStored)
{
    const QByteArray probe = probeDatei();
    const QString vorne = QStringLiteral("Die Wettbewerbsdatei wird nicht importiert: ");
    struct Case {
        const char* nach; // the element is the first of its name after this text
        const char* element;
        const char* wert;
        QString meldung;
    };
    const QString jonas = QStringLiteral("Mannschaft \"RV Kelbach I\", Sportler \"Albrecht, Jonas\": ");
    const QString joerg = QStringLiteral("Mannschaft \"RC Öhringen-Süd\", Sportler \"Weiß, Jörg\": ");
    const QString ganz = QStringLiteral(" statt einer ganzen Zahl von -2147483648 bis 2147483647.");
    const QString minuten = QStringLiteral(" statt einer Anzahl Minuten von 0 bis 2147483647.");
    const Case cases[] = {
        {"<Sportler>", "IstSportler", "ja", jonas + QStringLiteral("IstSportler enthält 'ja' statt 1, 0 oder nichts.")},
        {"<Sportler>", "IstKampfrichter", "2", jonas + QStringLiteral("IstKampfrichter enthält '2' statt 1, 0 oder nichts.")},
        {"<Nachname>Weiß</Nachname>", "IstVereinsAdresse", " 0",
         joerg + QStringLiteral("IstVereinsAdresse enthält ' 0' statt 1, 0 oder nichts.")},
        {"<Nachname>Weiß</Nachname>", "IstStaffelleiter", "nein",
         joerg + QStringLiteral("IstStaffelleiter enthält 'nein' statt 1, 0 oder nichts.")},
        {"<Spielname>Spiel 3</Spielname>", "Reihenfolge", "a", QStringLiteral("Spiel an 3. Stelle der Datei: Reihenfolge enthält 'a'") + ganz},
        {"<Spielname>Spiel 2</Spielname>", "Reihenfolge", "2147483648",
         QStringLiteral("Spiel an 2. Stelle der Datei: Reihenfolge enthält '2147483648'") + ganz},
        {"<Spiel>", "Tore1", "-1", QStringLiteral("Spiel 1: Tore1 enthält '-1' statt einer Toranzahl.")},
        {"<Spielname>Spiel 5</Spielname>", "Tore2", " * ", QStringLiteral("Spiel 5: Tore2 enthält ' * ' statt einer Toranzahl.")},
        {"<Wettbewerbsdaten>", "Art", "Pokal", QStringLiteral("Wettbewerbsdaten: Art enthält 'Pokal' statt Turnier, Liga oder nichts.")},
        {"<Wettbewerbsdaten>", "Art", "turnier", QStringLiteral("Wettbewerbsdaten: Art enthält 'turnier' statt Turnier, Liga oder nichts.")},
        {"<Wettbewerbsdaten>", "Spielzeit", "-7", QStringLiteral("Wettbewerbsdaten: Spielzeit enthält '-7'") + minuten},
        // The console would count it; the schema takes no such blank.
        {"<Wettbewerbsdaten>", "Verletzungszeit", "\u00a05", QStringLiteral("Wettbewerbsdaten: Verletzungszeit enthält '\u00a05'") + minuten},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.element) + "=" + k.wert);
        const QByteArray datei = mitWert(probe, k.nach, k.element, k.wert);
        leereLokaleWettbewerbsdaten();
        const QStringList vorher = lokaleZeilen();
        QString fehler;
        try {
            importiere(datei);
        } catch (const std::exception& e) {
            fehler = QString::fromUtf8(e.what());
        }
        EXPECT_EQ(fehler, vorne + k.meldung);
        EXPECT_EQ(lokaleZeilen(), vorher) << "nothing written";
    }
}

// The edges of every value set import, also values in elements the import does not store, and the
// results file of the competition then validates against the shipped schema.
TEST_F(Exchange, AFileAtTheEdgesOfTheValueSetsImportsAndItsResultsFileValidates)
{
    struct Wert {
        const char* nach;
        const char* element;
        const char* wert;
    };
    const Wert werte[] = {
        {"<Wettbewerbsdaten>", "Art", ""},
        {"<Wettbewerbsdaten>", "Verletzungszeit", " 0\n"},
        {"<Wettbewerbsdaten>", "Pausenzeit", "60000"},
        {"<Wettbewerbsdaten>", "Spielzeit", ""},
        {"<Sportler>", "IstSportler", ""},
        {"<Sportler>", "IstKampfrichter", "1"},
        {"<Spiel>", "Reihenfolge", "-2147483648"},
        {"<Spiel>", "Tore1", "0"},
        {"<Spiel>", "Tore2", "*"},
        {"<Spielname>Spiel 2</Spielname>", "Reihenfolge", ""},
        {"<Spielname>Spiel 2</Spielname>", "Tore1", "+3"},
        {"<Spielname>Spiel 2</Spielname>", "Tore2", "2147483647"},
        {"<Spielname>Spiel 3</Spielname>", "Reihenfolge", " +7 "},
        // Read by no part of the import: the export writes its own.
        {"<Spielname>Spiel 4</Spielname>", "Gespielt", "x"},
        {"<Spielname>Spiel 4</Spielname>", "Nichtanwesend1", "2"},
        {"<Mannschaft>", "Spielt", "1"},
        {"<VelmarWettbewerb", "Hauptversion", "9"},
        {"<VelmarWettbewerb", "DatumZeit", "gestern"},
    };
    QByteArray datei = probeDatei();
    for (const Wert& w : werte)
        datei = mitWert(datei, w.nach, w.element, w.wert);
    EXPECT_EQ(importiere(datei), QStringList{QStringLiteral("Wettbewerb Importieren - Meldung | Spieltag wurde erfolgreich importiert !")});
    EXPECT_EQ(c.rows(QStringLiteral("select coalesce(REIHENFOLGE, 'leer') || '|' || TORE1 || '|' || TORE2 from SPIELE "
                                    "where SPIELNAME in ('Spiel 1', 'Spiel 2', 'Spiel 3') order by SPIELNAME")),
              (QStringList{"-2147483648|0|*", "leer|3|2147483647", "7||"}))
        << "numbers stored in plain form";
    EXPECT_EQ(c.scalar(QStringLiteral("select coalesce(ART, 'NULL') || '|' || VERLETZUNGSZEIT || '|' || PAUSENZEIT || '|' || "
                                      "coalesce(SPIELZEIT, 'NULL') from WETTBEWERB")),
              QStringLiteral("|0|60000|NULL"));
    const QString pfad = dir.filePath(QStringLiteral("ergebnisse.xml"));
    exportiere(pfad, QStringLiteral("Jana Roth"));
    EXPECT_TRUE(gueltig(pfad));
}

TEST_F(Exchange, PersonsClubsAndVenuesAlreadyStoredAreReused)
{
    // A venue kept from an earlier competition keeps its club; the file's club is not created.
    c.exec(QStringLiteral("insert into VEREINE (VEREINSNAME, LV_ID) values ('Hallenverein', 1)"));
    c.exec(QStringLiteral("insert into AUSTRAGUNGSORTE (HALLENNAME, STRASSE, PLZ, ORT, VEREINE_ID) select 'Sporthalle am Mühlbach', "
                          "'Schulstraße 12', '74999', 'Kelbach', VEREINE_ID from VEREINE"));
    c.exec(QStringLiteral("insert into PERSON (NAME, VORNAME, ISTKAMPFRICHTER, ISTSPORTLER) values ('Hoffmann', 'Klaus', '0', '1')"));
    QByteArray datei = probeDatei();
    for (const char* einzug : {"\n      ", "\n        "})
        datei.replace(QByteArray("<TelNr>07999 1234</TelNr>") + einzug + "<Verein>RV Kelbach 1908</Verein>",
                      QByteArray("<TelNr>07999 1234</TelNr>") + einzug + "<Verein>Hallenbetreiber e.V.</Verein>");
    ASSERT_EQ(datei.count("Hallenbetreiber"), 2);
    EXPECT_EQ(importiere(datei), QStringList{kImportiert});
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from AUSTRAGUNGSORTE")), QStringLiteral("1"));
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from VEREINE where VEREINSNAME = 'Hallenbetreiber e.V.'")), QStringLiteral("0"));
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) || '|' || max(ISTKAMPFRICHTER) from PERSON where NAME = 'Hoffmann'")),
              QStringLiteral("1|0"));
    // The two Müllers of one team are two persons; names differing only in case are two as well.
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from PERSON where NAME = 'Müller'")), QStringLiteral("2"));
}

} // namespace
