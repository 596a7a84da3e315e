// The competition import: the competition file into the local database.
#include "FormWettbewerbImport.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>

#include "Dialogs.h"
#include "DMQuendal.h"
#include "FbApi.h"
#include "FormFehler.h"
#include "Komponenten.h"
#include "Spielwerte.h"
#include "WettbewerbsDatei.h"

namespace wd = wettbewerbsdatei;

// A QPointer, because the callers build the import on the stack: it turns null when the object
// dies and cannot dangle.
QPointer<TFormWettbewerbImport> FormWettbewerbImport;

namespace {

const QString kMeldung = QStringLiteral("Wettbewerb Importieren - Meldung");

QString L(const char* s) { return QString::fromLatin1(s); }

// A row the import has just written and cannot find again: storing the rest would tie it to a
// wrong row, so the import ends and stores nothing.
[[noreturn]] void nichtWiedergefunden(const QString& was, const QString& schluessel)
{
    throw std::runtime_error(
        QStringLiteral("Import abgebrochen: %1 \"%2\" wurde gespeichert, aber nicht wiedergefunden.").arg(was, schluessel).toStdString());
}

// Moves an open query to the first row whose column holds exactly the value (NULL matches nothing).
bool stehtAuf(TIBQuery* q, const QString& spalte, const QString& wert)
{
    // On a hit the query stays on the row, and the callers read its ID from there. Each call
    // starts again at the first row, so the order of the lookups does not matter.
    for (q->First(); !q->Eof(); q->Next())
        if (!q->FieldIsNull(spalte) && q->Field(spalte) == wert)
            return true;
    return false;
}

// The file refused before anything is stored.
[[noreturn]] void abgelehnt(const QString& grund)
{
    throw std::runtime_error((QStringLiteral("Die Wettbewerbsdatei wird nicht importiert: ") + grund).toStdString());
}

// Holds each element of the record that the import stores to its value set; `ort` says where.
void pruefeWertebereiche(const QList<wd::Feld>& felder, const xml::Node& satz, const QString& ort)
{
    // Fields that the import does not read are passed over. An empty answer from ausserhalb means
    // that the value fits, and the first value that does not ends the import.
    for (const wd::Feld& f : felder)
        if (f.gelesen)
            if (const QString fehler = wd::ausserhalb(f, wd::wert(satz, f.element)); !fehler.isEmpty())
                abgelehnt(ort + fehler);
}

// A value as a message names it: a long one cut short.
QString kurz(const QString& text)
{
    constexpr qsizetype kLaenge = 40;
    if (text.size() <= kLaenge)
        return text;
    // Lengths count UTF-16 units. If the 40th unit is the first half of a surrogate pair, the cut
    // moves to 39, since half a pair is not a valid character. A text of 41 plain letters becomes
    // 40 letters and the ellipsis.
    const qsizetype n = text[kLaenge - 1].isHighSurrogate() ? kLaenge - 1 : kLaenge;
    return text.left(n) + QStringLiteral("…");
}

// Both parts are cut separately, so a long surname cannot push the first name out of the message.
QString personName(const xml::Node& p) { return kurz(wd::wert(p, "Nachname")) + QStringLiteral(", ") + kurz(wd::wert(p, "Vorname")); }

} // namespace

// The columns of the local database as its own metadata gives them, read once at the start of an
// import in the import's transaction, and whether a column holds the text the import stores.
class TFormWettbewerbImport::Spalten {
public:
    // One query reads the columns of all user tables, so the later checks need no further metadata
    // reads. The names are trimmed because the system tables pad them with blanks, and an
    // untrimmed name would not be found under a key such as "PERSON.NAME".
    Spalten(TIBDatabase* db, TIBTransaction* tr) : m_db(db), m_tr(tr)
    {
        TIBQuery q(db, tr,
                   L("select trim(R.RDB$RELATION_NAME) as TABELLE, trim(R.RDB$FIELD_NAME) as SPALTE, F.RDB$FIELD_TYPE as TYP, "
                     "F.RDB$FIELD_SUB_TYPE as SUBTYP, F.RDB$FIELD_SCALE as SKALA, F.RDB$FIELD_LENGTH as BYTES, "
                     "F.RDB$CHARACTER_LENGTH as ZEICHEN from RDB$RELATION_FIELDS R "
                     "join RDB$FIELDS F on F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE where coalesce(R.RDB$SYSTEM_FLAG, 0) = 0"));
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            m_spalten.insert(q.Field(L("TABELLE")) + u'.' + q.Field(L("SPALTE")),
                             {q.Field(L("TYP")).toInt(), q.Field(L("SUBTYP")).toInt(), q.Field(L("SKALA")).toInt(),
                              q.Field(L("BYTES")).toInt(), q.Field(L("ZEICHEN")).toInt()});
        q.Close();
    }

    // Why the column of `tabelle` that takes the element cannot hold the text, in the form of the
    // value sets' refusals; empty when it can.
    QString passtNicht(const char* tabelle, const wd::Feld& f, const QString& text)
    {
        // The limits are held against the text as it will be stored, so a whole number is judged
        // in its plain decimal form. The messages about numbers, dates and times still quote the
        // file's own text, which the user can search for.
        const QString gespeichert = zuSpeichern(tabelle, f, text);
        const Spalte& s = spalte(tabelle, f);
        const QString element = QLatin1String(f.element);
        switch (s.art) {
        case Art::Text: {
            // No character set: the column holds bytes, and UTF-8 takes two or more for a letter
            // outside ASCII.
            const qsizetype bytes = gespeichert.toUtf8().size(), zeichen = gespeichert.toUcs4().size();
            // Both limits have to hold when the column has a character count. With 10 characters
            // and 40 bytes, 11 ASCII letters need just 11 bytes but are refused for their number.
            if (bytes <= s.bytes && (s.zeichen <= 0 || zeichen <= s.zeichen))
                return {};
            // Characters alone explain the refusal when the text is pure ASCII or when the bytes
            // would have fitted. The limit named is the one that was broken: 11 ASCII letters in a
            // column of 10 bytes give 11 against 10.
            if (bytes == zeichen || bytes <= s.bytes)
                return QStringLiteral("%1 '%2' ist %3 Zeichen lang, die Datenbank fasst %4.")
                    .arg(element, kurz(gespeichert))
                    .arg(zeichen)
                    .arg(bytes <= s.bytes ? s.zeichen : s.bytes);
            // Here letters outside ASCII broke the byte limit, so both counts are named. Nine
            // letters with three umlauts make 12 bytes; "9 Zeichen" against a limit of 10 would
            // make no sense to the reader.
            return QStringLiteral("%1 '%2' ist %3 Zeichen lang, in UTF-8 %4 Bytes; die Datenbank fasst %5 Bytes.")
                .arg(element, kurz(gespeichert))
                .arg(zeichen)
                .arg(bytes)
                .arg(s.bytes);
        }
        case Art::Ganzzahl: {
            // Empty text passes, as it does for dates and times below: this check is about what
            // the type can hold, not about whether a value is required.
            if (gespeichert.isEmpty())
                return {};
            // A text that is no whole number and a number outside the type's range end in the same
            // message. "40000" is refused by a 16-bit column, which goes up to 32767, and accepted
            // by a 32-bit one.
            const std::optional<qint64> n = wd::ganzeZahl(gespeichert);
            if (n && *n >= s.kleinste && *n <= s.groesste)
                return {};
            return QStringLiteral("%1 enthält '%2' statt einer ganzen Zahl von %3 bis %4.")
                .arg(element, kurz(text))
                .arg(s.kleinste)
                .arg(s.groesste);
        }
        case Art::Datum:
        case Art::Uhrzeit:
        case Art::Zeitpunkt:
            if (gespeichert.isEmpty() || nimmt(s.art, gespeichert))
                return {};
            return QStringLiteral("%1 enthält '%2' statt %3.")
                .arg(element, kurz(text),
                     s.art == Art::Datum     ? QStringLiteral("eines Datums")
                     : s.art == Art::Uhrzeit ? QStringLiteral("einer Uhrzeit")
                                             : QStringLiteral("eines Zeitpunkts"));
        // A text blob has no declared length to hold the text against.
        case Art::Memo:
            return {};
        }
        return {};
    }

    // The text the import stores: a number of the element's value set, or in a column of whole
    // numbers, in plain decimal form; every other text as read.
    QString zuSpeichern(const char* tabelle, const wd::Feld& f, const QString& text) const
    {
        // passtNicht and speicherwert both come through here, so the value that was checked is the
        // value that is stored. A change made in just one of them would break that.
        const QString t = wd::zuSpeichern(f, text);
        if (spalte(tabelle, f).art == Art::Ganzzahl)
            if (const std::optional<qint64> n = wd::ganzeZahl(t))
                return QString::number(*n);
        return t;
    }

private:
    // The kinds of column the import can check. A database type outside these makes spalte() throw
    // instead of letting a value through unchecked.
    enum class Art { Text, Memo, Ganzzahl, Datum, Uhrzeit, Zeitpunkt };
    struct Spalte {
        Art art = Art::Text;
        int bytes = 0, zeichen = 0;         // Text: its length in bytes, in characters (0: as bytes)
        qint64 kleinste = 0, groesste = 0; // Ganzzahl: the type's range
    };
    // The numbers as the metadata query returns them; spalte() turns them into a Spalte when a
    // column is first asked for.
    struct Metadaten {
        int typ, subtyp, skala, bytes, zeichen;
    };

    // The column that takes the element; a column the import does not know how to hold a text to
    // is a fault of the program, not of the file.
    const Spalte& spalte(const char* tabelle, const wd::Feld& f) const
    {
        // Works out the kind of a column once and answers from m_arten after that. The throws
        // below are logic errors: they point to a field list and a database that do not fit
        // together, which no other file would cure.
        const QString name = QLatin1String(tabelle) + u'.' + QLatin1String(f.spalte);
        if (const auto it = m_arten.find(name); it != m_arten.end())
            return it->second;
        const auto m = m_spalten.constFind(name);
        if (m == m_spalten.constEnd())
            throw std::logic_error("Die Datenbank hat keine Spalte " + name.toStdString());
        Spalte s;
        // Sets kind and limits together, so that a whole-number column cannot be left with the
        // default range of 0 to 0.
        const auto ganz = [&](qint64 kleinste, qint64 groesste) {
            s.art = Art::Ganzzahl;
            s.kleinste = kleinste;
            s.groesste = groesste;
        };
        // Types by RDB$FIELD_TYPE; whole numbers only without a scale.
        switch (m->typ) {
        case 14: // CHAR
        case 37: // VARCHAR
            s.bytes = m->bytes;
            s.zeichen = m->zeichen;
            break;
        case 261: // BLOB
            // Subtype 1 is Firebird's text blob; a binary one is no place for a text from the
            // file.
            if (m->subtyp != 1)
                throw std::logic_error("Spalte " + name.toStdString() + ": ein Blob ohne Text");
            s.art = Art::Memo;
            break;
        case 7:
        case 8:
        case 16:
            // Firebird keeps a decimal number as a whole number with a negative scale, 12.34 as
            // 1234 with scale -2, so the range test for whole numbers would give wrong answers for
            // it.
            if (m->skala != 0)
                throw std::logic_error("Spalte " + name.toStdString() + ": eine Zahl mit Nachkommastellen");
            // The three types differ in width: 16, 32 and 64 bits.
            if (m->typ == 7)
                ganz(std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max());
            else if (m->typ == 8)
                ganz(std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
            else
                ganz(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
            break;
        case 12:
            s.art = Art::Datum;
            break;
        case 13:
            s.art = Art::Uhrzeit;
            break;
        case 35:
            s.art = Art::Zeitpunkt;
            break;
        default:
            throw std::logic_error("Spalte " + name.toStdString() + ": ein Typ, den der Import nicht prüft");
        }
        // emplace returns the entry in the map, and that entry is what the caller gets a reference
        // to, not the local s.
        return m_arten.emplace(name, s).first->second;
    }

    // Whether the database reads the text as a value of the type: it knows many forms of dates and
    // times, so it is asked. The form the export writes, a valid day or time, it always takes; that
    // and a text it took once need no question.
    bool nimmt(Art art, const QString& text)
    {
        // Only digits where the form has them: Qt also reads a signed year ("-0001"), which the
        // database refuses.
        if (art == Art::Datum && inForm(text, "99.99.9999") && QDate::fromString(text, QStringLiteral("dd.MM.yyyy")).isValid())
            return true;
        // A text that has the form but is no valid time, such as "25:00:00", is not refused here;
        // it goes on to the database, whose answer decides.
        if (art == Art::Uhrzeit && inForm(text, "99:99:99") && QTime::fromString(text, QStringLiteral("HH:mm:ss")).isValid())
            return true;
        const QString typ = art == Art::Datum ? L("date") : art == Art::Uhrzeit ? L("time") : L("timestamp");
        // The type is part of the key, because a text taken as a timestamp says nothing about its
        // use as a time.
        if (m_genommen.contains(typ + u'|' + text))
            return true;
        // One statement for each type, prepared at first use and kept for later values. The type
        // is one of the three fixed words above; the text from the file goes in as a parameter and
        // does not become part of the SQL.
        std::unique_ptr<TIBQuery>& q = m_umwandlung[typ];
        if (!q) {
            q = std::make_unique<TIBQuery>(m_db, m_tr, QStringLiteral("select cast(:WERT as %1) from RDB$DATABASE").arg(typ));
            q->Prepare();
        }
        // Closes what an earlier question may have left open before the parameter changes.
        q->Close();
        q->SetParam(L("WERT"), text);
        try {
            q->Open();
        } catch (const fb::Error& e) {
            // Only the conversion can fail here, or the connection.
            if (e.connectionLost())
                throw;
            // The refusal is not remembered, as nothing would ask again: passtNicht turns it into
            // a message, and that ends the import.
            return false;
        }
        q->Close();
        m_genommen.insert(typ + u'|' + text);
        return true;
    }

    // Whether the text has the form, '9' standing for a digit and every other character for itself.
    static bool inForm(const QString& text, const char* form)
    {
        // The length must match exactly: "1.5.2024" has 8 characters against the 10 of
        // "99.99.9999", so it is not of the form and the database is asked. The range '0' to '9'
        // also leaves out digits of other scripts.
        const qsizetype n = qstrlen(form);
        if (text.size() != n)
            return false;
        for (qsizetype i = 0; i < n; ++i)
            if (form[i] == '9' ? (text[i] < u'0' || text[i] > u'9') : text[i] != QLatin1Char(form[i]))
                return false;
        return true;
    }

    // Both belong to others. The conversion statements run in this transaction, so it must outlive
    // their use.
    TIBDatabase* m_db;
    TIBTransaction* m_tr;
    QHash<QString, Metadaten> m_spalten; // by TABELLE.SPALTE
    // Filled by spalte(), which is const, hence mutable. A std::map keeps references to its
    // entries valid while others are added, and spalte() hands such references out.
    mutable std::map<QString, Spalte> m_arten;
    std::map<QString, std::unique_ptr<TIBQuery>> m_umwandlung;
    // Texts the database has accepted, each with its type in front, as in "time|12:30". A date
    // repeated for a hundred players is asked about once.
    QSet<QString> m_genommen;
};

// Values the import cannot store soundly: a team name given twice (the matches and players of the
// second would go to the first), match values the console would refuse when it opens a match,
// values outside the format's sets, whose results file the upload would refuse after the match day,
// and values the database's columns cannot hold.
void TFormWettbewerbImport::pruefeWerte(const xml::Node& wurzel)
{
    // Reads the document and changes nothing. importiere calls it before its first insert, and the
    // first fault found ends the import through abgelehnt, so the message names one fault and not
    // a list.
    const xml::Node daten = wd::kind(wurzel, QStringLiteral("Wettbewerbsdaten"));
    for (const QString& element : {QStringLiteral("Verletzungszeit"), QStringLiteral("Pausenzeit")})
        if (const QString fehler = spielwerte::ungueltigeMinuten(element, wd::wert(daten, element)); !fehler.isEmpty())
            abgelehnt(fehler);
    for (const QList<wd::Feld>* felder : {&wd::Wettbewerbsdaten, &wd::WettbewerbsdatenNurGelesen}) {
        pruefeWertebereiche(*felder, daten, QStringLiteral("Wettbewerbsdaten: "));
        pruefeSpalten(felder, daten, QStringLiteral("Wettbewerbsdaten: "));
    }
    pruefeSpalten(&wd::Austragungsort, wd::kind(daten, QStringLiteral("Austragungsort")),
                  QStringLiteral("Wettbewerbsdaten, Austragungsort: "));
    // Names are compared as they stand, so two that differ in upper and lower case count as two
    // teams. Later steps find a team by its name alone, which is why a second one with the same
    // name cannot be let in.
    QSet<QString> namen;
    for (const xml::Node& t : wd::kind(wurzel, QStringLiteral("Mannschaften")).elements()) {
        const QString name = wd::wert(t, "Mannschaftsname");
        if (namen.contains(name))
            abgelehnt(QStringLiteral("Die Mannschaft \"%1\" steht mehr als einmal darin.").arg(kurz(name)));
        namen.insert(name);
        const QString ort = QStringLiteral("Mannschaft \"%1\"").arg(kurz(name));
        pruefeWertebereiche(wd::Mannschaft, t, ort + QStringLiteral(": "));
        pruefeSpalten(&wd::Mannschaft, t, ort + QStringLiteral(": "));
        // A team's children are its own fields mixed with its players, so the players are picked
        // out by element name.
        for (const xml::Node& s : t.elements())
            if (s.name() == QLatin1String("Sportler")) {
                const QString sportler = ort + QStringLiteral(", Sportler \"%1\": ").arg(personName(s));
                pruefeWertebereiche(wd::Sportler, s, sportler);
                pruefeSpalten(&wd::Sportler, s, sportler);
            }
    }
    // Counted from 1 and raised before use, so the first match of the file is at place 1.
    int stelle = 0;
    for (const xml::Node& m : wd::kind(wurzel, QStringLiteral("Spiele")).elements()) {
        ++stelle;
        // A match by its order; by its place in the file when the order itself is missing or wrong.
        const QString reihenfolge = wd::wert(m, "Reihenfolge");
        // The order names the match only if it is present and within its value set. If the third
        // match lacks it, the message begins "Spiel an 3. Stelle der Datei: ".
        const bool nummer = !reihenfolge.isEmpty() && wd::ausserhalb(wd::feld(wd::Spiel, "Reihenfolge"), reihenfolge).isEmpty();
        const QString ort = nummer ? QStringLiteral("Spiel %1: ").arg(reihenfolge)
                                   : QStringLiteral("Spiel an %1. Stelle der Datei: ").arg(stelle);
        pruefeWertebereiche(wd::Spiel, m, ort);
        // The console must be able to count the goals the file brings.
        for (const QString& element : {QStringLiteral("Tore1"), QStringLiteral("Tore2")})
            if (const QString fehler = spielwerte::ungueltigeTore(element, wd::wert(m, element)); !fehler.isEmpty())
                abgelehnt(ort + fehler);
        pruefeSpalten(&wd::Spiel, m, ort);
    }
    for (const xml::Node& k : wd::kind(wurzel, QStringLiteral("Kommissaere")).elements())
        pruefeSpalten(&wd::Kommissaer, k, QStringLiteral("Kommissaer \"%1\": ").arg(personName(k)));
    for (const xml::Node& d : wd::kind(wurzel, QStringLiteral("Spieltage")).elements()) {
        // Kept without a colon, so that the venue and the referees of the day can be added to it
        // below.
        const QString ort = QStringLiteral("Spieltag \"%1\"").arg(kurz(wd::wert(d, "Tag")));
        for (const QList<wd::Feld>* felder : {&wd::SpieltagKopf, &wd::SpieltagRest})
            pruefeSpalten(felder, d, ort + QStringLiteral(": "));
        pruefeSpalten(&wd::Austragungsort, wd::kind(d, QStringLiteral("Austragungsort")), ort + QStringLiteral(", Austragungsort: "));
        for (const xml::Node& r : d.elements())
            if (r.name() == QLatin1String("Kommissaer"))
                pruefeSpalten(&wd::Kommissaer, r, ort + QStringLiteral(", Kommissaer \"%1\": ").arg(personName(r)));
    }
}

// Finds the tables a list is stored in by comparing the address of the list. A copy of a list
// would match no entry and its values would go unchecked, so callers pass the wd lists themselves.
// When a list has several entries, the value has to fit the column of each. Needs m_spalten to be
// set.
void TFormWettbewerbImport::pruefeSpalten(const QList<wd::Feld>* felder, const xml::Node& satz, const QString& ort)
{
    for (const wd::Ablage& a : wd::Ablagen)
        if (a.felder == felder)
            for (const wd::Feld& f : wd::gespeicherte(a))
                if (const QString fehler = m_spalten->passtNicht(a.tabelle, f, wd::wert(satz, f.element)); !fehler.isEmpty())
                    abgelehnt(ort + fehler);
}

// The counterpart of pruefeSpalten for writing: the same conversion, applied to the value that
// goes into the insert. It needs m_spalten, which WettbewerbImport sets up before it calls
// importiere.
QString TFormWettbewerbImport::speicherwert(const char* tabelle, const wd::Feld& f, const xml::Node& satz) const
{
    return m_spalten->zuSpeichern(tabelle, f, wd::wert(satz, f.element));
}

// Creates two groups of queries. Those built with q share the one import transaction, so that a
// single rollback takes back the whole import. Those built with e serve the export and get a
// transaction each. A query added to the import must be built with q, or its rows would stay
// outside the rollback.
TFormWettbewerbImport::TFormWettbewerbImport(QWidget* owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("FormWettbewerbImport"));
    setWindowTitle(QStringLiteral("Wettbewerb Importieren"));
    TIBDatabase* db = DMQuendal->IBDBVelmar;
    const Komponenten kit(this, db);

    IBTrImport = kit.transaktion("IBTrImport");
    const auto q = [&](const char* name, const char* sql) { return kit.query(IBTrImport, name, L(sql)); };
    // The lookups are sorted by their ID because suche takes the first exact match: among equal
    // rows the lowest ID wins.
    IBQDisziVorhanden = q("IBQDisziVorhanden", "select DISZI_ID, TEXT from DISZIPLIN where TEXT = :TEXT order by DISZI_ID");
    IBQAustragungsorteVorhanden =
        q("IBQAustragungsorteVorhanden",
          "select AUSTRAGUNGSORTE_ID, HALLENNAME, PLZ, ORT, STRASSE, VEREINE_ID from AUSTRAGUNGSORTE "
          "where HALLENNAME = :HALLENNAME and PLZ = :PLZ and ORT = :ORT and STRASSE = :STRASSE order by AUSTRAGUNGSORTE_ID");
    IBQAustragungsortEinfueg =
        q("IBQAustragungsortEinfueg", "insert into AUSTRAGUNGSORTE (HALLENNAME, STRASSE, PLZ, ORT, VEREINE_ID, TELNR, LKZ) "
                                      "values (:HALLENNAME, :STRASSE, :PLZ, :ORT, :VEREINE_ID, null, null)");
    IBQVereineVorhanden = q("IBQVereineVorhanden",
                            "select VEREINE_ID, VEREINSNAME from VEREINE where VEREINSNAME = :VEREINSNAME order by VEREINE_ID");
    // Name is used twice, so a new club's display name starts out equal to its name.
    IBQVereinEinfueg = q("IBQVereinEinfueg", "insert into VEREINE (VEREINSNAME, ANZEIGENAME, LV_ID) values (:Name, :Name, :LV)");
    // The parameters carry the names of their columns, because importiere builds them from the
    // columns in the field lists. Renaming one here would leave it without a value.
    IBQWettbewerbEinfueg =
        q("IBQWettbewerbEinfueg",
          "insert into WETTBEWERB (WETTBEWERBSNAME, DATUM, VERANSTALTER, AUSRICHTER, BEGINN, VERLETZUNGSZEIT, PAUSENZEIT, "
          "SPIELZEIT, ART, ORT, DISZI_ID, SPIELSYSTEM_ID, LIGASYSTEM_ID, AKTUELL, LIVE, DOWNLOADZEITPUNKT) values "
          "(:WETTBEWERBSNAME, :DATUM, :VERANSTALTER, :AUSRICHTER, :BEGINN, :VERLETZUNGSZEIT, :PAUSENZEIT, :SPIELZEIT, "
          ":ART, :ORT, :DISZI_ID, :SPIELSYSTEM_ID, :LIGASYSTEM_ID, '0', '1', :DOWNLOADZEITPUNKT)");
    IBQWettbewerbVorhanden = q("IBQWettbewerbVorhanden", "select ID, WETTBEWERBSNAME from WETTBEWERB "
                                                         "where WETTBEWERBSNAME = :WETTBEWERBSNAME order by ID");
    IBQMannschaftEinfueg =
        q("IBQMannschaftEinfueg", "insert into MANNSCHAFTEN (NAME, GESETZT, AUSSERKONKURRENZ, WETTBEWERB_ID, VEREINE_ID) "
                                  "values (:NAME, :GESETZT, :AUSSERKONKURRENZ, :WETTBEWERB_ID, :VEREINE_ID)");
    // Filtered by competition and not by name, so the same query serves the search for one team
    // after its insert and the list that the matches look their teams up in.
    IBQMannschaftVorhanden = q("IBQMannschaftVorhanden", "select MANNSCHAFTEN_ID, NAME from MANNSCHAFTEN "
                                                         "where WETTBEWERB_ID = :Wettbewerb order by MANNSCHAFTEN_ID");
    // No filter: person() reads the whole table once into its lookup. The next query, filtered by
    // name, finds a single person after an insert.
    IBQPersonVorhanden = q("IBQPersonVorhanden", "select PERSON_ID, NAME, VORNAME from PERSON order by PERSON_ID");
    IBQPersonWiederfinden = q("IBQPersonWiederfinden", "select PERSON_ID, NAME, VORNAME from PERSON "
                                                       "where NAME = :NAME and VORNAME = :VORNAME order by PERSON_ID");
    IBQPersonEinfueg =
        q("IBQPersonEinfueg",
          "insert into PERSON (NAME, VORNAME, GEBDAT, STRASSE, LKZ, PLZ, ORT, TELEFON, FAX, MOBIL, EMAIL, KRLIZENZ, "
          "SPLIZENZ, ISTKAMPFRICHTER, ISTSPORTLER, ART, ISTVEREINSADRESSE, ISTSTAFFELLEITER, BDRLIZENZ, DISZIPLIN_ID, "
          "VEREINE_ID) values (:NAME, :VORNAME, :GEBDAT, :STRASSE, :LKZ, :PLZ, :ORT, :TELEFON, :FAX, :MOBIL, :EMAIL, "
          ":KRLIZENZ, :SPLIZENZ, :ISTKAMPFRICHTER, :ISTSPORTLER, :ART, :ISTVEREINSADRESSE, :ISTSTAFFELLEITER, :BDRLIZENZ, "
          ":DISZIPLIN_ID, :VEREINE_ID)");
    IBQSportlerEinfueg = q("IBQSportlerEinfueg", "insert into MANNSCHAFT_PERSON (MANNSCHAFT_ID, PERSON_ID, STAMM, AKTIV) "
                                                 "values (:MANNSCHAFT_ID, :PERSON_ID, 'ja', 'ja')");
    // Each team name fills two columns, the name and the display text. A newly imported match
    // starts as not played, with both absence marks at '0'.
    IBQSpielEinfueg = q("IBQSpielEinfueg",
                        "insert into SPIELE (MANNSCHAFT1, ANZEIGE1, MANNSCHAFT2, ANZEIGE2, WETTBEWERB_ID, REIHENFOLGE, "
                        "MANNSCHAFT1_ID, MANNSCHAFT2_ID, SPIELNAME, TORE1, TORE2, ART, SPIELTAG, SPIELTAG2, GESPIELT, "
                        "NICHTANWESEND1, NICHTANWESEND2) values "
                        "(:MANNSCHAFT1, :MANNSCHAFT1, :MANNSCHAFT2, :MANNSCHAFT2, :WETTBEWERB_ID, :REIHENFOLGE, "
                        ":MANNSCHAFT1_ID, :MANNSCHAFT2_ID, :SPIELNAME, :TORE1, :TORE2, :ART, :SPIELTAG, :SPIELTAG2, "
                        "'N', '0', '0')");
    IBQKommissaer = q("IBQKommissaer", "select KOMMISSAER_ID, TYP from KOMMISSAER order by KOMMISSAER_ID");
    IBQSpielleiterEinfueg = q("IBQSpielleiterEinfueg", "insert into WETTBEWERB_SPIELLEITER (WETTBEWERB_ID, PERSON_ID, "
                                                       "KOMMISSAER_ID) values (:WETTBEWERB_ID, :PERSON_ID, :KOMMISSAER_ID)");
    IBQQuendal_SpielleiterEinfueg =
        q("IBQQuendal_SpielleiterEinfueg", "insert into QUENDAL_SPIELLEITER (WETTBEWERB_ID, PERSON_ID, KOMMISSAER_ID) "
                                           "values (:WETTBEWERB_ID, :PERSON_ID, :KOMMISSAER_ID)");
    IBQSpieltagEinfueg =
        q("IBQSpieltagEinfueg",
          "insert into SPIELTAGE (WETTBEWERB_ID, SPIELTAG, SPIELTAG2, DATUM, BEGINN, GRUPPE1, GRUPPE2, TOKEN, "
          "AUSTRAGUNGSORTE_ID, VERANTWORTLICH, BEMERKUNGEN) values (:WETTBEWERB_ID, :SPIELTAG, :SPIELTAG2, :DATUM, "
          ":BEGINN, :GRUPPE1, :GRUPPE2, :TOKEN, :AUSTRAGUNGSORTE_ID, :VERANTWORTLICH, :BEMERKUNGEN)");
    IBQSpieltage = q("IBQSpieltage", "select SPIELTAGE_ID, WETTBEWERB_ID, SPIELTAG, SPIELTAG2 from SPIELTAGE "
                                     "where WETTBEWERB_ID = :WETTBEWERB_ID and SPIELTAG = :SPIELTAG "
                                     "and SPIELTAG2 = :SPIELTAG2 order by SPIELTAGE_ID");
    IBQSpielleiterSpieltagEinfueg =
        q("IBQSpielleiterSpieltagEinfueg", "insert into SPIELLEITER_SPIELTAGE (SPIELTAGE_ID, PERSON_ID, KOMMISSAER_ID) "
                                           "values (:SPIELTAGE_ID, :PERSON_ID, :KOMMISSAER_ID)");

    // A transaction for each export query, so that one can be run again for the next team or match
    // day without disturbing the loop around it.
    const auto e = [&](const char* tr, const char* name, const char* sql) {
        return kit.query(kit.transaktion(tr), name, L(sql));
    };
    // An inner join: a competition whose DISZI_ID points to no discipline gives no row, and the
    // export then ends without a file.
    IBQWettb = e("IBTrWettb", "IBQWettb",
                 "select W.*, D.TEXT from WETTBEWERB W join DISZIPLIN D on D.DISZI_ID = W.DISZI_ID where W.ID = :Wettbewerb");
    IBQAustragungsortWettb =
        e("IBTrAustragungsortWettb", "IBQAustragungsortWettb",
          "select A.HALLENNAME, A.STRASSE, A.PLZ, A.ORT, A.TELNR, V.VEREINSNAME from WETTBEWERB W "
          "join AUSTRAGUNGSORTE A on W.ORT = A.AUSTRAGUNGSORTE_ID join VEREINE V on A.VEREINE_ID = V.VEREINE_ID "
          "where W.ID = :Wettbewerb");
    // A team appears only if its club points to an existing LV row. Clubs that the import creates
    // for teams are given LV_ID 1.
    IBQMannschaften = e("IBTrMannschaften", "IBQMannschaften",
                        "select M.MANNSCHAFTEN_ID, M.NAME, V.VEREINSNAME, L.NAME as LVName, M.GESETZT, M.AUSSERKONKURRENZ "
                        "from MANNSCHAFTEN M join VEREINE V on M.VEREINE_ID = V.VEREINE_ID join LV L on V.LV_ID = L.LV_ID "
                        "where M.WETTBEWERB_ID = :wettbewerb order by M.GESETZT, M.MANNSCHAFTEN_ID");
    IBQSportler = e("IBTrSportler", "IBQSportler",
                    "select P.* from MANNSCHAFT_PERSON MP join PERSON P on P.PERSON_ID = MP.PERSON_ID "
                    "where MP.MANNSCHAFT_ID = :Mannschaft order by MP.MANNSCHAFT_PERSON_ID");
    // Matches come out in playing order; SPIEL_ID settles equal places, so repeated exports keep
    // the same sequence.
    IBQSpiele = e("IBTrSpiele", "IBQSpiele", "select * from SPIELE where WETTBEWERB_ID = :Wettbewerb order by REIHENFOLGE, SPIEL_ID");
    IBQSpielleiter = e("IBTrSpielleiter", "IBQSpielleiter",
                       "select P.NAME, P.VORNAME, K.TYP from WETTBEWERB_SPIELLEITER S "
                       "join PERSON P on P.PERSON_ID = S.PERSON_ID join KOMMISSAER K on K.KOMMISSAER_ID = S.KOMMISSAER_ID "
                       "where S.WETTBEWERB_ID = :Wettbewerb order by S.WETTBEWERB_SPIELLEITER_ID");
    IBQSpieltageExport = e("IBTrSpieltageExport", "IBQSpieltageExport",
                           "select * from SPIELTAGE where WETTBEWERB_ID = :Wettbewerb order by SPIELTAGE_ID");
    IBQAustragungsort = e("IBTrAustragungsort", "IBQAustragungsort",
                          "select A.HALLENNAME, A.STRASSE, A.PLZ, A.ORT, A.TELNR, V.VEREINSNAME from SPIELTAGE T "
                          "join AUSTRAGUNGSORTE A on T.AUSTRAGUNGSORTE_ID = A.AUSTRAGUNGSORTE_ID "
                          "join VEREINE V on A.VEREINE_ID = V.VEREINE_ID where T.SPIELTAGE_ID = :Spieltag");
    IBQSpielleiterSpieltag = e("IBTrSpielleiterSpieltag", "IBQSpielleiterSpieltag",
                               "select P.NAME, P.VORNAME, K.TYP from SPIELLEITER_SPIELTAGE S "
                               "join PERSON P on P.PERSON_ID = S.PERSON_ID "
                               "join KOMMISSAER K on K.KOMMISSAER_ID = S.KOMMISSAER_ID "
                               "where S.SPIELTAGE_ID = :Spieltag order by K.TYP, P.VOLLNAME");
}

// Defined here because Spalten is a complete type in this file alone, and destroying the object
// behind m_spalten needs the complete type.
TFormWettbewerbImport::~TFormWettbewerbImport() = default;

// Finds the first row that equals the whole key and leaves the query on it, so that the caller can
// read the ID. Key columns that the SQL names as parameters narrow the result; all of them are
// compared again in the loop. For a team, NAME is not a parameter of the statement, so the
// database returns all teams of the competition and the loop picks the one. False leaves the query
// at its end.
bool TFormWettbewerbImport::suche(TIBQuery* q, const Schluessel& schluessel, const Params& weitere)
{
    q->Close();
    // Key columns that the statement does not filter on are compared below only.
    for (const auto& [spalte, wert] : schluessel)
        if (q->ParamNames().contains(spalte.toUpper()))
            q->SetParam(spalte, wert);
    // These only filter in the SQL and are not compared again, so each must be a parameter of the
    // statement.
    for (const auto& [name, wert] : weitere)
        q->SetParam(name, wert);
    q->Open();
    // The database compares blank-padded; the file's values count exactly as they stand.
    for (q->First(); !q->Eof(); q->Next()) {
        bool gleich = true;
        // A NULL column equals nothing, not even an empty value from the file.
        for (const auto& [spalte, wert] : schluessel)
            gleich = gleich && !q->FieldIsNull(spalte) && q->Field(spalte) == wert;
        if (gleich)
            return true;
    }
    return false;
}

void TFormWettbewerbImport::fuehreAus(TIBQuery* q, const Params& params)
{
    q->Close();
    // The same insert runs for many records. Without clearing, a parameter that this record does
    // not supply would keep the value of the previous one.
    q->ClearParams();
    for (const auto& [name, wert] : params)
        q->SetParam(name, wert);
    q->ExecSQL();
}

// Looks for the club, inserts it if it is absent and looks again, since the insert does not return
// the new ID. A club already there is left as it is: lv counts for a new one only.
QString TFormWettbewerbImport::verein(const QString& name, const QString& lv)
{
    const Schluessel s{{L("VEREINSNAME"), name}};
    if (!suche(IBQVereineVorhanden, s)) {
        fuehreAus(IBQVereinEinfueg, {{L("Name"), name}, {L("LV"), lv}});
        if (!suche(IBQVereineVorhanden, s))
            nichtWiedergefunden(QStringLiteral("Verein"), name);
    }
    return IBQVereineVorhanden->Field(L("VEREINE_ID"));
}

QString TFormWettbewerbImport::austragungsort(const xml::Node& ort, const QString& lv)
{
    // All four values make up the key, so the same hall with another street is a new venue. The
    // entries also serve as insert parameters below, and the hall name must stay first because the
    // error message uses s[0].
    const Schluessel s{{L("HALLENNAME"), wd::wert(ort, "Hallenname")},
                       {L("PLZ"), wd::wert(ort, "PLZ")},
                       {L("ORT"), wd::wert(ort, "Ort")},
                       {L("STRASSE"), wd::wert(ort, "Strasse")}};
    if (!suche(IBQAustragungsorteVorhanden, s)) {
        // A venue already stored keeps its club; only a new one needs the file's club.
        const QString vereinId = verein(wd::wert(ort, "Verein"), lv);
        Params p;
        for (const auto& kv : s)
            p << kv;
        p << std::pair{L("VEREINE_ID"), vereinId};
        fuehreAus(IBQAustragungsortEinfueg, p);
        if (!suche(IBQAustragungsorteVorhanden, s))
            nichtWiedergefunden(QStringLiteral("Austragungsort"), s[0].second);
    }
    return IBQAustragungsorteVorhanden->Field(L("AUSTRAGUNGSORTE_ID"));
}

// Returns the ID of the person with this surname and first name, inserting one if there is none. A
// person already known keeps the stored data; the file's other values do not overwrite them. For a
// player the insert takes all the fields of the list, for a referee the name and fixed marks. An
// empty result tells the caller to leave out the row that would refer to the person.
QString TFormWettbewerbImport::person(const xml::Node& p, bool sportler, const QString& vereinId)
{
    const Schluessel s{{L("NAME"), wd::wert(p, "Nachname")}, {L("VORNAME"), wd::wert(p, "Vorname")}};
    // The import's transaction sees no other writer's rows, so one read of all persons answers
    // every lookup as a new read would.
    if (!m_personenGelesen) {
        // The rows come by rising PERSON_ID and a later insert replaces an earlier one, so of two
        // persons with the same name the highest ID stays in the lookup.
        IBQPersonVorhanden->Close();
        IBQPersonVorhanden->Open();
        for (IBQPersonVorhanden->First(); !IBQPersonVorhanden->Eof(); IBQPersonVorhanden->Next())
            if (!IBQPersonVorhanden->FieldIsNull(L("NAME")) && !IBQPersonVorhanden->FieldIsNull(L("VORNAME")))
                m_personen.insert({IBQPersonVorhanden->Field(L("NAME")), IBQPersonVorhanden->Field(L("VORNAME"))},
                                  IBQPersonVorhanden->Field(L("PERSON_ID")));
        IBQPersonVorhanden->Close();
        m_personenGelesen = true;
    }
    // Relies on the order of s above: surname first, then first name, as in the keys read from the
    // table.
    const QPair<QString, QString> name{s[0].second, s[1].second};
    if (const auto it = m_personen.constFind(name); it != m_personen.constEnd())
        return it.value();
    Params werte;
    for (const wd::Feld& f : wd::Sportler) {
        // Stays empty unless a branch below sets it. For a referee the address, the licences and
        // the other columns not named there therefore go in without a value.
        QString v;
        if (sportler || qstrcmp(f.spalte, "NAME") == 0 || qstrcmp(f.spalte, "VORNAME") == 0)
            v = speicherwert("PERSON", f, p);
        else if (qstrcmp(f.spalte, "ISTKAMPFRICHTER") == 0)
            v = QStringLiteral("1");
        else if (qstrcmp(f.spalte, "ISTSPORTLER") == 0 || qstrcmp(f.spalte, "ISTVEREINSADRESSE") == 0 ||
                 qstrcmp(f.spalte, "ISTSTAFFELLEITER") == 0)
            v = QStringLiteral("0");
        werte << std::pair{L(f.spalte), v};
    }
    // A player is tied to the club of the team; a referee gets no club.
    werte << std::pair{L("DISZIPLIN_ID"), QString()} << std::pair{L("VEREINE_ID"), sportler ? vereinId : QString()};
    fuehreAus(IBQPersonEinfueg, werte);
    // Not found again: the rows that were to refer to the person are passed over.
    if (!suche(IBQPersonWiederfinden, s))
        return QString();
    const QString id = IBQPersonWiederfinden->Field(L("PERSON_ID"));
    // Added to the lookup so that the same name later in the file, for instance a player who also
    // referees, gets this ID and no second row.
    m_personen.insert(name, id);
    return id;
}

// Reads the file, then checks and stores it in one transaction. An unreadable file or a refused
// value throws; a file of another kind or an unknown class shows a message and returns. Callers
// must therefore look at Gespeichert, since a normal return alone does not mean that anything was
// stored.
void TFormWettbewerbImport::WettbewerbImport(const QString& Dateiname, const QString& Wettbewerbsname, bool)
{
    std::optional<Sanduhr> sanduhr(std::in_place);
    // Cleared first and set after the commit, so each early return and each throw leaves it false.
    // The download dialog stores the access code only when it is true.
    Gespeichert = false;
    // IDs remembered from an earlier run may belong to rows that were rolled back, so each import
    // reads the persons anew.
    m_personen.clear();
    m_personenGelesen = false;
    QStringList meldungen;
    XMLDokument = xml::Document::load(Dateiname, &meldungen);
    if (XMLDokument.isNull())
        throw xml::Error(("Die Wettbewerbsdatei " + Dateiname + " kann nicht gelesen werden: " + meldungen.join(QStringLiteral("; ")))
                             .toStdString());
    const xml::Node wurzel = XMLDokument.root();
    // Decided before the transaction begins, so this return has nothing to roll back.
    if (!wd::istWettbewerbsdatei(XMLDokument)) {
        sanduhr.reset();
        TFormFehler::zeige(this, kMeldung, QStringLiteral("Keine Wettbewerbsdatei"));
        return;
    }
    QString art;
    bool klasseBekannt = false;
    // Every statement from the first read of the columns on runs in the import's transaction, so
    // every error from there ends it.
    try {
        // Must come first in the block: both the class test below and the checks in importiere ask
        // this object.
        m_spalten = std::make_unique<Spalten>(DMQuendal->IBDBVelmar, IBTrImport);
        const xml::Node daten = wd::kind(wurzel, QStringLiteral("Wettbewerbsdaten"));
        // A class longer than the master data's column is none of them.
        const QString klasse = wd::wert(daten, "Spielklasse");
        // The search runs only if the class fits the column. On success it leaves
        // IBQDisziVorhanden on the row whose DISZI_ID importiere reads, so nothing may move that
        // query in between.
        klasseBekannt = m_spalten->passtNicht("DISZIPLIN", wd::feld(wd::Wettbewerbsdaten, "Spielklasse"), klasse).isEmpty() &&
                        suche(IBQDisziVorhanden, {{L("TEXT"), klasse}});
        if (klasseBekannt) {
            importiere(wurzel, Wettbewerbsname, art);
            // A commit that fails throws from here into the handler below, with Gespeichert still
            // false.
            IBTrImport->Commit();
            Gespeichert = true;
        } else if (IBTrImport->InTransaction()) {
            // Nothing has been written at this point; this ends the transaction that the reads
            // began.
            IBTrImport->Rollback();
        }
    } catch (...) {
        // All or nothing: a competition stored in part would block the next download.
        if (IBTrImport->InTransaction()) {
            // An error from the rollback itself is dropped, so that the rethrow below passes on
            // the one that stopped the import.
            try {
                IBTrImport->Rollback();
            } catch (...) {
            }
        }
        throw;
    }
    // The messages come after the transaction has ended, so none is held open while a message
    // waits for the user.
    sanduhr.reset();
    if (!klasseBekannt) {
        TFormFehler::zeige(this, kMeldung, QStringLiteral("Spielklasse ist NICHT in den Stammdaten vorhanden - Kein Import möglich!"));
        return;
    }
    TFormFehler::zeige(this, kMeldung,
                       art == QLatin1String("Turnier") ? QStringLiteral("Turnier wurde erfolgreich importiert !")
                                                       : QStringLiteral("Spieltag wurde erfolgreich importiert !"),
                       TFormFehler::ButtonKind::Ok);
}

// Stores the records in the order in which they need each other's IDs: venue, competition, clubs
// and teams, players, matches, referees, match days. It does not commit; that and the rollback are
// left to WettbewerbImport. It expects IBQDisziVorhanden to stand on the competition's class. art
// is handed back for the closing message and also decides which referees go into
// QUENDAL_SPIELLEITER.
void TFormWettbewerbImport::importiere(const xml::Node& wurzel, const QString& Wettbewerbsname, QString& art)
{
    // Ahead of the first insert, so a refused file ends the import before any row is written.
    pruefeWerte(wurzel);
    const xml::Node daten = wd::kind(wurzel, QStringLiteral("Wettbewerbsdaten"));
    const QString disziId = IBQDisziVorhanden->Field(L("DISZI_ID"));

    // Competition venue and the competition.
    const QString ortId = austragungsort(wd::kind(daten, QStringLiteral("Austragungsort")), QStringLiteral("1"));
    art = wd::wert(daten, "Art");
    // The name comes from the caller; the download dialog passes the one from the central row.
    Params w{{L("WETTBEWERBSNAME"), Wettbewerbsname}};
    // The columns come from the same storage lists that pruefeSpalten goes through, so each value
    // stored here has been held to its column.
    for (const wd::Ablage& a : wd::Ablagen)
        if (a.felder == &wd::Wettbewerbsdaten || a.felder == &wd::WettbewerbsdatenNurGelesen)
            for (const wd::Feld& f : wd::gespeicherte(a))
                w << std::pair{L(f.spalte), speicherwert(a.tabelle, f, daten)};
    w << std::pair{L("ORT"), ortId} << std::pair{L("DISZI_ID"), disziId} << std::pair{L("SPIELSYSTEM_ID"), QString()}
      << std::pair{L("LIGASYSTEM_ID"), QString()}
      << std::pair{L("DOWNLOADZEITPUNKT"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
    fuehreAus(IBQWettbewerbEinfueg, w);
    // Several competitions with this name would give the lowest ID, not necessarily the new one.
    // The download dialog avoids that by refusing to start while a competition is stored.
    if (!suche(IBQWettbewerbVorhanden, {{L("WETTBEWERBSNAME"), Wettbewerbsname}}))
        nichtWiedergefunden(QStringLiteral("Wettbewerb"), Wettbewerbsname);
    const QString id = IBQWettbewerbVorhanden->Field(L("ID"));

    // Teams with their clubs and rosters.
    for (const xml::Node& t : wd::kind(wurzel, QStringLiteral("Mannschaften")).elements()) {
        // The club comes first because the team's row needs its ID.
        const QString vereinId = verein(wd::wert(t, "Verein"), QStringLiteral("1"));
        const QString name = wd::wert(t, "Mannschaftsname");
        fuehreAus(IBQMannschaftEinfueg,
                  {{L("NAME"), name},
                   {L("GESETZT"), speicherwert("MANNSCHAFTEN", wd::feld(wd::Mannschaft, "Gesetzt"), t)},
                   {L("AUSSERKONKURRENZ"), speicherwert("MANNSCHAFTEN", wd::feld(wd::Mannschaft, "Ausserkonkurrenz"), t)},
                   {L("WETTBEWERB_ID"), id},
                   {L("VEREINE_ID"), vereinId}});
        // The competition's ID limits the search, so a team of the same name in another
        // competition is not found. Within this one, pruefeWerte has made sure that the name
        // occurs once.
        if (!suche(IBQMannschaftVorhanden, {{L("NAME"), name}}, {{L("Wettbewerb"), id}}))
            nichtWiedergefunden(QStringLiteral("Mannschaft"), name);
        const QString mannschaftId = IBQMannschaftVorhanden->Field(L("MANNSCHAFTEN_ID"));
        for (const xml::Node& s : t.elements()) {
            if (s.name() != QLatin1String("Sportler"))
                continue;
            const QString personId = person(s, true, vereinId);
            // Without an ID the roster entry is left out and the import goes on.
            if (!personId.isEmpty())
                fuehreAus(IBQSportlerEinfueg, {{L("MANNSCHAFT_ID"), mannschaftId}, {L("PERSON_ID"), personId}});
        }
    }

    // Matches: a team name that names no team of the competition gives "-1".
    IBQMannschaftVorhanden->Close();
    // Opened once with all the teams in it; each match then looks up its two names in this open
    // result and needs no query of its own.
    IBQMannschaftVorhanden->SetParam(L("Wettbewerb"), id);
    IBQMannschaftVorhanden->Open();
    const auto mannschaftId = [&](const QString& name) {
        return stehtAuf(IBQMannschaftVorhanden, L("NAME"), name) ? IBQMannschaftVorhanden->Field(L("MANNSCHAFTEN_ID"))
                                                                 : QStringLiteral("-1");
    };
    for (const xml::Node& m : wd::kind(wurzel, QStringLiteral("Spiele")).elements()) {
        // The match gets the two IDs from the lookup beside the team names from the file, so a
        // side that names no team still keeps its text.
        Params p{{L("WETTBEWERB_ID"), id},
                 {L("MANNSCHAFT1_ID"), mannschaftId(wd::wert(m, "Mannschaft1"))},
                 {L("MANNSCHAFT2_ID"), mannschaftId(wd::wert(m, "Mannschaft2"))}};
        for (const wd::Feld& f : wd::Spiel)
            if (f.gelesen)
                p << std::pair{L(f.spalte), speicherwert("SPIELE", f, m)};
        fuehreAus(IBQSpielEinfueg, p);
    }

    // The competition's referees.
    IBQKommissaer->Close();
    IBQKommissaer->Open();
    // An unknown function does not stop the import: the referee's row is stored with an empty
    // KOMMISSAER_ID.
    const auto funktion = [&](const xml::Node& k) {
        return stehtAuf(IBQKommissaer, L("TYP"), wd::wert(k, "Eingesetzt")) ? IBQKommissaer->Field(L("KOMMISSAER_ID"))
                                                                             : QString();
    };
    for (const xml::Node& k : wd::kind(wurzel, QStringLiteral("Kommissaere")).elements()) {
        const QString personId = person(k, false, QString());
        if (personId.isEmpty())
            continue;
        const Params p{{L("WETTBEWERB_ID"), id}, {L("PERSON_ID"), personId}, {L("KOMMISSAER_ID"), funktion(k)}};
        fuehreAus(IBQSpielleiterEinfueg, p);
        // For a tournament the referees of the competition go into QUENDAL_SPIELLEITER; for a
        // league those of the match days do, further below. The two conditions exclude each other,
        // so the table is filled from one place only.
        if (art == QLatin1String("Turnier"))
            fuehreAus(IBQQuendal_SpielleiterEinfueg, p);
    }

    // Match days with their venues and referees.
    for (const xml::Node& d : wd::kind(wurzel, QStringLiteral("Spieltage")).elements()) {
        // If this venue needs a new club, the club gets an empty LV_ID, whereas the competition's
        // own venue passes "1".
        const QString ort = austragungsort(wd::kind(d, QStringLiteral("Austragungsort")), QString());
        Params p{{L("WETTBEWERB_ID"), id}, {L("AUSTRAGUNGSORTE_ID"), ort}};
        // Two lists because the file has the venue between them; together they supply the day's
        // own columns, while the two IDs are set above.
        for (const QList<wd::Feld>* liste : {&wd::SpieltagKopf, &wd::SpieltagRest})
            for (const wd::Feld& f : *liste)
                p << std::pair{L(f.spalte), speicherwert("SPIELTAGE", f, d)};
        fuehreAus(IBQSpieltagEinfueg, p);
        for (const xml::Node& r : d.elements()) {
            if (r.name() != QLatin1String("Kommissaer"))
                continue;
            // The day's ID is looked up for each referee, so a day without referees needs no
            // search. A day that is not found costs the referee's entry but does not end the
            // import, unlike a team that cannot be found again.
            if (!suche(IBQSpieltage, {{L("SPIELTAG"), wd::wert(d, "Tag")}, {L("SPIELTAG2"), wd::wert(d, "Ort")}},
                       {{L("WETTBEWERB_ID"), id}}))
                continue;
            const QString spieltagId = IBQSpieltage->Field(L("SPIELTAGE_ID"));
            const QString personId = person(r, false, QString());
            if (personId.isEmpty())
                continue;
            // Kept for both inserts: in a league the same person and function also go into
            // QUENDAL_SPIELLEITER, under the competition instead of the day.
            const QString kommissaer = funktion(r);
            fuehreAus(IBQSpielleiterSpieltagEinfueg,
                      {{L("SPIELTAGE_ID"), spieltagId}, {L("PERSON_ID"), personId}, {L("KOMMISSAER_ID"), kommissaer}});
            if (art == QLatin1String("Liga"))
                fuehreAus(IBQQuendal_SpielleiterEinfueg,
                          {{L("WETTBEWERB_ID"), id}, {L("PERSON_ID"), personId}, {L("KOMMISSAER_ID"), kommissaer}});
        }
    }
}
