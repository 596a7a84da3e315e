// The competition file against a real database: the export's file and its schema, the round trip
// export - import - export, and the import's handling of every kind of file it may be given.
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

#include "DMQuendal.h"
#include "Datei.h"
#include "DialogRecorder.h"
#include "FifoTrap.h"
#include "FormErgebnisse.h"
#include "FormWettbewerbImport.h"
#include "TestConnection.h"
#include "TestDatabase.h"
#include "WettbewerbsDatei.h"
#include "Xml.h"
#include "ZentraleDatenbank.h"

// GoogleTest finds this overload by argument-dependent lookup, which searches the namespace
// QString belongs to. It therefore has to stay in the global namespace; inside the unnamed
// namespace below it would not be found, and a failed comparison would not show its strings as
// quoted text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Competition name handed to the import unless a test passes another. The stored name comes from
// this argument: the try-out test passes "Probe" and reads "Probe" back from WETTBEWERBSNAME.
const QString kName = QStringLiteral("Kreispokal Radball 2026");
// Dialog entries in the form DialogRecorder::summary gives them, compared as whole strings, so a
// changed title or punctuation mark in the program's wording has to be followed here. This one is
// the wording for a tournament; an import with an empty Art reports a "Spieltag" instead.
const QString kImportiert = QStringLiteral("Wettbewerb Importieren - Meldung | Turnier wurde erfolgreich importiert !");
const QString kKeineDatei = QStringLiteral("Wettbewerb Importieren - Meldung | Keine Wettbewerbsdatei");
const QString kKlasse =
    QStringLiteral("Wettbewerb Importieren - Meldung | Spielklasse ist NICHT in den Stammdaten vorhanden - Kein Import möglich!");

// Returns void because ASSERT_TRUE leaves the function with a plain return. A file that can't be
// opened therefore ends only this helper, with a recorded failure, and the caller runs on. The
// QFile closes at the end of the scope, so the content is complete on disk when the helper
// returns.
void schreibe(const QString& pfad, const QByteArray& inhalt)
{
    QFile f(pfad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(inhalt);
}

// Reads the try-out file from the source tree at each call. Tests change the returned bytes and
// write them elsewhere, so the file in the tree stays as it is.
QByteArray probeDatei() { return lies(QStringLiteral(QUENDAL_SOURCE_DIR "/db/probewettbewerb.xml")); }

// Leaves of the tree as "path=text", elements with children as "path/", in document order.
void flach(const xml::Node& n, const QString& pfad, QStringList& out)
{
    // The overload below starts with an empty prefix, so the root becomes "/VelmarWettbewerb" and
    // a goal "/VelmarWettbewerb/Spiele/Spiel/Tore1=3". Records of the same kind share one path;
    // only their place in the list tells them apart.
    const QString hier = pfad + QLatin1Char('/') + n.name();
    const QList<xml::Node> kinder = n.elements();
    // An element without children counts as a leaf even if it is empty: <Tore1/> gives a path
    // ending in "Tore1=", the same as <Tore1></Tore1>.
    if (kinder.isEmpty()) {
        out << hier + QLatin1Char('=') + n.text();
        return;
    }
    out << hier + QLatin1Char('/');
    for (const xml::Node& k : kinder)
        flach(k, hier, out);
}

// Flattens a whole file into one list, so that two files can be compared with ==: a missing,
// added, moved or changed element shows as a difference between the lists.
QStringList flach(const QString& datei)
{
    QStringList out;
    const xml::Document d = xml::Document::load(datei);
    flach(d.root(), QString(), out);
    return out;
}

// Runs the import and export form against a real local database. The suite shares one data module,
// while each test gets its own connection, its own temporary directory and emptied competition
// tables. The usual path of a test is to put data in through SQL or importiere, to write it out
// with exportiere, and to look at the result through the test's connection or by parsing the file.
class Exchange : public ::testing::Test {
protected:
    // The data module is built once for the suite, so what it holds, such as an open connection,
    // would pass from one test to the next; SetUp closes that connection again.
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
        // Ends the connection the preceding test may have left open in the shared module before
        // the tables are emptied, so each test begins with a disconnected module and no
        // competition.
        dm->IBDBVelmar->Close();
        leereLokaleWettbewerbsdaten();
    }

    // Writes the bytes to wettbewerb.xml, overwriting the file of an earlier call, and imports it
    // with a form made for this call alone. An exception from the import passes through to the
    // caller, who then gets no messages: a call ends either with dialogs or with an error.
    QStringList importiere(const QByteArray& inhalt, const QString& name = kName)
    {
        const QString pfad = dir.filePath(QStringLiteral("wettbewerb.xml"));
        schreibe(pfad, inhalt);
        // Has to exist before the import starts and until summary() is read, since it takes the
        // place of the user in front of the message boxes.
        DialogRecorder dialogs;
        TFormWettbewerbImport imp;
        imp.WettbewerbImport(pfad, name, true);
        return dialogs.summary();
    }
    // Imports a file the import must refuse into emptied competition tables: the error's text
    // ("" when none came); nothing may have been written.
    QString abgelehnt(const QByteArray& datei)
    {
        leereLokaleWettbewerbsdaten();
        // Taken after the emptying, so rows that survive the emptying are in both snapshots and
        // the comparison below measures the import alone.
        const QStringList vorher = lokaleZeilen();
        QString fehler;
        try {
            // The messages are dropped on purpose. A file that imports after all leaves the error
            // text empty and changes the rows, so both the caller's comparison and the snapshot
            // check report it.
            importiere(datei);
        } catch (const std::exception& e) {
            fehler = QString::fromUtf8(e.what());
        }
        EXPECT_EQ(lokaleZeilen(), vorher) << "nothing written";
        return fehler;
    }
    // Exports the competition found in the database. The query has no condition, so the tables
    // must hold exactly one competition, from sample.sql or from an import, when this is called.
    void exportiere(const QString& pfad, const QString& verantwortlich = QString())
    {
        TFormWettbewerbImport e;
        e.Wettbewerb = c.scalar(QStringLiteral("select ID from WETTBEWERB"));
        e.Verantwortlich = verantwortlich;
        e.WettbewerbExport(pfad, false);
    }
    // Validates a file against the schema in the source tree. An invalid file is itself recorded
    // as a failure, with the validator's messages, so this helper suits only files that must be
    // valid; tests that expect a refusal call validate directly.
    bool gueltig(const QString& pfad)
    {
        const auto schema = xml::Schema::load(QStringLiteral(QUENDAL_SOURCE_DIR "/src/exchange/velmarwettbewerb.xsd"));
        const auto r = schema->validate(xml::Document::load(pfad));
        if (!r.valid)
            ADD_FAILURE() << r.messages.join('\n').toStdString();
        return r.valid;
    }

    // Static because SetUpTestSuite and TearDownTestSuite run without a test object.
    static TDMQuendal* dm;
    // The test's own connection, separate from the one in the data module. It sees what the import
    // has committed, not rows in a transaction that is still open.
    TestConnection c;
    QTemporaryDir dir;
};
TDMQuendal* Exchange::dm = nullptr;

// Checks the export on three levels: the raw bytes for declaration, indentation and encoding, the
// parsed tree for values and order, and the schema for the whole.
TEST_F(Exchange, ExportWritesTheTreeInOrderAndItValidatesAgainstTheShippedSchema)
{
    TestInstallation::instance().isqlFile(QStringLiteral("sample.sql"));
    // Blanks are planted around a team name and the hall name to tell two treatments apart: the
    // export trims the team names but writes the venue's values as they are stored.
    c.exec(QStringLiteral("update MANNSCHAFTEN set NAME = '  ' || NAME || ' ' where GESETZT = 1"));
    c.exec(QStringLiteral("update AUSTRAGUNGSORTE set HALLENNAME = ' ' || HALLENNAME || ' '"));
    const QString pfad = dir.filePath(QStringLiteral("export.xml"));
    exportiere(pfad, QStringLiteral(" Jürgen Weiß "));
    const QByteArray text = lies(pfad);
    ASSERT_TRUE(gueltig(pfad));
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VelmarWettbewerb ")) << text.left(80).constData();
    // The layout can only be seen in the bytes, since a parser hides it. Each level is indented by
    // two blanks: Hauptversion, a child of the root, by two, Sportler, three levels down, by six,
    // and its Nachname by eight.
    EXPECT_TRUE(text.contains("\n  <Hauptversion>1</Hauptversion>\n  <Nebenversion>2</Nebenversion>\n"));
    EXPECT_TRUE(text.contains("\n      <Sportler>\n        <Nachname>Albrecht</Nachname>\n"));
    const xml::Document d = xml::Document::load(pfad);
    const xml::Node w = d.root();
    EXPECT_EQ(w.attribute(QStringLiteral("xsi:noNamespaceSchemaLocation")), QStringLiteral("velmarwettbewerb.xsd"));
    EXPECT_EQ(w.attribute(QStringLiteral("xmlns:xsi")), QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
    // The time differs from run to run, so only its form is checked, for example
    // 2026-05-01T09:30:00.000Z: three digits of milliseconds and a closing Z.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"))
                    .match(wettbewerbsdatei::wert(w, "DatumZeit"))
                    .hasMatch());
    const xml::Node daten = w.firstElement(QStringLiteral("Wettbewerbsdaten"));
    EXPECT_EQ(wettbewerbsdatei::wert(daten, "Verantwortlicher"), QStringLiteral(" Jürgen Weiß ")) << "written as typed";
    EXPECT_EQ(wettbewerbsdatei::wert(daten.firstElement(QStringLiteral("Austragungsort")), "Hallenname"),
              QStringLiteral(" Sporthalle am Mühlbach ")) << "venue values are not trimmed";
    // One string per team, in document order, so a single comparison covers the order, the
    // trimming and the LV text.
    QStringList teams;
    for (const xml::Node& m : w.firstElement(QStringLiteral("Mannschaften")).elements())
        teams << wettbewerbsdatei::wert(m, "Mannschaftsname") + QLatin1Char('/') + wettbewerbsdatei::wert(m, "LV");
    EXPECT_EQ(teams, (QStringList{"RV Kelbach I/Landesverband", "RSV Grünwalde/Landesverband",
                                  "RV Müller's Söhne/Landesverband", "RV Kelbach II/Landesverband"}))
        << "by seeding, names trimmed";
    EXPECT_TRUE(text.contains("RSV Gr\xc3\xbcnwalde")) << "UTF-8";
    // A competition without a row writes no file.
    QFile::remove(pfad);
    // The form is filled by hand because exportiere would look up the ID of the stored
    // competition; -7 belongs to no row. The file of the first export had to be removed before, or
    // its presence would be taken for output of this call.
    TFormWettbewerbImport e;
    e.Wettbewerb = QStringLiteral("-7");
    e.WettbewerbExport(pfad, false);
    EXPECT_FALSE(QFile::exists(pfad));
}

TEST_F(Exchange, PlayedCompetitionSurvivesExportImportExport)
{
    TestInstallation::instance().isqlFile(QStringLiteral("sample.sql"));
    // Match 1 gets plain goals and match 2 a star on both sides, so both kinds of goal value have
    // to survive the round trip. Both are marked as played, which makes the reset to unplayed
    // visible in the second file.
    c.exec(QStringLiteral("update SPIELE set TORE1 = '3', TORE2 = '1', GESPIELT = 'j' where REIHENFOLGE = 1"));
    c.exec(QStringLiteral("update SPIELE set TORE1 = '*', TORE2 = '*', GESPIELT = 'j' where REIHENFOLGE = 2"));
    c.exec(QStringLiteral("update SPIELTAGE set TOKEN = 'K-1', BEMERKUNGEN = 'Halle ab 9 Uhr geöffnet'"));
    const QString erste = dir.filePath(QStringLiteral("erste.xml"));
    const QString zweite = dir.filePath(QStringLiteral("zweite.xml"));
    exportiere(erste, QStringLiteral("Jürgen"));
    ASSERT_TRUE(gueltig(erste));

    // With the tables emptied, the second export can only draw on what the import stored, and
    // exportiere again finds a single competition.
    leereLokaleWettbewerbsdaten();
    EXPECT_EQ(importiere(lies(erste)), QStringList{kImportiert});
    exportiere(zweite, QStringLiteral("Jürgen"));
    ASSERT_TRUE(gueltig(zweite));

    // Apart from DatumZeit, the file differs only in elements the import does not read.
    const QStringList nichtGelesen = {"/VelmarWettbewerb/DatumZeit", "/Spiel/Gespielt", "/Spiel/Nichtanwesend1",
                                      "/Spiel/Nichtanwesend2", "/Wettbewerbsdaten/DateinameLive", "/Wettbewerbsdaten/Code",
                                      "/Wettbewerbsdaten/Bemerkungen", "/Austragungsort/TelNr", "/Mannschaft/LV"};
    // Works on a copy of the list and blanks the value of the elements named above:
    // ".../Spiel/Gespielt=j" becomes ".../Spiel/Gespielt=?". The entry itself stays, so an element
    // missing from one of the files is still a difference. Cutting at the first '=' keeps the path
    // whole even when the text contains that sign.
    const auto ohne = [&](QStringList l) {
        for (QString& s : l)
            for (const QString& n : nichtGelesen)
                if (s.section('=', 0, 0).endsWith(n))
                    s = s.section('=', 0, 0) + QStringLiteral("=?");
        return l;
    };
    const QStringList a = flach(erste), b = flach(zweite);
    EXPECT_EQ(ohne(a), ohne(b));
    // Guards against two lists that agree only because hardly anything was exported.
    EXPECT_GT(a.size(), 200);
    EXPECT_TRUE(a.contains("/VelmarWettbewerb/Spiele/Spiel/Tore1=3"));
    EXPECT_TRUE(b.contains("/VelmarWettbewerb/Spiele/Spiel/Tore1=*"));
    EXPECT_TRUE(b.contains("/VelmarWettbewerb/Spieltage/Spieltag/Bemerkungen=Halle ab 9 Uhr geöffnet"));
    QStringList verschieden;
    // Collects what really differs, before any blanking. The shorter length bounds the loop so
    // that lists of unequal size can't be read past their end; the difference in size is already
    // reported by the comparison above. Of each path the last two parts are kept, "Spiel/Gespielt"
    // for example.
    for (int i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            verschieden << a[i].section('=', 0, 0).section('/', -2);
    // Two matches were played, so their Gespielt appears twice before this step.
    verschieden.removeDuplicates();
    // The import stores every match unplayed, with neither team absent.
    EXPECT_EQ(verschieden, (QStringList{"VelmarWettbewerb/DatumZeit", "Spiel/Gespielt"}));
    // The filter also counts the entries: the list must hold exactly six, each of them N.
    EXPECT_EQ(b.filter(QStringLiteral("/Spiel/Gespielt=")), QStringList(6, QStringLiteral("/VelmarWettbewerb/Spiele/Spiel/Gespielt=N")));
}

// The results file of a match played to the most goals a side can have is taken by the import, and
// the result entry shows the match with them.
TEST_F(Exchange, AResultsFileOfAMatchPlayedToTheGoalLimitImports)
{
    TestInstallation::instance().isqlFile(QStringLiteral("sample.sql"));
    // 2147483647 is the largest signed 32-bit integer. The goals are written as text literals
    // because the same columns also take the star.
    c.exec(QStringLiteral("update SPIELE set TORE1 = '2147483647', TORE2 = '2147483647', GESPIELT = 'j' where REIHENFOLGE = 2"));
    const QString pfad = dir.filePath(QStringLiteral("ergebnisse.xml"));
    exportiere(pfad, QStringLiteral("Jürgen"));
    ASSERT_TRUE(gueltig(pfad));

    leereLokaleWettbewerbsdaten();
    EXPECT_EQ(importiere(lies(pfad)), QStringList{kImportiert});
    EXPECT_EQ(c.scalar(QStringLiteral("select TORE1 || ':' || TORE2 from SPIELE where REIHENFOLGE = 2")),
              QStringLiteral("2147483647:2147483647"));
    // Both keys are looked up in the freshly imported rows and set before show(). The title then
    // has to give the match's Reihenfolge, 2, and the two fields the goals without any loss of
    // digits.
    TFormErgebnisse d;
    d.Wettbew = c.scalar(QStringLiteral("select ID from WETTBEWERB"));
    d.Spiel = c.scalar(QStringLiteral("select SPIEL_ID from SPIELE where REIHENFOLGE = 2"));
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Ergebnisse   Spiel Nr.:   2"));
    EXPECT_EQ(d.EGesamt1->text() + ':' + d.EGesamt2->text(), QStringLiteral("2147483647:2147483647"));
    d.BitBtnAbbrechen->click();
}

TEST_F(Exchange, TheTryOutFileImportsAsATournamentAndValidates)
{
    // Written under a name other than the one importiere uses, so the validated copy is not
    // overwritten by the import that follows.
    const QString pfad = dir.filePath(QStringLiteral("probe.xml"));
    schreibe(pfad, probeDatei());
    EXPECT_TRUE(gueltig(pfad)) << "a file with every element validates";
    EXPECT_EQ(importiere(probeDatei(), QStringLiteral("Probe")), QStringList{kImportiert});
    // Joining the columns checks them all in one comparison. In SQL a single NULL makes the whole
    // concatenation NULL, so a value that was not stored fails as surely as a wrong one.
    EXPECT_EQ(c.scalar(QStringLiteral("select WETTBEWERBSNAME || '|' || ART || '|' || VERLETZUNGSZEIT || '|' || PAUSENZEIT || '|' "
                                      "|| SPIELZEIT || '|' || DISZI_ID || '|' || DATUM from WETTBEWERB")),
              QStringLiteral("Probe|Turnier|1|2|7|1|2026-05-16"));
    EXPECT_EQ(c.rows(QStringLiteral("select NAME from MANNSCHAFTEN order by MANNSCHAFTEN_ID")),
              (QStringList{"RV Kelbach I", "RSV Grünwalde", "RV Müller's Söhne", "RC Öhringen-Süd"}));
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from MANNSCHAFT_PERSON")), QStringLiteral("8"));
    // A match whose team name is unknown gets the ID -1, so counting IDs above 0 shows that both
    // sides of all six matches were linked to stored teams.
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from SPIELE where MANNSCHAFT1_ID > 0 and MANNSCHAFT2_ID > 0")),
              QStringLiteral("6"));
    // With "distinct" a single row in the answer means that the matches all carry the same three
    // values.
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

// Runs a table of altered try-out files through the import, each against emptied tables, and
// checks three things: whether it ended with an error, which messages it showed, and what the
// database holds afterwards.
TEST_F(Exchange, ImportOfEveryKindOfFile)
{
    const QByteArray probe = probeDatei();
    // Replaces each occurrence in a copy of the file and hands the copy back, so calls of replace
    // can be chained to it, as for a closing tag. The check for the old text keeps a case from
    // passing on an unchanged file once the try-out file is edited.
    const auto ersetze = [&](const char* alt, const char* neu) {
        QByteArray b = probe;
        EXPECT_TRUE(b.contains(alt)) << alt;
        return b.replace(alt, neu);
    };
    // The case with the external entity names this path as the entity's source. A parser that
    // resolved the entity would have to open it, and the last line of the test asks whether that
    // happened.
    FifoTrap falle(dir.filePath(QStringLiteral("falle")));
    // The replaced texts below include line breaks and indentation, so they depend on the exact
    // layout of the try-out file.
    QByteArray umgestellt = probe;
    // Children of a match and of a player in another order.
    umgestellt.replace("<Spielname>Spiel 1</Spielname>\n      <Reihenfolge>1</Reihenfolge>",
                       "<Reihenfolge>1</Reihenfolge>\n      <Spielname>Spiel 1</Spielname>");
    umgestellt.replace("<Nachname>Albrecht</Nachname>\n        <Vorname>Jonas</Vorname>",
                       "<Vorname>Jonas</Vorname>\n        <Nachname>Albrecht</Nachname>");
    // Messages and stored data are judged separately: a wrong class ends with a message and no
    // error, yet must leave the tables untouched, so it has an entry in meldungen and an empty
    // pruefung.
    struct Case {
        const char* what;
        QByteArray datei;
        QStringList meldungen; // empty: the import ends with an error
        const char* pruefung;  // SQL whose answer is checked (empty: nothing written at all)
        const char* erwartet;
        bool spieleGesperrt = false; // the database refuses every match, after competition, teams and persons
    };
    // Some answers need a key. An unknown team is no error: the match keeps the name as text and
    // gets the ID -1. An unknown referee function is stored as NULL. "4||6" reads: four teams
    // whose missing Ausserkonkurrenz became NULL, two groups that are both empty text and not
    // NULL, and six matches with empty goals on both sides. The malformed file is simply the first
    // half of the bytes.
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
        {"database error part-way", probe, {}, "", "", true},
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
        // Optional, so that only the one case blocks inserts into SPIELE. The block is set up
        // after the emptying and the snapshot, and it is handed a callback that closes the data
        // module's connection. The import then fails at the matches, after competition, teams and
        // persons, which shows that those earlier rows do not stay.
        std::optional<EinfuegenGesperrt> sperre;
        if (k.spieleGesperrt)
            sperre.emplace(c, QStringLiteral("SPIELE"), QStringLiteral("Spiel gesperrt"), [] { dm->IBDBVelmar->Close(); });
        try {
            meldungen = importiere(k.datei);
        } catch (const std::exception& e) {
            fehler = true;
            // The error has to be the one planted by the block; any other error would prove
            // nothing about a failure part-way.
            if (k.spieleGesperrt) {
                EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("Spiel gesperrt"))) << e.what();
            }
        }
        // Lifted right after the import, whether it threw or not, so the checks and the following
        // cases run on an unblocked table.
        sperre.reset();
        // An empty list of expected messages stands for an expected error. When the import throws,
        // meldungen was never assigned and is still empty, so the next comparison holds for those
        // cases too.
        EXPECT_EQ(fehler, k.meldungen.isEmpty());
        EXPECT_EQ(meldungen, k.meldungen);
        // Looks at the first character of the query: an empty string ends there at once and
        // selects the comparison with the snapshot.
        if (*k.pruefung)
            EXPECT_EQ(c.scalar(QString::fromUtf8(k.pruefung)), QString::fromUtf8(k.erwartet));
        else
            EXPECT_EQ(lokaleZeilen(), vorher) << "nothing written";
    }
    // Asked once after the loop, so it covers the whole run and not only the entity case.
    EXPECT_FALSE(falle.opened()) << "the entity's file was never opened";
}

// A file that names a team twice, or brings match values the console would refuse when it opens the
// match, is refused whole with a message that names the value; values at the limits import.
TEST_F(Exchange, ATeamTwiceOrMatchValuesTheConsoleRefusesAreRefusedBeforeAnythingIsStored)
{
    const QByteArray probe = probeDatei();
    const QString vorne = QStringLiteral("Die Wettbewerbsdatei wird nicht importiert: ");
    // One replacement per case, and an expected text that decides the outcome: with a text the
    // file must be refused with exactly that message, without one it must import.
    struct Case {
        const char* alt;
        const char* neu;
        QString meldung; // empty: imports
    };
    // The values stand on both sides of each limit: 60000 minutes pass and 60001 do not;
    // 2147483647 goals pass, even with a plus sign or white space around them, and 2147483648 do
    // not. The case for match 3 needs a long search text, because an empty Tore1 also stands in
    // other matches and only the first hit is replaced; Reihenfolge 3 at its start leads to the
    // right one.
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
        // At the limits of the console's rule; from the most goals a side can have, the console
        // counts no further goal for that side, as after playing to it.
        {"<Tore1/>", "<Tore1>+2147483647</Tore1>", {}},
        {"<Tore2/>", "<Tore2> 2147483647\n</Tore2>", {}},
        {"<Verletzungszeit>1</Verletzungszeit>", "<Verletzungszeit>60000</Verletzungszeit>", {}},
        {"<Pausenzeit>2</Pausenzeit>", "<Pausenzeit>0</Pausenzeit>", {}},
        {"<Tore1/>\n      <Tore2/>", "<Tore1>+2147483646</Tore1>\n      <Tore2>*</Tore2>", {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.neu);
        QByteArray datei = probe;
        ASSERT_TRUE(datei.contains(k.alt));
        // Changes the first occurrence only, unlike the helper of the previous test. Position and
        // length are counted in bytes, which fits qstrlen on the UTF-8 literal. The assertion
        // before it guarantees that indexOf finds something.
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
        // For cases that must import, the expected text is empty, so this line also demands that
        // no exception came.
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
    // Each case makes a single change to a file that is valid as it stands, so the verdict depends
    // on that one element.
    struct Case {
        const char* alt;
        const char* neu;
        bool gueltig;
    };
    // Case and emptiness matter here: Gespielt takes N, j and b but neither n nor an empty text,
    // while IstSportler, Nichtanwesend1, Reihenfolge and Verletzungszeit may be empty. Goals are a
    // number without a minus sign or a star.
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
    // Loaded once and used for all the cases; validating does not depend on the case before.
    const auto schema = xml::Schema::load(QStringLiteral(QUENDAL_SOURCE_DIR "/src/exchange/velmarwettbewerb.xsd"));
    for (const Case& k : cases) {
        QByteArray datei = probe;
        ASSERT_TRUE(datei.contains(k.alt)) << k.alt;
        datei.replace(datei.indexOf(k.alt), qstrlen(k.alt), k.neu);
        // Calls validate directly instead of gueltig, which would record a failure for each file
        // that is rightly refused here.
        EXPECT_EQ(schema->validate(xml::Document::parse(datei)).valid, k.gueltig) << k.neu;
    }
}

// The probe file with one element's text replaced: the first element of that name after `nach`.
QByteArray mitWert(QByteArray datei, const QByteArray& nach, const QByteArray& element, const QByteArray& wert)
{
    // A byte position, and that of the start of the given text, not of its end. The first matching
    // element from there on is replaced, so the text must stand before the element that is meant
    // and after others of the same name.
    const qsizetype satz = datei.indexOf(nach);
    // A non-fatal check, because the fatal ASSERT macros can't be used in a function that returns
    // a value.
    EXPECT_GE(satz, 0) << nach.constData();
    // Matches a leaf in either form, <Tore1/> or <Tore1>3</Tore1>. An element with attributes or
    // with children does not match.
    const QRegularExpression re(QStringLiteral("<%1(/>|>[^<]*</%1>)").arg(QString::fromUtf8(element)));
    // The expression runs on UTF-16 text while the position found above counts bytes, so the part
    // before it is decoded and measured again. "Müller" has six characters but seven bytes;
    // without the conversion the search would start too far on after each umlaut.
    const QRegularExpressionMatch m = re.match(QString::fromUtf8(datei), QString::fromUtf8(datei.left(satz)).size());
    EXPECT_TRUE(m.hasMatch()) << element.constData();
    // The way back from characters to bytes, for the start and then for the length, since the
    // replacement works on the byte array.
    const qsizetype anfang = QString::fromUtf8(datei).left(m.capturedStart()).toUtf8().size();
    const qsizetype laenge = m.captured().toUtf8().size();
    // The value goes in as it is, without escaping, so a caller who wants & or < in the text has
    // to pass it already escaped.
    return datei.replace(anfang, laenge, "<" + element + ">" + wert + "</" + element + ">");
}

// The value sets the import holds elements to are exactly those of the shipped schema: every element
// the schema restricts has a set in the import's table and no other has, and for each of them the
// import refuses a text exactly when the schema refuses the file that carries it.
TEST(Wettbewerbsdatei, TheImportsValueSetsAreThoseOfTheShippedSchema)
{
    namespace wd = wettbewerbsdatei;
    const QString xsd = QStringLiteral(QUENDAL_SOURCE_DIR "/src/exchange/velmarwettbewerb.xsd");
    // The schema is read here as an ordinary XML document, so that its declarations can be listed.
    // Further down the same file is loaded again as a schema, to validate with.
    const xml::Document schemaText = xml::Document::load(xsd);
    ASSERT_FALSE(schemaText.isNull());
    // Type of each element of each record, as the schema names it.
    QMap<QString, QMap<QString, QString>> typen;
    QSet<QString> wertebereiche; // the schema's own simple types
    // Gathers both kinds of declaration in one pass. Whether an element is restricted is only
    // asked after the loop, by looking its type up among the simple types, so the order of the
    // declarations in the schema does not matter.
    for (const xml::Node& t : schemaText.root().elements()) {
        if (t.name() == QLatin1String("simpleType"))
            wertebereiche << t.attribute(QStringLiteral("name"));
        if (t.name() == QLatin1String("complexType"))
            for (const xml::Node& e : t.firstElement(QStringLiteral("sequence")).elements())
                typen[t.attribute(QStringLiteral("name"))][e.attribute(QStringLiteral("name"))] = e.attribute(QStringLiteral("type"));
    }
    // Ties three views of one record together: the name of its complex type in the schema, the
    // import's lists of its fields, of which some records have two, and the text that leads to it
    // in the try-out file. The closing bracket in that text matters: "<Spiel>" passes over
    // <Spiele> and <Spielname>.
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
    // Texts on which two implementations of the same rule could easily differ: signs, leading
    // zeros, white space, a digit from outside ASCII, changed case, and the ends of the 32-bit
    // range. Nothing beyond that range is included, because there the import is stricter than the
    // schema; the last check of the test covers it.
    const QList<QByteArray> texte = {"",  "0",    "1",   "2",       "-1",   "-0",    "+3",    " 3\n",   "007", "*",
                                     " * ", "j", "N",   "b",       "n",    "ja",    "Turnier", "Liga", "Pokal", " Liga",
                                     "turnier", "1.5", "3 4", "٣", "2147483647", "-2147483648"};
    const auto schema = xml::Schema::load(xsd);
    const QByteArray probe = probeDatei();
    int eingeschraenkt = 0;
    for (const auto& s : saetze) {
        const QMap<QString, QString> soll = typen.value(QString::fromLatin1(s.satz));
        // A misspelt record name would give an empty map and let the loops below pass with nothing
        // compared.
        ASSERT_FALSE(soll.isEmpty()) << s.satz;
        QSet<QString> inDerListe;
        for (const QList<wd::Feld>* liste : s.listen)
            for (const wd::Feld& f : *liste)
                inDerListe << QString::fromLatin1(f.element);
        // First direction: an element the schema restricts must be in the import's lists. The loop
        // after it goes the other way, from the lists to the schema.
        for (auto it = soll.begin(); it != soll.end(); ++it)
            EXPECT_TRUE(!wertebereiche.contains(it.value()) || inDerListe.contains(it.key()))
                << s.satz << "/" << it.key().toStdString() << " has no entry";
        for (const QList<wd::Feld>* liste : s.listen)
            for (const wd::Feld& f : *liste) {
                SCOPED_TRACE(std::string(s.satz) + "/" + f.element);
                const QString typ = soll.value(QString::fromLatin1(f.element));
                ASSERT_FALSE(typ.isEmpty()) << "not in the schema";
                // A field has a value set exactly when the schema gives its element one of the
                // simple types declared there. A set without a restriction fails just like a
                // restriction without a set.
                ASSERT_EQ(f.werte != nullptr, wertebereiche.contains(typ)) << typ.toStdString();
                if (!f.werte)
                    continue;
                // Counted so that the test can't pass with nothing compared should both sides lose
                // their restrictions. The expected sum is 1 + 3 + 1 + 4 + 1 + 2 + 1 + 2 = 15, in
                // the order of the comment at the end.
                ++eingeschraenkt;
                for (const QByteArray& text : texte) {
                    const QByteArray datei = mitWert(probe, s.anfang, f.element, text);
                    // Compares two verdicts: an empty answer from ausserhalb means the import
                    // takes the text, and the rest of the file is valid, so the schema's verdict
                    // depends on this element alone.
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
    // The element is found through the text in nach, which makes it possible to reach the second,
    // third or fifth match, or a player of the last team.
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
    // The messages name the place in different ways. A match with an unusable Reihenfolge is named
    // by its position in the file, otherwise it is simply "Spiel 5". Flags take no blank at all,
    // so " 0" is refused, while numbers may have blanks around them, as the next test shows. In
    // the last case the escape takes exactly four hex digits: a no-break space followed by the
    // digit 5.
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
        // abgelehnt empties the tables for each case and checks that nothing was stored, which
        // leaves the text of the message to compare here.
        EXPECT_EQ(abgelehnt(mitWert(probe, k.nach, k.element, k.wert)), vorne + k.meldung);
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
    // All of these go into one single file, so a value that was refused would spoil the whole
    // import. They are applied one after another, and none may remove a text by which a later one
    // is found.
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
    // With an empty Art the import reports a "Spieltag" and not a "Turnier", hence the message
    // that differs from kImportiert.
    EXPECT_EQ(importiere(datei), QStringList{QStringLiteral("Wettbewerb Importieren - Meldung | Spieltag wurde erfolgreich importiert !")});
    // An empty Reihenfolge is stored as NULL, shown here as "leer", "+3" becomes 3 and " +7 "
    // becomes 7. The third match has no goals, so its row ends in two bars.
    EXPECT_EQ(c.rows(QStringLiteral("select coalesce(REIHENFOLGE, 'leer') || '|' || TORE1 || '|' || TORE2 from SPIELE "
                                    "where SPIELNAME in ('Spiel 1', 'Spiel 2', 'Spiel 3') order by SPIELNAME")),
              (QStringList{"-2147483648|0|*", "leer|3|2147483647", "7||"}))
        << "numbers stored in plain form";
    // The empty Art is stored as empty text, which leaves nothing before the first bar, but the
    // empty Spielzeit as NULL. The blank and the line break around the 0 are gone.
    EXPECT_EQ(c.scalar(QStringLiteral("select coalesce(ART, 'NULL') || '|' || VERLETZUNGSZEIT || '|' || PAUSENZEIT || '|' || "
                                      "coalesce(SPIELZEIT, 'NULL') from WETTBEWERB")),
              QStringLiteral("|0|60000|NULL"));
    const QString pfad = dir.filePath(QStringLiteral("ergebnisse.xml"));
    // The imported file itself would not validate, because of the Gespielt "x" and the
    // Hauptversion "9" among others. None of that may come back in the file written from the
    // database.
    exportiere(pfad, QStringLiteral("Jana Roth"));
    EXPECT_TRUE(gueltig(pfad));
}

// The columns of the local database as its metadata gives them, by "TABELLE.SPALTE".
struct Spalte {
    int typ = 0;    // RDB$FIELD_TYPE: 37 VARCHAR, 8 INTEGER, 12 DATE, 13 TIME, 261 BLOB, ...
    int laenge = 0; // bytes
};
QMap<QString, Spalte> spalten(TestConnection& c)
{
    QMap<QString, Spalte> out;
    // Reads Firebird's system tables, joining each column to the field definition that holds its
    // type and length. The names are trimmed because they come padded with blanks, and system
    // tables are left out by their flag. A row such as "PERSON.NAME|37|100" becomes the key
    // PERSON.NAME with type 37 and length 100.
    for (const QString& z : c.rows(QStringLiteral("select trim(R.RDB$RELATION_NAME) || '.' || trim(R.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, "
                                                  "F.RDB$FIELD_LENGTH from RDB$RELATION_FIELDS R join RDB$FIELDS F on "
                                                  "F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE where coalesce(R.RDB$SYSTEM_FLAG, 0) = 0")))
        out.insert(z.section('|', 0, 0), {z.section('|', 1, 1).toInt(), z.section('|', 2, 2).toInt()});
    return out;
}
// 14 is Firebird's CHAR. Memo columns, type 261, are not text in this sense; callers that care
// about them ask for the type themselves.
bool istText(const Spalte& s) { return s.typ == 37 || s.typ == 14; }

// The column the import holds an element to, as "TABELLE.SPALTE".
QString spalteVon(const wettbewerbsdatei::Ablage& a, const wettbewerbsdatei::Feld& f)
{
    // Used as a key into the map from spalten, so table and column in the import's tables have to
    // be spelled as the metadata spells them, capitals included.
    return QString::fromLatin1(a.tabelle) + QLatin1Char('.') + QString::fromLatin1(f.spalte);
}

// Where a record of that name stands first in the probe file.
QByteArray anfang(const char* satz)
{
    // A match has an element called Spieltag as well, so the record of that name is found through
    // the <Spieltage> around it.
    return qstrcmp(satz, "Spieltag") == 0 ? QByteArray("<Spieltage>") : "<" + QByteArray(satz) + ">";
}

// A file with a value its column cannot hold is refused whole before anything is stored, with the
// element, where it stands and the value; a long value is cut short in the message. Lengths count
// bytes of UTF-8, as the database (no character set) stores them.
TEST_F(Exchange, ValuesTheDatabaseCannotHoldAreRefusedBeforeAnythingIsStored)
{
    const QByteArray probe = probeDatei();
    const QString vorne = QStringLiteral("Die Wettbewerbsdatei wird nicht importiert: ");
    // Lengths one above a column's limit: 21 for 20, 101 for 100 and 201 for 200. The 300 letters
    // lie far beyond theirs.
    const QString a300(300, u'A'), x21(21, u'7'), x101(101, u'x'), x201(201, u'y');
    const QString ae = QString(50, u'ä') + u'b'; // 51 characters, 101 bytes
    // Shortens a value the way the message does, to 40 characters and an ellipsis. The text of 21
    // digits stays whole, which is why its case does not use this helper.
    const auto k = [](const QString& s) { return s.size() > 40 ? s.left(40) + QStringLiteral("…") : s; };
    const QString int32 = QStringLiteral(" statt einer ganzen Zahl von -2147483648 bis 2147483647.");
    const QString jonas = QStringLiteral("Mannschaft \"RV Kelbach I\", Sportler \"Albrecht, Jonas\": ");
    const QString spieltag = QStringLiteral("Spieltag \"1\"");
    struct Case {
        const char* nach; // the element is the first of its name after this text
        const char* element;
        QString wert;
        QString meldung;
    };
    // The message speaks of bytes only where they differ from the characters: "außer Konkurrenz"
    // has 16 characters and 17 bytes, since the ß takes two. Where the bad value is part of a
    // person's name, it also appears in the description of the place, so %1 stands twice in those
    // texts and one arg call fills both.
    const Case cases[] = {
        {"<Mannschaftsname>RV Müller", "Gesetzt", QStringLiteral("abc"),
         QStringLiteral("Mannschaft \"RV Müller's Söhne\": Gesetzt enthält 'abc'") + int32},
        {"<Mannschaft>", "Gesetzt", QStringLiteral("2147483648"), QStringLiteral("Mannschaft \"RV Kelbach I\": Gesetzt enthält '2147483648'") + int32},
        {"<Mannschaft>", "Gesetzt", QStringLiteral("-2147483649"), QStringLiteral("Mannschaft \"RV Kelbach I\": Gesetzt enthält '-2147483649'") + int32},
        // The database would round it to 3.
        {"<Mannschaft>", "Gesetzt", QStringLiteral("3.4"), QStringLiteral("Mannschaft \"RV Kelbach I\": Gesetzt enthält '3.4'") + int32},
        {"<Sportler>", "Nachname", a300,
         QStringLiteral("Mannschaft \"RV Kelbach I\", Sportler \"%1, Jonas\": Nachname '%1' ist 300 Zeichen lang, die Datenbank fasst 100.")
             .arg(k(a300))},
        {"<Sportler>", "Vorname", ae,
         QStringLiteral("Mannschaft \"RV Kelbach I\", Sportler \"Albrecht, %1\": Vorname '%1' ist 51 Zeichen lang, in UTF-8 101 Bytes; "
                        "die Datenbank fasst 100 Bytes.")
             .arg(k(ae))},
        {"<Sportler>", "Gebdat", QStringLiteral("31.02.1998"), jonas + QStringLiteral("Gebdat enthält '31.02.1998' statt eines Datums.")},
        // Years the database does not take, and signs in the export's form.
        {"<Sportler>", "Gebdat", QStringLiteral("01.01.-0001"), jonas + QStringLiteral("Gebdat enthält '01.01.-0001' statt eines Datums.")},
        {"<Sportler>", "Gebdat", QStringLiteral("01.01.0000"), jonas + QStringLiteral("Gebdat enthält '01.01.0000' statt eines Datums.")},
        {"<Sportler>", "Gebdat", QStringLiteral("01.01.10000"), jonas + QStringLiteral("Gebdat enthält '01.01.10000' statt eines Datums.")},
        {"<Sportler>", "Gebdat", QStringLiteral("+1.01.1998"), jonas + QStringLiteral("Gebdat enthält '+1.01.1998' statt eines Datums.")},
        {"<Sportler>", "LKZ", QStringLiteral("Deutschland"), jonas + QStringLiteral("LKZ 'Deutschland' ist 11 Zeichen lang, die Datenbank fasst 10.")},
        {"<Mannschaft>", "Ausserkonkurrenz", QStringLiteral("außer Konkurrenz"),
         QStringLiteral("Mannschaft \"RV Kelbach I\": Ausserkonkurrenz 'außer Konkurrenz' ist 16 Zeichen lang, in UTF-8 17 Bytes; die "
                        "Datenbank fasst 10 Bytes.")},
        {"<Wettbewerbsdaten>", "Beginn", QStringLiteral("25:00"), QStringLiteral("Wettbewerbsdaten: Beginn enthält '25:00' statt einer Uhrzeit.")},
        {"<Wettbewerbsdaten>", "Veranstalter", x201,
         QStringLiteral("Wettbewerbsdaten: Veranstalter '%1' ist 201 Zeichen lang, die Datenbank fasst 200.").arg(k(x201))},
        {"<Wettbewerbsdaten>", "PLZ", x21,
         QStringLiteral("Wettbewerbsdaten, Austragungsort: PLZ '%1' ist 21 Zeichen lang, die Datenbank fasst 20.").arg(x21)},
        {"<Spiel>", "Mannschaft2", x201, QStringLiteral("Spiel 1: Mannschaft2 '%1' ist 201 Zeichen lang, die Datenbank fasst 200.").arg(k(x201))},
        {"<Spielname>Spiel 4</Spielname>", "Spieltag", x101,
         QStringLiteral("Spiel 4: Spieltag '%1' ist 101 Zeichen lang, die Datenbank fasst 100.").arg(k(x101))},
        {"<Kommissaer>", "Vorname", x101,
         QStringLiteral("Kommissaer \"Hoffmann, %1\": Vorname '%1' ist 101 Zeichen lang, die Datenbank fasst 100.").arg(k(x101))},
        {"<Spieltage>", "Datum", QStringLiteral("morgen"), spieltag + QStringLiteral(": Datum enthält 'morgen' statt eines Datums.")},
        {"<Spieltage>", "Datum", QStringLiteral("01.01.-0001"), spieltag + QStringLiteral(": Datum enthält '01.01.-0001' statt eines Datums.")},
        {"<Wettbewerbsdaten>", "Datum", QStringLiteral("16.05.-2026"), QStringLiteral("Wettbewerbsdaten: Datum enthält '16.05.-2026' statt eines Datums.")},
        {"<Wettbewerbsdaten>", "Beginn", QStringLiteral("-1:00:00"), QStringLiteral("Wettbewerbsdaten: Beginn enthält '-1:00:00' statt einer Uhrzeit.")},
        {"<Spieltage>", "Token", x101, spieltag + QStringLiteral(": Token '%1' ist 101 Zeichen lang, die Datenbank fasst 100.").arg(k(x101))},
        {"<Spieltage>", "Verein", x201,
         spieltag + QStringLiteral(", Austragungsort: Verein '%1' ist 201 Zeichen lang, die Datenbank fasst 200.").arg(k(x201))},
        {"<Token>PROBE-2026</Token>", "Nachname", x101,
         spieltag + QStringLiteral(", Kommissaer \"%1, Klaus\": Nachname '%1' ist 101 Zeichen lang, die Datenbank fasst 100.").arg(k(x101))},
    };
    for (const Case& f : cases) {
        SCOPED_TRACE(std::string(f.element) + "=" + f.wert.left(20).toStdString());
        EXPECT_EQ(abgelehnt(mitWert(probe, f.nach, f.element, f.wert.toUtf8())), vorne + f.meldung);
    }
    // A class longer than the master data's column is none of the master data.
    leereLokaleWettbewerbsdaten();
    // The class is looked up and not measured, so even 201 letters end with the ordinary message
    // about an unknown class and not with an error about the length.
    EXPECT_EQ(importiere(mitWert(probe, "<Wettbewerbsdaten>", "Spielklasse", QByteArray(201, 'k'))), QStringList{kKlasse});
    EXPECT_EQ(lokaleZeilen(), leereZeilen());
}

// Every element the import stores is held to the column it goes to: one its column cannot hold
// refuses the file and names it, whichever it is.
TEST_F(Exchange, EveryElementTheImportStoresIsHeldToItsColumn)
{
    namespace wd = wettbewerbsdatei;
    // The limits come from the live metadata and not from numbers written down here, so a column
    // that is widened or narrowed is tested at its new length without a change to this test.
    const QMap<QString, Spalte> db = spalten(c);
    const QByteArray probe = probeDatei();
    const QString vorne = QStringLiteral("Die Wettbewerbsdatei wird nicht importiert: ");
    int geprueft = 0;
    for (const wd::Ablage& a : wd::Ablagen)
        for (const wd::Feld& f : wd::gespeicherte(a)) {
            SCOPED_TRACE(std::string(a.satz) + "/" + f.element);
            ASSERT_TRUE(db.contains(spalteVon(a, f))) << spalteVon(a, f).toStdString();
            const Spalte s = db.value(spalteVon(a, f));
            if (s.typ == 261)
                continue; // a memo: any length
            // For text, one byte more than the column holds, 101 letters for a length of 100. The
            // other columns take numbers, dates or times, and "abc" is none of these.
            const QString wert = istText(s) ? QString(s.laenge + 1, u'x') : QStringLiteral("abc");
            const QString fehler = abgelehnt(mitWert(probe, anfang(a.satz), f.element, wert.toUtf8()));
            EXPECT_TRUE(fehler.startsWith(vorne)) << fehler.toStdString();
            // The blank after the name keeps a longer element name that begins with the same
            // letters from passing for this one.
            EXPECT_TRUE(fehler.contains(QString::fromLatin1(f.element) + QLatin1Char(' '))) << fehler.toStdString();
            // Only the first 40 characters can be expected, since the message cuts longer values
            // there.
            EXPECT_TRUE(fehler.contains(wert.left(40))) << fehler.toStdString();
            ++geprueft;
        }
    // Shows that the loops really went through the import's tables; with empty tables the test
    // would pass without a single refusal.
    EXPECT_GE(geprueft, 40);
}

// No element escapes the check: each element of the file that the import does not hold to a column
// is stored nowhere, and each it does hold lands in that column (and in no narrower one). Every
// element of free text carries a mark of its own; the database is searched for the marks.
TEST_F(Exchange, NoElementTheImportStoresEscapesTheCheckOfItsColumn)
{
    namespace wd = wettbewerbsdatei;
    const QMap<QString, Spalte> db = spalten(c);
    // The column each stored element is held to, by "record/element".
    QMap<QString, QString> gehalten;
    // The import's own statement of where each element goes. The end of the test compares it with
    // the places where the marks were really found.
    for (const wd::Ablage& a : wd::Ablagen)
        for (const wd::Feld& f : wd::gespeicherte(a))
            gehalten.insert(QString::fromLatin1(a.satz) + QLatin1Char('/') + QString::fromLatin1(f.element), spalteVon(a, f));
    // Elements of the schema's value sets keep their values, as do those whose column takes no text
    // (their refusal is shown above) and the two that name master data.
    const xml::Document schemaText = xml::Document::load(QStringLiteral(QUENDAL_SOURCE_DIR "/src/exchange/velmarwettbewerb.xsd"));
    // A mark in Spielklasse would stop the import at the class lookup, before anything is stored,
    // and no mark could be found at all.
    QSet<QString> eingeschraenkt = {QStringLiteral("Wettbewerbsdaten/Spielklasse"), QStringLiteral("Kommissaer/Eingesetzt"),
                                    QStringLiteral("VelmarWettbewerb/Hauptversion"), QStringLiteral("VelmarWettbewerb/Nebenversion"),
                                    QStringLiteral("VelmarWettbewerb/DatumZeit")};
    // Anything not typed xs:string is left alone. This also takes in elements that hold other
    // records, which does no harm because only leaves are marked.
    for (const xml::Node& t : schemaText.root().elements())
        if (t.name() == QLatin1String("complexType"))
            for (const xml::Node& e : t.firstElement(QStringLiteral("sequence")).elements())
                if (e.attribute(QStringLiteral("type")) != QLatin1String("xs:string"))
                    eingeschraenkt << t.attribute(QStringLiteral("name")) + QLatin1Char('/') + e.attribute(QStringLiteral("name"));
    // istText is false for memo columns too, so an element held to a memo also keeps its own text
    // and gets no mark.
    for (auto it = gehalten.begin(); it != gehalten.end(); ++it)
        if (!istText(db.value(it.value())))
            eingeschraenkt << it.key();

    // The probe file has one element a line; a leaf's record is the element open around it.
    QStringList marken; // "record/element" of each mark, by its number
    // A stack of the elements open at the current line. Opening lines push a name and closing
    // lines take it off, so the last entry is the record a leaf belongs to.
    QStringList offen;
    QByteArrayList zeilen = probeDatei().split('\n');
    // A line is taken for one of three forms: auf for one that only opens an element, with or
    // without attributes, zu for one that only closes, and blatt for a complete leaf, where \2
    // demands that the closing name equals the opening one.
    const QRegularExpression auf(QStringLiteral("^\\s*<([\\w-]+)(\\s[^>]*)?>\\s*$")), zu(QStringLiteral("^\\s*</[\\w-]+>\\s*$")),
        blatt(QStringLiteral("^(\\s*)<([\\w-]+)(/>|>[^<]*</\\2>)\\s*$"));
    for (QByteArray& z : zeilen) {
        const QString zeile = QString::fromUtf8(z);
        if (const auto m = blatt.match(zeile); m.hasMatch()) {
            const QString name = offen.last() + QLatin1Char('/') + m.captured(2);
            if (eingeschraenkt.contains(name))
                continue;
            // z refers to the line inside the list, so the file is rewritten in place and the
            // indentation kept. The number is the index the name gets in marken with the next
            // statement, beginning at ~m0~. The closing ~ keeps mark 1 from being found inside
            // mark 12.
            z = QStringLiteral("%1<%2>~m%3~</%2>").arg(m.captured(1), m.captured(2)).arg(marken.size()).toUtf8();
            marken << name;
        } else if (const auto a = auf.match(zeile); a.hasMatch()) {
            offen << a.captured(1);
        } else if (zu.match(zeile).hasMatch()) {
            offen.removeLast();
        }
    }
    ASSERT_GT(marken.size(), 60);
    // The marks differ from one another, so no team name appears twice. The matches now name teams
    // that the file does not contain, which the import accepts.
    EXPECT_EQ(importiere(zeilen.join('\n')), QStringList{kImportiert});

    // Where each mark was stored.
    QMap<int, QSet<QString>> fundorte;
    const QRegularExpression marke(QStringLiteral("~m(\\d+)~"));
    // Searches the text columns of the whole database and the memos as well, not just the columns
    // the import declares; otherwise a value stored in an undeclared place would go unnoticed.
    for (auto it = db.begin(); it != db.end(); ++it) {
        if (!istText(it.value()) && it.value().typ != 261)
            continue;
        const QString tabelle = it.key().section('.', 0, 0), spalte = it.key().section('.', 1, 1);
        for (const QString& text : c.rows(QStringLiteral("select %1 from %2 where %1 like '%~m%'").arg(spalte, tabelle)))
            for (auto m = marke.globalMatch(text); m.hasNext();)
                fundorte[m.next().captured(1).toInt()] << it.key();
    }
    for (int i = 0; i < marken.size(); ++i) {
        SCOPED_TRACE(marken[i].toStdString());
        const QSet<QString> wo = fundorte.value(i);
        // An empty entry means that the import does not hold this element to a column. Its mark
        // may then be found nowhere.
        const QString soll = gehalten.value(marken[i]);
        if (soll.isEmpty()) {
            EXPECT_TRUE(wo.isEmpty()) << "stored unchecked in " << QStringList(wo.begin(), wo.end()).join(' ').toStdString();
            continue;
        }
        EXPECT_TRUE(wo.contains(soll)) << soll.toStdString();
        // A value may be stored in further columns, as an unknown team's name goes to ANZEIGE1
        // besides MANNSCHAFT1. The check against the declared column protects those only if none
        // of them is shorter.
        for (const QString& spalte : wo)
            EXPECT_GE(db.value(spalte).laenge, db.value(soll).laenge) << spalte.toStdString() << " is narrower than " << soll.toStdString();
    }
}

// A file whose every text fills its column to the last byte imports, with letters of two bytes as
// well; numbers are stored in plain form, goals as well as the seeding.
TEST_F(Exchange, TextsFillingTheirColumnsToTheLastByteImport)
{
    namespace wd = wettbewerbsdatei;
    const QMap<QString, Spalte> db = spalten(c);
    QByteArray datei = probeDatei();
    QStringList voll; // "TABELLE.SPALTE=bytes" that must hold a text of exactly its length
    for (const wd::Ablage& a : wd::Ablagen)
        for (const wd::Feld& f : wd::gespeicherte(a)) {
            const Spalte s = db.value(spalteVon(a, f));
            // Elements with a fixed value set can't be filled with letters, and columns that are
            // not text have no length to fill.
            if (!istText(s) || f.werte)
                continue;
            // Umlauts of two bytes, an ASCII letter for an odd length.
            const QByteArray wert = QString(s.laenge / 2, u'ü').toUtf8() + QByteArray(s.laenge % 2, 'x');
            // A length of 100 gives 50 umlauts of two bytes, and 21 would give ten umlauts and one
            // x. The assertion makes sure that the text fills the column exactly and the import is
            // tested at the limit itself.
            ASSERT_EQ(wert.size(), s.laenge);
            // Changes only the first record of each kind, so exactly one row of the table carries
            // the full text; the count of 1 below relies on that.
            datei = mitWert(datei, anfang(a.satz), f.element, wert);
            voll << spalteVon(a, f) + QLatin1Char('=') + QString::number(s.laenge);
        }
    ASSERT_GT(voll.size(), 30);
    // These edits address later records by their own names, because the first team, match and
    // player have lost theirs to the long texts above.
    datei = mitWert(datei, "<Mannschaftsname>RSV", "Gesetzt", " 2147483647\n");
    datei = mitWert(datei, "<Mannschaftsname>RC", "Gesetzt", "-2147483648");
    datei = mitWert(datei, "<Spielname>Spiel 2</Spielname>", "Tore1", "+2147483646");
    // Thirteen digits, but the value is 7: what counts is the number and not the length of its
    // text, and it is stored without the zeros.
    datei = mitWert(datei, "<Spielname>Spiel 2</Spielname>", "Tore2", "0000000000007");
    // A date in year-first form with blanks around it is accepted and read back below as
    // 02.07.1999. In the same way the short time 9:30 becomes 09:30:00.
    datei = mitWert(datei, "<Nachname>Brenner</Nachname>", "Gebdat", " 1999-07-02 ");
    datei = mitWert(datei, "<Spieltage>", "Beginn", "9:30");
    EXPECT_EQ(importiere(datei), QStringList{kImportiert});
    for (const QString& v : voll) {
        const QString spalte = v.section('=', 0, 0);
        // octet_length counts bytes, so a text cut short by even one byte would no longer be
        // found.
        EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from %1 where octet_length(%2) = %3")
                               .arg(spalte.section('.', 0, 0), spalte.section('.', 1, 1), v.section('=', 1, 1))),
                  QStringLiteral("1"))
            << v.toStdString();
    }
    // The second and the fourth team carry the two ends of the 32-bit range; the blank and the
    // line break around the larger number are gone.
    EXPECT_EQ(c.rows(QStringLiteral("select GESETZT from MANNSCHAFTEN order by MANNSCHAFTEN_ID")),
              (QStringList{"1", "2147483647", "3", "-2147483648"}));
    EXPECT_EQ(c.scalar(QStringLiteral("select TORE1 || ':' || TORE2 from SPIELE where SPIELNAME = 'Spiel 2'")), QStringLiteral("2147483646:7"));
    EXPECT_EQ(c.scalar(QStringLiteral("select GEBDAT from PERSON where NAME = 'Brenner'")), QStringLiteral("02.07.1999"));
    EXPECT_EQ(c.scalar(QStringLiteral("select BEGINN from SPIELTAGE")), QStringLiteral("09:30:00"));
}

// An error in the first steps of an import, the read of the columns and the class lookup, ends its
// transaction as any later error does: none stays open, and the next import of the same window
// stores the competition.
TEST_F(Exchange, AnErrorAtTheClassLookupLeavesNoTransactionOpen)
{
    // Transactions of other user connections than the test's own: the import's.
    const auto offen = [this] {
        // The monitoring tables list the transactions of all connections. The system flag leaves
        // out the engine's own attachments, and current_connection the one that asks.
        return c.scalar(QStringLiteral("select count(*) from MON$TRANSACTIONS t join MON$ATTACHMENTS a on "
                                       "a.MON$ATTACHMENT_ID = t.MON$ATTACHMENT_ID where a.MON$SYSTEM_FLAG = 0 and "
                                       "a.MON$ATTACHMENT_ID <> current_connection"));
    };
    struct Case {
        const char* was;
        QStringList kaputt, heil; // statements that break the class column and mend it again
        const char* fehler;       // in the error's text
    };
    // The two cases fail at different steps. In the first the column is missing, so the read of
    // the columns already finds nothing. In the second a computed column takes its name and
    // divides by DISZI_ID minus itself, that is by zero: the column exists, and the error comes
    // only when the class lookup reads a row.
    const Case cases[] = {
        {"the class column is gone",
         {"alter table DISZIPLIN alter column TEXT to TEXT_ECHT"},
         {"alter table DISZIPLIN alter column TEXT_ECHT to TEXT"},
         "keine Spalte DISZIPLIN.TEXT"},
        {"no class can be read",
         {"alter table DISZIPLIN alter column TEXT to TEXT_ECHT",
          "alter table DISZIPLIN add TEXT computed by (TEXT_ECHT || substring('x' from 1 for 1 / (DISZI_ID - DISZI_ID)))"},
         {"alter table DISZIPLIN drop TEXT", "alter table DISZIPLIN alter column TEXT_ECHT to TEXT"},
         "divide by zero"},
    };
    const QString pfad = dir.filePath(QStringLiteral("wettbewerb.xml"));
    schreibe(pfad, probeDatei());
    for (const Case& k : cases) {
        SCOPED_TRACE(k.was);
        leereLokaleWettbewerbsdaten();
        // One form serves both the failed and the repeated import of a case. importiere would
        // build a new one each time and could not show whether the old form is still usable.
        TFormWettbewerbImport imp;
        for (const QString& sql : k.kaputt)
            c.exec(sql);
        QString fehler;
        try {
            // Lives only inside the try block, so it is gone before the second import sets up a
            // recorder of its own.
            DialogRecorder dialogs;
            imp.WettbewerbImport(pfad, kName, true);
        } catch (const std::exception& e) {
            fehler = QString::fromUtf8(e.what());
        }
        // Both values have to be read before the connection is closed below, since closing would
        // end an open transaction and hide it.
        const bool imTransaktion = imp.IBTrImport->InTransaction();
        const QString offeneTransaktionen = offen();
        // The program's connection goes, so that nothing of it keeps the changed column in use.
        dm->IBDBVelmar->Close();
        // The column is mended before anything is checked, so the database is whole again when the
        // second import runs, whatever the checks find.
        for (const QString& sql : k.heil)
            c.exec(sql);
        EXPECT_TRUE(fehler.contains(QString::fromLatin1(k.fehler), Qt::CaseInsensitive)) << fehler.toStdString();
        EXPECT_FALSE(imTransaktion);
        EXPECT_EQ(offeneTransaktionen, QStringLiteral("0"));
        EXPECT_EQ(lokaleZeilen(), leereZeilen()) << "nothing written";

        DialogRecorder dialogs;
        // This time the import has to go through: its transaction can start because the failed one
        // has ended, and it must be ended itself afterwards.
        EXPECT_NO_THROW(imp.WettbewerbImport(pfad, kName, true));
        EXPECT_EQ(dialogs.summary(), QStringList{kImportiert});
        EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from SPIELE")), QStringLiteral("6"));
        EXPECT_FALSE(imp.IBTrImport->InTransaction());
        EXPECT_EQ(offen(), QStringLiteral("0"));
    }
}

TEST_F(Exchange, PersonsClubsAndVenuesAlreadyStoredAreReused)
{
    // A venue kept from an earlier competition keeps its club; the file's club is not created.
    c.exec(QStringLiteral("insert into VEREINE (VEREINSNAME, LV_ID) values ('Hallenverein', 1)"));
    // The insert takes the club's ID from VEREINE and creates one venue per row there, so it
    // relies on the club inserted just before being the only one.
    c.exec(QStringLiteral("insert into AUSTRAGUNGSORTE (HALLENNAME, STRASSE, PLZ, ORT, VEREINE_ID) select 'Sporthalle am Mühlbach', "
                          "'Schulstraße 12', '74999', 'Kelbach', VEREINE_ID from VEREINE"));
    // This person is stored as a player and not as a referee, although the file names him as a
    // referee. That lets the test see whether the import changes an existing row.
    c.exec(QStringLiteral("insert into PERSON (NAME, VORNAME, ISTKAMPFRICHTER, ISTSPORTLER) values ('Hoffmann', 'Klaus', '0', '1')"));
    QByteArray datei = probeDatei();
    // The venue stands at two depths of the file, under the competition data and under the match
    // day, and the indentation between the two elements differs. Both places are given another
    // club, and the count after the loop confirms it.
    for (const char* einzug : {"\n      ", "\n        "})
        datei.replace(QByteArray("<TelNr>07999 1234</TelNr>") + einzug + "<Verein>RV Kelbach 1908</Verein>",
                      QByteArray("<TelNr>07999 1234</TelNr>") + einzug + "<Verein>Hallenbetreiber e.V.</Verein>");
    ASSERT_EQ(datei.count("Hallenbetreiber"), 2);
    EXPECT_EQ(importiere(datei), QStringList{kImportiert});
    // The count stays at 1 because the import found the stored venue. That venue keeps its club,
    // so there was no need to create the club the file names.
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from AUSTRAGUNGSORTE")), QStringLiteral("1"));
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from VEREINE where VEREINSNAME = 'Hallenbetreiber e.V.'")), QStringLiteral("0"));
    // One Hoffmann shows that the stored person was reused, and the 0 that his flag was left as it
    // was.
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) || '|' || max(ISTKAMPFRICHTER) from PERSON where NAME = 'Hoffmann'")),
              QStringLiteral("1|0"));
    // The two Müllers of one team are two persons; names differing only in case are two as well.
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from PERSON where NAME = 'Müller'")), QStringLiteral("2"));
}

} // namespace
