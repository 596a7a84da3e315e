// Benchmark of the competition exchange: import of a generated competition of 64 teams, 500
// matches and 1,000 persons against an isql script inserting the same rows, and export plus
// schema validation of the same competition. Prints the times; exits non-zero over the limits.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "DMQuendal.h"
#include "DialogRecorder.h"
#include "FormWettbewerbImport.h"
#include "Median.h"
#include "TestConnection.h"
#include "TestDatabase.h"
#include "ZentraleDatenbank.h"

namespace {

// These counts yield the advertised totals: 64 teams of 15 players are 960 persons, and the 40
// commissaires make it 1,000. kProSpieltag must not exceed kKommissaere, since each match day
// reuses the first of the commissaires.
constexpr int kTeams = 64, kSpieler = 15, kSpiele = 500, kSpieltage = 4, kKommissaere = 40, kProSpieltag = 5;

// Turns text into an SQL string literal; a quote inside it is doubled, so a value like O'Neil
// becomes 'O''Neil' and does not end the literal early.
QString q(const QString& s) { return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }

// The matches in the file refer to their teams by this name alone, so it has to be unique per
// number and come from this one function in both places.
QString team(int t) { return QStringLiteral("RV Müllheim-Süd %1").arg(t); }
QString verein(int t) { return QStringLiteral("Radsportverein Öhringen %1").arg(t); }

// The competition file and an isql script that inserts the rows the import writes for it.
std::pair<QByteArray, QString> erzeuge()
{
    QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VelmarWettbewerb>\n<Wettbewerbsdaten>"
                               "<Datum>07.11.2026</Datum><Beginn>09:00:00</Beginn><Veranstalter>Landesverband</Veranstalter>"
                               "<Ausrichter>RV Kelbach</Ausrichter><Spielklasse>2er Radball</Spielklasse><Art>Liga</Art>"
                               "<Austragungsort><Hallenname>Großsporthalle</Hallenname><Strasse>Hauptstraße 1</Strasse>"
                               "<PLZ>74999</PLZ><Ort>Kelbach</Ort><Verein>RV Kelbach</Verein></Austragungsort></Wettbewerbsdaten>\n");
    // The inserts give no ID, yet later ones refer to competition 1, venue 1 and persons 1 to
    // 1000. The script therefore fits only a database that numbers its rows from 1 in the order of
    // insertion; moving an insert shifts the references.
    QString sql = QStringLiteral("insert into VEREINE (VEREINSNAME, ANZEIGENAME, LV_ID) values ('RV Kelbach', 'RV Kelbach', 1);\n"
                                 "insert into AUSTRAGUNGSORTE (HALLENNAME, STRASSE, PLZ, ORT, VEREINE_ID) values "
                                 "('Großsporthalle', 'Hauptstraße 1', '74999', 'Kelbach', 1);\n"
                                 "insert into WETTBEWERB (WETTBEWERBSNAME, DATUM, VERANSTALTER, AUSRICHTER, BEGINN, ART, ORT, "
                                 "DISZI_ID, AKTUELL, LIVE, DOWNLOADZEITPUNKT) values ('Liga', '07.11.2026', 'Landesverband', "
                                 "'RV Kelbach', '09:00:00', 'Liga', 1, 1, '0', '1', current_timestamp);\n");
    x += QStringLiteral("<Mannschaften>\n");
    // Counts from 0 across the teams and then on through the commissaires, without a restart:
    // players take 0 to 959, commissaires 960 to 999. The row's ID is this number plus 1.
    int person = 0;
    for (int t = 1; t <= kTeams; ++t) {
        // The two-argument arg fills %1 and %2 in one pass; the arg after it takes the lowest
        // placeholder left, %3. The chains below depend on the same order.
        x += QStringLiteral("<Mannschaft><Mannschaftsname>%1</Mannschaftsname><Verein>%2</Verein><Gesetzt>%3</Gesetzt>"
                            "<Ausserkonkurrenz>0</Ausserkonkurrenz>\n")
                 .arg(team(t), verein(t))
                 .arg(t);
        sql += QStringLiteral("insert into VEREINE (VEREINSNAME, ANZEIGENAME, LV_ID) values (%1, %1, 1);\n").arg(q(verein(t)));
        sql += QStringLiteral("insert into MANNSCHAFTEN (NAME, GESETZT, AUSSERKONKURRENZ, WETTBEWERB_ID, VEREINE_ID) "
                              "values (%1, %2, '0', 1, %2);\n")
                   .arg(q(team(t)))
                   .arg(t);
        // The surname carries the running number and is unique, while first names repeat in every
        // team and the birth date is the same for all. The first player of team 2 has person = 15,
        // is Weiß15, Jörg0, and is linked as PERSON_ID 16.
        for (int s = 0; s < kSpieler; ++s, ++person) {
            const QString name = QStringLiteral("Weiß%1").arg(person), vorname = QStringLiteral("Jörg%1").arg(s);
            x += QStringLiteral("<Sportler><Nachname>%1</Nachname><Vorname>%2</Vorname><Gebdat>01.02.2000</Gebdat>"
                                "<LKZ>D</LKZ><IstKampfrichter>0</IstKampfrichter><IstSportler>1</IstSportler>"
                                "<Art>Sportler</Art><IstVereinsAdresse>0</IstVereinsAdresse>"
                                "<IstStaffelleiter>0</IstStaffelleiter></Sportler>\n")
                     .arg(name, vorname);
            sql += QStringLiteral("insert into PERSON (NAME, VORNAME, GEBDAT, LKZ, ISTKAMPFRICHTER, ISTSPORTLER, ART, "
                                  "ISTVEREINSADRESSE, ISTSTAFFELLEITER, VEREINE_ID) values (%1, %2, '01.02.2000', 'D', '0', "
                                  "'1', 'Sportler', '0', '0', %3);\n")
                       .arg(q(name), q(vorname))
                       .arg(t);
            sql += QStringLiteral("insert into MANNSCHAFT_PERSON (MANNSCHAFT_ID, PERSON_ID, STAMM, AKTIV) values (%1, %2, 'ja', 'ja');\n")
                       .arg(t)
                       .arg(person + 1);
        }
        x += QStringLiteral("</Mannschaft>\n");
    }
    x += QStringLiteral("</Mannschaften>\n<Spiele>\n");
    for (int m = 1; m <= kSpiele; ++m) {
        // The remainder plus 1 stays within 1 to 64, so a match names only teams written above.
        // Match 10 gives team 11 and, from 70 % 64 = 6, team 7.
        const QString a = team((m % kTeams) + 1), b = team(((m * 7) % kTeams) + 1);
        // Spreads the matches evenly over the days, 125 on each: match 1 falls on day 2, match 4
        // on day 1.
        const QString tag = QString::number((m % kSpieltage) + 1);
        x += QStringLiteral("<Spiel><Spielname>Spiel %1</Spielname><Reihenfolge>%1</Reihenfolge><Mannschaft1>%2</Mannschaft1>"
                            "<Mannschaft2>%3</Mannschaft2><Tore1/><Tore2/><Art>v</Art><Spieltag>%4</Spieltag>"
                            "<Spielort>Kelbach</Spielort></Spiel>\n")
                 .arg(m)
                 .arg(a, b, tag);
        // The file has only the team names, whereas the script is handed the finished team ids as
        // well, from the same formulas as the names. Keep the two in step when changing the
        // pairing.
        sql += QStringLiteral("insert into SPIELE (MANNSCHAFT1, ANZEIGE1, MANNSCHAFT2, ANZEIGE2, WETTBEWERB_ID, REIHENFOLGE, "
                              "MANNSCHAFT1_ID, MANNSCHAFT2_ID, SPIELNAME, TORE1, TORE2, ART, SPIELTAG, SPIELTAG2) values "
                              "(%1, %1, %2, %2, 1, %3, %4, %5, 'Spiel %3', '', '', 'v', %6, 'Kelbach');\n")
                   .arg(q(a), q(b))
                   .arg(m)
                   .arg((m % kTeams) + 1)
                   .arg(((m * 7) % kTeams) + 1)
                   .arg(q(tag));
    }
    x += QStringLiteral("</Spiele>\n<Kommissaere>\n");
    // Shared by the competition's list and the match days, so that a commissaire is written with
    // identical text in both places.
    const auto kommissaer = [&](int k) {
        return QStringLiteral("<Kommissaer><Nachname>Schäfer%1</Nachname><Vorname>Birgit</Vorname>"
                              "<Eingesetzt>Kommissär</Eingesetzt></Kommissaer>\n")
            .arg(k);
    };
    // person continues after the last player, so commissaire k gets ID 961 + k.
    for (int k = 0; k < kKommissaere; ++k, ++person) {
        x += kommissaer(k);
        sql += QStringLiteral("insert into PERSON (NAME, VORNAME, ISTKAMPFRICHTER, ISTSPORTLER, ISTVEREINSADRESSE, "
                              "ISTSTAFFELLEITER) values ('Schäfer%1', 'Birgit', '1', '0', '0', '0');\n"
                              "insert into WETTBEWERB_SPIELLEITER (WETTBEWERB_ID, PERSON_ID, KOMMISSAER_ID) values (1, %2, 2);\n")
                   .arg(k)
                   .arg(person + 1);
    }
    x += QStringLiteral("</Kommissaere>\n<Spieltage>\n");
    for (int d = 1; d <= kSpieltage; ++d) {
        x += QStringLiteral("<Spieltag><Tag>%1</Tag><Ort>Kelbach</Ort><Datum>07.11.2026</Datum><Austragungsort>"
                            "<Hallenname>Großsporthalle</Hallenname><Strasse>Hauptstraße 1</Strasse><PLZ>74999</PLZ>"
                            "<Ort>Kelbach</Ort><Verein>RV Kelbach</Verein></Austragungsort><Token>T%1</Token>"
                            "<Verantwortlich>Jürgen</Verantwortlich>\n")
                 .arg(d);
        sql += QStringLiteral("insert into SPIELTAGE (WETTBEWERB_ID, SPIELTAG, SPIELTAG2, DATUM, TOKEN, AUSTRAGUNGSORTE_ID, "
                              "VERANTWORTLICH) values (1, '%1', 'Kelbach', '07.11.2026', 'T%1', 1, 'Jürgen');\n")
                   .arg(d);
        // All four match days get the same five commissaires, k = 0 to 4. Their ids are computed
        // from the number of players, 64 * 15 + k + 1, which is 961 to 965, and hold only while
        // the commissaires are inserted directly after the players.
        for (int k = 0; k < kProSpieltag; ++k) {
            x += kommissaer(k);
            sql += QStringLiteral("insert into SPIELLEITER_SPIELTAGE (SPIELTAGE_ID, PERSON_ID, KOMMISSAER_ID) values (%1, %2, 2);\n"
                                  "insert into QUENDAL_SPIELLEITER (WETTBEWERB_ID, PERSON_ID, KOMMISSAER_ID) values (1, %2, 2);\n")
                       .arg(d)
                       .arg(kTeams * kSpieler + k + 1);
        }
        x += QStringLiteral("</Spieltag>\n");
    }
    x += QStringLiteral("</Spieltage>\n</VelmarWettbewerb>\n");
    // The bytes must be UTF-8, as the XML declaration says; the names contain umlauts.
    return {x.toUtf8(), sql};
}

} // namespace

int main(int argc, char** argv)
{
    setzeTestUmgebung();
    QApplication app(argc, argv);
    auto& inst = TestInstallation::instance();
    TestZentrale::instance();
    TDMQuendal dm;
    // Generated once and outside the timing, so every round works on the same input.
    const auto [datei, sql] = erzeuge();
    QTemporaryDir dir;
    const QString pfad = dir.filePath(QStringLiteral("liga.xml"));
    QFile f(pfad);
    f.open(QIODevice::WriteOnly);
    f.write(datei);
    // Closing writes out what QFile still buffers; without it the import could read a cut-off
    // file.
    f.close();

    // The floor: isql reading the same rows from a file.
    const QString skript = dir.filePath(QStringLiteral("liga.sql"));
    QFile sf(skript);
    sf.open(QIODevice::WriteOnly);
    // The commit is part of the script, so its cost counts in the isql time.
    sf.write(sql.toUtf8() + "\ncommit;\n");
    sf.close();
    // A warm-up, then the runs that count.
    constexpr int kLaeufe = 5;
    std::vector<double> importMs, isqlMs, exportMs;
    QString personen;
    // Round 0 is the warm-up and is not recorded, so the loop runs six times for five values in
    // each list.
    for (int lauf = 0; lauf <= kLaeufe; ++lauf) {
        // Ends the program's own connection, so that nothing it still has open from the previous
        // round is in the way of the emptying and the script.
        dm.IBDBVelmar->Close();
        leereLokaleWettbewerbsdaten();
        QElapsedTimer t;
        t.start();
        inst.isqlDatei(skript);
        const double isqlZeit = t.nsecsElapsed() / 1e6;

        // Removes the script's rows, so the import starts from the same emptied state as isql did.
        // The import's rows then stay for the counts and the export below.
        leereLokaleWettbewerbsdaten();
        {
            // Recorder and form are made before the clock restarts, so their construction is not
            // measured; the block ends both before the rows are counted.
            DialogRecorder dialogs;
            TFormWettbewerbImport imp;
            t.restart();
            imp.WettbewerbImport(pfad, QStringLiteral("Liga"), true);
            // Both times are stored here together, which keeps the warm-up out of either list.
            if (lauf > 0) {
                isqlMs.push_back(isqlZeit);
                importMs.push_back(t.nsecsElapsed() / 1e6);
            }
        }
        TestConnection c;
        personen = c.scalar(QStringLiteral("select count(*) || ' persons, ' || (select count(*) from SPIELE) || ' matches, ' || "
                                           "(select count(*) from MANNSCHAFTEN) || ' teams' from PERSON"));
        // Without a condition this relies on the import's competition being the only one in the
        // table, which the emptying before it provides.
        const QString id = c.scalar(QStringLiteral("select ID from WETTBEWERB"));
        c.db.Close();
        {
            TFormWettbewerbImport e;
            e.Wettbewerb = id;
            const QString ziel = dir.filePath(QStringLiteral("export.xml"));
            t.restart();
            e.WettbewerbExport(ziel, false);
            // Validation lies inside the measured span, so the export figure covers writing and
            // checking the file.
            const bool gueltig = dm.XMLCheck(ziel, wettbewerbsdatei::Schema, wettbewerbsdatei::Wurzel);
            if (lauf > 0)
                exportMs.push_back(t.nsecsElapsed() / 1e6);
            // Checked in the warm-up round too. An invalid export ends the run at once with 1,
            // which keeps it apart from the 2 for a missed limit.
            if (!gueltig) {
                std::fprintf(stderr, "export does not validate\n");
                return 1;
            }
        }
    }
    const double imp = median(importMs), isq = median(isqlMs), exp = median(exportMs);
    std::printf("competition: %s, file %lld bytes\n", qPrintable(personen), static_cast<long long>(datei.size()));
    std::printf("import (median of %d):          %8.1f ms  (limit 1000 ms)\n", kLaeufe, imp);
    std::printf("isql -i script, same rows:     %8.1f ms  (import / isql = %.2f, limit 3)\n", isq, imp / isq);
    std::printf("export + schema validation:    %8.1f ms  (limit 300 ms)\n", exp);
    // All three limits must hold, on the medians, so a single slow round does not decide. With
    // isql at 250 ms an import of 800 ms is under 1000 but over 3 * 250 = 750, and the result is
    // 2.
    return imp < 1000 && imp <= 3 * isq && exp < 300 ? 0 : 2;
}
